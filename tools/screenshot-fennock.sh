#!/usr/bin/env bash
# Writes a PNG of the hand game (Fennock) mid-round with the opponent's board shown, dealt from the
# shipped word books.
#   tools/screenshot-fennock.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" fennock_shot fennock "$@"
