#!/usr/bin/env bash
# Installs the Debian packages that cross-build OrvaniUtils and run it under Wine, and those of
# the host-native fuzz targets (clang with its 32-bit sanitizer and libFuzzer runtimes, the
# 32-bit C++ library, libxml2 and OpenSSL; see scripts/fuzz.sh).
# Safe to run again: apt does nothing when everything is present.
set -euo pipefail

# clang-cl, lld-link and llvm-dlltool (clang-tools, lld, llvm) make the C interface's
# MSVC-format import library and build its MSVC-ABI test client.
packages=(mingw-w64 g++-mingw-w64-i686-posix wine wine32:i386 wine64 xvfb xauth
          cmake ninja-build dpkg-dev googletest libcli11-dev nlohmann-json3-dev clang-format ca-certificates
          clang-tidy gcovr clang-tools-14 lld-14 llvm-14
          clang llvm libclang-rt-14-dev g++-multilib libxml2-dev:i386 libssl-dev:i386)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
sources_missing=0
grep -q '^Types: deb-src' /etc/apt/sources.list.d/orvani-src.sources 2>/dev/null || sources_missing=1
# An earlier version also listed the security suite, whose mirror here serves no sources.
grep -q bookworm-security /etc/apt/sources.list.d/orvani-src.sources 2>/dev/null && sources_missing=1
if [ "${#missing[@]}" -eq 0 ] && [ "$sources_missing" -eq 0 ]; then
  exit 0
fi

what="the Debian source entries for apt-get source"
[ "${#missing[@]}" -eq 0 ] || what="the packages ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || {
    echo "install-packages.sh: $what must be installed, which takes root: run this script as root, or install sudo" >&2
    exit 1
  }
  SUDO="sudo"
fi
log=${ORVANI_PACKAGES_LOG:-${TMPDIR:-/tmp}/orvaniutils-install-packages.log}
echo "== packages: installing $what (apt's output: $log) ==" >&2

# Source entries for `apt-get source`, pointing at the mirror the machine already uses.
# The security suite is left out: its mirror does not carry the matching source packages.
mirror=$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}' || true)
[ -n "$mirror" ] || mirror=$(grep -h -m1 -E '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' || true)
[ -n "$mirror" ] || { echo "no Debian mirror found in the apt sources" >&2; exit 1; }
$SUDO tee /etc/apt/sources.list.d/orvani-src.sources >/dev/null <<SRC
Types: deb-src
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC

# apt waits for its own lock when another package operation is running (an unattended
# upgrade, a second checkout's set-up) instead of failing at once.
lock_wait=(-o DPkg::Lock::Timeout="${ORVANI_APT_LOCK_TIMEOUT:-600}")
{
  $SUDO dpkg --add-architecture i386 &&
    $SUDO apt-get "${lock_wait[@]}" update -qq &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends \
      "${packages[@]}"
} >"$log" 2>&1 || {
  echo "install-packages.sh: installing failed; the last lines of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
}
