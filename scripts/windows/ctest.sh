#!/usr/bin/env bash
# Runs the Windows build's tests (build-windows/) under Wine with CTest; its
# arguments go to ctest. The GoogleTest programs run through CTest's emulator;
# the Python scripts that start a program get it through sitecustomize.
set -uo pipefail
cd "$(dirname "$0")/../.."
export QUILLON_EMULATOR=$PWD/scripts/windows/wine.sh
export PYTHONPATH=$PWD/scripts/windows/python${PYTHONPATH:+:$PYTHONPATH}
export WINEPREFIX=${QUILLON_WINE_PREFIX:-/var/cache/quillon/wine}
# Makes the prefix and starts its server before the tests race for it.
"$QUILLON_EMULATOR" cmd /c exit 0 >/dev/null 2>&1
ctest --test-dir build-windows "$@"
status=$?
/usr/lib/wine/wineserver -k 2>/dev/null
exit $status
