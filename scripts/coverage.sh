#!/usr/bin/env bash
# Builds for coverage into build-coverage/ (ORVANI_BUILD_DIR changes that), runs the whole
# suite there (arguments go to ctest) and writes the report of the library's and the
# stand-ins' sources:
#   <build>/coverage/index.html    lines and branches per file, each file's lines marked
#   <build>/coverage/summary.txt   lines, then branches, per file, and the totals
# A test that fails still counts what it ran; the script then exits non-zero after the report.
# A process that is ended from outside or crashes writes no counts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export ORVANI_BUILD_DIR=${ORVANI_BUILD_DIR:-$root/build-coverage}
build=$ORVANI_BUILD_DIR
report="$build/coverage"
command -v gcovr >/dev/null || "$root/scripts/install-packages.sh"

"$root/scripts/build.sh" -DORVANI_COVERAGE=ON
# Counts of an earlier run would add to this one's.
find "$build" -name '*.gcda' -delete
status=0
"$root/scripts/test.sh" "$@" || status=$?

rm -rf "$report"
mkdir -p "$report"
# The counts are read once into one file that the three reports are made from. The MinGW gcov
# reads this compiler's notes; the host's would warn about their version.
gcovr --root "$root" --object-directory "$build" --gcov-executable i686-w64-mingw32-gcov-posix \
  --filter "$root/src/" --filter "$root/platform/" --exclude-unreachable-branches --exclude-throw-branches \
  --exclude-directories "$build/wineprefix" -j "$(nproc)" --json "$report/coverage.json" "$build"
gcovr --root "$root" --add-tracefile "$report/coverage.json" \
  --html-details "$report/index.html" --html-title "OrvaniUtils coverage"
{
  gcovr --root "$root" --add-tracefile "$report/coverage.json" --txt
  echo
  gcovr --root "$root" --add-tracefile "$report/coverage.json" --txt --branches
} >"$report/summary.txt"
gcovr --root "$root" --add-tracefile "$report/coverage.json" --print-summary --txt /dev/null
echo "coverage.sh: $report/index.html and $report/summary.txt"
[ "$status" -eq 0 ] || echo "coverage.sh: the suite failed (exit $status); the report counts what ran" >&2
exit "$status"
