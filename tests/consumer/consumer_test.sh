#!/usr/bin/env bash
# Installs the build tree into a folder of its own, configures and builds the consumer project
# against that installed tree with the same toolchain, and runs the program under Wine.
#   consumer_test.sh <build tree> <consumer source> <work folder> <toolchain file> <emulator>
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 <build tree> <consumer source> <work folder> <toolchain> <emulator>" >&2; exit 2; }
build_tree=$1 source=$2 work=$3 toolchain=$4 emulator=$5

rm -rf "$work"
mkdir -p "$work"
prefix=$work/install

# The default install is the library alone: a client's real components must never be
# overwritten by a stand-in.
cmake --install "$build_tree" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
# The suite's build uses the public development key in a release-type build: one line says so.
warnings=$(grep -c '^warning: OrvaniUtils installed from a .* build whose secure strings use the public development key' \
           "$work/install.log" || true)
[ "$warnings" -eq 1 ] || { echo "the development key's install warning appeared $warnings times" >&2; exit 1; }
for shipped in bin/OrvaniUtils.dll bin/OrvaniUtils.dll.debug bin/ossl-modules/fips.dll \
               bin/ossl-modules/fipsmodule.cnf bin/libstdc++-6.dll bin/libcrypto-3.dll \
               bin/libcurl-4.dll bin/libxml2-2.dll lib/libOrvaniUtils.dll.a \
               include/orvaniutils/orvaniutils.h lib/cmake/OrvaniUtils/OrvaniUtilsConfig.cmake; do
  [ -e "$prefix/$shipped" ] || { echo "not installed: $shipped" >&2; exit 1; }
done
stand_ins="bin/dmqlogger.dll bin/NLXCoreUtils.dll bin/YRDDll.dll bin/HttpDownloader.dll
           include/dmqlogger.h lib/cmake/OrvaniUtils/OrvaniUtilsStandInsTargets.cmake"
for stand_in in $stand_ins; do
  [ ! -e "$prefix/$stand_in" ] || { echo "installed without being asked for: $stand_in" >&2; exit 1; }
done
cmake -S "$source" -B "$work/library-only" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DOrvaniUtils_DIR="$prefix/lib/cmake/OrvaniUtils" -DCONSUMER_WITHOUT_STAND_INS=ON \
  >"$work/library-only.log" 2>&1 || { cat "$work/library-only.log" >&2; exit 1; }
grep -q 'consumer: the library-only package was found' "$work/library-only.log"
# Asking a library-only install for the stand-ins names the command that installs them.
if cmake -S "$source" -B "$work/no-stand-ins" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
     -DOrvaniUtils_DIR="$prefix/lib/cmake/OrvaniUtils" >"$work/no-stand-ins.log" 2>&1; then
  echo "COMPONENTS StandIns was found in a library-only install" >&2; exit 1
fi
# CMake wraps its messages at the width of the words around them, so the lines are joined first.
tr -s ' \n' '  ' <"$work/no-stand-ins.log" | grep -q -- "--component StandIns" ||
  { echo "the not-found message does not name --component StandIns:" >&2; cat "$work/no-stand-ins.log" >&2; exit 1; }
# A client with its own components' headers builds against the library-only install.
own_headers=$work/own-component-headers
mkdir -p "$own_headers"
cp "$source"/../../platform/*/include/*.h "$own_headers/"
cmake -S "$source" -B "$work/own-components" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DOrvaniUtils_DIR="$prefix/lib/cmake/OrvaniUtils" -DCONSUMER_OWN_COMPONENT_HEADERS="$own_headers" \
  >"$work/own-components.log" 2>&1 || { cat "$work/own-components.log" >&2; exit 1; }
cmake --build "$work/own-components" >>"$work/own-components.log" 2>&1 ||
  { cat "$work/own-components.log" >&2; exit 1; }
# The stand-ins on request, for a project like this one that has no real components.
cmake --install "$build_tree" --prefix "$prefix" --component StandIns >>"$work/install.log"
for stand_in in $stand_ins; do
  [ -e "$prefix/$stand_in" ] || { echo "not installed with --component StandIns: $stand_in" >&2; exit 1; }
done

# The toolchain searches packages only below its root paths, as a cross build should, so the
# package folder is named directly, the way a client's build script would name it.
cmake -S "$source" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DOrvaniUtils_DIR="$prefix/lib/cmake/OrvaniUtils" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

# Runs the program from its folder, which holds the DLLs the package told it to ship: nothing
# of the build tree may be reached.
run_shipped() {
  local folder=$1 log=$2
  for dll in OrvaniUtils.dll dmqlogger.dll NLXCoreUtils.dll YRDDll.dll libgcc_s_dw2-1.dll \
             libxml2-2.dll ossl-modules/fips.dll; do
    [ -e "$folder/$dll" ] || { echo "not shipped beside the program in $folder: $dll" >&2; exit 1; }
  done
  # Wine's output goes to a file: its background processes may hold a pipe open.
  (cd "$folder" && "$emulator" ./consumer.exe </dev/null >"$log" 2>&1) || { tr -d '\r' <"$log"; exit 1; }
  tr -d '\r' <"$log"
  grep -q '^consumer: all checks passed' "$log"
}
run_shipped "$work/build" "$work/run.log"

# A program whose DLLs are not beside it fails saying which one is missing (scripts/with-wine.sh
# keeps the loader's errors), not silently.
mkdir -p "$work/missing-dlls"
cp "$work/build/consumer.exe" "$work/missing-dlls/"
if (cd "$work/missing-dlls" && "$emulator" ./consumer.exe </dev/null >"$work/missing-dlls.log" 2>&1); then
  echo "the program ran without its DLLs" >&2; exit 1
fi
grep -q 'err:module:import_dll Library .*\.dll .*not found' "$work/missing-dlls.log" ||
  { echo "a missing DLL went unnamed:" >&2; cat "$work/missing-dlls.log" >&2; exit 1; }

# The client's own install ships the same files beside its program, which runs from there.
cmake --install "$work/build" --prefix "$work/client" >"$work/client-install.log" 2>&1 ||
  { cat "$work/client-install.log" >&2; exit 1; }
run_shipped "$work/client/bin" "$work/client-run.log"
