#!/usr/bin/env bash
# Writes a PNG of the word dominoes (Dominoes) with several crossed tiles, dealt from the shipped word books.
#   tools/screenshot-dominoes.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" dominoes_shot dominoes "$@"
