#!/usr/bin/env bash
# Runs a module's screenshot tool on a fresh copy of the shipped word database:
#   tools/shot-module.sh <tool-target> <png-name> [output-dir]      (default: build/screenshots)
# The tool (build/tools/<tool-target>) takes the launcher directory holding Words/ck.db and the PNG;
# it may write further pictures beside it as <name>-<variant>.png.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$1
png=$2
out=$(realpath -m "${3:-build/screenshots}")
cmake --build build --target "$tool" ckbuild >/dev/null

# A database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/$png" "$out/${png%.png}"-*.png
QT_QPA_PLATFORM=offscreen timeout 60 "build/tools/$tool" "$work" "$out/$png"
[ -s "$out/$png" ] || { echo "missing $out/$png" >&2; exit 1; }
echo "Wrote" "$out/$png" $(ls "$out/${png%.png}"-*.png 2>/dev/null)
