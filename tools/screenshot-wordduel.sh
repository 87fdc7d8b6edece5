#!/usr/bin/env bash
# Writes PNGs of the two-player drill (Wordduel) mid-game and of the second-player dialog, from the
# shipped word books: wordduel.png and fightinter.png.
#   tools/screenshot-wordduel.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" wordduel_shot wordduel "$@"
