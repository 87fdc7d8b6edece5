#!/usr/bin/env bash
# Writes a PNG of word dominoes against the computer (Tileduel) with the computer's tile gliding.
#   tools/screenshot-tileduel.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" tileduel_shot tileduel "$@"
