#!/usr/bin/env bash
# Writes a PNG of the card game (Farhollow) in the diamond layout mid-game, one pair fading, dealt from
# the shipped word books.
#   tools/screenshot-farhollow.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" farhollow_shot farhollow "$@"
