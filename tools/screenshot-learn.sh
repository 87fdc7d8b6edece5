#!/usr/bin/env bash
# Writes a PNG of the word drill (Learn) with a question on screen, asked from the shipped word books.
#   tools/screenshot-learn.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" learn_shot learn "$@"
