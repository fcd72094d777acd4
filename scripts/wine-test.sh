#!/usr/bin/env bash
# Runs a test program under Wine for ctest (the tests' emulator).
#
# The exit code is passed on as it is, with one addition: a thread that faults while the
# program's main thread returns leaves exit code 0 under Wine, and only "wine: Unhandled ..."
# on standard error shows it. Such a run fails here, whatever its exit code said.
set -uo pipefail
err=$(mktemp)
trap 'rm -f "$err"' EXIT
wine "$@" 2>"$err"
rc=$?
cat "$err" >&2
if grep -qF 'wine: Unhandled' "$err"; then
  echo "wine-test: the program raised an unhandled exception (see 'wine: Unhandled' above); counted as failed" >&2
  [ "$rc" -ne 0 ] || rc=1
fi
exit "$rc"
