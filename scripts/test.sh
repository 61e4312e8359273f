#!/usr/bin/env bash
# The whole test suite from nothing: installs packages, builds, runs every
# test under CTest, then the fuzz targets for a short fixed time, then the
# Windows half (scripts/windows/ci.sh) under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
bash scripts/setup-windows.sh
# The fuzz build runs beside the main build and the tests at the lowest
# priority, so it takes only the time they leave idle (links, the window
# tests' waits, the serial runs) instead of a turn of its own.
fuzz_log=$(mktemp)
# Its own process group (job control), so that a failure stops all of it; not
# its own session, where the scheduler would share the cores out evenly and
# ignore the priority.
set -m
nice -n 19 bash scripts/fuzz.sh build >"$fuzz_log" 2>&1 &
fuzz_build=$!
# The Windows libraries and program build the same way beside the rest.
windows_log=$(mktemp)
nice -n 19 bash scripts/windows/ci.sh build >"$windows_log" 2>&1 &
windows_build=$!
set +m
trap 'kill -- -"$fuzz_build" -"$windows_build" 2>/dev/null || true; rm -f "$fuzz_log" "$windows_log"' EXIT
# The players' build (scripts/build.sh) without debug information: g++ makes
# the same code with and without it, so the suite tests what players run, and
# it slowed every compile and link.
bash scripts/build.sh -DQUILLON_DEBUG_INFO=OFF
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
fuzz_status=0
wait "$fuzz_build" || fuzz_status=$?
cat "$fuzz_log"
if ((fuzz_status != 0)); then
  echo "fuzz: the build failed"
  exit "$fuzz_status"
fi
bash scripts/fuzz.sh run
windows_status=0
wait "$windows_build" || windows_status=$?
tail -n 20 "$windows_log"
if ((windows_status != 0)); then
  echo "windows: the build failed"
  exit "$windows_status"
fi
bash scripts/windows/ci.sh test
