#!/usr/bin/env bash
# Builds the runtime and the demo project and plays the demo from its title menu in a window.
# Extra arguments go to the program (e.g. --scale 2, --fullscreen, --frames 600); an argument that
# is no option nor an option's value, wherever it stands, is the game folder to play instead of the
# demo. A game folder that does not exist is said at once, before anything is built.
# The demo is played in a player's copy, build/play-demo (scripts/player-copy.sh).
# Relative names (the game folder, --screenshot and --soundfont files) are the caller's folder's,
# as they are for the program itself: they are made absolute before the script moves to the
# repository.
set -euo pipefail
caller=$PWD

# Sets $named to $1 as seen from the caller's folder. A variable, not a command's output: that
# would lose the line feeds a name may end with.
from_caller() {
  case $1 in
    /* | "") named=$1 ;;
    *) named=$caller/$1 ;;
  esac
}

# A game folder that is not there, named as typed with the folder the command was typed in.
no_game_folder() {
  echo "play.sh: no game folder $1 (from $caller)" >&2
  exit 2
}

args=()
project=
project_typed=
while [ $# -gt 0 ]; do
  arg=$1
  shift
  case $arg in
    --screenshot | --soundfont)
      args+=("$arg")
      if [ $# -gt 0 ]; then
        from_caller "$1"
        args+=("$named")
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
    --window | --fullscreen | --headless | --version | --help | -h)
      args+=("$arg")
      ;;
    *)
      from_caller "$arg"
      if [ -d "$named" ]; then
        if [ -n "$project_typed" ]; then
          echo "play.sh: more than one game folder: $project_typed and $arg" >&2
          exit 2
        fi
        project=$named
        project_typed=$arg
      elif [ "${arg:0:1}" = - ]; then
        # An option of the program's that this script does not know: the program judges it.
        args+=("$arg")
      else
        no_game_folder "$arg"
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
