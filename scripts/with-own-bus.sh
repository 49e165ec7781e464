#!/usr/bin/env bash
# Runs a command on a D-Bus session of its own, with a runtime folder of its own: the services that session
# starts put their sockets there (the accessibility bus's is a fixed name in it), where no other session's
# can take their place.
set -euo pipefail
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$@"
