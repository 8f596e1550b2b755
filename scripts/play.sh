#!/usr/bin/env bash
# Builds the runtime and the demo project and plays the demo from its title menu in a window.
# Extra arguments go to the program (e.g. --scale 2, --fullscreen, --frames 600); a last argument
# that is a folder plays that project instead of the demo.
# The demo is played in a player's copy, build/play-demo (scripts/player-copy.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/player-copy.sh
source scripts/player-copy.sh

bash scripts/install-deps.sh
# The same configure line as the test command's (scripts/test.sh), so that either command run after
# the other reuses the build instead of compiling it all again with other flags.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DT4_WERROR=ON >/dev/null
cmake --build build -j "${T4_JOBS:-$(nproc)}" --target tarnwick4 demo_project

project=build/play-demo
if [ $# -gt 0 ] && [ -d "${!#}" ]; then
  project="${!#}"
  set -- "${@:1:$(($# - 1))}"
else
  refresh_player_copy
fi
exec build/src/app/tarnwick4 "$@" "$project"
