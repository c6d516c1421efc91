#!/usr/bin/env bash
# The one test command: installs dependencies, then builds and runs every test
# natively (ASan+UBSan), cross-built for 32-bit ARM under qemu-arm, the
# threading tests under ThreadSanitizer, a short fuzzing pass, and checks of
# the sources' layout and of clang's warnings in the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${ZU_JOBS:-$(nproc)}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
source scripts/out-folders.sh

bash scripts/install-deps.sh

status=0
rm -f "$out"/*/ctest.log
# Each leg's wall time, shown in the summary so that the command's cost stays
# in sight.
timings=()
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
run_leg() {
  local name=$1; shift
  local begin=$SECONDS
  echo "=== $name"
  if ! "$@"; then
    echo "=== $name FAILED"
    status=1
  fi
  timings+=("$(minutes $((SECONDS - begin)))  $name")
}

# Each leg has its folder in out/ (scripts/out-folders.sh) and states every
# option it needs over all the project's own, so that a folder configured
# otherwise before (say a Release build without tests) cannot change what the
# leg builds and runs; a folder made with another compiler or toolchain is
# configured afresh. Every leg compiles the product with -Werror, so that a
# warning of either compiler, on either target, fails the run.
configure() {
  local name=$1 cc=$2 cxx=$3; shift 3
  configure_out "$name" "$cc" "$cxx" -DCMAKE_BUILD_TYPE=Debug -DZU_WERROR=ON "$@"
}
armhf_toolchain=(arm-linux-gnueabihf-gcc arm-linux-gnueabihf-g++ -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf.cmake")

# build_and_test NAME [--target T...]: builds the leg's folder and runs its
# tests, their summary kept in ctest.log for the closing lines.
build_and_test() {
  local name=$1; shift
  cmake --build "$out/$name" -j "$jobs" "$@" &&
  (cd "$out/$name" && ctest --no-tests=error -j "$jobs" --output-on-failure | tee ctest.log; exit "${PIPESTATUS[0]}")
}

native() {
  configure native gcc g++ -DZU_SANITIZE=ON && build_and_test native
}

# The ARM leg builds for cores with NEON (qemu-arm runs it); the detection
# core's and image operations' tests also run from a small build without it,
# the distribution's baseline that cameras of unknown core get.
detection_tests="projects/trackers/ObjectTrackerLib;libraries/image"
armhf() {
  configure armhf "${armhf_toolchain[@]}" -DZU_ARM_NEON=ON && build_and_test armhf
}

armhf_baseline() {
  configure armhf-baseline "${armhf_toolchain[@]}" -DZU_TEST_ONLY="$detection_tests" &&
  build_and_test armhf-baseline --target test_ObjectTrackerLib test_image
}

tsan() {
  configure tsan gcc g++ -DZU_TSAN=ON && build_and_test tsan
}

fuzz() {
  configure fuzz clang clang++ -DZU_FUZZ=ON -DZU_BUILD_TESTS=OFF &&
  cmake --build "$out/fuzz" -j "$jobs" &&
  ZU_FUZZ_BUILD="$out/fuzz" bash scripts/fuzz.sh "${ZU_FUZZ_SECONDS:-120}"
}

# clang's warnings in the tests, which the other legs build with GCC: every
# test source is parsed once by clang with its own build flags and -Werror,
# without code generation or linking (a fraction of a build's cost; the
# warnings come from parsing).
clang_tests() {
  configure clang-tests clang clang++ -DZU_TESTS_WERROR=ON &&
  (cd "$out/clang-tests" &&
   ninja -t commands | grep -E ' -c [^ ]*/tests/[^ ]*\.cpp$' | sort -u |
     sed -E 's#^[^ ]*ccache ##; s# -MD -MT [^ ]+ -MF [^ ]+ -o [^ ]+ -c # -fsyntax-only -c #' >syntax-checks.txt &&
   ! grep -v -e ' -fsyntax-only ' syntax-checks.txt &&
   { [ -s syntax-checks.txt ] || { echo "no test sources to check" >&2; false; }; } &&
   echo "$(wc -l <syntax-checks.txt) test sources" &&
   tr '\n' '\0' <syntax-checks.txt | xargs -0 -P "$jobs" -n 1 sh -c)
}

run_leg "layout (.clang-format)" bash scripts/check-format.sh
run_leg "clang -Werror on the tests" clang_tests
run_leg "ThreadSanitizer" tsan
run_leg "fuzzing" fuzz
run_leg "native (ASan+UBSan)" native
run_leg "armhf (qemu-arm)" armhf
run_leg "armhf without NEON (detection tests)" armhf_baseline

echo "=== summary"
echo "time per leg (minutes:seconds):"
for t in "${timings[@]}"; do echo "  $t"; done
echo "  $(minutes "$SECONDS")  in all, with the dependencies' check"
# The closing lines are the legs' own ctest summaries.
for leg in tsan native armhf armhf-baseline; do
  if [ -f "$out/$leg/ctest.log" ]; then
    echo "$leg:"
    grep -E 'tests passed, [0-9]+ tests failed out of' "$out/$leg/ctest.log" | tail -n 1 || true
  fi
done
exit $status
