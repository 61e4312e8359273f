#!/usr/bin/env bash
# Runs a command with an X display: the one already set, else a private Xvfb
# (Mesa's software OpenGL). Without either the command runs as it is and its
# window tests skip themselves.
set -uo pipefail
if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp +extension GLX 3>"$number_file" 2>/dev/null &
server=$!
for _ in $(seq 100); do
  [ -s "$number_file" ] && break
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
