#!/bin/sh
# End to end under a private X server: what the desktop does to the game's window, at the demo's
# title in its default mode (the render mode with vertical sync).
#   stall      the program is stopped (SIGSTOP) for 3 s as its window shows, before its title has
#              faded in: the key helper does not take the picture that stands still meanwhile for
#              a settled screen, and finds the title's cursor once the program goes on. Then the
#              process is stopped for a second (SIGSTOP, SIGCONT), three times, and each time one
#              press of Down, held from the stop to a moment after it (and until the program took
#              it), moves the title's cursor exactly one row: a game that ran the frames it owes
#              back to back would take the held key as repeated. At a lower priority
#              (nice) it is skipped: a starved server cannot time the hold, and the key helper's
#              still time is then longer than the 3 s.
#   close_box  in the options the window gets its close box's message: the quit question is asked
#              once and the answer No keeps the game going; the next close, answered Yes, ends the
#              program with 0. The answers come from TARNWICK4_ANSWERS, the questions are counted
#              on the program's stderr.
#   expose     in the render and the blit mode, the game in the background (another window has the
#              focus) is covered by a window and uncovered: its picture comes back there.
#   lost_display  the program's connection to the X server killed (as xkill does) and its window
#              destroyed by another client, each at the title and in a stage played at once: the
#              program closes in order, as a SIGTERM closes it (status 0, no question, Window.dat
#              written, the single-instance lock released, no thread left behind); and the server
#              gone while the program, asked to end, takes its window down: it still ends, with 0
#              (rounds until the program says at least once that it lost the server there).
#   placement  the window opens where it was left at the next start: moved by the player on a bare
#              server, and under a window manager (openbox, whose frame goes around the window),
#              both a fixed-size window and a free-size one (the render mode with WindowMode 2).
# Keys and cursor rows go through t4_menu_keys, the window events through t4_window_events. Every
# wait has a deadline and says what did not happen.
# Usage: window_events_test.sh stall|close_box|expose|lost_display|placement PROGRAM KEYS_HELPER EVENTS_HELPER
#        DEMO_DIR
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

# Usage: launch [WHAT]   starts the program in the background: its pid in $pid and its shown
#   window in $id (WHAT goes before the failure's words).
launch() {
  setpriv --pdeathsig KILL "$prog" --frames 10000000 "$game" > /dev/null 2> "$work/program.out" &
  pid=$!
  find_program_window "$pid"
  [ -n "$id" ] || fail "${1:+$1: }no window of the program within $(stretch 60) s"
}
# The program at its title, its pid in $pid and its window in $id, focused.
start() {
  launch
  xdotool windowfocus --sync "$id" 2> /dev/null || xdotool windowfocus "$id"
  drive $title at=0 || fail "the title menu shows no cursor on its first row"
}
stop() {
  send_term "$pid"
  end_after_term "$pid" 60 "the program, asked to end,"
  pid=""
}
questions() { grep -c "終了しますか" "$work/program.out"; }
# The top-left corner of the window's inside on the screen, as X,Y.
corner() { xdotool getwindowgeometry "$id" 2> /dev/null | sed -n 's/^  Position: \([0-9-]*,[0-9-]*\).*/\1/p'; }
# The program started and its window placed: the display report in the log follows the placing.
start_placed() {
  rm -f "$game/Report_Game.txt"
  launch "$1"
  for i in $(seq "$(stretch 600)"); do
    grep -q "^Description" "$game/Report_Game.txt" 2> /dev/null && return
    sleep 0.1
  done
  fail "$1: the program wrote no display report within $(stretch 60) s"
}
# Starts the program with System.ini Direct3D=$1 WindowMode=$2 and no Window.dat, moves its window
# to $3 (X Y), notes where it then stands in $left, closes it and starts it again: it must open
# there (a window that walks, walks at each start).
walk() {
  printf 'Direct3D=%s\nWindowMode=%s\nShowFps=0\nExit\n' "$1" "$2" > "$game/System.ini"
  rm -f "$game/user_data/Window.dat"
  start_placed "$4"
  was=$(corner)
  xdotool windowmove "$id" $3 || fail "$4: the window could not be moved"
  for i in $(seq "$(stretch 300)"); do
    [ "$(corner)" != "$was" ] && break
    sleep 0.1
  done
  left=$(corner)
  [ "$left" != "$was" ] || fail "$4: the window did not move from $was within $(stretch 30) s"
  # Down, and the cursor on the title's second row: the window thread has served the events before
  # the key, the move among them, before it is closed.
  xdotool windowfocus --sync "$id" 2> /dev/null || xdotool windowfocus "$id"
  drive $title Down row=1 || fail "$4: the title did not take Down"
  stop
  start_placed "$4"
  for i in $(seq "$(stretch 100)"); do
    [ "$(corner)" = "$left" ] && break
    sleep 0.1
  done
  [ "$(corner)" = "$left" ] || fail "$4: left at $left, the window opened at $(corner) on the next start"
  stop
}

