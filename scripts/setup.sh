#!/usr/bin/env bash
# Installs every Debian package Quillon needs to build, test and run. Idempotent.
# Asks for sudo only when something is missing and it does not already run as root.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential g++ cmake ninja-build pkg-config git lld
  # clang with libFuzzer and the sanitizer runtimes, for the fuzz targets
  clang-14 libclang-rt-14-dev
  # libraries
  libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libimgui-dev libpng-dev libzip-dev nlohmann-json3-dev zlib1g-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0 mesa-utils
  # windowed tests and checking outputs
  xvfb xauth xdotool x11-utils x11-apps python3 sox
)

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

# The Windows build's cross compiler, Wine and Debian's source packages.
bash "$(dirname "$0")/setup-windows.sh"
