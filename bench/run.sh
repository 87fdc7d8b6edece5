#!/usr/bin/env bash
# Builds and runs every benchmark in build/bench. Extra arguments go to each benchmark,
# e.g. bench/run.sh --benchmark_filter=MD5
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --build build
# Benchmarks that open windows use the offscreen platform unless one is chosen.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
for b in build/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@" || status=1
done
exit $status
