#!/usr/bin/env bash
# The emulator returns when its test program ends, though a program started meanwhile still holds the program's
# error stream, as Wine's desktop does when a test program's first window starts it: the echo program leaves a copy
# of itself that holds that stream until a file appears, and the file is made only once the emulator has returned.
#   usage: outlived.sh EMULATOR ECHO_PROGRAM
set -uo pipefail
emulator=$1 echo_program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QUILLON_ECHO_OUTLIVED_BY="Z:${work//\//\\}\\returned" "$emulator" "$echo_program" --gtest_filter=None
status=$?
touch "$work/returned"
# The copy reports within a minute whatever happens; two only guard a copy that never started.
for _ in $(seq 1200); do
  [ -s "$work/returned.report" ] && break
  sleep 0.1
done
report=$(cat "$work/returned.report" 2>/dev/null || echo "nothing")
if ((status != 0)) || [ "$report" != appeared ]; then
  echo "outlived.sh: the emulator ended with status $status; the program's copy reported: $report" >&2
  echo "outlived.sh: (\"timed out\": the emulator returned only once the copy let go of the error stream)" >&2
  exit 1
fi
echo "outlived.sh: the emulator returned while the program's copy still held its error stream"
