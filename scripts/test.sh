#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine; exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANI_BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
"$root/scripts/with-wine.sh" "$build/wineprefix" \
  ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300 "$@"
