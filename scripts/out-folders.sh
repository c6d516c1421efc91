# Sourced by the scripts that build (test.sh, bench.sh, demo.sh,
# port_measure.sh), with $root set to the repository's top folder: where the
# folders they make lie, and how each is configured.
#
# Every one lies in out/, the scripts' own: never build/ nor inside it, since
# build/ is where users configure trees of their own (`cmake -B build ...`),
# and a tree configured there must find no second one made inside it.
out=$root/out

# Every option of the project, at its default. A folder's cache keeps every
# option it was ever given, so each configure states them all, and its
# caller's own after them (a later -D wins).
out_options=(-DZU_BUILD_TESTS=ON -DZU_TEST_ONLY= -DZU_SANITIZE=OFF -DZU_TSAN=OFF -DZU_FUZZ=OFF
             -DZU_ARM_NEON=OFF -DZU_BUILD_BENCH=OFF -DZU_WERROR=OFF -DZU_TESTS_WERROR=OFF)

# configure_out NAME CC CXX [-DNAME=value...]: configures $out/NAME through
# scripts/configure-build.sh, which starts the folder afresh when it was made
# with another compiler, toolchain file or generator.
configure_out() {
  local name=$1 cc=$2 cxx=$3
  shift 3
  bash "$root/scripts/configure-build.sh" "$root" "$out/$name" "$cc" "$cxx" "${out_options[@]}" "$@"
}
