#!/bin/sh
# The check after every test (leftover_guard.cpp) on tests that leave something behind on purpose:
# each fails with what it left, one that left only a message nobody can receive passes, and the
# test after them finds the process as it was. $1: the program that holds them.
out=$("$1" 2>&1)
status=0
expect() {  # expect RESULT TEST [WORDS]
  if ! printf '%s\n' "$out" | grep -q "^\[ *$1 *\] LeftoverGuardCases\.$2 "; then
    echo "$2 did not end as $1"
    status=1
  fi
  if [ -n "$3" ] && ! printf '%s\n' "$out" | grep -qF "$3"; then
    echo "$2: no line says \"$3\""
    status=1
  fi
}
expect FAILED LeavesTheCurrentFolder "the test left the current folder at \"/\""
expect FAILED LeavesAnEnvironmentVariable "the test left environment variables changed: T4_LEFT_BEHIND"
expect FAILED LeavesAQuit "the test left a quit in the test thread's queue;"
expect FAILED LeavesAThreadMessage "the test left message 0x0407 for the thread in the test thread's queue;"
expect OK LeavesAMessageForADestroyedWindow
expect FAILED LeavesTheShutdown "the test left the message layer's shutdown;"
expect FAILED LeavesABackEnd "the test left a back-end of its own installed: message boxes;"
expect OK FindsTheProcessAsItWas
[ $status -eq 0 ] || printf '%s\n' "$out"
exit $status
