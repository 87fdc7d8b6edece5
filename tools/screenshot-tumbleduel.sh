#!/usr/bin/env bash
# Writes a PNG of the two-board falling-word duel (Tumbleduel) mid-game, from the shipped word books.
#   tools/screenshot-tumbleduel.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" tumbleduel_shot tumbleduel "$@"
