#!/bin/sh
# A test interrupted as a terminal's Ctrl-C interrupts it, by SIGINT to its whole process group,
# leaves no process and no temporary folder behind. The test taken keeps the program standing in
# a write to a full pipe that nobody reads, and is interrupted right there.
# Where this machine cannot show that the program stands there, the test is skipped (status 77).
# Usage: interrupted_test_test.sh APP_SUITE
#   T4_TEST_HIDDEN_PROC="syscall wchan"  (either of them) tries the script as on a kernel that
#   hides those files of /proc
set -u
suite=$1
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/support/e2e_wait.sh"
tmp=$(mktemp -d)
out=$tmp/out
: > "$out"
test_pid=""
program=""
probe=""
made=""
# A test ended here cannot remove its own folder.
trap '[ -n "$test_pid" ] && kill -KILL "-$test_pid" 2> /dev/null; [ -n "$program" ] && kill -KILL "$program" 2> /dev/null;
  [ -n "$probe" ] && kill -KILL "$probe" 2> /dev/null; [ -n "$test_pid" ] && wait "$test_pid" 2> /dev/null;
  [ -n "$made" ] && rm -rf "$made"; rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*"
  echo "--- the test said:"
  cat "$out"
  exit 1
}
# The state letter of process $1 (R, S, ... Z), empty when there is none.
state() { sed 's/.*) //' "/proc/$1/stat" 2> /dev/null | cut -c1; }
# Whether process $1 still runs (one that ended but was not yet reaped does not).
runs() {
  _state=$(state "$1")
  [ -n "$_state" ] && [ "$_state" != Z ]
}
# The first line of /proc/$1/$2 in $line; a failure where it cannot be read or T4_TEST_HIDDEN_PROC
# names its last part. Read without starting a process: the threads are looked at often.
proc_read() {
  line=""
  case " ${T4_TEST_HIDDEN_PROC:-} " in *" ${2##*/} "*) return 1 ;; esac
  { IFS= read -r line || [ -n "$line" ]; } 2> /dev/null < "/proc/$1/$2"
}
# This machine's number of the system call write (its first argument is the descriptor). The one
# a writer stands in is added below as this machine shows it.
case $(uname -m) in
  x86_64) write_calls="1" ;;
  aarch64 | riscv64 | loongarch64) write_calls="64" ;;
  i?86) write_calls="4" ;;
  *) write_calls="" ;;
esac
# What this machine shows of a process standing in a write to a full pipe that nobody reads,
# learnt from a writer standing in one: the kernel's name of that wait, which differs between
# kernels, in $pipe_wait, and its system call added to $write_calls (a 32-bit program on a 64-bit
# kernel numbers them otherwise). What is not shown stays unknown.
pipe_wait=""
learn_pipe_wait() {
  mkfifo "$tmp/probe" || return
  # Opened for reading and writing, the pipe opens at once; nothing reads it, and the writer fills it.
  sh -c 'exec 3<> "$1"; exec cat /dev/zero >&3' sh "$tmp/probe" &
  probe=$!
  # A writer to a full pipe sleeps in nothing else.
  for i in $(seq "$(stretch 100)"); do
    [ "$(state "$probe")" = S ] && break
    sleep 0.1
  done
  if [ "$(state "$probe")" = S ]; then
    proc_read "$probe" wchan && [ "$line" != 0 ] && pipe_wait=$line
    if proc_read "$probe" syscall && [ -n "$line" ]; then
      set -f
      # shellcheck disable=SC2086 # the call's number and arguments, one word each
      set -- $line
      set +f
      if [ $# -gt 1 ] && [ "$(readlink "/proc/$probe/fd/$(($2))")" = "$(readlink "/proc/$probe/fd/1")" ]; then
        case " $write_calls " in *" $1 "*) ;; *) write_calls="$write_calls $1" ;; esac
      fi
    fi
  fi
  kill -KILL "$probe"
  wait "$probe" 2> /dev/null
  probe=""
}
# Whether a thread of process $1 stands in a write to its stderr, in $standing: "syscall" or
# "wchan" (what showed it), "no" when it could be looked at and does not, "unseen" when this
# machine does not show it.
# /proc/PID/task/TID/syscall holds the system call a sleeping thread is in and its arguments: a
# write whose descriptor leads where descriptor 2 does. The kernel's name of the wait (wchan) only
# stands in where that cannot be read.
stands_in_write() {
  _pid=$1
  standing=unseen
  _stderr=$(readlink "/proc/$_pid/fd/2" 2> /dev/null)
  for _task in /proc/"$_pid"/task/*; do
    proc_read "$_pid" "task/${_task##*/}/syscall" && [ -n "$line" ] && [ -n "$write_calls" ] || continue
    [ $standing = unseen ] && standing=no
    set -f
    # shellcheck disable=SC2086 # the call's number and arguments, one word each
    set -- $line
    set +f
    [ $# -gt 1 ] || continue
    case " $write_calls " in *" $1 "*) ;; *) continue ;; esac
    _fd=$(($2))
    [ -n "$_stderr" ] && [ "$(readlink "/proc/$_pid/fd/$_fd" 2> /dev/null)" = "$_stderr" ] && standing=syscall && return
  done
  [ $standing = unseen ] && [ -n "$pipe_wait" ] || return
  for _task in /proc/"$_pid"/task/*; do
    proc_read "$_pid" "task/${_task##*/}/wchan" || continue
    # A kernel that hides the name gives 0, and so does a thread that runs.
    [ -n "$line" ] && [ "$line" != 0 ] || continue
    [ "$line" = "$pipe_wait" ] && standing=wchan && return
    standing=no
  done
}
learn_pipe_wait

