#!/bin/sh
# End to end: the private X server killed at a random moment of the program's start-up, again and
# again: before its first connection, while the window is being made, in the drawing-mode dialog
# (Direct3D=2), in the question of a second copy (a headless copy holds the lock), at the title.
# Every try must end by itself with status 0 (the window was there: closed in order) or 1 (it was
# not yet: start-up ended), never by a signal, and say why in one line, with nothing from the X
# library or a sanitizer.
# Usage: startup_display_loss_test.sh PROGRAM DEMO_DIR   (TRIES=N: tries per kind of start, 4 when
#        not given; SEED=N repeats a run's moments, which the output names; SPAN_MS below)
set -u
prog=$1
tries=${TRIES:-4}
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/support/e2e_game.sh"
. "$here/support/e2e_wait.sh"
command -v Xvfb > /dev/null || { echo "SKIP: no Xvfb"; exit 77; }
e2e_game "$2"
# A leak check's summary of the suppressions it used is no output of the program's.
export LSAN_OPTIONS="$LSAN_OPTIONS:print_suppressions=0"
# fontconfig is built without frame pointers: the quick unwinding of a sanitizer build stops at its
# first frame, and the configuration still held when a lost display ends the program from a dialog
# could only be let go by the whole library. Full stacks name the one load it comes from.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
game=$work/game
first=""
held=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null; [ -n "$first" ] && kill -KILL "$first" 2> /dev/null;
  [ -n "$xpid" ] && kill "$xpid" 2> /dev/null; release_display; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy
# Only the X server: with it gone SDL would go on to try a Wayland display, whose library has its
# own say about the session.
export SDL_VIDEODRIVER=x11
. "$here/support/private_xserver.sh"
seed=${SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
echo "seed $seed"
# Start-up takes one to two seconds to the title on a quiet machine; the moments spread over a
# little more than that (SPAN_MS=N: over N ms, for a slower build). At a lower priority they fall
# earlier in a slower start-up, which is still a start-up; only the deadlines are stretched.
span=${SPAN_MS:-3000}
# One random moment in milliseconds per try, from the seed.
moments=$(awk -v s="$seed" -v n="$((3 * tries))" -v span="$span" \
  'BEGIN { srand(s); for (i = 0; i < n; i++) printf "%d ", int(rand() * span) }')

# A headless copy that holds the single-instance lock, in $first, for the second copy's question.
holder() {
  rm -f "$work"/tarnwick4-*.lock
  setpriv --pdeathsig KILL "$prog" --headless --frames 100000000 "$game" > /dev/null 2> "$work/first.out" &
  first=$!
  for i in $(seq "$(stretch 200)"); do
    [ -n "$(cat "$work"/tarnwick4-*.lock 2> /dev/null)" ] && return
    sleep 0.1
  done
  fail "the headless copy did not take the lock within $(stretch 20) s"
}

try=0
for ms in $moments; do
  kind=$(echo "plain dialog question" | cut -d' ' -f$((try % 3 + 1)))
  try=$((try + 1))
  rm -f "$game/user_data/Boot.dat"
  if [ "$kind" = dialog ]; then
    printf 'Direct3D=2\nWindowMode=1\nShowFps=0\nExit\n' > "$game/System.ini"
  else
    printf 'Direct3D=1\nWindowMode=1\nShowFps=0\nExit\n' > "$game/System.ini"
  fi
  [ "$kind" = question ] && holder
  rm -f "$work/display"
  start_private_xserver "$work"
  setpriv --pdeathsig KILL "$prog" --frames 10000000 "$game" > /dev/null 2> "$work/program.out" &
  pid=$!
  sleep "$(awk -v ms="$ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill_private_xserver
  what="try $try ($kind, the server killed after $ms ms)"
  wait_end "$pid" 60
  status=$?
  pid=""
  release_display
  case $status in
    0 | 1) ;;
    124) fail "$what: the program did not end within $(stretch 60) s" ;;
    *) fail "$what: the program ended with status $status" ;;
  esac
  grep -E -q "XIO|X Error|Xlib|Sanitizer|runtime error|Segmentation" "$work/program.out" &&
    fail "$what: the program's output shows a fault"
  said=$(grep -c "display" "$work/program.out")
  [ "$said" = 1 ] || fail "$what: $said lines about the display instead of one"
  # The second copy also echoes its question there.
  if [ "$kind" != question ]; then
    lines=$(wc -l < "$work/program.out")
    [ "$lines" = 1 ] || fail "$what: $lines lines of output instead of one"
  fi
  echo "$what: status $status, $(grep display "$work/program.out")"
  # The copy that held the lock goes, unless the second copy's question (not shown, taken as a
  # yes) made it go already.
  if [ -n "$first" ]; then
    kill -TERM "$first" 2> /dev/null
    wait_end "$first" 60 > /dev/null
    first=""
  fi
done
echo PASS
