# Sourced by the end-to-end scripts: bounded waits, so that a step that never happens fails the
# test with its own message instead of running into the test's time limit.
#
# A deadline ends a wait for what never comes; it does not time the machine. A test run at a
# lower priority (nice N) gets about 1/1.25^N of a core beside one busy process of normal
# priority (the scheduler's weights), so it stretches every deadline by that much:
# `stretch N` is N (seconds, or tries of a polling loop) so stretched, `$patience` the factor.
patience=$(awk -v n="$(nice)" 'BEGIN { p = 1; for (i = 0; i < n; i++) p *= 1.25; printf "%d", p + 0.5 }')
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
