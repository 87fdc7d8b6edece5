#!/usr/bin/env bash
# Writes a PNG of the sentence game (Sentence) with the first sentence of the default lesson half
# rebuilt, from the shipped lessons.
#   tools/screenshot-sentence.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" sentence_shot sentence "$@"
