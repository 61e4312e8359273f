#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) and runs each for a short fixed time, starting from its seed
# corpus in fuzz/corpus/<target>/. Fails on any crash, sanitizer report, leak
# or oversized allocation. Prints each target's executions a second, the
# coverage its seeds reach and the coverage at the end.
# `fuzz.sh build` only builds, `fuzz.sh run` only runs what is built; no
# argument does both.
set -euo pipefail
cd "$(dirname "$0")/.."
step="${1:-all}"
case "$step" in
  all|build|run) ;;
  *) echo "usage: scripts/fuzz.sh [build|run]" >&2; exit 2 ;;
esac
seconds="${QUILLON_FUZZ_SECONDS:-30}"
# One fuzzer a core: more at once only share the cores and each explores less.
jobs="${QUILLON_FUZZ_JOBS:-$(nproc)}"

if [ "$step" != run ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF -DQUILLON_DEBUG_INFO=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DQUILLON_ASSERTIONS=ON >/dev/null
  cmake --build build-fuzz --target quillon_fuzzers -j "$jobs"
fi
[ "$step" = build ] && exit 0

mapfile -t fuzzers < <(find build-fuzz/fuzz -type f -executable -name 'fuzz_*' | sort)
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no targets"
  exit 0
fi

mkdir -p build-fuzz/logs
run_one() {
  local fuzzer=$1 name
  name=$(basename "$fuzzer")
  local corpus="build-fuzz/corpus/$name" seeds=()
  mkdir -p "$corpus"
  # New inputs go to the first folder; the committed seeds are only read.
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  "$fuzzer" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -print_final_stats=1 >"build-fuzz/logs/$name.log" 2>&1
}

report() {
  local name=$1 log="build-fuzz/logs/$1.log" seeded done rate
  seeded=$(grep -m1 -oE 'INITED cov: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  done=$(grep -E '(DONE|pulse|NEW|REDUCE) +cov: ' "$log" | tail -n1 | grep -oE 'cov: [0-9]+' | grep -oE '[0-9]+$' || echo '?')
  rate=$(grep -oE 'average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
  echo "fuzz: $name ok: $rate exec/s, cov $seeded from the seeds, $done at the end"
}

declare -A pid_of
failed=0
finish_one() {
  local pid=$1 name=$2
  if wait "$pid"; then
    report "$name"
  else
    echo "fuzz: $name FAILED"
    tail -n 40 "build-fuzz/logs/$name.log"
    failed=1
  fi
}

running=()
for fuzzer in "${fuzzers[@]}"; do
  while ((${#running[@]} >= jobs)); do
    finish_one "${running[0]}" "${pid_of[${running[0]}]}"
    running=("${running[@]:1}")
  done
  run_one "$fuzzer" &
  pid_of[$!]=$(basename "$fuzzer")
  running+=("$!")
done
for pid in "${running[@]}"; do
  finish_one "$pid" "${pid_of[$pid]}"
done
exit "$failed"
