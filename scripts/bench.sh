#!/usr/bin/env bash
# Builds the benchmarks optimised (-O2, no sanitizers) and runs them.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=Erode).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DZU_BUILD_BENCH=ON -DZU_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)"
build/bench/bench/zu_bench "$@"
# The analytics programs' frame loop on the kit stand-in.
build/bench/bench/zu_bench_coordinator "$@"
