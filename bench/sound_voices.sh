#!/usr/bin/env bash
# 64 effects played from the moment they are made, at 11.025, 22.05, 48 and 96 kHz, by
# t4_sound_voices through SDL's dummy device, on two cores alone and then on the same two cores
# shared with two busy loops: the share of the wall time written as sound and the audio thread's
# processor time.
# Usage: bench/sound_voices.sh BUILD_DIR   (T4_CORES=LIST: the cores, default 0,1; T4_SECONDS=N: 12)
set -euo pipefail
build=$1
cores="${T4_CORES:-0,1}"
seconds="${T4_SECONDS:-12}"
busy=()
trap 'for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
for loops in 0 2; do
  while [ ${#busy[@]} -lt "$loops" ]; do
    taskset -c "$cores" bash -c 'while :; do :; done' &
    busy+=($!)
  done
  for rate in 11025 22050 48000 96000; do
    printf '%d busy loops: ' "$loops"
    SDL_AUDIODRIVER=dummy taskset -c "$cores" "$build/bench/t4_sound_voices" "$rate" "$seconds"
  done
done
