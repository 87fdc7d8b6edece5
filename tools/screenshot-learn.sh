#!/usr/bin/env bash
# Writes a PNG of the word drill (Learn) with a question on screen, asked from the shipped word books.
#   tools/screenshot-learn.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target learn_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/learn.png" "$out/learn-48.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/learn_shot "$work" "$out/learn.png"
[ -s "$out/learn.png" ] || { echo "missing $out/learn.png" >&2; exit 1; }
echo "Wrote $out/learn.png $out/learn-48.png"
