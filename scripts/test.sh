#!/usr/bin/env bash
# The whole test suite from nothing: installs packages, builds, runs every
# test under CTest, then the fuzz targets for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# No debug information: the suite needs none, and it slowed every compile and link.
bash scripts/build.sh -DQUILLON_DEBUG_INFO=OFF
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
bash scripts/fuzz.sh
