#!/usr/bin/env bash
# Proves the README's two commands on a fresh Debian 12: builds a minimal bookworm root with
# debootstrap, copies the working tree into it and runs, inside a chroot, the commands in the
# README's order and then again: the play command (headless: no X server is installed yet), the
# test command, the play command in a window (under a private X server), and the test command once
# more, which must not be disturbed by what the plays left behind. Each play runs a limited number
# of frames.
# Needs root and network access to a Debian mirror. Takes a long while (a full install, every
# build, and every test twice).
# Usage: sudo scripts/clean-room.sh [ROOT_DIR]   (default /var/tmp/t4-clean-root)
# T4_JOBS limits the build's parallel jobs; T4_MIRROR picks the Debian mirror.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=${1:-/var/tmp/t4-clean-root}
MIRROR=${T4_MIRROR:-http://deb.debian.org/debian}
JOBS=${T4_JOBS:-$(nproc)}

if [ "$(id -u)" -ne 0 ]; then
  echo "clean-room: run as root (debootstrap and chroot need it)" >&2
  exit 1
fi
if ! command -v debootstrap > /dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2> /dev/null || true; done
}
trap cleanup EXIT
bind() {
  mkdir -p "$ROOT$1"
  mount --bind "$1" "$ROOT$1"
  mounted+=("$ROOT$1")
}

if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
  echo "== debootstrap bookworm into $ROOT =="
  rm -rf "$ROOT"
  debootstrap --variant=minbase bookworm "$ROOT" "$MIRROR"
fi
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

echo "== copy the working tree =="
rm -rf "$ROOT/root/t4"
mkdir -p "$ROOT/root/t4"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$ROOT/root/t4"

mkdir -p "$ROOT/proc" "$ROOT/sys"
mount -t proc proc "$ROOT/proc" && mounted+=("$ROOT/proc")
mount -t sysfs sys "$ROOT/sys" && mounted+=("$ROOT/sys")
bind /dev
bind /dev/pts
mkdir -p "$ROOT/dev/shm" && mount -t tmpfs shm "$ROOT/dev/shm" && mounted+=("$ROOT/dev/shm")

# The README's commands, as root in the fresh root, in its order and then again. The chroot has no
# display and, before the first command, no X server either: the first play runs headless, the
# second in a window under xvfb-run, which the first command installed. Each plays a few seconds of
# frames; the window play leaves in the player's copy what a player's does (the report log, the
# folders start-up makes, the window placement), which the second test command must not notice.
chroot "$ROOT" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 T4_JOBS="$JOBS" bash -c '
  set -e
  cd /root/t4
  echo "== bash scripts/play.sh (headless, 300 frames) =="
  bash scripts/play.sh --headless --frames 300
  echo "== bash scripts/test.sh =="
  bash scripts/test.sh
  echo "== bash scripts/play.sh (under xvfb-run, 300 frames) =="
  xvfb-run -a bash scripts/play.sh --frames 300
  echo "== bash scripts/test.sh, after the plays =="
  bash scripts/test.sh
  echo "== clean room: both commands passed, in either order =="
'
