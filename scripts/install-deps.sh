#!/usr/bin/env bash
# Installs build and test dependencies from Debian's packages.
#
#   bash scripts/install-deps.sh            # everything the test command needs
#   bash scripts/install-deps.sh --native   # only the native build of the programs
#
# Idempotent: a second run on a ready machine installs nothing.
set -euo pipefail

# The programs' native build: compiler, CMake, Ninja and the libraries they link.
build=(build-essential cmake ninja-build pkg-config
       libsvm-dev uuid-dev libjpeg62-turbo-dev)
# The tests, benchmarks and fuzzing, natively.
tests=(ccache git time
       libgtest-dev libgmock-dev googletest libbenchmark-dev
       clang libclang-rt-14-dev clang-format)
# The 32-bit ARM cross build and qemu-arm to run it.
cross=(g++-arm-linux-gnueabihf qemu-user libc6:armhf libstdc++6:armhf
       libgtest-dev:armhf libgmock-dev:armhf libsvm-dev:armhf uuid-dev:armhf
       libjpeg62-turbo-dev:armhf)

case ${1:-} in
  "") wanted=("${build[@]}" "${tests[@]}" "${cross[@]}"); with_cross=1 ;;
  --native) wanted=("${build[@]}"); with_cross=0 ;;
  *) echo "usage: $0 [--native]" >&2; exit 2 ;;
esac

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

if [ "$with_cross" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $SUDO dpkg --add-architecture armhf
fi

todo=$(missing "${wanted[@]}")
if [ -n "$todo" ]; then
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $todo >/dev/null
fi
echo "dependencies ready"
