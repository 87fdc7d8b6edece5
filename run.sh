#!/usr/bin/env bash
# Sets up, builds and starts Quorvel on its default word database.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake --build build
# The launcher opens build/bin/Words/ck.db and never creates it: make the shipped one if it is missing.
if [ -x build/bin/ckbuild ] && [ ! -f build/bin/Words/ck.db ]; then
  build/bin/ckbuild --data data --out build/bin/Words/ck.db
fi
if [ -x build/bin/Lintrel ]; then
  exec build/bin/Lintrel "$@"
fi
echo "Built. The launcher (build/bin/Lintrel) is not part of this build yet."
