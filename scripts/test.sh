#!/usr/bin/env bash
# Builds the runtime and runs every test: a release build with assertions, then the same tests
# under AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded parts under
# ThreadSanitizer, then each fuzz target briefly on its corpus. Each sanitizer and fuzz tree is
# built behind the tests of the stage before it.
# Usage: scripts/test.sh [--quick]   (--quick: release build only)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

JOBS=${T4_JOBS:-$(nproc)}
QUICK=0
[ "${1:-}" = "--quick" ] && QUICK=1

# Configures and builds one tree: build_tree DIR [cmake options...] [-- targets...]
build_tree() {
  local dir=$1 options=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  # scripts/play.sh configures build/ with the same line: keep the two alike.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DT4_WERROR=ON ${options[@]+"${options[@]}"} >/dev/null
  cmake --build "$dir" -j "$JOBS" ${targets[@]+--target "${targets[@]}"}
}

# The next stage's tree can be built behind a stage's tests: the window tests (see window_tests)
# wait on their screens most of the time and leave about a core idle, and the headless ones leave
# what their programs' waits and closes leave; a build at the lowest priority takes that without
# taking it from them. It runs in a session of its own, so that a failed or
# interrupted run stops it whole; its output, ending with its own processor time, is shown when the
# next stage begins. Where the kernel schedules each session as a group (autogroup), a new session
# would get as much of the processors as everything else together whatever its nice value: its
# group is lowered to the lowest priority as well.
# Usage: build_behind FUNCTION [ARGUMENTS...]   (build_tree or build_fuzz_tree)
BEHIND_PID=
BEHIND_LOG=
build_behind() {
  BEHIND_LOG=$(mktemp)
  setsid nice -n 19 bash -c "set -euo pipefail; { echo 19 >/proc/self/autogroup; } 2>/dev/null || true
    $(declare -f build_tree build_fuzz_tree)
    TIMEFORMAT='-- build behind done: %U s user, %S s system, %R s elapsed'
    time JOBS=$JOBS \"\$@\"" build_behind "$@" >"$BEHIND_LOG" 2>&1 &
  BEHIND_PID=$!
}
join_behind() {
  local status=0
  wait "$BEHIND_PID" || status=$?
  BEHIND_PID=
  cat "$BEHIND_LOG"
  rm -f "$BEHIND_LOG"
  return "$status"
}
stop_behind() {
  if [ -n "$BEHIND_PID" ]; then
    kill -TERM -- "-$BEHIND_PID" 2>/dev/null || true
    wait "$BEHIND_PID" 2>/dev/null || true
    rm -f "$BEHIND_LOG"
  fi
}
trap stop_behind EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The labels each build leaves out (see tests/CMakeLists.txt). The plain build's entries of one
# test each (label `one`) are a developer's, and its shards (label `shard`) run the same tests again
# in the same build: its shuffled run of each suite runs them all once, and the sanitizer builds
# run the shards' own order. The checks of the sources (label `source`: layout, layering, format
# strings) read the tree, not a build, and run in the plain build only.
PLAIN_LEFT_OUT='one|shard'
SANITIZER_LEFT_OUT='source'

# The tests keep the heap's freed memory in the process: by default the C library hands large
# blocks back to the kernel as they are freed and takes fresh pages for the next, so that every
# stage a test loads faults in its surfaces anew (in the release build, about a third of the
# stage suite's processor time in its shuffled run). What the tests check does not change:
# what a program allocates and frees is the same, and the sanitizer builds, which find the faults
# of freed memory, bring allocators of their own that this setting does not reach.
# Usage: with_kept_heap COMMAND [ARGUMENTS...]
with_kept_heap() {
  GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=33554432 "$@"
}

# The headless tests share the cores.
# Usage: headless_tests DIR LABELS_LEFT_OUT
headless_tests() {
  with_kept_heap ctest --test-dir "$1" -j "$JOBS" --output-on-failure -LE "^(window|$2)\$" ${CTEST_EXCLUDE:+-E "$CTEST_EXCLUDE"}
}

# The tests that open windows (label "window") each start a private X server and wait on what the
# screen shows: they run after the headless ones, two at a time, so that no build or headless test
# at their own priority can starve them into missing their waits. They spend most of their time
# waiting on the screen, so two of them use about one core; the one that times a key's hold
# against the key repeat runs alone (RUN_SERIAL).
# Usage: window_tests DIR LABELS_LEFT_OUT
window_tests() {
  with_kept_heap ctest --test-dir "$1" -j 2 --output-on-failure -L window -LE "^($2)\$" ${CTEST_EXCLUDE:+-E "$CTEST_EXCLUDE"}
}

# -O1 as for the other sanitizer: it is there to find races, not to run fast.
TSAN_TREE=(build-tsan -DT4_TSAN=ON -DCMAKE_CXX_FLAGS_RELEASE=-O1
           -- t4_core_tests t4_platform_tests t4_app_tests tarnwick4 demo_project)

