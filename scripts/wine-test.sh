#!/usr/bin/env bash
# Runs a test program under Wine for ctest (the tests' emulator).
#
# The exit code is passed on as it is, with two additions. A thread that faults while the
# program's main thread returns leaves exit code 0 under Wine, and only "wine: Unhandled ..."
# on standard error shows it: such a run fails here, whatever its exit code said. And a run in
# which Wine itself faulted at the process's end runs once more (below).
set -uo pipefail
err=$(mktemp)
trap 'rm -f "$err"' EXIT
wine "$@" 2>"$err"
rc=$?
# Exit code 139 is the Unix wine process's own SIGSEGV, not an exception of the program (those
# end in "wine: Unhandled ..." and the exception's code): Wine's i386 thread termination faults
# now and then when a process ends with threads alive, which Windows never does. Such a run says
# nothing about the program, so it runs once more, and that run decides.
if [ "$rc" -eq 139 ] && ! grep -qF 'wine: Unhandled' "$err"; then
  cat "$err" >&2
  echo "wine-test: Wine itself faulted (exit 139) while ending the process; running it once more" >&2
  wine "$@" 2>"$err"
  rc=$?
fi
cat "$err" >&2
if grep -qF 'wine: Unhandled' "$err"; then
  echo "wine-test: the program raised an unhandled exception (see 'wine: Unhandled' above); counted as failed" >&2
  [ "$rc" -ne 0 ] || rc=1
fi
exit "$rc"
