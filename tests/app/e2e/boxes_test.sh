#!/bin/sh
# End to end under a private X server: message boxes as a player meets them, drawn by the
# program's own dialogs. Each box must show in the window pixel for pixel as the dialog painter
# draws it with the project's font (t4_dialog_driver box), in the window's own process. A challenge
# record that cannot be read gives an error box of the game thread over the challenge list.
# - The error box: Enter goes on to the challenge list. The quit question over it: Escape answers
#   No and the list goes on; Enter answers Yes and the program ends with 0.
# - A second copy asks its question before its game window exists, in a window of its own: Escape
#   leaves the first copy running; Enter closes the first copy, whose quit question is up (a SIGTERM
#   while a box of the window thread is up), and takes its place and its single-instance lock.
# - With English=1 in System.ini, the boxes shown before the program reads it in full have Yes / No
#   buttons: the question whether to make the data from the default folder (the first start,
#   whose data folder is missing; Enter makes it) and a second copy's question (the one answered
#   No).
# - A SIGTERM while the error box is up, the game thread waiting for it, ends that copy in order,
#   and a next start finds no copy holding the lock.
# - The game's window hidden, its close box asks the quit question; a second close while it is up
#   does nothing; the window is shown and focused again meanwhile, and after No (Right, then Enter)
#   the game goes on (Down moves the list's cursor one row), having asked once. Right, Left and
#   Enter answer the next question Yes.
# - The file selection's question whether to replace a file is drawn over the file selection.
# Each start costs a settled title and a walk to the challenge list, so the copies are few.
# Every step waits for what the screen or the processes must show, with a deadline and a message.
# E2E_SHOTS=DIR keeps a screenshot of each box.
# Usage: boxes_test.sh PROGRAM KEYS_HELPER DIALOG_DRIVER DEMO_DIR EVENTS_HELPER
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$here/support/e2e_game.sh"
. "$here/support/e2e_wait.sh"
e2e_game "$4"
rm -rf "$work/game/user_data/story" "$work/game/user_data/Option.dat"
for tool in xdotool Xvfb import convert compare; do
  command -v "$tool" > /dev/null || { echo "SKIP: no $tool"; exit 77; }
