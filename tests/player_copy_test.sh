#!/bin/sh
# The play command's copy of the demo under a copy of the game that still plays in it: a rebuilt
# demo does not move the folder away under the running copy, whose writes at its close must land;
# once that copy has closed, the next start copies the demo anew and carries the player's
# user_data over as it was at that moment. A copy of the program under another name counts too,
# and so does any process in a folder of the copy.
# Usage: player_copy_test.sh PROGRAM DEMO_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/e2e_game.sh"
. "$here/support/e2e_wait.sh"
. "$here/../scripts/player-copy.sh"
e2e_game "$2"
build=$work/build
copy=$build/play-demo
mkdir "$build"
mv "$work/game" "$build/demo"
touch "$build/demo.stamp"

refresh_player_copy "$build" > "$work/refresh1.out" || fail "the first copy could not be made"
[ -f "$copy/data/System.dat" ] || fail "the first refresh made no copy"

# Usage: play_in_copy PROGRAM OUTPUT WHAT   PROGRAM plays in the player's copy (a headless run as
#   long as the test needs), its pid in $pid, once it has started there.
play_in_copy() {
  (cd "$copy" && exec setpriv --pdeathsig KILL "$1" --headless --frames 1000000000 .) > "$2" 2>&1 &
  pid=$!
  tries=$(stretch 600)
  while [ ! -f "$copy/Report_Game.txt" ] || [ -z "$(copies_playing_in "$copy")" ]; do
    kill -0 "$pid" 2> /dev/null || fail "$3 ended at its start"
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "$3 did not start within a minute"
    sleep 0.1
  done
}

# A copy of the program plays in the player's copy.
play_in_copy "$1" "$work/game.out" "the playing copy"
before=$(stat -c %i "$copy")

# The demo is rebuilt while that copy plays.
touch -d '+1 minute' "$build/demo.stamp"
echo "the player's state" > "$copy/user_data/Player.txt"
refresh_player_copy "$build" > "$work/refresh2.out" || fail "the refresh under a playing copy failed"
[ "$(stat -c %i "$copy")" = "$before" ] || fail "the folder was replaced under the copy that plays in it"
grep -q "still plays in" "$work/refresh2.out" || fail "the refresh did not say why it kept the copy"
kill -0 "$pid" 2> /dev/null || fail "the playing copy ended during the refresh"

# The playing copy closes in order, and its writes at the close succeed.
kill -TERM "$pid"
end_in_order "$pid" 60 "the playing copy"
pid=""
if grep -q . "$work/game.out"; then fail "the playing copy reported a problem at its close"; fi
echo "written at the close" > "$copy/user_data/Player.txt"

# The next start copies the new demo, with user_data as the closed copy left it.
refresh_player_copy "$build" > "$work/refresh3.out" || fail "the refresh after the close failed"
[ "$(stat -c %i "$copy")" != "$before" ] || fail "the demo was not copied anew once the copy had closed"
[ "$(cat "$copy/user_data/Player.txt")" = "written at the close" ] || fail "user_data was not carried over"
[ ! -e "$copy.old" ] && [ ! -e "$copy.new" ] || fail "the refresh left a half-made copy behind"

# The same program under another name plays in the new copy: the next rebuild keeps it too.
cp "$1" "$work/renamed-game"
play_in_copy "$work/renamed-game" "$work/renamed.out" "the renamed copy"
before=$(stat -c %i "$copy")
touch -d '+2 minutes' "$build/demo.stamp"
refresh_player_copy "$build" > "$work/refresh4.out" || fail "the refresh under the renamed copy failed"
[ "$(stat -c %i "$copy")" = "$before" ] || fail "the folder was replaced under the renamed copy that plays in it"
grep -q "still plays in .*(process $pid)" "$work/refresh4.out" || fail "the refresh did not name the renamed copy"
kill -TERM "$pid"
end_in_order "$pid" 60 "the renamed copy"
pid=""

# Any process whose current folder lies below the copy counts too (a debugger started there).
(cd "$copy/user_data" && exec setpriv --pdeathsig KILL sleep 600) &
pid=$!
tries=$(stretch 600)
until [ "$(readlink "/proc/$pid/cwd")" = "$(readlink -f "$copy/user_data")" ]; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || fail "the process did not enter user_data within a minute"
  sleep 0.1
done
refresh_player_copy "$build" > "$work/refresh5.out" || fail "the refresh under a process in user_data failed"
[ "$(stat -c %i "$copy")" = "$before" ] || fail "the folder was replaced under a process in its user_data"
kill -KILL "$pid"
wait "$pid" 2> /dev/null
pid=""
echo PASS
