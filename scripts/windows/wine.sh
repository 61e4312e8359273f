#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine: CTest's emulator for the Windows
# build. The Wine prefix lives outside the checkout and is made once; a
# wineserver kept for a while after its last program spares each program
# Wine's start-up (about 10 s without it, a fraction of a second with it).
#   QUILLON_WINE_PREFIX  the prefix (default /var/cache/quillon/wine)
#   QUILLON_WINE_TRACE   a file that gets a line for each test program's start and end
#   QUILLON_WINE_SERVER  "running" when the caller started the prefix's server (scripts/windows/ctest.sh)
set -euo pipefail
wine_dir=/usr/lib/wine
export WINEPREFIX=${QUILLON_WINE_PREFIX:-/var/cache/quillon/wine}
# No Mono or Gecko installers, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}

# A test program, as CTest runs and lists it (a GoogleTest option among its arguments).
test_program=false
for argument in "$@"; do
  [[ $argument == --gtest_* ]] && test_program=true
done
# Wine's own errors (a DLL it could not load, a failed start) are all a test program that ends at once leaves.
# Other programs keep their error stream to themselves: the tests that start them read it.
if $test_program; then
  export WINEDEBUG=${WINEDEBUG:--all,err+all}
else
  export WINEDEBUG=${WINEDEBUG:--all}
fi

# Without address-space randomisation. Debian's wine64 comes without Wine's preloader, which reserves the fixed
# addresses Wine needs before anything else can land there; under randomisation about one start in some thousands
# finds the page of the shared user data (0x7ffe0000) taken and ends at once ("failed to map the shared user data:
# c0000018"). Programs Wine starts keep the setting.
wine64=(setarch "$(uname -m)" -R "$wine_dir/wine64")

# Starts a server only when none runs for the prefix; it ends a minute after its last program. Debian's wineserver
# passes -p0 before these arguments, and a server that wine64 starts on its own keeps that: it ends as soon as no
# program runs, under the next program to start. Its streams are not the caller's, or whoever reads this call's
# output would wait for the server's end.
start_server() { "$wine_dir/wineserver" -p60 </dev/null >/dev/null 2>&1 || true; }
if [ ! -f "$WINEPREFIX/.quillon-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.quillon-ready" ]; then
      start_server
      "${wine64[@]}" wineboot --init </dev/null >/dev/null 2>&1
      touch "$WINEPREFIX/.quillon-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
[ "${QUILLON_WINE_SERVER:-}" = running ] || start_server

if ! $test_program; then
  exec "${wine64[@]}" "$@"
fi

# A test program is waited for, so that when it ends before its test ran (GoogleTest writes its report only once it
# has run) the run says how it ended. The report goes to a file of its own.
# Its error stream goes to a file too, copied out as it grows and once more when the program ended. Never a pipe:
# whatever the program starts inherits its streams, and so do the programs Wine starts for it (the desktop its
# first window starts, a service), which outlive it; a pipe ends only once the last of them lets go.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GTEST_OUTPUT="json:Z:${work//\//\\}\\report.json"
trace() { [ -z "${QUILLON_WINE_TRACE:-}" ] || echo "$(date +%T.%N | cut -c1-12) $$ $*" >>"$QUILLON_WINE_TRACE"; }
trace "start ${*: -2:1}"
: >"$work/errors"
"${wine64[@]}" "$@" 2>"$work/errors" <&0 &
program=$!
trace "runs ${*: -2:1} as $program"
# Each cat copies what was written since the last one (they share the file's position). The copier ends with the
# program, also when CTest killed this script; told that the program ended, it makes its last copy at once.
exec 4<"$work/errors"
(
  trap 'cat <&4; exit 0' USR1
  while kill -0 "$program" 2>/dev/null; do
    cat <&4
    sleep 0.2 </dev/null >/dev/null 2>&1 &
    wait $!
  done
  cat <&4
) >&2 &
copier=$!
# CTest ends a test that runs too long with SIGKILL, which reaches only this script: the program goes with it at the
# end of the run (scripts/windows/ctest.sh ends the server). Gentler signals are passed on.
trap 'kill -TERM "$program" 2>/dev/null' TERM INT HUP
status=0
wait "$program" || status=$?
# A copier that saw the end itself is gone already; one the signal ended before it could take it copied nothing.
kill -USR1 "$copier" 2>/dev/null || true
wait "$copier" 2>/dev/null || cat <&4 >&2 || true
exec 4<&-
trace "end ${*: -2:1} status $status"
if ((status != 0)) && [ ! -s "$work/report.json" ]; then
  {
    echo "wine.sh: the test program ended with status $status before it ran its test: $*"
    if [ -s "$work/errors" ]; then
      echo "wine.sh: its error stream (Wine's messages among it) is above"
    else
      echo "wine.sh: it wrote nothing to its error stream, and Wine reported no error"
    fi
    if ((status > 128)) && ((status < 160)); then
      echo "wine.sh: signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null || echo unknown)) ended it"
    fi
  } >&2
fi
exit "$status"