thread_sanitizer_tests() {
  export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
  # Only these suites are built here, and each of their entries carries its suite's name as a
  # label; a selection that finds no test fails. As in the other stages, the shards and program
  # tests share the cores and the window tests come after.
  local suites='^t4_(core|platform|app)_tests$'
  # What a run reaches on the disk (a folder of any name, an archive's names, the folder of a
  # relative screenshot or soundfont, a soundfont that cannot be opened, a linked default or
  # user_data folder, the saves' modes, the lock's folder, a damaged file it names), the language
  # of its lines and what it draws do not depend on its threads, and the program tests left here
  # start the same threads.
  local disk='^(AnyFolderRun|ArchiveNames|ScreenshotRun|FullScreenRun)\.'
  disk+='|^RunTest\.(ARelativeSoundfont|ASoundfontThatCannotBeOpened|AUserDataLink|AsAnOrdinaryUser|DamagedPlayerSettings)'
  disk+='|^StartRefusalWords\.'
  disk+='|^StartupFailures\.(ALinkedDefault|DamagedPaletteBitmap|DirectDrawAtFullColour)'
  disk+='|^SingleInstance\.(ARuntimeFolderThatCannotHoldTheLock|WhatStandsAtTheLocksName|LockThatCannotBeMade)'
  ctest --test-dir build-tsan -j "$JOBS" --output-on-failure --no-tests=error -L "$suites" -LE window -E "$disk"
  ctest --test-dir build-tsan -j 2 --output-on-failure --no-tests=error -L "$suites" -L window
  local demo
  demo=$(mktemp -d)
  cp -r build-tsan/demo/. "$demo"
  TARNWICK4_LOCK_DIR="$demo" build-tsan/src/app/tarnwick4 --headless --frames 600 "$demo"
  rm -rf "$demo"
  unset TSAN_OPTIONS
}

build_fuzz_tree() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DT4_BUILD_FUZZ=ON -DT4_BUILD_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j "$JOBS" --target fuzz_all
}

# Each stage ends with its processor time, the figure that tells how the command fares on a small
# machine (CI must stay well inside its limit on two cores).
TIMEFORMAT="-- stage done: %U s user, %S s system, %R s elapsed"

ASAN_TREE=(build-asan -DT4_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELEASE=-O1)
# The leak check says nothing of the suppressions it used: a test that reads the program's stderr
# (a close during the start says nothing) would otherwise find their table there.
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

echo "== release build (assertions on) =="
time {
  # The benchmarks are built, not run: a change that breaks one fails here.
  build_tree build -DT4_BUILD_BENCH=ON
  [ "$QUICK" -eq 1 ] || build_behind build_tree "${ASAN_TREE[@]}"
  headless_tests build "$PLAIN_LEFT_OUT"
  window_tests build "$PLAIN_LEFT_OUT"
}

if [ "$QUICK" -eq 0 ]; then
  # The sanitizer and fuzz builds compile at -O1: they are there to find faults, and -O3 would
  # double their build time for tests that run in seconds either way.
  echo "== sanitizer build (address, undefined) =="
  # The keyboard test in a real window takes minutes of waiting on the screen; the scenes it
  # walks through are covered under the sanitizers by the headless scene and route tests. The
  # message box and dialog tests wait a minute on the screen as well; the boxes' and dialogs'
  # layout, keys, language and hand-over between threads are covered here by the platform, persist
  # and app tests. The desktop's events (a stopped process, the close box, an uncovered window) wait
  # on the screen too; their code is the window's, and the pacing they check is covered here by the
  # headless present tests; a display lost during start-up or play and the window's placement under
  # a window manager ask the same of a private X server.
  time {
    join_behind
    CTEST_EXCLUDE='tarnwick4_(menus|boxes|dialogs)_e2e|tarnwick4_startup_display_loss|tarnwick4_window_(stall|close_box|expose|lost_display|placement)'
    # What the play command copies where, and from which folder it finds a game, is the script's
    # doing, not the program's: the release build runs those two.
    CTEST_EXCLUDE+='|^player_copy$|^play_command_from_another_folder$'
    build_behind build_tree "${TSAN_TREE[@]}"
    headless_tests build-asan "$SANITIZER_LEFT_OUT"
    window_tests build-asan "$SANITIZER_LEFT_OUT"
    unset CTEST_EXCLUDE
  }

  echo "== thread sanitizer (core, platform and program tests, a headless run) =="
  time {
    join_behind
    build_behind build_fuzz_tree
    thread_sanitizer_tests
  }

  echo "== fuzz targets (short runs on the committed corpus) =="
  time {
    join_behind
    bash fuzz/run.sh build-fuzz
  }
fi
