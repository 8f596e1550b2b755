#!/bin/sh
# end_after_term passes a program that closes in order, fails one that dies at once on SIGTERM at
# any priority, and skips only where the program ended by the signal after its own ten seconds at
# a lower priority. Each case runs in a shell of its own; none waits longer than a moment.
set -u
wait_script="$(cd "$(dirname "$0")" && pwd)/e2e_wait.sh"
failed=0
# Usage: check NICE EXPECTED WHAT PROGRAM [BACKDATE_MS]   runs PROGRAM (sh code) in the background,
#   NICE steps below this script's priority, sends it SIGTERM by send_term (noted BACKDATE_MS
#   earlier than it was sent), and expects end_after_term to end its shell with EXPECTED (0
#   passed, 1 failed, 77 skipped)
check() {
  nice -n "$1" sh -c '
    . "$1"
    fail() { echo "FAIL: $*"; exit 1; }
    ready=$(mktemp -u)
    READY=$ready sh -c "$2" &
    pid=$!
    # The program has set its trap once it has said so.
    while [ ! -e "$ready" ] && kill -0 "$pid" 2> /dev/null; do sleep 0.01; done
    rm -f "$ready"
    send_term "$pid"
    _term_sent=$((_term_sent - $3))
    end_after_term "$pid" 20 "the program"
    exit 0
  ' sh "$wait_script" "$4" "${5:-0}" > /dev/null 2>&1
  status=$?
  if [ "$status" != "$2" ]; then
    echo "FAIL: $3 at nice $(($(nice) + $1)): end_after_term ended with $status instead of $2"
    failed=1
  fi
}
handler='trap "exit 0" TERM; : > "$READY"; while :; do sleep 0.05; done'
dies=': > "$READY"; exec sleep 30'
# At this script's own priority and at one ten steps lower (a priority is only ever lowered here):
# the script may itself run at a lower priority.
here=$(nice)
for level in "$here" $((here + 10 > 19 ? 19 : here + 10)); do
  check $((level - here)) 0 "a program that closes in order" "$handler"
  check $((level - here)) 1 "a program that dies at once" "$dies"
  # As if its own ten seconds had passed since the SIGTERM: skipped only where the waits stretch
  # (from nice 2 on), failed at full priority.
  check $((level - here)) $([ "$level" -ge 2 ] && echo 77 || echo 1) \
    "a program that ended by the signal after ten seconds" "$dies" 10000
done
[ $failed = 0 ] && echo PASS
exit $failed
