#!/usr/bin/env bash
# Writes a PNG of the two-board falling-word duel (Tumbleduel) mid-game, from the shipped
# word books.
#   tools/screenshot-tumbleduel.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target tumbleduel_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/tumbleduel.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/tumbleduel_shot "$work" "$out/tumbleduel.png"
for f in tumbleduel.png; do [ -s "$out/$f" ] || { echo "missing $out/$f" >&2; exit 1; }; done
echo "Wrote $out/tumbleduel.png"
