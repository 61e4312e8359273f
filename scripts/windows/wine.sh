#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine: CTest's emulator for the Windows
# build. The Wine prefix lives outside the checkout and is made once; a
# wineserver kept for a while after its last program spares each program
# Wine's start-up (about 10 s without it, a fraction of a second with it).
#   QUILLON_WINE_PREFIX  the prefix (default /var/cache/quillon/wine)
set -euo pipefail
wine_dir=/usr/lib/wine
export WINEPREFIX=${QUILLON_WINE_PREFIX:-/var/cache/quillon/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
if [ ! -f "$WINEPREFIX/.quillon-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.quillon-ready" ]; then
      "$wine_dir/wine64" wineboot --init >/dev/null 2>&1
      touch "$WINEPREFIX/.quillon-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# Starts a server only when none runs for the prefix; it ends a minute after its last program.
"$wine_dir/wineserver" -p60 2>/dev/null || true
exec "$wine_dir/wine64" "$@"
