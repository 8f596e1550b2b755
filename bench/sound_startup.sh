#!/usr/bin/env bash
# What a game of many sound effects costs to start: builds copies of the demo with 400 and 1,000
# generated effects and one with four of 25 minutes by t4_make_sound_game, then times each given
# program's headless start-up to its first frame (`--headless --frames 1`, exit included) on the
# demo itself (its 11 effects) and on each of those, best of four, the programs taking turns run
# by run, with their peak resident memory, each game's start beside the same program's start of
# the demo: what the size of a game costs. Then, for the last program, it lets each game play in a
# window for a while and gives its resident memory then beside that just after its start.
# Usage: bench/sound_startup.sh BUILD_DIR [PROGRAM...]   (default program: BUILD_DIR/src/app/tarnwick4)
#   T4_CORES=LIST        the cores to pin the runs to (default 0,1)
#   T4_RUNS=N            starts of each program and game, the best taken (default 4)
#   T4_PLAY_SECONDS=N    how long each game plays for the memory figure (default 60)
#   T4_MEMORY_ONLY=1     only the memory figure
#   T4_START_ONLY=1      only the start-up figures
set -euo pipefail
build=$1
shift
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$build/src/app/tarnwick4")
cores="${T4_CORES:-0,1}"
runs="${T4_RUNS:-4}"
play="${T4_PLAY_SECONDS:-60}"
games="$(mktemp -d)"
trap 'rm -rf "$games"' EXIT
# A lock of their own: a copy of the game running elsewhere under this user would otherwise be
# asked to close, or ask these to.
export TARNWICK4_LOCK_DIR="$games"
# A copy, as every start writes its report log and the player's folders into the game.
cp -r "$build/demo" "$games/demo"
"$build/bench/t4_make_sound_game" "$build/demo" "$games/400" effects 400
"$build/bench/t4_make_sound_game" "$build/demo" "$games/1000" effects 1000
"$build/bench/t4_make_sound_game" "$build/demo" "$games/long" long 4

# One start-up: "seconds KiB".
start_up() {
  /usr/bin/time -o "$games/time" -f '%e %M' taskset -c "$cores" "$1" --headless --frames 1 "$2" >/dev/null 2>&1
  tail -1 "$games/time"
}

declare -A demo=()
for game in demo 400 1000 long; do
  [ -z "${T4_MEMORY_ONLY:-}" ] || break
  declare -A best=()
  for _ in $(seq "$runs"); do
    for i in "${!programs[@]}"; do
      line=$(start_up "${programs[$i]}" "$games/$game")
      if [ -z "${best[$i]:-}" ] || [ "$(echo "${line% *} < ${best[$i]% *}" | bc)" = 1 ]; then best[$i]=$line; fi
    done
  done
  for i in "${!programs[@]}"; do
    read -r seconds kib <<<"${best[$i]}"
    if [ "$game" = demo ]; then
      demo[$i]=$seconds
      printf '%-4s start-up %6.2f s,                      peak %5d MiB: %s\n' "$game" "$seconds" $((kib / 1024)) \
        "${programs[$i]}"
    else
      printf '%-4s start-up %6.2f s, %+6.2f s (%4.2fx) the demo, peak %5d MiB: %s\n' "$game" "$seconds" \
        "$(echo "$seconds - ${demo[$i]}" | bc)" "$(echo "$seconds / ${demo[$i]}" | bc -l)" $((kib / 1024)) \
        "${programs[$i]}"
    fi
  done
  unset best
done
[ -z "${T4_START_ONLY:-}" ] || exit 0

# Memory a minute into play: the game in a window of its own X server (a headless run ends when its
# title has nothing to do), sound through SDL's dummy device; the first figure is taken once the
# first frame is long out (T4_FIRST_SECONDS, default 10), the second a minute later.
program="${programs[-1]}"
settle="${T4_FIRST_SECONDS:-10}"
rss_of() { awk '/VmRSS/ { print $2 }' /proc/"$1"/status 2>/dev/null || true; }
for game in 400 1000 long; do
  rm -f "$games/pid"
  # The shell writes its own process id and becomes the game (taskset runs it in its place).
  SDL_AUDIODRIVER=dummy xvfb-run -a bash -c 'echo $$ >"$0/pid"; exec taskset -c "$1" "$2" --window "$3"' \
    "$games" "$cores" "$program" "$games/$game" >/dev/null 2>&1 &
  runner=$!
  for _ in $(seq 100); do
    [ -s "$games/pid" ] && break
    sleep 0.1
  done
  pid=$(cat "$games/pid" 2>/dev/null || true)
  [ -n "$pid" ] || { echo "$game: the game did not start" >&2; exit 1; }
  sleep "$settle"
  first=$(rss_of "$pid")
  sleep "$play"
  later=$(rss_of "$pid")
  [ -n "$first" ] && [ -n "$later" ] || { echo "$game: the game ended before its minute" >&2; exit 1; }
  kill -TERM "$pid"
  wait "$runner" || true
  printf '%-4s memory: %d MiB %d s after the start, %d MiB %d s later, %+.1f %%\n' "$game" $((first / 1024)) \
    "$settle" $((later / 1024)) "$play" "$(echo "100 * ($later - $first) / $first" | bc -l)"
done
