#!/usr/bin/env bash
# Configures the project the ways a release could be made with the public development key of
# the secure strings, and checks that each stops unless told otherwise: a build of any type but
# Debug stops at configure, a Debug build stops at install. One build folder, configured again
# for each case (the compiler checks are done once).
#   development_key_test.sh <source> <work folder> <toolchain file> <dependency prefix>
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 <source> <work folder> <toolchain> <dependency prefix>" >&2; exit 2; }
source=$1 work=$2 toolchain=$3 deps=$4

rm -rf "$work"
mkdir -p "$work"
build=$work/build
log=$work/configure.log
development_key=$source/cmake/securestring-dev.key

configure() {
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DORVANI_DEPS_PREFIX="$deps" \
    -DORVANI_BUILD_TESTS=OFF "$@" >"$log" 2>&1
}
fail() {
  echo "$1" >&2
  cat "$log" >&2
  exit 1
}
expect_refused() {
  local case=$1
  shift
  if configure "$@"; then fail "$case: configured with the development key"; fi
  grep -q "ORVANI_ALLOW_DEVELOPMENT_KEY=ON" "$log" || fail "$case: stopped without naming the way out"
}
expect_configured() {
  local case=$1
  shift
  configure "$@" || fail "$case: did not configure"
}

expect_refused "Release" -DCMAKE_BUILD_TYPE=Release -DORVANI_ALLOW_DEVELOPMENT_KEY=OFF \
  -DORVANI_SECURE_STRING_KEY_FILE="$development_key"
# No build type is RelWithDebInfo.
expect_refused "no build type" -DCMAKE_BUILD_TYPE= -DORVANI_ALLOW_DEVELOPMENT_KEY=OFF
expect_configured "Release, allowed" -DCMAKE_BUILD_TYPE=Release -DORVANI_ALLOW_DEVELOPMENT_KEY=ON
grep -q "public development key (ORVANI_ALLOW_DEVELOPMENT_KEY=ON)" "$log" || fail "allowed: not said"

# A copy of the development key under another name is still the development key.
cp "$development_key" "$work/copy.key"
expect_refused "a copy of the key" -DCMAKE_BUILD_TYPE=Release -DORVANI_ALLOW_DEVELOPMENT_KEY=OFF \
  -DORVANI_SECURE_STRING_KEY_FILE="$work/copy.key"

# A key of one's own needs no permission.
printf '# a key of this test\n%s\n%s\n' "$(printf '1%.0s' {1..64})" "$(printf '2%.0s' {1..64})" >"$work/own.key"
expect_configured "own key" -DCMAKE_BUILD_TYPE=Release -DORVANI_ALLOW_DEVELOPMENT_KEY=OFF \
  -DORVANI_SECURE_STRING_KEY_FILE="$work/own.key"

# A Debug build configures with the development key, and stops as soon as it is installed.
expect_configured "Debug" -DCMAKE_BUILD_TYPE=Debug -DORVANI_ALLOW_DEVELOPMENT_KEY=OFF \
  -DORVANI_SECURE_STRING_KEY_FILE="$development_key"
if cmake --install "$build" --prefix "$work/install" >"$log" 2>&1; then fail "Debug: installed"; fi
grep -q "ORVANI_ALLOW_DEVELOPMENT_KEY=ON" "$log" || fail "Debug install: stopped without naming the way out"
[ ! -e "$work/install" ] || fail "Debug install: copied files before it stopped"

echo "development key: all checks passed"
