#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) and runs each for a short fixed time. Fails on any crash,
# sanitizer report, leak or oversized allocation.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${QUILLON_FUZZ_SECONDS:-30}"

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF >/dev/null
cmake --build build-fuzz --target quillon_fuzzers

mapfile -t fuzzers < <(find build-fuzz/fuzz -type f -executable -name 'fuzz_*' | sort)
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no targets"
  exit 0
fi

mkdir -p build-fuzz/logs
pids=()
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  "$fuzzer" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -print_final_stats=0 >"build-fuzz/logs/$name.log" 2>&1 &
  pids+=("$!")
done

failed=0
for i in "${!fuzzers[@]}"; do
  name=$(basename "${fuzzers[$i]}")
  if wait "${pids[$i]}"; then
    echo "fuzz: $name ok"
  else
    echo "fuzz: $name FAILED"
    tail -n 40 "build-fuzz/logs/$name.log"
    failed=1
  fi
done
exit "$failed"
