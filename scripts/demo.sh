#!/usr/bin/env bash
# Builds everything and runs the demo client under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANI_BUILD_DIR:-$root/build}

"$root/scripts/build.sh"
"$root/scripts/with-wine.sh" "$build/wineprefix" wine "$build/bin/orvani-demo.exe" "$@"
