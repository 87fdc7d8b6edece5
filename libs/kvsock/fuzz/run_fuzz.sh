#!/usr/bin/env bash
# Builds the kvSock parser fuzz target with clang, libFuzzer and AddressSanitizer in build-fuzz/kvsock
# and runs it for the given number of seconds (default 20) from the seed corpus.
#
# A longer run, keeping what it finds in a corpus of its own:
#   libs/kvsock/fuzz/run_fuzz.sh 3600 build-fuzz/kvsock-corpus
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/../../.." && pwd)
build="$root/build-fuzz/kvsock"
# New inputs go to a corpus of the run's own, never into the seed corpus in the source tree.
work=${2:-$build/corpus}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/libs/kvsock/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j 2 >/dev/null
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=1
exec "$build/kvsock_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 "$work" "$root/libs/kvsock/fuzz/corpus"
