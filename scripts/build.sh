#!/usr/bin/env bash
# Installs the packages, builds the dependencies (cached outside the clone) and builds the
# project into ${ORVANI_BUILD_DIR:-build}, with warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANI_BUILD_DIR:-$root/build}

"$root/scripts/install-packages.sh"
prefix=$("$root/scripts/build-deps.sh" | tail -n 1)
# A development and CI build: the secure strings use the public development key, which a
# build of any type but Debug takes only when told so (see cmake/SecureStringKey.cmake).
echo "build.sh: ORVANI_ALLOW_DEVELOPMENT_KEY=ON: secure strings use the public development key (not for release)"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw32.cmake" \
  -DORVANI_DEPS_PREFIX="$prefix" -DORVANI_WARNINGS_AS_ERRORS=ON -DORVANI_ALLOW_DEVELOPMENT_KEY=ON >/dev/null
cmake --build "$build"
