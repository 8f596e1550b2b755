#!/bin/sh
# End to end under a private X server: with English=1 in System.ini, the boxes shown before the
# program has read System.ini in full have English buttons, as the quit question has: the
# question of a second copy and the question whether to make the data from the default folder.
# Each must show in the window pixel for pixel as the dialog painter draws it with Yes / No.
# Usage: english_boxes_test.sh PROGRAM DIALOG_DRIVER DEMO_DIR
set -u
prog=$1
driver=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/support/e2e_game.sh"
. "$here/support/e2e_wait.sh"
for tool in xdotool Xvfb import convert compare; do
  command -v "$tool" > /dev/null || { echo "SKIP: no $tool"; exit 77; }
done
e2e_game "$3"
game=$work/game
export SDL_AUDIODRIVER=dummy
. "$here/support/private_xserver.sh"
start_private_xserver "$work"
printf 'Direct3D=1\nWindowMode=1\nShowFps=0\nEnglish=1\nExit\n' > "$game/System.ini"
first=""
stop_first() { [ -n "$first" ] && kill -KILL "$first" 2> /dev/null; }
trap 'stop_first; [ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null; [ -n "$xpid" ] && kill "$xpid" 2> /dev/null; rm -rf "$work"' EXIT

# expect NAME TEXT CAPTION: the Yes / No box as the painter draws it in English, cut out to
# NAME.box.png.
expect() {
  geometry=$("$driver" box "$2" "$3" yesno "$work/$1.png" en | sed -n "s/^box \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\)$/\3x\4+\1+\2/p")
  [ -n "$geometry" ] || fail "the box $1 could not be drawn for the comparison"
  echo "$geometry" > "$work/$1.geometry"
  convert "$work/$1.png" -crop "$geometry" +repage "$work/$1.box.png" || fail "the box $1 could not be cut out"
}
# shows NAME: whether window $id of process $pid shows box NAME within half a minute (stretched).
shows() {
  for i in $(seq "$(stretch 60)"); do
    capture "$id" "$work/shot.png" && convert "$work/shot.png" -crop "$(cat "$work/$1.geometry")" +repage "$work/shot.box.png" &&
      [ "$(compare -metric AE "$work/shot.box.png" "$work/$1.box.png" null: 2>&1)" = 0 ] && return 0
    kill -0 "$pid" 2> /dev/null || return 1
    sleep 0.5
  done
  return 1
}
key() {
  xdotool key --window "$id" "$@" 2>> "$work/xdotool.out"
  xdotool keyup Return Escape 2>> "$work/xdotool.out"
}
expect takeover "$(printf "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nWould you like to restart the game?")" "二重起動"
expect defaults "$(printf "データが存在しません！デフォルトデータを作成しますか？\n")" "デフォルトデータ作成の確認"

# A second copy asks before its game window exists; No leaves the first running.
setpriv --pdeathsig KILL "$prog" --frames 10000000 "$game" > "$work/first.out" 2>&1 &
first=$!
for i in $(seq "$(stretch 600)"); do
  [ "$(cat "$work"/tarnwick4-*.lock 2> /dev/null)" = "$first" ] && break
  kill -0 "$first" 2> /dev/null || fail "the first copy ended at start-up"
  sleep 0.1
done
setpriv --pdeathsig KILL "$prog" --frames 10000000 "$game" > "$work/second.out" 2>&1 &
pid=$!
find_program_window "$pid"
[ -n "$id" ] || fail "the second copy showed no window within $(stretch 60) s"
shows takeover || fail "with English=1 the second copy's question was not drawn with Yes / No"
key Escape
end_in_order "$pid" 60 "the second copy, answering No,"
kill -0 "$first" 2> /dev/null || fail "No to the second copy ended the first"
pid=$first
first=""
kill -TERM "$pid"
end_after_term "$pid" 60 "the first copy, asked to end,"

# No data folder, a default one: the question whether to make the data; Yes makes it.
mv "$game/data" "$game/default" || fail "the data folder could not be moved to default"
setpriv --pdeathsig KILL "$prog" --frames 10000000 "$game" > "$work/defaults.out" 2>&1 &
pid=$!
find_program_window "$pid"
[ -n "$id" ] || fail "the program showed no window within $(stretch 60) s"
shows defaults || fail "with English=1 the default data's question was not drawn with Yes / No"
key Return
for i in $(seq "$(stretch 600)"); do
  [ -d "$game/data" ] && break
  sleep 0.1
done
[ -d "$game/data" ] || fail "Yes to the default data's question made no data folder"
kill -TERM "$pid"
end_after_term "$pid" 60 "the program, asked to end after making the data,"
pid=""
echo PASS
