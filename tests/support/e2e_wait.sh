# Sourced by the end-to-end scripts: bounded waits, so that a step that never happens fails the
# test with its own message instead of running into the test's time limit.
#
# A deadline ends a wait for what never comes; it does not time the machine. A test run at a
# lower priority (nice N) gets about 1/1.25^N of a core beside one busy process of normal
# priority (the scheduler's weights), so it stretches every deadline by that much: about 70 times
# at nice 19, where a single wait of two minutes still ends within the program tests' time limit
# of four hours. `stretch N` is N (seconds, or tries of a polling loop) so stretched, `$patience`
# the factor.
# An interrupt (a terminal's Ctrl-C reaches the whole process group), a termination or a hang-up
# ends the script through its EXIT trap, which removes what it made; the processes it starts in
# the background end with it in any case (setpriv --pdeathsig KILL).
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

patience=$(awk -v n="$(nice)" 'BEGIN { p = 1; for (i = 0; i < n && i < 19; i++) p *= 1.25; printf "%d", p + 0.5 }')
stretch() { echo $(($1 * patience)); }

# Usage: wait_end PID SECONDS   the exit status of background process PID, or 124 when it has not
#                               ended within SECONDS, stretched (it is then killed)
wait_end() {
  _left=$(($(stretch "$2") * 10))
  while kill -0 "$1" 2> /dev/null; do
    if [ "$_left" -le 0 ]; then
      kill -KILL "$1" 2> /dev/null
      wait "$1" 2> /dev/null
      return 124
    fi
    _left=$((_left - 1))
    sleep 0.1
  done
  wait "$1"
}

# Usage: end_in_order PID SECONDS WHAT   waits for background process PID to end, for SECONDS
#   (stretched); unless it ended with 0, fails through the caller's `fail`, saying that WHAT did
#   not end in time or how it ended
end_in_order() {
  wait_end "$1" "$2"
  _status=$?
  [ "$_status" = 124 ] && fail "$3 did not end within $(stretch "$2") s"
  [ "$_status" = 0 ] || fail "$3 did not end in order (exit status $_status)"
}

# Usage: send_term PID   sends SIGTERM to PID and notes the moment, for end_after_term
send_term() {
  _term_sent=$(date +%s%3N)
  kill -TERM "$1"
}

# Usage: end_after_term PID SECONDS WHAT   end_in_order for a program sent SIGTERM by send_term. Ten
#   seconds after an interrupt the program ends itself by that signal when its close is still held
#   up; at a lower priority beside busy processes an orderly close can take that long. There, and
#   only when those ten seconds have passed since the SIGTERM, that end (status 143) leaves the
#   orderly close untested: the script says so and ends as skipped (77). Any other end fails.
end_after_term() {
  wait_end "$1" "$2"
  _status=$?
  _took=$(($(date +%s%3N) - ${_term_sent:?end_after_term needs send_term first}))
  [ "$_status" = 124 ] && fail "$3 did not end within $(stretch "$2") s"
  if [ "$_status" = 143 ] && [ "$patience" -gt 1 ] && [ "$_took" -ge 10000 ]; then
    echo "SKIP: $3 outlasted its own ten seconds after the interrupt at this priority (nice $(nice)," \
      "ended by the signal $_took ms after it): its orderly close cannot be judged here"
    exit 77
  fi
  [ "$_status" = 0 ] || fail "$3 did not end in order (exit status $_status, $_took ms after the SIGTERM)"
}

# Usage: find_program_window PID [CLASS]   waits up to a minute (stretched) for a shown window
#   of process PID, of class CLASS (tarnwick4 when not given), and puts its id in $id: empty when
#   the process ended or showed none. Only that process's window counts: the window of the one
#   before can outlive its process for a moment.
find_program_window() {
  id=""
  for i in $(seq "$(stretch 600)"); do
    id=$(xdotool search --all --onlyvisible --pid "$1" --class "${2:-tarnwick4}" 2> /dev/null | head -n 1)
    [ -n "$id" ] && break
    kill -0 "$1" 2> /dev/null || break
    sleep 0.1
  done
}

# Usage: capture WINDOW FILE   a picture of window WINDOW in FILE, or a failure status when it
#   cannot be had within 20 s (stretched): a window that goes while it is read can leave import
#   waiting for ever
capture() {
  timeout -s KILL "$(stretch 20)" import -window "$1" "$2" 2> /dev/null
}
