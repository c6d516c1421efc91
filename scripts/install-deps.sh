#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages.
# Idempotent: a second run on a ready machine installs nothing.
set -euo pipefail

native=(build-essential cmake ninja-build pkg-config ccache git time
        libgtest-dev libgmock-dev googletest libbenchmark-dev
        libsvm-dev uuid-dev libjpeg62-turbo-dev
        clang libclang-rt-14-dev)
cross=(g++-arm-linux-gnueabihf qemu-user libc6:armhf libstdc++6:armhf
       libgtest-dev:armhf libgmock-dev:armhf libsvm-dev:armhf uuid-dev:armhf
       libjpeg62-turbo-dev:armhf)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing() {
  local p out=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      out+=("$p")
    fi
  done
  echo "${out[@]:-}"
}

if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $SUDO dpkg --add-architecture armhf
  need_update=1
fi

todo=$(missing "${native[@]}" "${cross[@]}")
if [ -n "$todo" ]; then
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $todo >/dev/null
fi
echo "dependencies ready"
