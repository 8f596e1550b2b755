# Sourced by the end-to-end scripts: starts a private X server for one test and exports its
# DISPLAY; the caller kills $xpid when it ends. The server picks a free display itself and names
# it once it accepts clients, so test runs in parallel (here or in other build trees) never race
# for one display number. Without -noreset it would reset each time its last client leaves: a
# program connecting in that moment is refused, and keys bound with xmodmap would be lost.
# e2e_wait.sh is sourced first: the server gets a minute, stretched as every deadline there.
# At a lower priority the server repeats no key (-r): a starved xdotool lets a key go long after
# it pressed it, and the server's repeat (after 660 ms) would then send the game presses that no
# test made, each Escape another quit question. At the normal priority it repeats keys, as a
# desktop does.
# Usage: start_private_xserver WORK_DIR   (writes WORK_DIR/display and WORK_DIR/xvfb.log)
start_private_xserver() {
  _repeat=""
  [ "$patience" -gt 1 ] && _repeat=-r
  setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    $_repeat 3> "$1/display" 2> "$1/xvfb.log" &
  xpid=$!
  for i in $(seq "$(stretch 600)"); do
    [ -s "$1/display" ] && break
    kill -0 "$xpid" 2> /dev/null || break
    sleep 0.1
  done
  [ -s "$1/display" ] || { echo "FAIL: the X server did not start within $(stretch 60) s"; cat "$1/xvfb.log"; exit 1; }
  DISPLAY=:$(tr -d ' \n' < "$1/display")
  export DISPLAY
}

# A server killed leaves its display number free at once, and the next server started anywhere on
# the machine (another test's, beside this one) takes it: a program that connects only after the
# kill would then find that server and play on there, instead of losing its display. So the
# number stays taken until release_display: a server that picks its own number takes none whose
# socket path is in use, and a folder at that path is in use, yet refuses a program's connection
# as a dead server's socket does. The folder replaces the socket while the server still holds the
# number through its other listening socket (one without a path, which programs try first), so
# the number is never free in between.
# A folder left there would keep the number from every later server that asks for it by name
# (xvfb-run -a takes the first number without a lock file, and a server with a picked number
# leaves none): a guard outside the test's process tree, in a session of its own, removes it once
# the script has gone, however it went, unless release_display did first.
# Usage: kill_private_xserver   kills $xpid at once and waits for its end; $held names the folder
kill_private_xserver() {
  held=/tmp/.X11-unix/X${DISPLAY#:}
  for i in 1 2 3 4 5 6 7 8 9 10; do
    [ -d "$held" ] && [ ! -L "$held" ] && break
    rm -f "$held"
    mkdir "$held" 2> /dev/null
  done
  held_guard=$(setsid sh -c 'while kill -0 "$1" 2> /dev/null; do sleep 1; done; rmdir "$2"' sh "$$" "$held" \
    < /dev/null > /dev/null 2>&1 & echo $!)
  kill -KILL "$xpid"
  wait "$xpid" 2> /dev/null
  xpid=""
}

# Usage: release_display   gives back the number that kill_private_xserver kept
release_display() {
  [ -n "${held_guard:-}" ] && kill "$held_guard" 2> /dev/null
  [ -n "${held:-}" ] && rmdir "$held" 2> /dev/null
  held=""
  held_guard=""
}
