#!/usr/bin/env bash
# Formats every C and C++ source of the project with its .clang-format, in place.
#   scripts/format.sh            format the tree
#   scripts/format.sh --check    only list the sources that differ (exit 1 if any)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -d '' sources < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
if [ "${1-}" = "--check" ]; then
  differing=()
  for source in "${sources[@]}"; do
    clang-format --dry-run -Werror "$source" >/dev/null 2>&1 || differing+=("$source")
  done
  if [ ${#differing[@]} -gt 0 ]; then
    printf '%s\n' "${differing[@]}"
    echo "${#differing[@]} of ${#sources[@]} sources differ from .clang-format; fix with: scripts/format.sh" >&2
    exit 1
  fi
  echo "${#sources[@]} sources formatted as .clang-format says"
  exit 0
fi
clang-format -i "${sources[@]}"
