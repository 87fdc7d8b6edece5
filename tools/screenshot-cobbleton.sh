#!/usr/bin/env bash
# Writes a PNG of the network card-column game: two windows playing each other over loopback.
#   tools/screenshot-cobbleton.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target cobbleton_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/cobbleton.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/cobbleton_shot "$work" "$out/cobbleton.png"
[ -s "$out/cobbleton.png" ] || { echo "missing $out/cobbleton.png" >&2; exit 1; }
echo "Wrote $out/cobbleton.png"
