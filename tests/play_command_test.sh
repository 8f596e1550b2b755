#!/bin/sh
# The play command started from another folder: a relative game folder, --screenshot file and
# --soundfont file are that folder's, as the program's own relative names are. The game folder
# may stand anywhere among the arguments, keeps a line feed it ends with, and one that does not
# exist is said at once, before anything is built. The real
# scripts/play.sh runs in a stand-in repository whose install and build do nothing and whose
# built program is the one under test, headless for a few frames.
# Usage: play_command_test.sh PROGRAM DEMO_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/support/e2e_game.sh"
e2e_game "$2"

repo=$work/repo
mkdir -p "$repo/scripts" "$repo/build/src/app" "$work/bin" "$work/games"
cp "$here/../scripts/play.sh" "$here/../scripts/player-copy.sh" "$repo/scripts/"
printf '#!/bin/sh\nexit 0\n' > "$repo/scripts/install-deps.sh"
# The build records that it was asked for.
printf '#!/bin/sh\necho "$*" >> "%s/cmake.calls"\n' "$work" > "$work/bin/cmake"
chmod +x "$work/bin/cmake"
ln -s "$1" "$repo/build/src/app/tarnwick4"
mv "$work/game" "$work/games/mygame"

# The same name stands in both folders: a usable soundfont in the caller's, a damaged one in the
# repository, so that only the wrong one taken makes the first song report it cannot load it.
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
if [ -f "$soundfont" ]; then
  cp "$soundfont" "$work/games/font.sf2"
  echo "not a soundfont" > "$repo/font.sf2"
  fontargs="--soundfont font.sf2"
else
  echo "NOTE: no soundfont at $soundfont: the relative soundfont is left out"
  fontargs=""
fi

# Runs play.sh with the arguments given from the caller's folder $work/games; its status in $status.
play() {
  (cd "$work/games" && PATH="$work/bin:$PATH" exec bash "$repo/scripts/play.sh" "$@") > "$work/play.out" 2>&1
  status=$?
}

# shellcheck disable=SC2086
play --headless --frames 60 --screenshot shot.png $fontargs mygame
[ "$status" -eq 0 ] || fail "play.sh from another folder ended with $status"
[ -f "$work/games/mygame/Report_Game.txt" ] || fail "the game in the caller's folder was not played"
[ -f "$work/games/shot.png" ] || fail "the screenshot was not written in the caller's folder"
[ ! -e "$repo/shot.png" ] || fail "the screenshot was written in the repository"
[ ! -e "$repo/build/play-demo" ] || fail "the demo's copy was made, as if no game had been named"
if [ -n "$fontargs" ] && iconv -f CP932 -t UTF-8 "$work/games/mygame/Report_Game.txt" | grep -q "Midi SoundFont"; then
  fail "the soundfont was not the caller's: $(iconv -f CP932 -t UTF-8 "$work/games/mygame/Report_Game.txt" |
    grep "Midi SoundFont")"
fi

# The game folder before the options is taken as well as after them.
rm -f "$work/games/mygame/Report_Game.txt"
play mygame --headless --frames 5
[ "$status" -eq 0 ] || fail "play.sh with the game folder first ended with $status"
[ -f "$work/games/mygame/Report_Game.txt" ] || fail "the game folder named first was not played"

# A name that ends in a line feed is that folder, not the one without it (none stands here).
nl='nl
'
mv "$work/games/mygame" "$work/games/$nl"
play --headless --frames 5 "$nl"
[ "$status" -eq 0 ] || fail "play.sh with a game folder whose name ends in a line feed ended with $status"
[ -f "$work/games/$nl/Report_Game.txt" ] || fail "the game folder whose name ends in a line feed was not played"
mv "$work/games/$nl" "$work/games/mygame"

# A game folder that does not exist, wherever it stands, is said as such before anything is built,
# with the folder its name was taken against; the program is never started.
for args in "--headless mygame-missing" "mygame-missing --headless" "./mygame-missing --scale 2" \
  "/nowhere/mygame --headless"; do
  rm -f "$work/cmake.calls"
  # shellcheck disable=SC2086
  play $args
  name=${args#--headless }
  name=${name%% *}
  [ "$status" -eq 2 ] || fail "play.sh $args ended with $status, not 2"
  [ "$(cat "$work/play.out")" = "play.sh: no game folder $name (from $work/games)" ] ||
    fail "play.sh $args did not say that there is no game folder $name"
  [ ! -e "$work/cmake.calls" ] || fail "play.sh $args built the program before it said the folder was missing"
done

# Two game folders are refused before anything is built, naming both.
mkdir "$work/games/other"
rm -f "$work/cmake.calls"
play mygame --headless other
if [ "$status" -ne 2 ] || [ "$(cat "$work/play.out")" != "play.sh: more than one game folder: mygame and other" ]; then
  fail "play.sh with two game folders did not refuse them (status $status)"
fi
[ ! -e "$work/cmake.calls" ] || fail "play.sh with two game folders built the program"
echo "PASS"
