#!/usr/bin/env bash
# Runs the engine demo: in a window when a display is available, headless otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/quillon-native --demo "$@"
fi
exec build/quillon-native --headless --demo "$@"
