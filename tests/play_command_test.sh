#!/bin/sh
# The play command started from another folder: a relative game folder, --screenshot file and
# --soundfont file are that folder's, as the program's own relative names are. The real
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
printf '#!/bin/sh\nexit 0\n' > "$work/bin/cmake"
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

# shellcheck disable=SC2086
(cd "$work/games" && PATH="$work/bin:$PATH" exec bash "$repo/scripts/play.sh" --headless --frames 60 \
  --screenshot shot.png $fontargs mygame) > "$work/play.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "play.sh from another folder ended with $status"
[ -f "$work/games/mygame/Report_Game.txt" ] || fail "the game in the caller's folder was not played"
[ -f "$work/games/shot.png" ] || fail "the screenshot was not written in the caller's folder"
[ ! -e "$repo/shot.png" ] || fail "the screenshot was written in the repository"
[ ! -e "$repo/build/play-demo" ] || fail "the demo's copy was made, as if no game had been named"
if [ -n "$fontargs" ] && iconv -f CP932 -t UTF-8 "$work/games/mygame/Report_Game.txt" | grep -q "Midi SoundFont"; then
  fail "the soundfont was not the caller's: $(iconv -f CP932 -t UTF-8 "$work/games/mygame/Report_Game.txt" |
    grep "Midi SoundFont")"
fi
echo "PASS"
