#!/usr/bin/env bash
# The whole test suite built with the address and undefined-behaviour
# sanitizers (g++). Leaks inside system libraries (X11, D-Bus, the GL driver)
# are suppressed by scripts/lsan.supp; any other report fails the run. Not
# part of scripts/test.sh: on two cores it takes longer than CI can spare.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${QUILLON_JOBS:-$(nproc)}"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BENCH=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DQUILLON_ASSERTIONS=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-sanitize -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# SDL opens the GL driver for each window or renderer and closes it again;
# what the driver keeps would then be reported from an unknown module, which
# no suppression can name. Preloaded, the driver stays loaded in every test
# (any test may open GL: the window tests, and the GUI and panel tests on the
# offscreen driver), so its allocations stay reachable or name their library.
# Preloading puts the libraries ahead of the sanitizer runtime, which is
# harmless here since none of them defines malloc.
lib="/usr/lib/$(gcc -print-multiarch)"
preload=""
for name in libGL.so.1 libGLX_mesa.so.0 libEGL.so.1 libEGL_mesa.so.0 dri/swrast_dri.so; do
  [ -e "$lib/$name" ] && preload="$preload $lib/$name"
done
export LD_PRELOAD="${preload# }"
export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"

# The window tests share one display, so they run one at a time.
windows='^desktop_window'
ctest --test-dir build-sanitize -j "$jobs" --timeout 1800 --output-on-failure -E "$windows"
ctest --test-dir build-sanitize --timeout 1800 --output-on-failure -R "$windows"
