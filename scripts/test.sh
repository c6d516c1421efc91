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

bash scripts/install-deps.sh

status=0
rm -f build/*/ctest.log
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

native() {
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZU_SANITIZE=ON >/dev/null &&
  cmake --build build/native -j "$jobs" &&
  (cd build/native && ctest --no-tests=error -j "$jobs" --output-on-failure | tee ctest.log; exit "${PIPESTATUS[0]}")
}

# The ARM leg builds for cores with NEON (qemu-arm runs it); the detection
# core's and image operations' tests also run from a small build without it,
# the distribution's baseline that cameras of unknown core get.
detection_tests="projects/trackers/ObjectTrackerLib;libraries/image"
armhf() {
  cmake -S . -B build/armhf -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZU_ARM_NEON=ON \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf.cmake" >/dev/null &&
  cmake --build build/armhf -j "$jobs" &&
  (cd build/armhf && ctest --no-tests=error -j "$jobs" --output-on-failure | tee ctest.log; exit "${PIPESTATUS[0]}")
}

armhf_baseline() {
  cmake -S . -B build/armhf-baseline -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZU_ARM_NEON=OFF \
        -DZU_TEST_ONLY="$detection_tests" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf.cmake" >/dev/null &&
  cmake --build build/armhf-baseline -j "$jobs" --target test_ObjectTrackerLib test_image &&
  (cd build/armhf-baseline && ctest --no-tests=error -j "$jobs" --output-on-failure | tee ctest.log; exit "${PIPESTATUS[0]}")
}

tsan() {
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZU_TSAN=ON >/dev/null &&
  cmake --build build/tsan -j "$jobs" &&
  (cd build/tsan && ctest --no-tests=error -j "$jobs" --output-on-failure | tee ctest.log; exit "${PIPESTATUS[0]}")
}

fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DZU_FUZZ=ON -DZU_BUILD_TESTS=OFF >/dev/null &&
  cmake --build build/fuzz -j "$jobs" &&
  bash scripts/fuzz.sh "${ZU_FUZZ_SECONDS:-120}"
}

# clang's warnings in the tests, which the other legs build with GCC: every
# test source is parsed once by clang with its own build flags and -Werror,
# without code generation or linking (a fraction of a build's cost; the
# warnings come from parsing).
clang_tests() {
  CC=clang CXX=clang++ cmake -S . -B build/clang-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DZU_TESTS_WERROR=ON >/dev/null &&
  (cd build/clang-tests &&
   ninja -t commands | grep -E ' -c [^ ]*/tests/[^ ]*\.cpp$' | sort -u |
     sed -E 's#^[^ ]*ccache ##; s# -MD -MT [^ ]+ -MF [^ ]+ -o [^ ]+ -c # -fsyntax-only -c #' >syntax-checks.txt &&
   ! grep -v -e ' -fsyntax-only ' syntax-checks.txt &&
   echo "$(wc -l <syntax-checks.txt) test sources" &&
   tr '\n' '\0' <syntax-checks.txt | xargs -0 -P "$jobs" -n 1 sh -c)
}

run_leg "layout (.clang-format)" bash scripts/check-format.sh
run_leg "clang -Werror on the tests" clang_tests
if [ -f tests/libraries/sync/CMakeLists.txt ]; then run_leg "ThreadSanitizer" tsan; fi
if [ -f scripts/fuzz.sh ]; then run_leg "fuzzing" fuzz; fi
run_leg "native (ASan+UBSan)" native
run_leg "armhf (qemu-arm)" armhf
run_leg "armhf without NEON (detection tests)" armhf_baseline

echo "=== summary"
echo "time per leg (minutes:seconds):"
for t in "${timings[@]}"; do echo "  $t"; done
echo "  $(minutes "$SECONDS")  in all, with the dependencies' check"
# The closing lines are the legs' own ctest summaries.
for leg in tsan native armhf armhf-baseline; do
  if [ -f "build/$leg/ctest.log" ]; then
    echo "$leg:"
    grep -E 'tests passed, [0-9]+ tests failed out of' "build/$leg/ctest.log" | tail -n 1 || true
  fi
done
exit $status
