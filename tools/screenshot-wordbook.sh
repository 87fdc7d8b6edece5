#!/usr/bin/env bash
# Writes PNGs of the custom word book manager's three pages (wordbook-1.png, wordbook-2.png,
# wordbook-3.png) with a user's learning state, a converted text and the custom word book's list.
#   tools/screenshot-wordbook.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target wordbook_shot ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out"/wordbook-[123].png
QT_QPA_PLATFORM=offscreen timeout 60 build/tools/wordbook_shot "$work" "$out"
for n in 1 2 3; do
  [ -s "$out/wordbook-$n.png" ] || { echo "missing $out/wordbook-$n.png" >&2; exit 1; }
done
echo "Wrote $out/wordbook-1.png $out/wordbook-2.png $out/wordbook-3.png"
