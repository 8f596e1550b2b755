#!/bin/sh
# End to end without a screen: the program test-plays the demo's first stage headless and ends
# normally after its frames. It plays a copy, so that the demo that other tests copy keeps no log
# or user data of this run.
# Usage: test_play_headless_test.sh PROGRAM DEMO_DIR
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/support/e2e_game.sh"
. "$here/support/e2e_wait.sh"
e2e_game "$2"
setpriv --pdeathsig KILL "$1" --headless --frames 240 --test-play data/stg4/demo1-1.stg4 "$work/game" > "$work/headless.out" 2>&1 &
pid=$!
end_in_order "$pid" 120 "the headless test play"
pid=""
echo PASS
