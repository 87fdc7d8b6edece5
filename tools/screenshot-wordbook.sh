#!/usr/bin/env bash
# Writes PNGs of the custom word book manager's three pages (wordbook-1.png, wordbook-2.png,
# wordbook-3.png) with a user's learning state, a converted text and the custom word book's list.
#   tools/screenshot-wordbook.sh [output-dir]      (default: build/screenshots)
exec "$(dirname "$0")/module-shot.sh" wordbook_shot wordbook "$@"
