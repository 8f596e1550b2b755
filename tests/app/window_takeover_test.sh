#!/bin/sh
# End to end under a private X server: the demo project opens its 640 x 480 window named after the
# project; a second copy asks (scripted answer) and leaves, or takes over: the first copy then
# closes in order and keeps its window placement in Window.dat.
# Usage: window_takeover_test.sh PROGRAM DEMO_DIR
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An interrupt or a termination ends the script through that trap.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
cp -r "$2" "$work/game"
export TARNWICK4_LOCK_DIR="$work"
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/../lsan.supp"
export E2E_WAIT="$here/../support/e2e_wait.sh"
# xvfb-run keeps its folder (the server's authority file) in the work folder, which goes with the test
# however it ends.
TMPDIR="$work" xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" sh -c '
  prog=$1; game=$2; work=$3
  . "$E2E_WAIT"
  fail() {
    echo "FAIL: $*"
    for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done
    exit 1
  }
  setpriv --pdeathsig KILL "$prog" --frames 100000 "$game" > "$work/a.out" 2>&1 &
  first=$!
  for i in $(seq "$(stretch 600)"); do
    [ -n "$(cat "$work"/tarnwick4-*.lock 2>/dev/null)" ] && break
    kill -0 "$first" 2> /dev/null || break
    sleep 0.1
  done
  [ -n "$(cat "$work"/tarnwick4-*.lock 2>/dev/null)" ] || fail "the first copy took no single-instance lock within $(stretch 60) s"
  if command -v xdotool > /dev/null; then
    find_program_window "$first"
    [ -n "$id" ] || fail "no window of the first copy within $(stretch 60) s"
    xdotool getwindowname "$id" | grep -q "デモ" || fail "the window is not named after the project"
    xdotool getwindowgeometry "$id" | grep -q "Geometry: 640x480" || fail "window is not 640 x 480"
  fi
  # A second copy with the scripted answer $1 runs $2 frames and ends with 0 within two minutes
  # (stretched).
  second() {
    TARNWICK4_ANSWERS=$1 setpriv --pdeathsig KILL "$prog" --headless --frames "$2" "$game" > "$work/$1.out" 2>&1 &
    end_in_order $! 120 "the second copy answering $1"
  }
  second no 5
  kill -0 "$first" 2> /dev/null || fail "No ended the first copy"
  second yes 30
  end_in_order "$first" 120 "the first copy, taken over,"
  [ -s "$game/user_data/Window.dat" ] || fail "Window.dat was not saved at the orderly close"
  echo PASS
' sh "$1" "$work/game" "$work"
