#!/usr/bin/env bash
# Writes PNGs of the two-player drill (Wordduel) mid-game and of the second-player dialog, from the
# shipped word books.
#   tools/screenshot-wordduel.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target wordduel_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/wordduel.png" "$out/fightinter.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/wordduel_shot "$work" "$out/wordduel.png" "$out/fightinter.png"
for f in wordduel.png fightinter.png; do [ -s "$out/$f" ] || { echo "missing $out/$f" >&2; exit 1; }; done
echo "Wrote $out/wordduel.png $out/fightinter.png"
