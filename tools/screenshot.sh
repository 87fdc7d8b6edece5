#!/usr/bin/env bash
# Starts Lintrel under Xvfb on a fresh word database and writes PNGs of the sign-in dialog and, after
# signing in as a new user "demo", of the main window; then runs every tools/screenshot-<name>.sh.
#   tools/screenshot.sh [output-dir]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
cmake --build build --target Lintrel ckbuild >/dev/null

# A copy of build/bin with a database of its own, so the shipped one is never touched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a build/bin/. "$work/"
rm -rf "$work/Words" "$work/Temp"
mkdir -p "$work/Words"
build/bin/ckbuild --data data --out "$work/Words/ck.db" >/dev/null

mkdir -p "$out"
rm -f "$out/signin.png" "$out/main.png" "$out/module.png"
LINTREL_SHOT_DIR="$out" timeout 90 xvfb-run -a -s "-screen 0 1280x800x24" "$work/Lintrel"
for f in signin.png main.png; do
  [ -s "$out/$f" ] || { echo "missing $out/$f" >&2; exit 1; }
done
echo "Wrote:" "$out"/*.png

# Each module's own picture: every tools/screenshot-<name>.sh writes <name>.png (or several) into $out.
for shot in tools/screenshot-*.sh; do
  "$shot" "$out"
done
