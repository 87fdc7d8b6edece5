#!/usr/bin/env bash
# Writes a PNG of the network card-column game: two windows playing each other over loopback.
#   tools/screenshot-cobbleton.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" cobbleton_shot cobbleton "$@"
