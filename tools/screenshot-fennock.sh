#!/usr/bin/env bash
# Writes a PNG of the hand game (Fennock) mid-round with the opponent's board shown, on the shipped word books.
#   tools/screenshot-fennock.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target fennock_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/fennock.png"
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/fennock_shot "$work" "$out/fennock.png"
[ -s "$out/fennock.png" ] || { echo "missing $out/fennock.png" >&2; exit 1; }
echo "Wrote $out/fennock.png"