done
. "$here/support/private_xserver.sh"
start_private_xserver "$work"
export SDL_AUDIODRIVER=dummy
export E2E_WAIT="$here/support/e2e_wait.sh"
sh -c '
  prog=$1; keys=$2; driver=$3; game=$4; work=$5; events=$6; shots=${E2E_SHOTS:-}
  . "$E2E_WAIT"
  pid=""
  first=""
  fail() {
    echo "FAIL: $*"
    for p in $pid $first; do kill -KILL "$p" 2> /dev/null; done
    for f in "$work"/*.out "$work"/*.err "$work/xvfb.log"; do echo "--- $f"; cat "$f"; done 2> /dev/null
    echo "--- report log"
    iconv -f CP932 -t UTF-8 -c "$game/Report_Game.txt" 2> /dev/null | tail -n 20
    exit 1
  }
  drive() { "$keys" drive "$id" "$@" 2>> "$work/keys.err"; }
  title=rows=198,246,24,20,32,7
  challenge=rows=32,160,32,32,32,3
  # expect NAME TEXT CAPTION ok|yesno [en]: the box as the painter draws it (with English buttons),
  # cut out to NAME.box.png.
  expect() {
    geometry=$("$driver" box "$2" "$3" "$4" "$work/$1.png" ${5:-} | sed -n "s/^box \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\)$/\3x\4+\1+\2/p")
    [ -n "$geometry" ] || fail "the box $1 could not be drawn for the comparison"
    echo "$geometry" > "$work/$1.geometry"
    convert "$work/$1.png" -crop "$geometry" +repage "$work/$1.box.png" || fail "the box $1 could not be cut out"
  }
  # showing NAME: whether window $id shows box NAME now.
  showing() {
    capture "$id" "$work/shot.png" && convert "$work/shot.png" -crop "$(cat "$work/$1.geometry")" +repage "$work/shot.box.png" &&
      [ "$(compare -metric AE "$work/shot.box.png" "$work/$1.box.png" null: 2>&1)" = 0 ]
  }
  # shows NAME: whether window $id of process $pid shows box NAME within half a minute (stretched).
  shows() {
    for i in $(seq "$(stretch 60)"); do
      if showing "$1"; then
        [ -n "$shots" ] && cp "$work/shot.png" "$shots/$1.png"
        return 0
      fi
      kill -0 "$pid" 2> /dev/null || return 1
      sleep 0.5
    done
    return 1
  }
  # The box is drawn by the program itself, not by a process of its own that could outlive it.
  alone() { [ -z "$(pgrep -P "$pid")" ] || fail "process $pid has a child while its box is up: $(pgrep -a -P "$pid")"; }
  # A key that ends a box can take its window with it before xdotool lets the key go through the
  # server; left down, the next program would read it as a fresh press. So it is let go again.
  key() {
    xdotool key --window "$id" "$@" 2>> "$work/xdotool.err"
    xdotool keyup Return Escape 2>> "$work/xdotool.err"
  }
  start() {
    setpriv --pdeathsig KILL "$prog" --frames 10000000 "$game" > "$work/$1.out" 2>&1 &
    pid=$!
    find_program_window "$pid"
    [ -n "$id" ] || fail "no window of the program within $(stretch 60) s"
    xdotool windowfocus --sync "$id" 2> /dev/null || xdotool windowfocus "$id"
  }
  lock_names() { [ "$(cat "$work"/tarnwick4-*.lock 2> /dev/null)" = "$1" ]; }

  # Each copy ends with a question that the program itself asked answered, or with a SIGTERM
  # while one is up; no thread may be left behind.
  ended() {
    end_in_order "$1" 60 "$2"
    grep -a "did not end" "$game/Report_Game.txt" && fail "a thread was left running at the end of $2"
  }
  mkdir -p "$game/user_data/challenge"
  printf "not a record" > "$game/user_data/challenge/Challenge.dat"
  expect record "user_data\\challenge\\Challenge.dat の読み込みに失敗しました！" "エラー" ok
  expect quit "終了しますか？" "終了確認" yesno
  takeover_text="$(printf "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nWould you like to restart the game?")"
  expect takeover "$takeover_text" "二重起動" yesno
  expect takeover_en "$takeover_text" "二重起動" yesno en
  expect defaults_en "$(printf "データが存在しません！デフォルトデータを作成しますか？\n")" "デフォルトデータ作成の確認" yesno en
  cp "$game/System.ini" "$work/System.ini"
  english() { { echo English=1; cat "$work/System.ini"; } > "$game/System.ini"; }
  # The record that cannot be read gives an error box of the game thread whenever the challenge
  # item is chosen; the challenge list behind it is a scene that asks before it quits.
  challenge() {
    drive $title Down:2 z || fail "the challenge item could not be chosen"
    shows record || fail "the challenge record that cannot be read showed no error box drawn as the dialogs draw it"
  }

  # The file selection asks whether to replace a replay that exists: its question stands over
  # the file selection, which still shows all around the question as it did before.
  mkdir -p "$game/user_data/rpl4"
  printf "old" > "$game/user_data/rpl4/stage_e2e.rpl4_902"
  expect replace "$(printf "stage_e2e.rpl4_902 は既に存在します。\n上書きしますか？")" "リプレイファイルの保存" yesno
  setpriv --pdeathsig KILL "$driver" save "$game" > "$work/save.out" 2>&1 &
  pid=$!
  find_program_window "$pid" t4_dialog_driver
  [ -n "$id" ] || fail "the file selection showed no window within $(stretch 60) s"
  drive settle || fail "the file selection did not settle"
  capture "$id" "$work/selection.png" || fail "the file selection could not be captured"
  key Return
  shows replace || fail "Enter on the name of a replay that exists asked no question drawn as the dialogs draw it"
  for f in selection shot; do
    convert "$work/$f.png" -region "$(cat "$work/replace.geometry")" -fill black -colorize 100 "$work/$f.around.png" ||
      fail "the box could not be cut out of $f.png"
  done
  [ "$(compare -metric AE "$work/shot.around.png" "$work/selection.around.png" null: 2>&1)" = 0 ] ||
    fail "the question whether to replace the replay did not show the file selection around it"
  key Return
  end_in_order "$pid" 60 "the file selection, answering Yes to replace the replay,"
  grep -q "^chosen user_data.rpl4.stage_e2e.rpl4_902$" "$work/save.out" || fail "the file selection chose another file after Yes"

  # The first start has no data folder but a default one, and English=1: the question whether to
  # make the data reads Yes / No. The rest of the run reads System.ini without English.
  mv "$game/data" "$game/default" || fail "the data folder could not be moved to default"
  english
  start answers
  shows defaults_en || fail "with English=1 the default data'"'"'s question was not drawn with Yes / No"
  cp "$work/System.ini" "$game/System.ini"
  key Return
  for i in $(seq "$(stretch 600)"); do
    [ -d "$game/data" ] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  [ -d "$game/data" ] || fail "Yes to the default data'"'"'s question made no data folder"
  find_program_window "$pid"
  [ -n "$id" ] || fail "no window of the program after it made the data"
  xdotool windowfocus --sync "$id" 2> /dev/null || xdotool windowfocus "$id"
  challenge
  alone
  key Return
  drive settle || fail "the challenge list did not settle after the error box"
  showing record && fail "the error box stayed after Enter"
  key Escape
  shows quit || fail "Escape in the challenge list showed no quit question drawn as the dialogs draw it"
  alone
  key Escape
  drive Down || fail "after No to the quit question the challenge list did not go on"
  showing quit && fail "the quit question stayed after Escape"
  drive $challenge row=1 || fail "Down in the challenge list did not put the cursor on its second row"

  # Hidden, the game is inactive when its close box asks (the window thread reads the unmap before
  # the close); a second close while the question is up does nothing. Shown and focused again
  # while it is up (the program writes the question out before it shows it), after No the game is
  # active: Down moves the cursor, and the question came once.
  questions() { grep -c "終了しますか" "$work/answers.out"; }
  xdotool windowunmap --sync "$id" 2>> "$work/xdotool.err" || fail "the window could not be hidden"
  "$events" close "$id" 2>> "$work/keys.err" || fail "the close box could not be sent to the hidden window"
  for i in $(seq "$(stretch 300)"); do
    [ "$(questions)" = 2 ] && break
    sleep 0.1
  done
  [ "$(questions)" = 2 ] || fail "the close box of the hidden window asked nothing within $(stretch 30) s"
  xdotool windowmap --sync "$id" 2>> "$work/xdotool.err" || fail "the window could not be shown again"
  shows quit || fail "the close box of the hidden window showed no quit question"
  "$events" close "$id" 2>> "$work/keys.err" || fail "the second close could not be sent"
  xdotool windowfocus --sync "$id" 2>> "$work/xdotool.err" || fail "the window could not be focused again"
  # The focus reaches the program a moment after the window got it: the question is left up
  # while the picture settles, so that the focus comes while it is up.
  drive settle || fail "the quit question did not settle"
  showing quit || fail "a close while the quit question was up took the question away"
  # Right goes to No, which Enter then answers.
  key Right Return
  drive $challenge Down:2 || fail "after Right and Enter (No) to the question that the close of the hidden window asked, Down did not move the cursor from row 1 to row 2"
  showing quit && fail "the quit question stayed after Right and Enter"
  [ "$(questions)" = 2 ] || fail "a close while the quit question was up asked again ($(questions) questions, not 2)"

  key Escape
  shows quit || fail "a second Escape showed no quit question"
  # Left goes back to Yes.
  key Right Left Return
  ended "$pid" "the program, answering Yes to the quit question (Right, Left, Enter),"

  # A copy with the quit question up is asked to close by a second copy that takes its place: a
  # SIGTERM while a box of the window thread is up. The second copy asks before its game window
  # exists, in a window of its own: Escape leaves the first copy running, Enter closes it.
  start first
  first=$pid
  challenge
  key Return
  drive settle || fail "the challenge list did not settle after the error box"
  key Escape
  shows quit || fail "Escape in the challenge list of the first copy showed no quit question"
  # The copy answered No reads English=1, the one answered Yes the game'"'"'s own System.ini.
  for answer in Escape Return; do
    asked=takeover
    if [ "$answer" = Escape ]; then english; asked=takeover_en; fi
    setpriv --pdeathsig KILL "$prog" --frames 10000000 "$game" > "$work/second_$answer.out" 2>&1 &
    pid=$!
    find_program_window "$pid"
    [ -n "$id" ] || fail "the second copy showed no window within $(stretch 60) s"
    shows $asked || fail "the second copy asked no question drawn as the dialogs draw it ($asked)"
    cp "$work/System.ini" "$game/System.ini"
    key "$answer"
    [ "$answer" = Return ] && break
    end_in_order "$pid" 60 "the second copy, answering No,"
    kill -0 "$first" 2> /dev/null || fail "No to the second copy ended the first"
  done
  ended "$first" "the first copy, taken over while its quit question was up,"
  first=""
  for i in $(seq "$(stretch 600)"); do
    lock_names "$pid" && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  lock_names "$pid" || fail "the second copy did not take the single-instance lock after Yes"

  # The copy that took over: a SIGTERM while an error box of its game thread is up, the game
  # thread waiting for the answer of the box. The next start finds no copy holding the lock.
  box=$id
  for i in $(seq "$(stretch 600)"); do
    find_program_window "$pid"
    [ "$id" != "$box" ] && break
    sleep 0.1
  done
  [ -n "$id" ] && [ "$id" != "$box" ] || fail "the second copy opened no game window after taking over"
  xdotool windowfocus --sync "$id" 2> /dev/null || xdotool windowfocus "$id"
  challenge
  send_term "$pid"
  end_after_term "$pid" 60 "the second copy, terminated while an error box of its game thread was up,"
  grep -a "did not end" "$game/Report_Game.txt" && fail "a thread was left running at the end of the second copy"
  TARNWICK4_ANSWERS=no "$prog" --headless --frames 5 "$game" > "$work/next.out" 2>&1 || fail "the next start failed"
  grep -q "二重起動" "$work/next.out" && fail "the next start found the single-instance lock still held"
  echo PASS
' sh "$1" "$2" "$3" "$work/game" "$work" "$5"
