#!/usr/bin/env bash
# Installs the Debian packages the Linux program needs to build, test and run. Idempotent.
# With --tests it adds what the test command runs; the Windows build adds its
# own (scripts/setup-windows.sh).
# Asks for sudo only when something is missing and it does not already run as root.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential g++ cmake ninja-build pkg-config git lld
  # libraries (GoogleTest and Google Benchmark: the build makes the tests and benchmarks too)
  libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libimgui-dev libpng-dev libzip-dev nlohmann-json3-dev zlib1g-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0
)
# Only the test command runs these: the fuzz targets (clang with libFuzzer and
# the sanitizer runtimes), the house format check, and the window tests and
# output checks.
if [ "${1:-}" = "--tests" ]; then
  packages+=(clang-14 libclang-rt-14-dev clang-format-14 mesa-utils
    xvfb xauth xdotool x11-utils x11-apps python3 sox openbox)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: missing packages and no sudo; as root run: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

