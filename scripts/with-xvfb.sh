#!/usr/bin/env bash
# Runs a command on a private Xvfb server. The server picks a free display number itself (-displayfd), so
# any number of these can start at once without two sharing a display.
set -euo pipefail
screen="${NOLVAR_XVFB_SCREEN:-1600x1000x24}"
fifo_dir="$(mktemp -d)"
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo_dir/display" 2>"$fifo_dir/log" &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$fifo_dir"' EXIT
if ! read -r -t 30 number <"$fifo_dir/display"; then
  echo "Xvfb did not start:" >&2
  cat "$fifo_dir/log" >&2
  exit 1
fi
export DISPLAY=":$number"
"$@"
