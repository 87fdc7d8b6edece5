#!/usr/bin/env bash
# Runs a command on a desktop of its own: a fresh 1024x768 Xvfb with the openbox window manager (the
# smallest screen every window must fit), and returns its exit code.
#   tools/desktop-run.sh <command> [args...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: tools/desktop-run.sh <command> [args...]" >&2; exit 2; }
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  # Until openbox has taken the screen, at most 10 s.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  rc=0
  QT_QPA_PLATFORM=xcb "$@" || rc=$?
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
  exit "$rc"
' desktop-run "$@"
