#!/usr/bin/env bash
# Installs every Debian package the runtime needs to build, run and test.
# Idempotent: runs apt-get only when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  # The tests check that the tree is laid out as .clang-format says, by the version that laid it out.
  clang-format-14
  # The build links with lld when it is there (much faster than the default linker).
  lld
  libsdl2-dev
  # The display asks the X server for a full-screen window's real size, and xcb whether it closed
  # the connection for want of memory.
  libx11-dev libx11-xcb-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libfluidsynth-dev timgm6mb-soundfont
  libvorbis-dev
  # Band-limited conversion of every sound to the output rate.
  libsoxr-dev
  # Unicode normal forms, to find a file whose name an archive stored decomposed.
  libutf8proc-dev
  libboost-dev
  # A save carries the old file's extended attributes over, its access list (ACL) among them; the
  # tests give a file an access list to see it kept.
  libattr1-dev libacl1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # xvfb-run needs xauth, which xvfb only recommends; installs here skip recommends.
  xvfb xauth xdotool x11-xserver-utils imagemagick
  # xprop reads the windows' title properties in the window tests.
  x11-utils
  # The archive test unpacks a game as players do.
  zip unzip
  # A window manager for the window tests that need a frame around the game's window.
  openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# sudo drops the environment, so the non-interactive front-end is passed through env.
APT=(env DEBIAN_FRONTEND=noninteractive apt-get)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null 2>&1; then
    echo "install-deps: these packages are missing: ${missing[*]}" >&2
    echo "install-deps: run this script as root or install sudo" >&2
    exit 1
  fi
  APT=(sudo "${APT[@]}")
fi

echo "Installing: ${missing[*]}"
"${APT[@]}" update -qq
"${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
