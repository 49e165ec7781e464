#!/usr/bin/env bash
# Puts a desktop entry for the app in the user's applications folder and makes it the handler of the
# tesquaar: scheme, so that a browser hands the sign-in link back to the running app.
#   install-desktop-entry.sh /path/to/nolvar
# XDG_DATA_HOME and XDG_CONFIG_HOME name other folders (tests use private ones).
set -euo pipefail
binary="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
root="$(cd "$(dirname "$0")/.." && pwd)"
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"

# shellcheck source=desktop-exec.sh
. "$root/scripts/desktop-exec.sh"
exec_path="$(desktop_exec "$binary")"
sed -e "s|^Exec=.*|Exec=$(printf '%s' "$exec_path" | sed -e 's/[|&\\]/\\&/g') %u|" \
  "$root/src/app/nolvar.desktop" >"$applications/nolvar.desktop.new"
mv "$applications/nolvar.desktop.new" "$applications/nolvar.desktop"

if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default nolvar.desktop x-scheme-handler/tesquaar
else
  # Without xdg-utils, write the association where xdg-mime would.
  config="${XDG_CONFIG_HOME:-$HOME/.config}"
  mkdir -p "$config"
  list="$config/mimeapps.list"
  touch "$list"
  grep -v '^x-scheme-handler/tesquaar=' "$list" >"$list.new" || true
  if ! grep -q '^\[Default Applications\]' "$list.new"; then
    printf '[Default Applications]\n' >>"$list.new"
  fi
  sed -i '/^\[Default Applications\]/a x-scheme-handler/tesquaar=nolvar.desktop' "$list.new"
  mv "$list.new" "$list"
fi
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$applications" || true
