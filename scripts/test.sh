#!/usr/bin/env bash
# The one test command: installs dependencies, then builds and runs every test
# natively (ASan+UBSan), cross-built for 32-bit ARM under qemu-arm, the
# threading tests under ThreadSanitizer, a short fuzzing pass, and checks of
# the sources' layout and of clang's warnings in the tests.
#
#   bash scripts/test.sh [LEG...]
#
# Named legs run alone (in the order below), every leg when none is named;
# a leg is named as its folder in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${ZU_JOBS:-$(nproc)}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
source scripts/out-folders.sh

# Every leg, in the order they run: its name, then what the log calls it.
legs=(layout "layout (.clang-format)"
      clang-tests "clang -Werror on the tests"
      tsan "ThreadSanitizer"
      fuzz "fuzzing"
      native "native (ASan+UBSan)"
      armhf "armhf (qemu-arm)"
      armhf-baseline "armhf without NEON (detection tests)")
leg_names=()
for ((i = 0; i < ${#legs[@]}; i += 2)); do leg_names+=("${legs[i]}"); done
# one_of WORD [NAME...]: whether WORD is one of the names.
one_of() {
  local word=$1 name; shift
  for name in "$@"; do [ "$name" = "$word" ] && return 0; done
  return 1
}
for asked in "$@"; do
  if ! one_of "$asked" "${leg_names[@]}"; then
    echo "no leg named '$asked'; the legs: ${leg_names[*]}" >&2
    exit 2
  fi
done

bash scripts/install-deps.sh

status=0
# Each leg's wall time and result, shown in the summary so that the command's
# cost stays in sight.
results=()
minutes() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
# run_leg LEG DESCRIPTION: runs the leg's function, its name with "_" for "-".
run_leg() {
  local leg=$1 description=$2
  local begin=$SECONDS result=passed
  echo "=== $description"
  if ! "${leg//-/_}"; then
    echo "=== $description FAILED"
    status=1
    result=FAILED
  fi
  results+=("$(minutes $((SECONDS - begin)))  $leg: $result")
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

layout() { bash scripts/check-format.sh; }

ran=()
for ((i = 0; i < ${#legs[@]}; i += 2)); do
  leg=${legs[i]}
  [ $# -eq 0 ] || one_of "$leg" "$@" || continue
  # A log left by an earlier run must not pass for this one's.
  rm -f "$out/$leg/ctest.log"
  run_leg "$leg" "${legs[i + 1]}"
  ran+=("$leg")
done

echo "=== summary"
echo "time per leg (minutes:seconds):"
for r in "${results[@]}"; do echo "  $r"; done
echo "  $(minutes "$SECONDS")  in all, with the dependencies' check"
# The closing lines are the ctest summaries of the legs that ran tests,
# with the names of any that failed, so that the end of a long log says
# which test to run again.
for leg in "${ran[@]}"; do
  if [ -f "$out/$leg/ctest.log" ]; then
    echo "$leg:"
    grep -E 'tests passed, [0-9]+ tests failed out of' "$out/$leg/ctest.log" | tail -n 1 || true
    sed -n '/^The following tests FAILED:/,/^[^[:space:]]/{/^[[:space:]]/p}' "$out/$leg/ctest.log"
  fi
done
exit $status
