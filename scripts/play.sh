#!/usr/bin/env bash
# Builds the runtime and the demo project and plays the demo from its title menu in a window.
# Extra arguments go to the program (e.g. --scale 2, --fullscreen, --frames 600); a last argument
# that is a folder plays that project instead of the demo.
# The demo is played in a player's copy, build/play-demo (scripts/player-copy.sh).
# Relative names (the game folder, --screenshot and --soundfont files) are the caller's folder's,
# as they are for the program itself: they are made absolute before the script moves to the
# repository.
set -euo pipefail
caller=$PWD

# Prints $1 as seen from the caller's folder.
from_caller() {
  case $1 in
    /* | "") printf '%s\n' "$1" ;;
    *) printf '%s\n' "$caller/$1" ;;
  esac
}

args=()
project=
while [ $# -gt 0 ]; do
  arg=$1
  shift
  case $arg in
    --screenshot | --soundfont)
      args+=("$arg")
      if [ $# -gt 0 ]; then
        args+=("$(from_caller "$1")")
        shift
      fi
      ;;
    --scale | --frames | --test-play | --editor-socket)
      # Their values are no game folder, whatever folder may bear such a name.
      args+=("$arg")
      if [ $# -gt 0 ]; then
        args+=("$1")
        shift
      fi
      ;;
    *)
      if [ $# -eq 0 ] && [ -d "$(from_caller "$arg")" ]; then
        project=$(from_caller "$arg")
      else
        args+=("$arg")
      fi
      ;;
  esac
done

cd "$(dirname "$0")/.."
# shellcheck source=scripts/player-copy.sh
source scripts/player-copy.sh

bash scripts/install-deps.sh
# The same configure line as the test command's (scripts/test.sh), so that either command run after
# the other reuses the build instead of compiling it all again with other flags.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DT4_WERROR=ON >/dev/null
cmake --build build -j "${T4_JOBS:-$(nproc)}" --target tarnwick4 demo_project

if [ -z "$project" ]; then
  project=build/play-demo
  refresh_player_copy
fi
exec build/src/app/tarnwick4 ${args[@]+"${args[@]}"} "$project"
