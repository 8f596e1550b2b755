#!/bin/sh
# End to end under a private X server: what the desktop does to the game's window, at the demo's
# title in its default mode (the render mode with vertical sync).
#   stall      the process is stopped for a second (SIGSTOP, SIGCONT), three times, and each time
#              one press of Down, held from the stop to a moment after it, moves the title's
#              cursor exactly one row: a game that ran the frames it owes back to back would take
#              the held key as repeated. At a lower priority (nice) it is skipped: a starved
#              server cannot time the hold.
#   close_box  in the options the window gets its close box's message: the quit question is asked
#              once and the answer No keeps the game going; the next close, answered Yes, ends the
#              program with 0. The answers come from TARNWICK4_ANSWERS, the questions are counted
#              on the program's stderr.
#   expose     in the render and the blit mode, the game in the background (another window has the
#              focus) is covered by a window and uncovered: its picture comes back there.
# Keys and cursor rows go through t4_menu_keys, the window events through t4_window_events. Every
# wait has a deadline and says what did not happen.
# Usage: window_events_test.sh stall|close_box|expose PROGRAM KEYS_HELPER EVENTS_HELPER DEMO_DIR
set -u
what=$1
prog=$2
keys=$3
events=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/support/e2e_game.sh"
. "$here/support/e2e_wait.sh"
for tool in xdotool Xvfb; do
  command -v $tool > /dev/null || { echo "SKIP: no $tool"; exit 77; }
done
e2e_game "$5"
game=$work/game
export SDL_AUDIODRIVER=dummy
. "$here/support/private_xserver.sh"
start_private_xserver "$work"

# Where the title draws its seven rows, and the options their six (see menus_test.sh).
title=rows=198,246,24,20,32,7
options=rows=48,96,16,16,16,6
drive() { "$keys" drive "$id" "$@" 2>> "$work/keys.out"; }

# The program at its title, its pid in $pid and its window in $id, focused.
start() {
  "$prog" --frames 10000000 "$game" > /dev/null 2> "$work/program.out" &
  pid=$!
  find_program_window "$pid"
  [ -n "$id" ] || fail "no window of the program within $(stretch 60) s"
  xdotool windowfocus --sync "$id" 2> /dev/null || xdotool windowfocus "$id"
  drive $title at=0 || fail "the title menu shows no cursor on its first row"
}
stop() {
  kill -TERM "$pid"
  end_in_order "$pid" 60 "the program, asked to end,"
  pid=""
}
questions() { grep -c "終了しますか" "$work/program.out"; }

case $what in
  stall)
    # The case times a key's hold against the key repeat (18 frames). A starved X server and
    # program cannot hold a key for a known time, and a key let go late looks like the repeat this
    # case looks for: at a lower priority it cannot tell a fault from a slow machine.
    if [ "$patience" -gt 1 ]; then
      echo "SKIP: a key's hold cannot be timed at a lower priority (nice $(nice))"
      exit 77
    fi
    start
    # Down goes down while the program stands still and is let go about ten frames after it goes
    # on: one xdotool times both, so no process start lengthens the hold.
    printf 'exec --sync kill -STOP %s\nkeydown Down\nsleep 1\nexec --sync kill -CONT %s\nsleep 0.15\nkeyup Down\n' \
      "$pid" "$pid" > "$work/stall.xdo"
    for row in 1 2 3; do
      xdotool "$work/stall.xdo" || fail "xdotool could not stall the program and press Down"
      drive $title row=$row || fail "after the program stood still, one press of Down did not move the cursor from row $((row - 1)) to row $row"
    done
    stop
    ;;
  close_box)
    export TARNWICK4_ANSWERS=no,yes
    start
    drive $title Down:5 z $options at=0 || fail "the options did not open"
    "$events" close "$id" 2>> "$work/keys.out" || fail "the close box's message could not be sent"
    for i in $(seq "$(stretch 300)"); do
      [ "$(questions)" -ge 1 ] && break
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.1
    done
    [ "$(questions)" -ge 1 ] || fail "the close box asked nothing within $(stretch 30) s"
    # After No the options go on: still there, and no second question meanwhile.
    drive $options row=0 || fail "the game did not go on in the options after No"
    [ "$(questions)" = 1 ] || fail "one close asked $(questions) times"
    "$events" close "$id" 2>> "$work/keys.out" || fail "the second close could not be sent"
    end_in_order "$pid" 60 "the program, closed with Yes,"
    pid=""
    [ "$(questions)" = 2 ] || fail "two closes asked $(questions) times"
    ;;
  expose)
    for mode in 1 0; do
      printf 'Direct3D=%s\nWindowMode=1\nShowFps=0\nExit\n' $mode > "$game/System.ini"
      start
      "$events" cover "$id" 2>> "$work/keys.out" || fail "Direct3D=$mode: $(tail -n 1 "$work/keys.out")"
      stop
    done
    ;;
  *) fail "no such test: $what" ;;
esac
echo PASS
