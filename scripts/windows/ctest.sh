#!/usr/bin/env bash
# Runs the Windows build's tests (build-windows/) under Wine with CTest; its
# arguments go to ctest. The GoogleTest programs run through CTest's emulator;
# the Python scripts that start a program get it through sitecustomize.
#
# Wine keeps one desktop per prefix, made by the first program that runs and
# tied to that program's display; a window on any other display fails. So the
# whole run shares one display (a private Xvfb unless one is set), the prefix's
# server starts afresh under it, and the window tests, which would take each
# other's keys and focus on a shared display, run one at a time after the rest.
set -uo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1 && [ -z "${QUILLON_WINDOWS_CTEST:-}" ]; then
  export QUILLON_WINDOWS_CTEST=1
  exec bash tests/support/with-display.sh bash "$0" "$@"
fi
export QUILLON_EMULATOR=$PWD/scripts/windows/wine.sh
export PYTHONPATH=$PWD/scripts/windows/python${PYTHONPATH:+:$PYTHONPATH}
export WINEPREFIX=${QUILLON_WINE_PREFIX:-/var/cache/quillon/wine}
# Links the tests made from the POSIX side stay where they were made, as programs under Wine cannot remove them,
# and a later test whose folder name (it holds the process id, which Wine reuses) matches would fail on them.
rm -rf "$WINEPREFIX"/drive_c/users/*/Temp/quillon-*
/usr/lib/wine/wineserver -k 2>/dev/null
/usr/lib/wine/wineserver -w 2>/dev/null
# One server for the whole run, started here before any program and kept however long the gaps between tests:
# a server that wine64 starts itself has Debian's -p0 and ends whenever no program runs, under the next one to
# start. Its streams are not CTest's, or CTest would wait for the server's end.
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
export QUILLON_WINE_SERVER=running
# Makes the prefix if needed and starts its services.
"$QUILLON_EMULATOR" cmd /c exit 0 </dev/null >/dev/null 2>&1
# Wine's desktop (explorer.exe /desktop) starts with the first window a server's programs open, takes that
# program's error stream as its own, and ends a second after the last program on it. Started here, on this display
# and with streams of its own, and kept in use by a program that waits till the server ends, no test program
# starts it: its copy of a test program's stream would outlive that program.
echo_program=build-windows/tests/platform/quillon-test-echo.exe
if [ -f "$echo_program" ]; then
  QUILLON_ECHO_WAIT=1 "$QUILLON_EMULATOR" "$echo_program" </dev/null >/dev/null 2>&1 &
fi
"$QUILLON_EMULATOR" rundll32 user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
windows='(_window(_run|_tests|_close)?|^desktop_benchmark_run)$'
ctest --test-dir build-windows -E "$windows" "$@"
status=$?
window_status=0
# A caller's own -R replaces the one above: the window run starts only when what it lists holds a window test.
if ctest --test-dir build-windows -N -R "$windows" "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | grep -Eq "$windows"; then
  ctest --test-dir build-windows -R "$windows" "$@" -j1
  window_status=$?
fi
/usr/lib/wine/wineserver -k 2>/dev/null
((status != 0)) && exit $status
exit $window_status
