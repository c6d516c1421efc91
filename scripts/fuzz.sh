#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS seconds in all (one budget shared
# evenly, one target after the other, fixed seed), starting from the kept
# inputs in fuzz/corpus/<target>/. New inputs go to a scratch corpus in the
# build folder, so the repository is never changed by a run; crash inputs are
# left in <build>/fuzz-artifacts/. Fails when a target is missing, crashes,
# leaks, times out or breaks one of its checks.
#
# usage: scripts/fuzz.sh SECONDS      (build folder: $ZU_FUZZ_BUILD or out/fuzz,
#                                      configured with -DZU_FUZZ=ON and built;
#                                      the test command makes out/fuzz)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

total=${1:-120}
if ! [[ "$total" =~ ^[0-9]+$ ]] || [ "$total" -lt 1 ]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
build=${ZU_FUZZ_BUILD:-out/fuzz}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

targets=()
for dir in "$root"/fuzz/corpus/*/; do
  targets+=("$(basename "$dir")")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets under fuzz/corpus" >&2
  exit 1
fi

per=$(( total / ${#targets[@]} ))
[ "$per" -lt 1 ] && per=1

status=0
passed=0
failed=0
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
for t in "${targets[@]}"; do
  bin="$build/fuzz/fuzz_$t"
  if [ ! -x "$bin" ]; then
    echo "=== fuzz_$t: not built ($bin)" >&2
    status=1; failed=$((failed + 1))
    continue
  fi
  # A fresh scratch corpus each run keeps runs comparable.
  work="$build/fuzz-corpus/$t"
  rm -rf "$work"
  mkdir -p "$work"
  echo "=== fuzz_$t: ${per}s"
  log="$build/fuzz-$t.log"
  # The scratch corpus comes first: libFuzzer adds new inputs only there.
  "$bin" -seed=20240607 -max_total_time="$per" -max_len=4096 -timeout=20 \
         -rss_limit_mb=2048 -print_final_stats=1 \
         -artifact_prefix="$artifacts/$t-" \
         "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  tail -n 12 "$log"
  if [ $rc -ne 0 ]; then
    echo "=== fuzz_$t FAILED (exit $rc); log: $log; inputs: $artifacts/$t-*" >&2
    status=1; failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done

echo "fuzz: $passed passed, $failed failed"
exit $status
