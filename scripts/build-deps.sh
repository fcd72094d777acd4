#!/usr/bin/env bash
# Cross-builds the third-party libraries of OrvaniUtils -- OpenSSL 3.0 (with its FIPS
# provider), libxml2 2.9 and libcurl 7.88 -- as DLLs with import libraries for 32-bit
# Windows with the MinGW-w64 posix-thread compiler, from Debian bookworm's own source
# packages (so Debian's security patches are in), into a prefix cached outside the clone.
# Every module of the project links the same DLLs, so a process holds one copy of each
# library and of its state (the FIPS mode, the loaded providers, libcurl's global init).
#
#   scripts/build-deps.sh                 build if needed; the last line of stdout is the prefix
#   scripts/build-deps.sh --print-prefix  only print the prefix path (nothing is built)
#   scripts/build-deps.sh --force         throw the cached prefix away and build it again
#
# Cache root: ${ORVANI_DEPS_CACHE:-$HOME/.cache/orvaniutils-deps}. The prefix name carries
# the three source package versions, the compiler identity and RECIPE_VERSION below, so an
# apt update that brings new sources or a compiler update gives a new prefix, and so does a
# change of the recipe once RECIPE_VERSION is raised with it (editing a comment does not
# rebuild anything). Old prefixes are left alone (another checkout may still use them).
#
# The packages come from scripts/install-packages.sh (scripts/build.sh runs it first); apt
# itself waits for its lock when another package operation is running.
#
# Only the resulting path goes to stdout; progress goes to stderr and the build noise to
# <prefix>.log next to the prefix. On failure the tail of that log is printed.
set -Eeuo pipefail
shopt -s inherit_errexit

# Raise with every change to what is built or how (flags, steps, layout of the prefix).
#   1  static libraries
#   2  DLLs with import libraries; FIPS provider and legacy provider in lib/ossl-modules
#   3  OpenSSL with its assembler (AES-NI, SHA extensions, SSSE3/AVX picked at run time)
readonly RECIPE_VERSION=3

readonly HOST=i686-w64-mingw32
readonly CC_CROSS=$HOST-gcc-posix
readonly CXX_CROSS=$HOST-g++-posix
readonly SOURCE_PACKAGES=(openssl libxml2 curl)

SCRIPT_PATH=$(readlink -f "${BASH_SOURCE[0]}")
readonly SCRIPT_PATH

say() { printf 'build-deps: %s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

mode=build
case "${1-}" in
  "") ;;
  --print-prefix) mode=print ;;
  --force) mode=force ;;
  -h|--help) sed -n '2,23p' "$SCRIPT_PATH" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) die "unknown argument '$1' (try --help)" ;;
esac

# A build started from inside make/ninja or from a shell set up for native work must not
# leak host flags or a jobserver into the cross builds.
unset CC CXX CPP CFLAGS CXXFLAGS CPPFLAGS LDFLAGS LIBS AR RANLIB RC WINDRES NM STRIP LD \
      CROSS_COMPILE MAKEFLAGS MFLAGS MAKELEVEL CONFIG_SITE \
      PKG_CONFIG PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
export LC_ALL=C

CACHE_ROOT=$(realpath -m "${ORVANI_DEPS_CACHE:-$HOME/.cache/orvaniutils-deps}")
readonly CACHE_ROOT
mkdir -p "$CACHE_ROOT"

# ---------------------------------------------------------------------------------------
# What scripts/install-packages.sh provides. Its apt steps and ours wait for apt's own lock
# (DPkg::Lock::Timeout), so a package operation running elsewhere delays us instead of
# failing us; nothing here scans the process list.
# ---------------------------------------------------------------------------------------
readonly APT_LOCK_TIMEOUT=${ORVANI_APT_LOCK_TIMEOUT:-600}
apt_get() { apt-get -o DPkg::Lock::Timeout="$APT_LOCK_TIMEOUT" "$@"; }

packages_ready() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}\n' \
             g++-mingw-w64-i686-posix wine dpkg-dev 2>/dev/null) || return 1
  [ "$(printf '%s\n' "$status" | grep -c '^ii ')" -eq 3 ] &&
    [ -f /etc/apt/sources.list.d/orvani-src.sources ]
}