# Usage: wait_stopped PID   waits until process PID shows as stopped, for 20 s (stretched)
wait_stopped() {
  for i in $(seq "$(stretch 2000)"); do
    [ "$(sed 's/.*) //' "/proc/$1/stat" 2> /dev/null | cut -c1)" = T ] && return 0
    sleep 0.01
  done
  return 1
}

case $what in
  stall)
    # The case times a key's hold against the key repeat (18 frames). A starved X server and
    # program cannot hold a key for a known time, and a key let go late looks like the repeat this
    # case looks for: at a lower priority it cannot tell a fault from a slow machine.
    if [ "$patience" -gt 1 ]; then
      echo "SKIP: a key's hold cannot be timed at a lower priority (nice $(nice))"
      exit 77
    fi
    launch
    # Stopped as soon as its window shows: the title is still black or half faded in.
    kill -STOP "$pid"
    # The hash step prints once the screen has settled; the title's cursor is looked for then.
    "$keys" drive "$id" hash=0,0,640,480 $title at=0 > "$work/settled.txt" 2>> "$work/keys.out" &
    settling=$!
    # Longer than the helper's still time: it must still be waiting.
    sleep 3
    if [ -s "$work/settled.txt" ]; then
      kill -CONT "$pid"
      fail "the picture of the program stopped for 3 s was taken for a settled screen"
    fi
    kill -CONT "$pid"
    wait "$settling" || fail "once the program went on, the title menu showed no cursor on its first row"
    xdotool windowfocus --sync "$id" 2> /dev/null || xdotool windowfocus "$id"
    for row in 1 2 3; do
      # Down goes down while the program stands still for a second, and is let go 0.15 s after
      # it went on (about ten frames, fewer than its key repeat takes: 18) or, where a busy
      # machine holds the program back longer, once it has moved the cursor (the area of the
      # title's rows changed): it took the key. The program is stopped again for the release,
      # which a round trip to the server shows handled before it goes on, so that a release
      # starved of its own processor cannot come late.
      kill -STOP "$pid"
      wait_stopped "$pid" || fail "the program did not stop within $(stretch 20) s"
      xdotool keydown Down getmouselocation > /dev/null || fail "xdotool could not press Down"
      sleep 1
      "$events" run "$pid" "$id" 198,246,24,212 150 || fail "the program did not run on with Down held"
      xdotool keyup Down getmouselocation > /dev/null || fail "xdotool could not let Down go"
      kill -CONT "$pid"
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
  lost_display)
    for how in windowkill windowclose; do
      for where in title stage; do
        rm -f "$game/user_data/Window.dat"
        if [ $where = title ]; then
          start
        else
          setpriv --pdeathsig KILL "$prog" --frames 10000000 --test-play data/stg4/demo1-1.stg4 "$game" > /dev/null 2> "$work/program.out" &
          pid=$!
          find_program_window "$pid"
          [ -n "$id" ] || fail "no window of the stage's test play within $(stretch 60) s"
          # The stage is played: its picture changes at three looks in a row (the loading picture is still).
          changes=0
          : > "$work/before.png"
          for i in $(seq "$(stretch 100)"); do
            capture "$id" "$work/now.png" || continue
            if cmp -s "$work/now.png" "$work/before.png"; then changes=0; else changes=$((changes + 1)); fi
            [ $changes -ge 3 ] && break
            mv "$work/now.png" "$work/before.png"
            sleep 0.1
          done
          [ $changes -ge 3 ] || fail "the stage's picture did not move within $(stretch 30) s"
        fi
        xdotool $how "$id" || fail "xdotool $how did not reach the window"
        wait_end "$pid" 60
        status=$?
        pid=""
        case $status in
          0) ;;
          124) fail "after $how at the $where the program did not end within $(stretch 60) s" ;;
          *) fail "after $how at the $where the program ended with status $status" ;;
        esac
        grep -q "the game closes" "$work/program.out" || fail "after $how at the $where the program did not say why it closed"
        [ -e "$game/user_data/Window.dat" ] || fail "after $how at the $where no Window.dat was written"
        [ -s "$(echo "$work"/tarnwick4-*.lock)" ] && fail "after $how at the $where the lock still names a process"
        iconv -f CP932 -t UTF-8 "$game/Report_Game.txt" | grep -q "a thread did not end" &&
          fail "after $how at the $where a thread of the game was left running"
      done
    done
    # The server stops answering once the program, asked to end, has closed the game (its lock
    # names no process any more) and waits for the server while taking its window down; then the
    # server dies. The program still ends, with the status of its close. The X library's wait then
    # loops for ever only in some of the tries (about half here): at least five rounds, each on a
    # new server. In some rounds the program meets the stopped server earlier in its close, still
    # holding the lock, and never gets so far: such a round stops waiting after five seconds, and
    # the kill below is then an ordinary lost display. Only the rounds whose program says it lost
    # the display while taking its window down count, and the rounds go on (fifteen at most) until
    # one has: a busy machine must not pass the case without testing it.
    # Ten seconds after an interrupt the program ends itself by the signal (status 143) when its
    # close is still held up: the wait for the take-down has a fixed length well below that, however
    # low the priority, and a round that was not taking its window down may still run into that
    # end on a busy machine (the stopped server held its close); one that was may not.
    # At a lower priority the program may take longer than those ten seconds to reach the take-down
    # whatever the test waits, and its end by the interrupt looks like the hang looked for.
    if [ "$patience" -gt 1 ]; then
      echo "SKIP: the lost display at the title and in a stage held; the rounds that lose the server during the take-down cannot be timed against the program's own ten seconds at a lower priority (nice $(nice))"
      exit 77
    fi
    reached=0
    round=0
    while [ $round -lt 5 ] || { [ $reached -eq 0 ] && [ $round -lt 15 ]; }; do
      round=$((round + 1))
      if [ -z "$xpid" ]; then
        rm -f "$work/display"
        start_private_xserver "$work"
      fi
      start
      kill -STOP "$xpid"
      kill -TERM "$pid"
      asked=$(date +%s)
      taking_down=0
      while [ $(($(date +%s) - asked)) -lt 5 ]; do
        if [ ! -s "$(echo "$work"/tarnwick4-*.lock)" ] && grep -q poll "/proc/$pid/wchan" 2> /dev/null; then
          taking_down=1
          break
        fi
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
      done
      kill -KILL "$xpid"
      wait "$xpid" 2> /dev/null
      xpid=""
      wait_end "$pid" 60
      status=$?
      took=$(($(date +%s) - asked))
      pid=""
      what="round $round: with the server gone while the window was taken down the program"
      case $status in
        0) ;;
        143) [ $taking_down = 0 ] && [ $took -ge 10 ] ||
               fail "$what ended by the interrupt's own deadline (status 143) after $took s" ;;
        124) fail "$what did not end within $(stretch 60) s" ;;
        *) fail "$what ended with status $status" ;;
      esac
      grep -q "lost while the window was taken down" "$work/program.out" && reached=$((reached + 1))
    done
    [ $reached -ge 1 ] ||
      fail "$reached of $round rounds lost the server while the window was taken down: the case was never tested"
    echo "$reached of $round rounds lost the server while the window was taken down"
    ;;
  placement)
    command -v openbox > /dev/null || { echo "SKIP: no openbox"; exit 77; }
    walk 1 1 "101 120" "bare"
    setpriv --pdeathsig KILL openbox --sm-disable > "$work/openbox.out" 2>&1 &
    "$events" wm 2>> "$work/keys.out" || fail "openbox did not start: $(tail -n 1 "$work/keys.out")"
    walk 1 1 "101 120" "under a window manager"
    walk 1 2 "203 157" "under a window manager, a free-size window"
    ;;
  *) fail "no such test: $what" ;;
esac
echo PASS
