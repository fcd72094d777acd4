#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine; exits non-zero on any failure.
# Arguments go to ctest. ORVANI_SANITIZE=undefined builds and runs the sanitized suite in its
# own folder (see scripts/build.sh); a sanitizer trap fails its test at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/build-folder.sh")

"$root/scripts/build.sh"
"$root/scripts/with-wine.sh" "$build/wineprefix" \
  ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300 "$@"
