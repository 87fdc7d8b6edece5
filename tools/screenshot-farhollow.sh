#!/usr/bin/env bash
# Writes a PNG of the card game (Farhollow) in the diamond layout mid-game, one pair fading, dealt from
# the shipped word books.
#   tools/screenshot-farhollow.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target farhollow_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/farhollow.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/farhollow_shot "$work" "$out/farhollow.png"
[ -s "$out/farhollow.png" ] || { echo "missing $out/farhollow.png" >&2; exit 1; }
echo "Wrote $out/farhollow.png"
