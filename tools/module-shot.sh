#!/usr/bin/env bash
# Runs a module's screenshot helper on a fresh copy of the shipped word database (the shipped one is
# never touched) and checks that it wrote its picture; then runs it again on a 1024x768 desktop with a
# window manager (tools/desktop-run.sh), where it writes the whole screen. Used by the
# tools/screenshot-<name>.sh scripts.
#   tools/module-shot.sh <helper-target> <name> [output-dir]   writes <output-dir>/<name>.png, or
#   <name>-*.png for a helper with several pictures, and <name>-1024.png
set -euo pipefail
cd "$(dirname "$0")/.."
helper=$1
name=$2
out=$(realpath -m "${3:-build/screenshots}")
cmake --build build --target "$helper" ckbuild >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Words" "$out"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
rm -f "$out/$name.png" "$out/$name"-*.png
QT_QPA_PLATFORM=offscreen timeout 60 "build/tools/$helper" "$work" "$out/$name.png"
shopt -s nullglob
wrote=("$out/$name.png" "$out/$name"-*.png)
[ -s "${wrote[0]}" ] || [ ${#wrote[@]} -gt 1 ] || { echo "missing $out/$name.png" >&2; exit 1; }
[ -s "${wrote[0]}" ] || wrote=("${wrote[@]:1}")
echo "Wrote" "${wrote[@]}"

# The same on the desktop, on a fresh database again.
rm -f "$work/Words/ck.db"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null
QV_SHOT_DESKTOP=1 timeout 90 tools/desktop-run.sh "build/tools/$helper" "$work" "$out/$name-1024.png"
desktop=("$out/$name"-1024*.png)
[ ${#desktop[@]} -gt 0 ] || { echo "missing $out/$name-1024.png" >&2; exit 1; }
echo "Wrote" "${desktop[@]}"