# The deb-src entry alone is not enough: apt-get source needs the Sources index that the
# installer's apt-get update brings.
source_index_ready() {
  # (no grep -q: with pipefail, apt-cache dying of SIGPIPE would count as a failure)
  apt-cache showsrc openssl 2>/dev/null | grep '^Version:' >/dev/null
}

# ---------------------------------------------------------------------------------------
# The cache key.
# ---------------------------------------------------------------------------------------
short_hash() { sha256sum | cut -c1-"${1:-10}"; }

# Exactly the versions `apt-get source` would fetch. That is not always the binary
# candidate: when the candidate's source is not in the deb-src suites (a bookworm-security
# binary, say), apt-get source falls back to the newest source it has, so ask apt-get
# itself. It is slow without a binary cache (about 2 s in Docker-style images), so the
# answer is remembered per state of the apt lists and configuration.
resolve_source_versions() {
  local fp memo uris
  fp=$( { stat -c '%n %s %Y' /var/lib/apt/lists/* /etc/apt/sources.list \
            /etc/apt/sources.list.d/* /etc/apt/preferences /etc/apt/preferences.d/* \
            /etc/apt/apt.conf.d/* 2>/dev/null || true; } | short_hash 16)
  memo=$CACHE_ROOT/.apt-resolved/$fp
  if [ -s "$memo" ]; then
    cat "$memo"
    return 0
  fi
  source_index_ready ||
    die "no deb-src index for openssl; run scripts/install-packages.sh (scripts/build.sh does)"
  uris=$(cd /tmp && apt_get source --print-uris -qq "${SOURCE_PACKAGES[@]}" 2>/dev/null) ||
    die "apt-get source --print-uris failed; are deb-src entries and apt-get update in place?"
  local pkg dsc out=""
  for pkg in "${SOURCE_PACKAGES[@]}"; do
    dsc=$(printf '%s\n' "$uris" | awk -v p="$pkg" '$2 ~ "^" p "_.*\\.dsc$" {print $2; exit}')
    [ -n "$dsc" ] || die "apt-get source offers no $pkg source package"
    dsc=${dsc#"${pkg}_"}
    out+="$pkg ${dsc%.dsc}"$'\n'
  done
  mkdir -p "${memo%/*}"
  printf '%s' "$out" >"$memo.$$" && mv -f "$memo.$$" "$memo"
  printf '%s' "$out"
}

# GCC here reports "12-posix" for both -dumpversion and --version, which would not notice
# a rebuilt compiler package, so the fingerprint also covers the compiler proper, the
# binutils and the MinGW-w64 runtime headers and libraries.
compiler_id() {
  command -v "$CC_CROSS" >/dev/null || die "$CC_CROSS not found"
  local ver fp
  ver=$("$CC_CROSS" -dumpversion)
  fp=$( {
      "$CC_CROSS" --version | sed -n 1p
      "$CC_CROSS" -dumpmachine
      stat -L -c '%s %Y' "$("$CC_CROSS" -print-prog-name=cc1)" \
                         "$("$CXX_CROSS" -print-prog-name=cc1plus)" \
                         "$("$CC_CROSS" -print-file-name=libmsvcrt.a)"
      "$HOST-ld" --version | sed -n 1p
      echo __MINGW64_VERSION_STR | "$CC_CROSS" -E -P -include _mingw.h - | tail -n1
    } | short_hash 8)
  printf 'gcc%s-%s' "$ver" "$fp"
}

# Only plain characters in the prefix name: it ends up inside CMake regular expressions
# (FindLibXml2 matches the library path against pkg-config's libdir), where the '+' of
# "2.9.14+dfsg" would be a quantifier, and '~' or ':' upset other tools.
sanitize() { printf '%s' "$1" | tr -c 'A-Za-z0-9._-' '_'; }

packages_ready ||
  die "the cross compiler, wine, dpkg-dev or the deb-src entry is missing; run scripts/install-packages.sh (scripts/build.sh does)"

resolved=$(resolve_source_versions)
declare -A SRC_VERSION=()
while read -r pkg ver; do
  SRC_VERSION[$pkg]=$ver
done <<<"$resolved"

KEY="openssl-${SRC_VERSION[openssl]}_libxml2-${SRC_VERSION[libxml2]}_curl-${SRC_VERSION[curl]}"
KEY="mingw32-$(sanitize "$KEY")_$(compiler_id)_r$RECIPE_VERSION"
readonly PREFIX=$CACHE_ROOT/$KEY
readonly STAMP=$PREFIX/build-deps.stamp
readonly LOG=$PREFIX.log

if [ "$mode" = print ]; then
  printf '%s\n' "$PREFIX"
  exit 0
fi

# The rename below is the only step that makes a prefix appear, and the stamp is written
# before it, so a present stamp means a finished build; no lock is needed to read it.
if [ "$mode" = build ] && [ -f "$STAMP" ]; then
  printf '%s\n' "$PREFIX"
  exit 0
fi

# ---------------------------------------------------------------------------------------
# Build. One build at a time per cache (two CMake configures may start it at once).
# ---------------------------------------------------------------------------------------
exec 9>"$CACHE_ROOT/.lock"
if ! flock -n 9; then
  say "another build is running in $CACHE_ROOT; waiting for it"
  flock 9
fi
if [ "$mode" = build ] && [ -f "$STAMP" ]; then
  printf '%s\n' "$PREFIX"
  exit 0
fi

# Holding the lock, anything half-done left by a killed run is garbage.
# With --force the finished prefix goes too; without it a prefix lacking the stamp cannot
# come from this script and is not trusted either.
rm -rf "$CACHE_ROOT"/build.* "$PREFIX.tmp" "$PREFIX"

BUILD=$(mktemp -d "$CACHE_ROOT/build.XXXXXX")
readonly BUILD
readonly STAGE=$BUILD/stage      # DESTDIR; files land in $STAGE$PREFIX
readonly DEST=$STAGE$PREFIX
readonly JOBS=${ORVANI_DEPS_JOBS:-$(nproc)}
mkdir -p "$BUILD/logs" "$BUILD/src"
: >"$LOG"

# All processes below the given pids, from one snapshot of the process table.
descendants() {
  ps -e -o pid= -o ppid= 2>/dev/null | awk -v roots="$*" '
    { parent[$1] = $2 }
    END {
      n = split(roots, r, " "); for (i = 1; i <= n; i++) mark[r[i]] = 1
      do { added = 0
           for (p in parent) if (!(p in mark) && (parent[p] in mark)) { mark[p] = 1; added = 1 }
      } while (added)
      for (p in mark) print p
    }'
}

# Stops the background jobs with everything they started (make, compilers). The trees are
# frozen first so that make cannot start new compilers while they are being collected.
stop_jobs() {
  local jobpids pids
  jobpids=$(jobs -p)
  [ -n "$jobpids" ] || return 0
  pids=$(descendants $jobpids)
  kill -STOP $pids 2>/dev/null || true
  pids=$(descendants $pids)
  kill -TERM $pids 2>/dev/null || true
  kill -CONT $pids 2>/dev/null || true
  wait 2>/dev/null || true
}

cleanup() {
  local rc=$?
  stop_jobs
  if [ -d "$BUILD/wine" ]; then
    WINEPREFIX=$BUILD/wine wineserver -k >/dev/null 2>&1 || true
  fi
  if [ "$rc" -ne 0 ]; then
    say "FAILED (exit $rc); last lines of $LOG:"
    tail -n 60 "$LOG" >&2 || true
  fi
  if [ "${ORVANI_DEPS_KEEP_BUILD:-0}" = 1 ] && [ "$rc" -ne 0 ]; then
    say "build tree kept in $BUILD"
  else
    rm -rf "$BUILD" "$PREFIX.tmp"
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each component logs to its own file while running in parallel; the file is appended to
# the main log when the component ends, so the log reads in order.
collect_log() {
  { printf '\n======== %s ========\n' "$1"; cat "$BUILD/logs/$1.log"; } >>"$LOG"
}

started=$SECONDS
say "building into $PREFIX (log: $LOG)"

# ---------------------------------------------------------------------------------------
# Sources.
# ---------------------------------------------------------------------------------------
fetch_sources() {
  local dl=$BUILD/download pkg
  mkdir -p "$dl"
  # As root apt downloads as _apt; give it the directory so it need not fall back.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$dl"; fi
  (cd "$dl" && apt_get source --download-only -q "${SOURCE_PACKAGES[@]}")
  for pkg in "${SOURCE_PACKAGES[@]}"; do
    local dsc=$dl/${pkg}_${SRC_VERSION[$pkg]}.dsc
    [ -f "$dsc" ] || { echo "expected $dsc from apt-get source"; return 1; }
    # File hashes are checked against the .dsc, which apt checked against the signed
    # Release file; dpkg-source then applies Debian's patch series.
    dpkg-source -x "$dsc" "$BUILD/src/$pkg"
  done
}

# ---------------------------------------------------------------------------------------
# OpenSSL: libcrypto-3.dll and libssl-3.dll with their import libraries, and the providers,
# which are always loadable modules: the FIPS provider fips.dll, whose integrity MAC is
# computed here at build time into fipsmodule.cnf, so the two ship as they are, and the
# legacy provider.
# ---------------------------------------------------------------------------------------
build_openssl() {
  cd "$BUILD/src/openssl"
  # Debian's pic.patch rewrites the i386 assembler for ELF position-independent code
  # (GOT-relative calls), which a COFF target cannot represent; it carries no fix, so it
  # is popped for this target, as curl's flavour patches are below.
  if grep -qx pic.patch debian/patches/series; then
    patch -R -p1 --no-backup-if-mismatch <debian/patches/pic.patch
  fi
  # --cross-compile-prefix is put in front of CC, AR, RANLIB and RC (windres), so CC
  # names only the posix-thread variant of the same GCC. The engines stay inside
  # libcrypto (static-engine), as ENGINE_load_builtin_engines expects them. The assembler
  # stays on (the mingw target emits GNU assembler): OpenSSL picks AES-NI, the SHA
  # extensions and the SSSE3/AVX paths at run time from CPUID, in libcrypto and in the
  # FIPS provider alike.
  ./Configure mingw enable-fips shared enable-static-engine no-tests \
      --cross-compile-prefix="$HOST-" CC=gcc-posix CXX=g++-posix \
      --prefix="$PREFIX" --libdir=lib
  perl configdata.pm --dump
  # The top-level targets each re-run the dependency step; given together under -j they
  # race on the same objects, so one after the other. The programs (openssl.exe) serve
  # only the smoke test's fipsinstall check.
  make -j"$JOBS" build_libs
  make -j"$JOBS" build_modules
  make -j"$JOBS" build_programs
  make install_dev install_runtime_libs DESTDIR="$STAGE"
  # OpenSSL builds its static archives beside the DLLs whatever is configured; they go, so
  # that nothing can link a private copy.
  rm -f "$DEST/lib/libcrypto.a" "$DEST/lib/libssl.a"
  mkdir -p "$DEST/lib/ossl-modules"
  # Byte-exact copies: fipsmodule.cnf holds the MAC of this very fips.dll.
  cp providers/fips.dll providers/fipsmodule.cnf providers/legacy.dll "$DEST/lib/ossl-modules/"
  mkdir -p "$BUILD/openssl-apps"
  cp apps/openssl.exe "$BUILD/openssl-apps/"
}

# ---------------------------------------------------------------------------------------
# libxml2: libxml2-2.dll, its import library, headers and pkg-config/CMake/xml2-config
# metadata.
# ---------------------------------------------------------------------------------------
build_libxml2() {
  cd "$BUILD/src/libxml2"
  # Debian regenerates the autotools files; we use the shipped ones, which the patches
  # touch only for a test program. Maintainer mode off keeps make from trying to rerun
  # automake on the newer Makefile.am. pkg-config stays out: nothing is wanted from it,
  # and the host's .pc files must not reach a Windows build.
  ./configure --host=$HOST --prefix="$PREFIX" \
      CC=$CC_CROSS AR=$HOST-ar RANLIB=$HOST-ranlib CFLAGS=-O2 PKG_CONFIG=false \
      --enable-shared --disable-static --disable-maintainer-mode --disable-dependency-tracking \
      --without-python --without-zlib --without-lzma --without-iconv --without-icu \
      --without-http --without-ftp
  make -j"$JOBS" libxml2.la
  make install-libLTLIBRARIES install-pkgconfigDATA install-cmakeDATA install-binSCRIPTS \
      DESTDIR="$STAGE"
  make -C include install DESTDIR="$STAGE"
}

# ---------------------------------------------------------------------------------------
# libcurl (libcurl-4.dll and its import library), against the OpenSSL just staged.
# ---------------------------------------------------------------------------------------
build_curl() {
  cd "$BUILD/src/curl"
  # Debian's series ends with two patches that turn the tree into the GnuTLS and NSS
  # flavours (libcurl-gnutls, libcurl-nss); its OpenSSL flavour pops them, so do we.
  local p
  for p in 99_nss.patch 90_gnutls.patch; do
    if grep -qx "$p" debian/patches/series; then
      patch -R -p1 --no-backup-if-mismatch <"debian/patches/$p"
    fi
  done
  # pkg-config is kept out: the staged libssl.pc names the final prefix, which does not
  # exist yet, and host .pc files must not leak in; --with-openssl gives the paths.
  # Without POSIX threads the threaded resolver uses Win32 threads, as in every other
  # Windows libcurl, and libcurl needs no winpthread.
  ./configure --host=$HOST --prefix="$PREFIX" \
      CC=$CC_CROSS AR=$HOST-ar RANLIB=$HOST-ranlib RC=$HOST-windres CFLAGS=-O2 \
      PKG_CONFIG=false LIBS="-lws2_32 -lcrypt32 -lbcrypt" \
      --enable-shared --disable-static --disable-maintainer-mode --disable-dependency-tracking \
      --with-openssl="$DEST" --without-ca-bundle --without-ca-path \
      --without-zlib --without-brotli --without-zstd --without-libpsl --without-libidn2 \
      --without-nghttp2 --disable-ldap --disable-ldaps --disable-manual --disable-pthreads \
      --disable-ftp --disable-rtsp --disable-dict --disable-telnet --disable-tftp \
      --disable-pop3 --disable-imap --disable-smtp --disable-gopher --disable-mqtt \
      --disable-smb
  make -j"$JOBS" -C lib
  make -C include install DESTDIR="$STAGE"
  make -C lib install DESTDIR="$STAGE"
  make install-pkgconfigDATA install-binSCRIPTS DESTDIR="$STAGE"
}

finish_job() {  # name pid
  if wait "$2"; then
    collect_log "$1"
  else
    collect_log "$1"; die "$1 failed"
  fi
}

# Every step runs as a job of its own, also the sequential ones: a function called as an
# if-condition would run with errexit switched off.
run_step() {  # name function
  "$2" >"$BUILD/logs/$1.log" 2>&1 9>&- &
  finish_job "$1" $!
}

run_step sources fetch_sources
say "sources: openssl ${SRC_VERSION[openssl]}, libxml2 ${SRC_VERSION[libxml2]}, curl ${SRC_VERSION[curl]}"

# libxml2 is independent of the other two; curl needs the staged OpenSSL. The lock fd is
# closed in the jobs so that a stray compiler can never keep the cache locked.
build_openssl >"$BUILD/logs/openssl.log" 2>&1 9>&- & openssl_pid=$!
build_libxml2 >"$BUILD/logs/libxml2.log" 2>&1 9>&- & libxml2_pid=$!
finish_job openssl "$openssl_pid"
say "openssl done ($((SECONDS - started))s)"
build_curl >"$BUILD/logs/curl.log" 2>&1 9>&- & curl_pid=$!
finish_job libxml2 "$libxml2_pid"
say "libxml2 done ($((SECONDS - started))s)"
finish_job curl "$curl_pid"
say "curl done ($((SECONDS - started))s)"

# ---------------------------------------------------------------------------------------
# Tidy the staged tree, then move it to <prefix>.tmp.
# ---------------------------------------------------------------------------------------
tidy_stage() {
  # libtool archives only serve libtool and record the staging paths; CMake and
  # pkg-config do not need them.
  find "$DEST" -name '*.la' -delete
  # curl's configure saw OpenSSL in the staging tree; curl-config repeats that path.
  local f files
  files=$(grep -rlIF "$STAGE" "$DEST" || true)
  for f in $files; do
    sed -i "s|$DEST|$PREFIX|g; s|$STAGE||g" "$f"
  done
  if grep -rlF "$STAGE" "$DEST"; then
    echo "staging path still present in the files above"; return 1
  fi
  mv -T "$DEST" "$PREFIX.tmp"
  find "$PREFIX.tmp" | sort
}
run_step tidy tidy_stage

# ---------------------------------------------------------------------------------------
# Smoke test: a C++ program using all three through their import libraries, run under
# Wine when Wine is there beside the DLLs, including the FIPS provider from
# <prefix>/lib/ossl-modules.
#
# The FIPS provider's configuration: the build writes fipsmodule.cnf with the module's
# integrity MAC only, which is enough to load it (it then runs its self-tests at every
# load). Where Wine is there, openssl fipsinstall runs as it would at installation: it runs
# the self-tests once and adds the installation's MAC and status, and that configuration,
# checked with fipsinstall -verify, is the one that ships.
# ---------------------------------------------------------------------------------------
smoke_test() {
  local dir=$BUILD/smoke p=$PREFIX.tmp
  mkdir -p "$dir"
  cat >"$dir/smoke.cpp" <<'EOF'
#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <libxml/parser.h>
#include <curl/curl.h>
#include <cstdio>

static int fail(const char *what) { std::printf("FAIL: %s\n", what); return 1; }

// argv[1]: folder holding fips.dll, argv[2]: configuration that activates it.
static int check_fips(const char *module_dir, const char *config) {
  OSSL_LIB_CTX *ctx = OSSL_LIB_CTX_new();
  if (!ctx || !OSSL_PROVIDER_set_default_search_path(ctx, module_dir)) return fail("search path");
  if (!OSSL_LIB_CTX_load_config(ctx, config)) return fail("load config");
  if (!OSSL_PROVIDER_available(ctx, "fips")) return fail("fips provider not available");
  if (!EVP_default_properties_enable_fips(ctx, 1)) return fail("enable fips");
  EVP_MD *md5 = EVP_MD_fetch(ctx, "MD5", nullptr);
  if (md5) return fail("MD5 allowed in FIPS mode");
  EVP_CIPHER *aes = EVP_CIPHER_fetch(ctx, "AES-256-CBC", nullptr);
  if (!aes) return fail("AES-256-CBC not available");
  unsigned char key[32] = {1}, iv[16] = {2}, in[16] = {3}, out[48];
  int n = 0, m = 0;
  EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
  if (!EVP_EncryptInit_ex2(c, aes, key, iv, nullptr) ||
      !EVP_EncryptUpdate(c, out, &n, in, sizeof in) || !EVP_EncryptFinal_ex(c, out + n, &m) ||
      n + m != 32)
    return fail("AES-256-CBC encryption");
  EVP_CIPHER_CTX_free(c);
  EVP_CIPHER_free(aes);
  OSSL_LIB_CTX_free(ctx);
  std::printf("fips: provider available, MD5 refused, AES-256-CBC ok\n");
  return 0;
}

int main(int argc, char **argv) {
  std::printf("openssl: %s\n", OpenSSL_version(OPENSSL_VERSION));
  ENGINE_load_builtin_engines();
  static const char xml[] = "<root><item>1</item></root>";
  xmlDocPtr doc = xmlParseMemory(xml, sizeof xml - 1);
  if (!doc) return fail("xmlParseMemory");
  std::printf("libxml2: %s, root <%s>\n", LIBXML_DOTTED_VERSION,
              reinterpret_cast<const char *>(xmlDocGetRootElement(doc)->name));
  xmlFreeDoc(doc);
  xmlCleanupParser();
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail("curl_global_init");
  std::printf("curl: %s\n", curl_version());
  curl_global_cleanup();
  return argc > 2 ? check_fips(argv[1], argv[2]) : 0;
}
EOF
  # The prefix must hold no static copy of any of the three, only import libraries.
  local archives
  archives=$(find "$p/lib" -name '*.a' ! -name '*.dll.a')
  [ -z "$archives" ] || { echo "static archives in the prefix: $archives"; return 1; }
  "$CXX_CROSS" -O1 -DOPENSSL_API_COMPAT=0x10100000L \
      -I"$p/include" -I"$p/include/libxml2" "$dir/smoke.cpp" -o "$dir/smoke.exe" \
      -L"$p/lib" -lcurl -lssl -lcrypto -lxml2 -shared-libgcc
  echo "linked $dir/smoke.exe"
  "$HOST-objdump" -p "$dir/smoke.exe" | grep 'DLL Name'
  local dll
  for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
    cp "$("$CXX_CROSS" -print-file-name=$dll)" "$dir/"
  done
  cp "$p"/bin/*.dll "$dir/"
  cp "$BUILD/openssl-apps/openssl.exe" "$dir/"
  if [ "${ORVANI_DEPS_SKIP_WINE:-0}" = 1 ] || ! command -v wine >/dev/null; then
    echo "wine not used; link check only"
    return 0
  fi
  # A private Wine prefix, its server stopped afterwards; output goes to a file because
  # Wine's background processes would hold a pipe open. Z: is the Unix root in a new prefix.
  export WINEPREFIX=$BUILD/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i </dev/null >"$dir/wineboot.out" 2>&1 || { cat "$dir/wineboot.out"; return 1; }
  local modules=$p/lib/ossl-modules
  (cd "$dir" && wine openssl.exe fipsinstall -module "Z:$modules/fips.dll" -out "Z:$dir/fipsmodule.cnf" &&
     wine openssl.exe fipsinstall -verify -module "Z:$modules/fips.dll" -in "Z:$dir/fipsmodule.cnf") \
      </dev/null >"$dir/fipsinstall.out" 2>&1 || { tr -d '\r' <"$dir/fipsinstall.out"; return 1; }
  tr -d '\r' <"$dir/fipsinstall.out"
  tr -d '\r' <"$dir/fipsmodule.cnf" >"$modules/fipsmodule.cnf"
  grep -q '^install-status' "$modules/fipsmodule.cnf" || { echo "fipsinstall wrote no install-status"; return 1; }
  { printf 'openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n'
    printf '[provider_sect]\nfips = fips_sect\nbase = base_sect\n[base_sect]\nactivate = 1\n'
    cat "$modules/fipsmodule.cnf"; } >"$dir/fips-test.cnf"
  local rc=0
  (cd "$dir" && wine smoke.exe "Z:$p/lib/ossl-modules" "Z:$dir/fips-test.cnf") \
      </dev/null >"$dir/smoke.out" 2>&1 || rc=$?
  wineserver -k >/dev/null 2>&1 || true
  tr -d '\r' <"$dir/smoke.out"
  [ "$rc" -eq 0 ] || { echo "smoke.exe exited with $rc under wine"; return 1; }
  grep -q "^openssl: OpenSSL ${SRC_VERSION[openssl]%%-*} " "$dir/smoke.out" &&
    grep -qF "curl: libcurl/${SRC_VERSION[curl]%%-*} OpenSSL/" "$dir/smoke.out" &&
    grep -q '^fips: provider available' "$dir/smoke.out" ||
    { echo "unexpected smoke test output"; return 1; }
}
run_step smoke smoke_test
say "smoke test passed ($((SECONDS - started))s)"

# ---------------------------------------------------------------------------------------
# Publish: stamp inside, then one rename.
# ---------------------------------------------------------------------------------------
{
  echo "built $(date -u +%Y-%m-%dT%H:%M:%SZ) by $SCRIPT_PATH (recipe $RECIPE_VERSION)"
  for pkg in "${SOURCE_PACKAGES[@]}"; do echo "source $pkg ${SRC_VERSION[$pkg]}"; done
  echo "compiler $("$CC_CROSS" --version | sed -n 1p) ($(compiler_id))"
  echo "fips $([ -f "$PREFIX.tmp/lib/ossl-modules/fips.dll" ] && echo yes || echo no)"
} >"$PREFIX.tmp/build-deps.stamp"
mv -T "$PREFIX.tmp" "$PREFIX"
say "done in $((SECONDS - started))s"
printf '%s\n' "$PREFIX"
