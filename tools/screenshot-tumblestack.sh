#!/usr/bin/env bash
# Writes a PNG of the falling-word game (Tumblestack) with words falling and one burst, played from the shipped word books.
#   tools/screenshot-tumblestack.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" tumblestack_shot tumblestack "$@"
