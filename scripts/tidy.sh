#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the library's and the stand-ins' sources
# (src/ and platform/, with the project's headers they include), from the build folder's
# compile database; exits non-zero on any finding. The suite runs it as analysis.clang_tidy.
# Usage: scripts/tidy.sh [build folder]   (default: the folder scripts/build-folder.sh names)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$("$root/scripts/build-folder.sh")}
database="$build/compile_commands.json"
[ -f "$database" ] || { echo "tidy.sh: no $database; build first (./scripts/build.sh)" >&2; exit 2; }
command -v clang-tidy >/dev/null || { echo "tidy.sh: clang-tidy missing (./scripts/install-packages.sh)" >&2; exit 2; }

# One entry per source: the library's sources are compiled twice (the DLL and the internal
# objects the tests link), and clang-tidy would analyse every entry of a file.
work="$build/clang-tidy"
mkdir -p "$work"
python3 - "$root" "$database" "$work/compile_commands.json" "$work/sources" <<'PY'
import json, sys
root, database, filtered, sources = sys.argv[1:]
seen, entries = set(), []
for entry in json.load(open(database)):
    path = entry["file"]
    inside = any(path.startswith(f"{root}/{folder}/") for folder in ("src", "platform"))
    if inside and path.endswith((".c", ".cpp")) and path not in seen:
        seen.add(path)
        entries.append(entry)
json.dump(entries, open(filtered, "w"), indent=1)
open(sources, "w").write("".join(f"{e['file']}\0" for e in entries))
PY

# clang's driver does not parse Debian's GCC folder name ("12-posix") and so misses the C++
# library's headers for this target: they are named here. The MIME table's compile-time checks
# take more steps than clang allows by default.
cxx=$(i686-w64-mingw32-g++-posix -print-file-name=include)/c++
root_pattern=$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')
status=0
xargs -0 -n 1 -P "${ORVANI_TIDY_JOBS:-$(nproc)}" clang-tidy -p "$work" --quiet \
  --header-filter="^$root_pattern/(src|platform|include)/" \
  --extra-arg-before=--target=i686-w64-mingw32 --extra-arg=-nostdinc++ \
  --extra-arg=-isystem"$cxx" --extra-arg=-isystem"$cxx/i686-w64-mingw32" --extra-arg=-isystem"$cxx/backward" \
  --extra-arg=-fconstexpr-steps=10000000 <"$work/sources" >"$work/findings.txt" 2>"$work/errors.txt" || status=$?
# clang-tidy prints each header's findings once per source that includes it.
grep -E '(warning|error):' "$work/findings.txt" | sort -u || true
if [ "$status" -ne 0 ]; then
  grep -vE 'warnings? (and [0-9]+ errors? )?generated|^Suppressed|^Use -header-filter|^$' "$work/errors.txt" | sort -u >&2 || true
  echo "tidy.sh: findings above (full output: $work/findings.txt)" >&2
  exit 1
fi
echo "tidy.sh: $(tr -cd '\0' <"$work/sources" | wc -c) sources, no finding"
