#!/bin/sh
# end_after_term passes a program that closes in order, fails one that dies at once on SIGTERM at
# any priority, and skips only where the program ended by the signal after its own ten seconds at
# a lower priority. Each case runs in a shell of its own; none waits longer than a moment.
set -u
wait_script="$(cd "$(dirname "$0")" && pwd)/e2e_wait.sh"
failed=0
# Usage: check NICE EXPECTED WHAT PROGRAM [BACKDATE_MS]   runs PROGRAM (sh code) in the background at
#   NICE, sends it SIGTERM by send_term (noted BACKDATE_MS earlier than it was sent), and expects
#   end_after_term to end its shell with EXPECTED (0 passed, 1 failed, 77 skipped)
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
    echo "FAIL: $3 at nice $1: end_after_term ended with $status instead of $2"
    failed=1
  fi
}
handler='trap "exit 0" TERM; : > "$READY"; while :; do sleep 0.05; done'
check 0 0 "a program that closes in order" "$handler"
check 10 0 "a program that closes in order" "$handler"
check 0 1 "a program that dies at once" ': > "$READY"; exec sleep 30'
check 10 1 "a program that dies at once" ': > "$READY"; exec sleep 30'
# As if its own ten seconds had passed since the SIGTERM.
check 10 77 "a program that ended by the signal after ten seconds" ': > "$READY"; exec sleep 30' 10000
check 0 1 "a program that ended by the signal after ten seconds" ': > "$READY"; exec sleep 30' 10000
[ $failed = 0 ] && echo PASS
exit $failed
