#!/usr/bin/env bash
# The built demo's check on a small project: as written it passes; each change a play or a hand
# makes to it fails the check, naming the entry; undone, it passes again.
# Usage: tests/demo_listing_test.sh LISTING_SCRIPT
set -uo pipefail
SCRIPT=${1:?usage: demo_listing_test.sh LISTING_SCRIPT}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
game=$WORK/game
status=0

# Runs the check; its message, with the lines cmake wrapped joined again, goes to $WORK/out.
check() {
  cmake -DDIR="$game" -DLISTING="$WORK/listing" -DMODE=check -P "$SCRIPT" 2>&1 | tr -s '\n ' '  ' > "$WORK/out"
  return "${PIPESTATUS[0]}"
}

mkdir -p "$game/data/stg4" "$game/user_data"
printf 'Direct3D=1\n' > "$game/System.ini"
printf 'stage' > "$game/data/stg4/one.stg4_001"
printf 'song' > "$game/song.mid"
cmake -DDIR="$game" -DLISTING="$WORK/listing" -DMODE=write -P "$SCRIPT" || { echo "FAIL: the listing was not written"; exit 1; }
check || { echo "FAIL: the project as written does not pass"; cat "$WORK/out"; exit 1; }

# change | undo | the entry the message must name
cases=(
  'mkdir "$game/data/stg4/old_ver"|rmdir "$game/data/stg4/old_ver"|data/stg4/old_ver/'
  'touch "$game/Report_Game.txt"|rm "$game/Report_Game.txt"|Report_Game.txt'
  'touch "$game/user_data/Window.dat"|rm "$game/user_data/Window.dat"|user_data/Window.dat'
  'printf "Direct3D=0\n" > "$game/System.ini"|printf "Direct3D=1\n" > "$game/System.ini"|System.ini'
  'mv "$game/song.mid" "$WORK/song.mid"|mv "$WORK/song.mid" "$game/song.mid"|song.mid'
  'rmdir "$game/user_data"|mkdir "$game/user_data"|user_data/'
)
for c in "${cases[@]}"; do
  IFS='|' read -r change undo name <<< "$c"
  eval "$change"
  if check; then
    echo "FAIL: passed after: $change"
    status=1
  elif ! grep -qF -- "$name" "$WORK/out" || ! grep -q "no longer the demo the build wrote" "$WORK/out"; then
    echo "FAIL: the message after \"$change\" does not name $name:"
    cat "$WORK/out"
    status=1
  fi
  eval "$undo"
  check || { echo "FAIL: still refused after: $undo"; cat "$WORK/out"; status=1; }
done

# A project whose listing is gone cannot be judged: it fails and says how to start over.
rm "$WORK/listing"
if check || ! grep -q "is missing" "$WORK/out"; then
  echo "FAIL: a missing listing was not refused clearly"
  cat "$WORK/out"
  status=1
fi
[ "$status" -eq 0 ] && echo "demo listing: every change refused, every undo passed"
exit "$status"
