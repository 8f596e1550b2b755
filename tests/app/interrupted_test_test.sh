#!/bin/sh
# A test interrupted as a terminal's Ctrl-C interrupts it, by SIGINT to its whole process group,
# leaves no process and no temporary folder behind. The test taken keeps the program standing in
# a write to a full pipe that nobody reads, and is interrupted right there.
# Usage: interrupted_test_test.sh APP_SUITE
set -u
suite=$1
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/support/e2e_wait.sh"
out=$(mktemp)
test_pid=""
program=""
trap '[ -n "$test_pid" ] && kill -KILL "-$test_pid" 2> /dev/null; [ -n "$program" ] && kill -KILL "$program" 2> /dev/null;
  rm -f "$out"' EXIT
fail() {
  echo "FAIL: $*"
  echo "--- the test said:"
  cat "$out"
  exit 1
}
# Whether process $1 still runs (one that ended but was not yet reaped does not).
runs() {
  _state=$(sed 's/.*) //' "/proc/$1/stat" 2> /dev/null | cut -c1)
  [ -n "$_state" ] && [ "$_state" != Z ]
}

# In a process group of its own, as a command started from a terminal is, and with the interrupt
# let in (a command this script starts in the background would ignore it).
setsid env --default-signal=INT "$suite" --gtest_filter='StartupClose.ATerminationDuringTheTitlesLoadingEndsQuietlyAndInOrder' > "$out" 2>&1 &
test_pid=$!
for i in $(seq "$(stretch 600)"); do
  program=$(pgrep -x -P "$test_pid" tarnwick4 | head -n 1)
  [ -n "$program" ] && break
  kill -0 "$test_pid" 2> /dev/null || break
  sleep 0.1
done
[ -n "$program" ] || fail "the test started no program within $(stretch 60) s"
# The program's last argument is its game folder, the test's temporary folder.
folder=$(tr '\0' '\n' < "/proc/$program/cmdline" | tail -n 1)
case $folder in
  */t4test-*) ;;
  *) fail "the program's last argument is no temporary folder of a test: $folder" ;;
esac
# The test reads the pipe five seconds after it asked the program to close, and a program slow to
# close (a sanitizer build, a busy machine) would meet a reader there and never stand: the test
# is held still, and the program asked to close here as the test asks it, once its drawing device
# is up. (Should the test have asked already, a second request changes nothing.)
kill -STOP "$test_pid"
for i in $(seq "$(stretch 600)"); do
  grep -q TextureMaxSize "$folder/Report_Game.txt" 2> /dev/null && break
  runs "$program" || break
  sleep 0.1
done
kill -TERM "$program"
standing=""
for i in $(seq "$(stretch 600)"); do
  grep -q -E "^(anon_)?pipe_write$" "/proc/$program/wchan" 2> /dev/null && standing=yes && break
  runs "$program" || break
  sleep 0.1
done
[ -n "$standing" ] || fail "the program did not stand in its write to the pipe within $(stretch 60) s"

group=$test_pid
kill -INT "-$group"
# The interrupt reaches the held test as it goes on.
kill -CONT "$test_pid"
wait "$test_pid"
status=$?
test_pid=""
[ "$status" -gt 128 ] || fail "the interrupted test ended with status $status instead of by its signal"
for i in $(seq "$(stretch 100)"); do
  runs "$program" || break
  sleep 0.1
done
runs "$program" && fail "the program (process $program) still runs $(stretch 10) s after the test ended"
program=""
# Nor is anything else of the test left in its process group.
left=$(pgrep -g "$group" | while read -r p; do runs "$p" && echo "$p $(cat "/proc/$p/comm")"; done)
[ -z "$left" ] || fail "left running in the test's process group: $left"
[ -d "$folder" ] && fail "the test's folder $folder is left behind"
echo PASS
