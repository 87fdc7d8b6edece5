#!/usr/bin/env bash
# Two players of the network card-column game on one machine: two copies of Cobbleton.so, each signed
# in as one of two users registered in the launcher. In the first window press "创建服务器", in the
# second "连接服务器" with the address 127.0.0.1.
#   tools/cobbleton-two.sh <login id 1> <login id 2>
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: tools/cobbleton-two.sh <login id 1> <login id 2>" >&2; exit 2; }
cmake --build build --target cobbleton-open >/dev/null
build/bin/cobbleton-open "$1" &
first=$!
build/bin/cobbleton-open "$2"
wait "$first"
