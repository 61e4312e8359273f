#!/usr/bin/env bash
# Rewrites the fuzzers' seed corpora (fuzz/corpus/<target>/) from the fixture
# cartridge. The seeds are committed; run this after changing a target's
# input layout or the fixture structures it starts from.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF >/dev/null
cmake --build build-fuzz --target quillon_fuzz_corpus
find fuzz/corpus -mindepth 1 -maxdepth 1 -type d -exec rm -rf {} +
build-fuzz/fuzz/quillon_fuzz_corpus fuzz/corpus
