#!/usr/bin/env bash
# Runs a command with a private Wine prefix, a persistent wineserver and an Xvfb display, and
# stops all three afterwards. Usage: with-wine.sh <wine prefix folder> <command> [args...]
#
# Wine's first process starts wineserver and service processes that inherit its standard
# streams; started here on /dev/null, they cannot keep ctest waiting for its pipes to close.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 <wine prefix folder> <command> [args...]" >&2; exit 2; }
export WINEPREFIX=$(mkdir -p "$1" && cd "$1" && pwd)
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Top-level windows and message boxes need a display; take the first free one.
display=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1

"$@"
