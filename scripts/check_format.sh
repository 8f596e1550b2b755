#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says, so that a diff shows
# only what changed. Usage: scripts/check_format.sh [REPO_ROOT]
# To mend: clang-format-14 -i FILE (the tree's own .clang-format is found from the file's folder).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Versions of clang-format lay some lines out differently: the tree is laid out by version 14,
# Debian 12's, which scripts/install-deps.sh installs as clang-format-14.
version=14
tool=
for candidate in "clang-format-$version" clang-format; do
  if command -v "$candidate" > /dev/null 2>&1; then
    tool=$candidate
    break
  fi
done
if [ -z "$tool" ]; then
  echo "check_format: clang-format $version is not installed (scripts/install-deps.sh installs clang-format-$version)" >&2
  exit 1
fi
found=$("$tool" --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
if [ "$found" != "$version" ]; then
  echo "check_format: $tool is clang-format ${found:-of an unknown version}, but the tree is laid out by" \
    "clang-format $version, and other versions lay some lines out differently; install clang-format-$version" >&2
  exit 1
fi

mapfile -t files < <(find src tests tools bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inl' \) | sort)
# One clang-format run over all files (one per file costs minutes); each finding names its file.
mapfile -t bad < <("$tool" --dry-run --Werror "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)

if [ ${#bad[@]} -ne 0 ]; then
  echo "check_format: ${#bad[@]} of ${#files[@]} files differ from .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "check_format: run $tool -i on them" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files laid out as .clang-format says"
