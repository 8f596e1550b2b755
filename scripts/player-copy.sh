# The player's copy of the demo, sourced by scripts/play.sh (and its test).
#
# The demo is played in a player's copy, BUILD/play-demo, never in BUILD/demo itself: the tests
# copy BUILD/demo as the builder wrote it, and a play leaves saves, settings, replays, its report
# log and the folders start-up makes in the project it plays. The copy is made afresh whenever the
# built demo is newer than it; the player's own state (its user_data folder) is carried over.

# Prints the ids of the processes whose current folder lies in folder $1 (or is it), whatever
# their name: the program plays in its game's folder, and a copy of it under another name, or one
# run under a debugger, does too. The system gives each current folder with its links resolved.
copies_playing_in() {
  local folder proc cwd
  folder=$(readlink -f -- "$1") || return 0
  for proc in /proc/[0-9]*; do
    cwd=$(readlink -- "$proc/cwd" 2>/dev/null) || continue
    case $cwd/ in
      "$folder"/*) echo "${proc#/proc/}" ;;
    esac
  done
  return 0
}

# Brings BUILD/play-demo up to date with BUILD/demo (BUILD is $1, default build). The new copy is
# made beside the old one and only then put in its place, so that a stop half-way loses neither
# the player's state nor a usable copy; the stamp is written last, so a copy that was not finished
# is made again. While a copy of the program (under any name) plays in it, the copy stays as it is:
# moving it away would make that copy's writes at its close fail and lose what it wrote since the
# copy was made. The new demo is then copied at the first start after that copy has closed.
refresh_player_copy() {
  local build=${1:-build}
  local copy=$build/play-demo stamp=$build/play-demo.stamp built=$build/demo.stamp playing
  # A stop between the two renames below left the player's copy under its old name.
  if [ ! -e "$copy" ] && [ -d "$copy.old" ]; then mv "$copy.old" "$copy"; fi
  if [ -f "$copy/data/System.dat" ] && [ -f "$stamp" ] && ! [ "$built" -nt "$stamp" ]; then
    return 0
  fi
  if [ -d "$copy" ]; then
    playing=$(copies_playing_in "$copy" | tr '\n' ' ')
    if [ -n "$playing" ]; then
      echo "play: the demo was rebuilt, but a program still plays in $copy (process ${playing% }):"
      echo "play: it is played as it is, and copied anew at the next start once that program has ended"
      return 0
    fi
  fi
  echo "play: copying the demo to $copy (the saves and settings in its user_data are kept)"
  rm -rf "$copy.new" "$copy.old"
  cp -r "$build/demo" "$copy.new"
  if [ -d "$copy/user_data" ]; then
    rm -rf "$copy.new/user_data"
    cp -r "$copy/user_data" "$copy.new/user_data"
  fi
  if [ -e "$copy" ]; then mv "$copy" "$copy.old"; fi
  mv "$copy.new" "$copy"
  rm -rf "$copy.old"
  touch "$stamp"
}
