#!/usr/bin/env bash
# The whole test suite from nothing: installs packages, builds, runs every
# test under CTest, then the fuzz targets for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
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
set +m
trap 'kill -- -"$fuzz_build" 2>/dev/null || true; rm -f "$fuzz_log"' EXIT
# No debug information: the suite needs none, and it slowed every compile and link.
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
