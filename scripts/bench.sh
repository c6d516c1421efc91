#!/usr/bin/env bash
# Builds the benchmarks optimised (-O2, no sanitizers) in out/bench and runs
# them. Extra arguments go to the benchmark program (e.g.
# --benchmark_filter=Erode). ZU_JOBS caps the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/out-folders.sh
bash scripts/install-deps.sh
configure_out bench "${CC:-cc}" "${CXX:-c++}" -DCMAKE_BUILD_TYPE=Release \
              -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
              -DZU_BUILD_BENCH=ON -DZU_BUILD_TESTS=OFF
cmake --build "$out/bench" -j "${ZU_JOBS:-$(nproc)}"
"$out/bench/bench/zu_bench" "$@"
# The analytics programs' frame loop on the kit stand-in.
"$out/bench/bench/zu_bench_coordinator" "$@"
