#!/usr/bin/env bash
# Writes PNGs of the word drill (Learn) with a question on screen, asked from the shipped word books:
# learn.png, and learn-48.png at the largest word size.
#   tools/screenshot-learn.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" learn_shot learn "$@"
