#!/usr/bin/env bash
# What a game of many sound effects costs to start: builds copies of the demo with 400 and 1,000
# generated effects and one with four of 25 minutes by t4_make_sound_game, then times each given
# program's headless start-up to its first frame (`--headless --frames 1`, exit included), best of
# three, the programs taking turns run by run, with their peak resident memory. Then, for the last
# program, it lets each game play on for a while and gives its resident memory there beside its
# peak at the first frame.
# Usage: bench/sound_startup.sh BUILD_DIR [PROGRAM...]   (default program: BUILD_DIR/src/app/tarnwick4)
#   T4_CORES=LIST        the cores to pin the runs to (default 0,1)
#   T4_PLAY_SECONDS=N    how long each game plays for the memory figure (default 60)
set -euo pipefail
build=$1
shift
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$build/src/app/tarnwick4")
cores="${T4_CORES:-0,1}"
play="${T4_PLAY_SECONDS:-60}"
games="$(mktemp -d)"
trap 'rm -rf "$games"' EXIT
"$build/bench/t4_make_sound_game" "$build/demo" "$games/400" effects 400
"$build/bench/t4_make_sound_game" "$build/demo" "$games/1000" effects 1000
"$build/bench/t4_make_sound_game" "$build/demo" "$games/long" long 4

# One start-up: "seconds KiB".
start_up() {
  /usr/bin/time -o "$games/time" -f '%e %M' taskset -c "$cores" "$1" --headless --frames 1 "$2" >/dev/null 2>&1
  tail -1 "$games/time"
}

for game in 400 1000 long; do
  declare -A best=()
  for _ in 1 2 3; do
    for i in "${!programs[@]}"; do
      line=$(start_up "${programs[$i]}" "$games/$game")
      if [ -z "${best[$i]:-}" ] || [ "$(echo "${line% *} < ${best[$i]% *}" | bc)" = 1 ]; then best[$i]=$line; fi
    done
  done
  for i in "${!programs[@]}"; do
    read -r seconds kib <<<"${best[$i]}"
    printf '%-4s start-up %6.2f s, peak %5d MiB: %s\n' "$game" "$seconds" $((kib / 1024)) "${programs[$i]}"
  done
  unset best
done

program="${programs[-1]}"
for game in 400 1000 long; do
  read -r _ first <<<"$(start_up "$program" "$games/$game")"
  taskset -c "$cores" "$program" --headless --frames 100000000 "$games/$game" >/dev/null 2>&1 &
  pid=$!
  sleep "$play"
  rss=$(awk '/VmRSS/ { print $2 }' /proc/"$pid"/status)
  hwm=$(awk '/VmHWM/ { print $2 }' /proc/"$pid"/status)
  kill -TERM "$pid"
  wait "$pid" || true
  printf '%-4s memory: %d MiB at the first frame, %d MiB after %d s of play (peak %d MiB), %+.1f %%\n' "$game" \
    $((first / 1024)) $((rss / 1024)) "$play" $((hwm / 1024)) "$(echo "100 * ($rss - $first) / $first" | bc -l)"
done
