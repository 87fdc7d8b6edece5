#!/usr/bin/env bash
# Writes a PNG of the sentence game (Sentence) with the first sentence of the default lesson half
# rebuilt, from the shipped lessons.
#   tools/screenshot-sentence.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target sentence_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/sentence.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/sentence_shot "$work" "$out/sentence.png"
[ -s "$out/sentence.png" ] || { echo "missing $out/sentence.png" >&2; exit 1; }
echo "Wrote $out/sentence.png"
