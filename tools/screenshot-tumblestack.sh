#!/usr/bin/env bash
# Writes a PNG of the falling-word game (Tumblestack) with words falling and one burst, played from the shipped word books.
#   tools/screenshot-tumblestack.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target tumblestack_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/tumblestack.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/tumblestack_shot "$work" "$out/tumblestack.png"
[ -s "$out/tumblestack.png" ] || { echo "missing $out/tumblestack.png" >&2; exit 1; }
echo "Wrote $out/tumblestack.png"
