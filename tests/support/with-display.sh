#!/usr/bin/env bash
# Runs a command with an X display: the one already set, else a private Xvfb
# (Mesa's software OpenGL) of QUILLON_XVFB_SCREEN (default 1600x1200x24). Without
# either the command runs as it is and its window tests skip themselves.
set -uo pipefail
if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
number_file=$(mktemp)
# -noreset: by default the server resets whenever its last client leaves and
# drops a client that connects meanwhile, so a program started just as an
# xdotool call ends could find no display.
Xvfb -displayfd 3 -screen 0 "${QUILLON_XVFB_SCREEN:-1600x1200x24}" -nolisten tcp +extension GLX -noreset 3>"$number_file" 2>/dev/null &
server=$!
# A loaded machine can take seconds to bring the server up.
for _ in $(seq 400); do
  [ -s "$number_file" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n1 "$number_file")
rm -f "$number_file"
if [ -z "$number" ]; then
  kill "$server" 2>/dev/null
  exec "$@"
fi
export DISPLAY=":$number"
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
