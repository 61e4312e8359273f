#!/usr/bin/env bash
# The Windows half of the test command, sized to its time: the program and the
# test programs of the code whose behaviour depends on the system (the platform
# layer, files, settings, saves, the cartridge source, art packs, the desktop
# and the program's entry), the program file's resources and the folder a
# player copies run under Wine, and the program's outputs over the
# fixture cartridge must hash the same as the Linux build's. The game's own
# logic is the same source on both systems; its Windows tests are run whole by
# scripts/windows/ctest.sh.
#   ci.sh build   the libraries (cached), then the program and those tests
#   ci.sh test    runs them; needs the Linux build in build/ for the comparison
set -euo pipefail
cd "$(dirname "$0")/../.."
programs=(base_tests program_tests tools_tests resource_tests)
case "${1:-}" in
build)
  bash scripts/build-windows.sh -DQUILLON_DEBUG_INFO=OFF -DQUILLON_BENCH=OFF -- \
    quillon-native quillon-fixture-rom quillon-fixture-pack "${programs[@]}"
  ;;
test)
  pattern=$(printf '|%s' "${programs[@]}")
  tests=(--timeout 300 --output-on-failure -j "$(nproc)" -L "^(${pattern#|})$")
  # Wine has once hung at a test program's first OpenGL context: a test that opens a window (SDL's video, Dear
  # ImGui) and fails or hangs runs once more. So does a test that kills programs and then tells their leftovers
  # by process id: Wine hands a dead program's id to the next one at once, and the tests beside it start many.
  # Every other test runs once, so an intermittent fault in the Windows code fails the run.
  window_tests='^(GuiHost|LayoutFolder)\.|Killed'
  status=0
  bash scripts/windows/ctest.sh "${tests[@]}" -E "$window_tests" || status=$?
  bash scripts/windows/ctest.sh "${tests[@]}" -R "$window_tests" --repeat until-pass:2 || status=$?
  ((status == 0)) || exit "$status"
  linux=$(mktemp) windows=$(mktemp)
  trap 'rm -f "$linux" "$windows"' EXIT
  # Pictures come from whichever tests ran; the program's own outputs are the comparison.
  bash scripts/output_hashes.sh build | grep -v '^picture ' >"$linux"
  bash scripts/output_hashes.sh build-windows | grep -v '^picture ' >"$windows"
  if ! diff "$linux" "$windows"; then
    echo "windows: the Windows program's outputs differ from the Linux program's (above)" >&2
    exit 1
  fi
  echo "windows: $(wc -l <"$windows") outputs hash the same on Windows and Linux"
  ;;
*)
  echo "usage: scripts/windows/ci.sh build|test" >&2
  exit 2
  ;;
esac
