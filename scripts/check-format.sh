#!/usr/bin/env bash
# Checks that every C and C++ source the repository tracks is laid out as
# .clang-format says; names the files that are not and fails. Layout only:
# `clang-format -i FILE` puts a named file right.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZU_JOBS:-$(nproc)}

# clang-format names each file that differs in its messages ("FILE:L:C: error: ...").
report=$(git ls-files -z '*.c' '*.h' '*.cpp' '*.hpp' '*.cc' |
         xargs -0 -P "$jobs" -n 16 clang-format --dry-run --Werror 2>&1 >/dev/null || true)
bad=$(printf '%s\n' "$report" | grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning)' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
  echo "not laid out as .clang-format says (run clang-format -i on them):"
  printf '  %s\n' $bad
  exit 1
fi
if [ -n "$report" ]; then
  # clang-format itself failed (missing, or a file it could not read).
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "layout: every source as .clang-format says"
