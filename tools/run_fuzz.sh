#!/usr/bin/env bash
# Builds a library's or module's fuzz target (libs/<lib>/fuzz or modules/<lib>/fuzz, a small project of its
# own, since it needs clang and libFuzzer) with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/<lib>, and runs it for the given number of seconds (default 20) from its seed corpus. Every
# report, undefined behaviour included, ends the run as a failure. New inputs go to a corpus of the run's
# own, never into the seed corpus in the source tree.
#   tools/run_fuzz.sh kv2d                               the short run ctest does
#   tools/run_fuzz.sh kvsock 3600 build-fuzz/kvsock-corpus   a longer run, keeping what it finds
set -euo pipefail
lib=${1:?usage: tools/run_fuzz.sh <kv2d|kvsock|tobrin|cobbleton> [seconds] [corpus-dir]}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/libs/$lib/fuzz"
[ -d "$src" ] || src="$root/modules/$lib/fuzz"
build="$root/build-fuzz/$lib"
work=${3:-$build/corpus}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j 2 >/dev/null
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/${lib}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 "$work" "$src/corpus"
