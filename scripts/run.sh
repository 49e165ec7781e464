#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Nolvar and starts it. Without NOLVAR_ORIGIN it first starts the
# stand-in service on 127.0.0.1:8765 and points the app at it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
bash scripts/build-app.sh
# The browser hands the sign-in link to whatever handles tesquaar: links: make that this build.
bash scripts/install-desktop-entry.sh "$root/build/src/app/nolvar"

# The desktop widgets start at login from this build, and now unless they already run.
widgets="$root/build/src/widgets/app/nolvar-widgets"
autostart="${XDG_CONFIG_HOME:-$HOME/.config}/autostart"
mkdir -p "$autostart"
# shellcheck source=desktop-exec.sh
. "$root/scripts/desktop-exec.sh"
cat >"$autostart/nolvar-widgets.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Nolvar widgets
Comment=Starts the Nolvar desktop widgets at login
Exec=$(desktop_exec "$widgets")
Icon=nolvar
Terminal=false
NoDisplay=true
X-GNOME-Autostart-enabled=true
ENTRY
if ! pgrep -u "$(id -u)" -x nolvar-widgets >/dev/null; then
  "$widgets" >/dev/null 2>&1 &
fi

service_pid=""
cleanup() { [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -z "${NOLVAR_ORIGIN:-}" ]; then
  port="${NOLVAR_SERVICE_PORT:-8765}"
  "$root/build/service/nolvar-service" --port "$port" &
  service_pid=$!
  export NOLVAR_ORIGIN="http://127.0.0.1:$port"
  sleep 0.5
fi

"$root/build/src/app/nolvar" "$@"
