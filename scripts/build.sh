#!/usr/bin/env bash
# Configures and builds Quillon into build/ (Release with debug info, warnings
# as errors, the standard library's checks). Extra arguments go to the
# configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DQUILLON_ASSERTIONS=ON "$@" >/dev/null
cmake --build build
