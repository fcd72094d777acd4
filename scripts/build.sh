#!/usr/bin/env bash
# Installs the packages, builds the dependencies (cached outside the clone) and builds the
# project into the folder scripts/build-folder.sh names, with warnings as errors.
#   ORVANI_SANITIZE=undefined   every module with the undefined-behaviour sanitizer (trap mode)
#   arguments                   further CMake settings (-DNAME=value) for the configure step
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/build-folder.sh")

"$root/scripts/install-packages.sh"
# The first run says what each long step is doing; later runs find them done.
[ -d "$("$root/scripts/build-deps.sh" --print-prefix)" ] ||
  echo "== dependencies: OpenSSL, libxml2 and libcurl from Debian's sources (about 4 minutes, once) ==" >&2
prefix=$("$root/scripts/build-deps.sh" | tail -n 1)
[ -f "$build/build.ninja" ] || echo "== build: $build ==" >&2
# A development and CI build: the secure strings use the public development key, which a
# build of any type but Debug takes only when told so (see cmake/SecureStringKey.cmake).
echo "build.sh: ORVANI_ALLOW_DEVELOPMENT_KEY=ON: secure strings use the public development key (not for release)"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw32.cmake" \
  -DORVANI_DEPS_PREFIX="$prefix" -DORVANI_WARNINGS_AS_ERRORS=ON -DORVANI_ALLOW_DEVELOPMENT_KEY=ON \
  -DORVANI_SANITIZE="${ORVANI_SANITIZE:-}" "$@" >/dev/null
cmake --build "$build"
