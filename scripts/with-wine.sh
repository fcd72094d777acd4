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
# Quiet, but for the loader's errors: a program whose DLL is missing says which one instead of
# ending silently (exit code 53, status 0xC0000135).
export WINEDEBUG=${WINEDEBUG:--all,err+module}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Top-level windows and message boxes need a display. Xvfb picks a free display number itself
# and writes it once it accepts clients, so parallel runs never race for one.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 100); do
  # The number is complete once its line feed is there.
  if [ "$(wc -l <"$display_file")" -ge 1 ]; then display=$(tr -dc '0-9' <"$display_file"); break; fi
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
rm -f "$display_file"
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

[ -f "$WINEPREFIX/system.reg" ] || echo "== Wine prefix: first start of $WINEPREFIX (about 10 s) ==" >&2
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
# A crash (a sanitizer's trap too) would start winedbg, which waits for ever and holds its test
# until the time-out: with no debugger named the process ends at once with its exception code.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f \
  </dev/null >/dev/null 2>&1

status=0
"$@" || status=$?
if [ "$status" -eq 53 ]; then
  echo "with-wine.sh: $1 did not start (exit code 53): a DLL it needs is missing; the err:module lines above name it" >&2
fi
exit "$status"
