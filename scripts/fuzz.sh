#!/usr/bin/env bash
# Coverage-guided fuzzing of the library's parsers: host-native, 32-bit, with libFuzzer,
# AddressSanitizer and the undefined-behaviour sanitizer (the project in fuzz/).
#
#   scripts/fuzz.sh --list               the targets
#   scripts/fuzz.sh N [-j J] [TARGET...] build, then run each target (all by default) for N
#                                        seconds from its corpus, J at a time (default 1)
#
# Each run starts from the target's checked-in corpus (fuzz/<target>/corpus) and from what
# earlier runs found (build folder's corpus/<target>); it reads fuzz/<target>/<target>.dict
# when there is one. An input that crashes, hangs, leaks or breaks an oracle is kept as
# findings/<target>/crash-... (or leak-, timeout-, oom-) in the build folder, and the script
# then fails; a run first sets the target's earlier findings aside in findings-earlier/<target>.
# The last line of each target's figures comes from libFuzzer's final statistics.
# Build folder: ${ORVANI_FUZZ_BUILD_DIR:-build-fuzz}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANI_FUZZ_BUILD_DIR:-$root/build-fuzz}

targets_in_tree() {
  for source in "$root"/fuzz/*/*_fuzzer.cpp; do
    basename "$source" _fuzzer.cpp
  done
}

if [ "${1-}" = "--list" ]; then
  targets_in_tree
  exit 0
fi
seconds=${1-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh --list | scripts/fuzz.sh SECONDS [-j JOBS] [TARGET...]" >&2
  exit 2
fi
shift
jobs=1
if [ "${1-}" = "-j" ]; then
  jobs=${2:?-j needs a number}
  shift 2
fi
if [ $# -gt 0 ]; then
  selected=("$@")
else
  mapfile -t selected < <(targets_in_tree)
fi
for target in "${selected[@]}"; do
  [ -f "$root/fuzz/$target/${target}_fuzzer.cpp" ] || { echo "no fuzz target $target (see --list)" >&2; exit 2; }
done

"$root/scripts/install-packages.sh"
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --target "${selected[@]/%/_fuzzer}"

# A finding ends the target's run at once, with the input kept; leaks are findings too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
  local target=$1
  local corpus="$build/corpus/$target" findings="$build/findings/$target" log="$build/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # What an earlier run found is kept, but set aside: once fixed, it must not fail every later
  # run (the fix's regression input belongs in the checked-in corpus).
  if [ -n "$(ls -A "$findings")" ]; then
    mkdir -p "$build/findings-earlier/$target"
    mv "$findings"/* "$build/findings-earlier/$target/"
  fi
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1
                 -artifact_prefix="$findings/")
  [ -f "$root/fuzz/$target/$target.dict" ] && options+=(-dict="$root/fuzz/$target/$target.dict")
  local status=0
  "$build/${target}_fuzzer" "${options[@]}" "$corpus" "$root/fuzz/$target/corpus" >"$log" 2>&1 || status=$?
  local executions coverage features
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  features=${coverage#*ft: }
  coverage=${coverage#cov: }
  coverage=${coverage%% *}
  local kept
  kept=$(find "$findings" -type f | wc -l)
  printf '%-22s %10s executions  %6s edges  %7s features  %3s findings  exit %s\n' \
    "$target" "${executions:-?}" "${coverage:-?}" "${features:-?}" "$kept" "$status"
  [ "$status" -eq 0 ] && [ "$kept" -eq 0 ]
}

failed=0
running=0
for target in "${selected[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz.sh: findings (inputs under $build/findings, logs under $build/logs)" >&2
  exit 1
fi
echo "fuzz.sh: ${#selected[@]} targets, ${seconds} s each, no findings"
