#!/usr/bin/env bash
# Prints the build folder the scripts use: ORVANI_BUILD_DIR if set, else build/ in the
# checkout, or build-ubsan/ for the sanitized build (ORVANI_SANITIZE=undefined), so that the
# two never share objects or a Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case "${ORVANI_SANITIZE:-}" in
  "") folder=build ;;
  undefined) folder=build-ubsan ;;
  *) echo "ORVANI_SANITIZE=${ORVANI_SANITIZE}: only 'undefined' exists for this target" >&2; exit 2 ;;
esac
echo "${ORVANI_BUILD_DIR:-$root/$folder}"
