#!/usr/bin/env bash
# Builds the runtime and the demo project and plays the demo from its title menu in a window.
# Extra arguments go to the program (e.g. --scale 2, --fullscreen, --frames 600); a last argument
# that is a folder plays that project instead of the demo.
#
# The demo is played in a player's copy, build/play-demo, never in build/demo itself: the tests
# copy build/demo as the builder wrote it, and a play leaves saves, settings, replays, its report
# log and the folders start-up makes in the project it plays. The copy is made afresh whenever the
# built demo is newer than it; the player's own state (its user_data folder) is carried over.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# The same configure line as the test command's (scripts/test.sh), so that either command run after
# the other reuses the build instead of compiling it all again with other flags.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DT4_WERROR=ON >/dev/null
cmake --build build -j "${T4_JOBS:-$(nproc)}" --target tarnwick4 demo_project

# Brings build/play-demo up to date with build/demo. The new copy is made beside the old one and
# only then put in its place, so that a stop half-way loses neither the player's state nor a
# usable copy; the stamp is written last, so a copy that was not finished is made again.
refresh_player_copy() {
  local copy=build/play-demo stamp=build/play-demo.stamp built=build/demo.stamp
  # A stop between the two renames below left the player's copy under its old name.
  if [ ! -e "$copy" ] && [ -d "$copy.old" ]; then mv "$copy.old" "$copy"; fi
  if [ -f "$copy/data/System.dat" ] && [ -f "$stamp" ] && ! [ "$built" -nt "$stamp" ]; then
    return 0
  fi
  echo "play: copying the demo to $copy (the saves and settings in its user_data are kept)"
  rm -rf "$copy.new" "$copy.old"
  cp -r build/demo "$copy.new"
  if [ -d "$copy/user_data" ]; then
    rm -rf "$copy.new/user_data"
    cp -r "$copy/user_data" "$copy.new/user_data"
  fi
  if [ -e "$copy" ]; then mv "$copy" "$copy.old"; fi
  mv "$copy.new" "$copy"
  rm -rf "$copy.old"
  touch "$stamp"
}

project=build/play-demo
if [ $# -gt 0 ] && [ -d "${!#}" ]; then
  project="${!#}"
  set -- "${@:1:$(($# - 1))}"
else
  refresh_player_copy
fi
exec build/src/app/tarnwick4 "$@" "$project"
