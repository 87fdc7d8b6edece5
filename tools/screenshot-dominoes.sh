#!/usr/bin/env bash
# Writes a PNG of the word dominoes (Dominoes) with several crossed tiles, dealt from the shipped word books.
#   tools/screenshot-dominoes.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target dominoes_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/dominoes.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/dominoes_shot "$work" "$out/dominoes.png"
[ -s "$out/dominoes.png" ] || { echo "missing $out/dominoes.png" >&2; exit 1; }
echo "Wrote $out/dominoes.png"