# In a process group of its own, as a command started from a terminal is, and with the interrupt
# let in (a command this script starts in the background would ignore it).
setsid env --default-signal=INT "$suite" --gtest_filter='StartupClose.ATerminationDuringTheTitlesLoadingEndsQuietlyAndInOrder' > "$out" 2>&1 &
test_pid=$!
# The program's last argument is its game folder, the test's temporary folder. A process that is
# still being started shows its name before its arguments.
folder=""
for i in $(seq "$(stretch 6000)"); do
  program=$(pgrep -x -P "$test_pid" tarnwick4 | head -n 1)
  [ -n "$program" ] && folder=$(tr '\0' '\n' < "/proc/$program/cmdline" 2> /dev/null | tail -n 1)
  [ -n "$folder" ] && break
  kill -0 "$test_pid" 2> /dev/null || break
  sleep 0.01
done
[ -n "$program" ] || fail "the test started no program within $(stretch 60) s"
# The test is held still at once: at a lower priority it could otherwise ask the program to close,
# and see it end, before this script has looked at it.
kill -STOP "$test_pid"
case $folder in
  */t4test-*) ;;
  *) fail "the program's last argument is no temporary folder of a test: $folder" ;;
esac
made=$folder
# The test reads the pipe five seconds after it asked the program to close, and a program slow to
# close (a sanitizer build, a busy machine) would meet a reader there and never stand: the test
# is held still, and the program asked to close here, once its drawing device is up. It is asked
# as a second copy asks (SIGUSR1), which sets no time limit: asked by an interrupt, a program
# starved at a lower priority could reach its own end ten seconds later before it stood there.
# (Should the test have asked already, a second request changes nothing.)
for i in $(seq "$(stretch 600)"); do
  grep -q TextureMaxSize "$folder/Report_Game.txt" 2> /dev/null && break
  runs "$program" || break
  sleep 0.1
done
kill -USR1 "$program"
standing=""
unseen=0
for i in $(seq "$(stretch 600)"); do
  stands_in_write "$program"
  case $standing in syscall | wchan) break ;; esac
  runs "$program" || fail "the program ended before it stood in its write to the pipe"
  # What this machine does not show it never shows; but a running thread has no wait to name, so
  # a wait's name is only missed when no thread showed one at twenty looks in a row.
  [ "$standing" = unseen ] && unseen=$((unseen + 1)) || unseen=0
  if [ $unseen -ge 20 ]; then
    echo "SKIP: this machine does not show what the program's threads wait for" \
      "(/proc/PID/task/TID/syscall and wchan unreadable or hidden): the interrupt cannot be timed"
    exit 77
  fi
  sleep 0.1
done
case $standing in
  syscall) echo "the program stands in its write to the pipe (seen in its threads' system calls: $write_calls)" ;;
  wchan) echo "the program stands in its write to the pipe (seen in its threads' waits: $pipe_wait)" ;;
  *) fail "the program did not stand in its write to the pipe within $(stretch 60) s" ;;
esac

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
# Nor is anything else of the test left in its process group: the watcher of the test's folders
# (support/temp_dir.cpp) stays a moment after the test, to remove them once its programs are gone.
for i in $(seq "$(stretch 100)"); do
  left=$(pgrep -g "$group" | while read -r p; do runs "$p" && echo "$p $(cat "/proc/$p/comm" 2> /dev/null)"; done)
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "left running in the test's process group $(stretch 10) s after the test ended: $left"
[ -d "$folder" ] && fail "the test's folder $folder is left behind"
echo PASS
