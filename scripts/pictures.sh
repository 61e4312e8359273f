#!/usr/bin/env bash
# Builds and runs the picture programs (not tests): each draws a scene from the
# fixture cartridge and writes it as a PPM into the folder given (default
# build/pictures/out) for a person to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/pictures/out}"
cmake --build build --target quillon_pictures
mkdir -p "$out"
out=$(cd "$out" && pwd)
for program in build/pictures/*_pictures; do
  (cd "$out" && "$OLDPWD/$program" --gtest_brief=1)
done
ls "$out"
