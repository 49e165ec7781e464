#!/usr/bin/env bash
# Runs a command on a private D-Bus session with an unlocked gnome-keyring Secret Service, so the device
# token store is tested against the real thing and never against the user's own keyring.
set -euo pipefail
if [ -z "${NOLVAR_IN_KEYRING_SESSION:-}" ]; then
  export NOLVAR_IN_KEYRING_SESSION=1
  # The tests' homes and temporary folders live in memory where the machine has room for them: each SQLite
  # commit and each saved file otherwise waits for the disk, seconds for every service state a test makes.
  if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
    [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 2097152 ]; then
    export TMPDIR=/dev/shm
  fi
  # The bus starts its services (the desktop's calendar store among them) with this private home too.
  export HOME="$(mktemp -d)"
  export XDG_RUNTIME_DIR="$(mktemp -d)"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
  # In memory they must not outlive the run.
  trap 'rm -rf "$HOME" "$XDG_RUNTIME_DIR"' EXIT
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi
echo -n "nolvar-tests" | gnome-keyring-daemon --unlock --components=secrets > /dev/null
# The daemon may hand back before it owns its name on the bus; a busy machine showed the gap.
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2> /dev/null | grep -q "boolean true"; then
    break
  fi
  sleep 0.1
done
export NOLVAR_REQUIRE_KEYRING=1
"$@"
