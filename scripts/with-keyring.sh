#!/usr/bin/env bash
# Runs a command on a private D-Bus session with an unlocked gnome-keyring Secret Service, so the device
# token store is tested against the real thing and never against the user's own keyring.
set -euo pipefail
if [ -z "${NOLVAR_IN_KEYRING_SESSION:-}" ]; then
  export NOLVAR_IN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
export HOME="$(mktemp -d)"
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
echo -n "nolvar-tests" | gnome-keyring-daemon --unlock --components=secrets > /dev/null
export NOLVAR_REQUIRE_KEYRING=1
"$@"
