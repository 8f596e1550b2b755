#!/usr/bin/env bash
# What a game of many sound effects costs to start: builds a copy of the demo with 400 generated
# effects (and one with four of 25 minutes) by t4_make_sound_game, then times each given program's
# headless start-up to its first frame (`--headless --frames 1`, exit included), best of three, with
# its peak resident memory, run back to back on the same cores; then, for the last program, lets
# the game play until the thread that converts the sounds behind it has gone idle, and gives that
# thread's processor time, the wall time until then and the resident memory there.
# Usage: bench/sound_startup.sh BUILD_DIR [PROGRAM...]   (default program: BUILD_DIR/src/app/tarnwick4)
#   T4_CORES=LIST   the cores to pin the runs to (default 0,1)
set -euo pipefail
build=$1
shift
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$build/src/app/tarnwick4")
cores="${T4_CORES:-0,1}"
games="$(mktemp -d)"
trap 'rm -rf "$games"' EXIT
"$build/bench/t4_make_sound_game" "$build/demo" "$games/many"
"$build/bench/t4_make_sound_game" "$build/demo" "$games/long" long 4

# Best of three: "seconds KiB" of the fastest run.
start_up() {
  local best=
  for _ in 1 2 3; do
    local line
    /usr/bin/time -o "$games/time" -f '%e %M' taskset -c "$cores" "$1" --headless --frames 1 "$2" >/dev/null 2>&1
    line=$(tail -1 "$games/time")
    if [ -z "$best" ] || [ "$(echo "${line% *} < ${best% *}" | bc)" = 1 ]; then best=$line; fi
  done
  echo "$best"
}

for game in many long; do
  for program in "${programs[@]}"; do
    read -r seconds kib <<<"$(start_up "$program" "$games/$game")"
    printf '%-5s start-up %6.2f s, peak %5d MiB: %s\n' "$game" "$seconds" $((kib / 1024)) "$program"
  done
done

# The converting thread's processor time in seconds, or nothing while it does not exist.
convert_seconds() {
  local task
  for task in /proc/"$1"/task/*; do
    if [ "$(cat "$task/comm" 2>/dev/null)" = "t4 convert" ]; then
      awk '{ printf "%.2f\n", ($14 + $15) / '"$(getconf CLK_TCK)"' }' "$task/stat"
      return
    fi
  done
}

program="${programs[-1]}"
for game in many long; do
  taskset -c "$cores" "$program" --headless --frames 100000000 "$games/$game" >/dev/null 2>&1 &
  pid=$!
  began=$(date +%s.%N)
  last=
  idle=0
  # Idle once its time has not grown for two seconds.
  while [ "$idle" -lt 20 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    now=$(convert_seconds "$pid")
    if [ -n "$now" ] && [ "$now" = "$last" ]; then idle=$((idle + 1)); else idle=0; fi
    last=$now
  done
  wall=$(echo "$(date +%s.%N) - $began - 2" | bc)
  rss=$(awk '/VmHWM/ { print int($2 / 1024) }' /proc/"$pid"/status)
  kill -TERM "$pid"
  wait "$pid" || true
  printf '%-5s converted behind: %s s of processor time, done %.1f s after the start, peak %s MiB\n' \
    "$game" "${last:-0}" "$wall" "$rss"
done
