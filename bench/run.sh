#!/usr/bin/env bash
# Builds and runs every benchmark in build/bench, then repeats every verdict line at the end.
# Extra arguments go to each benchmark, e.g. bench/run.sh --benchmark_filter=MD5
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --build build
# Benchmarks that open windows use the offscreen platform unless one is chosen.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for b in build/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  echo "== $(basename "$b")" | tee -a "$log"
  "$b" "$@" 2>&1 | tee -a "$log" || status=1
done
echo
echo "== verdicts (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
awk '/^== /{prog=$2} /^verdict:/{sub(/^verdict: */, ""); printf "%-20s %s\n", prog, $0}' "$log"
exit $status
