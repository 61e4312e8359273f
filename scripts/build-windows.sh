#!/usr/bin/env bash
# Cross-builds the Windows program, its tools and tests into build-windows/
# (64-bit, mingw-w64 g++), after the libraries (scripts/windows/deps.sh, cached
# outside the checkout), with warnings as errors and the standard library's
# checks. CTest runs the tests under Wine. Arguments go to the
# configure step; after "--", they name the targets to build (default: all).
# Each link of the program also leaves build-windows/quillon-windows-x64 (and
# its ZIP): the folder a player copies.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-windows.sh
configure=() targets=()
while (($#)); do
  if [ "$1" = "--" ]; then
    shift
    targets=("$@")
    break
  fi
  configure+=("$1")
  shift
done
deps=$(bash scripts/windows/deps.sh | tail -n1)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DQUILLON_ASSERTIONS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/windows/toolchain.cmake" -DQUILLON_WINDOWS_DEPS_PREFIX="$deps" \
  -DCMAKE_PROJECT_INCLUDE="$PWD/scripts/windows/project.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/windows/wine.sh" ${configure[@]+"${configure[@]}"} >/dev/null
cmake --build build-windows ${targets[@]+--target "${targets[@]}"}
folder=build-windows/quillon-windows-x64
if [ -d "$folder" ]; then
  echo "build-windows: the folder to copy is $folder ($(du -sh "$folder" | cut -f1)), zipped $folder.zip"
fi
