# Sourced: desktop_exec PATH prints PATH as the program of a desktop entry's Exec key. The path stands as it
# is unless it holds a character the desktop entry format reserves, since some launchers (xdg-open without a
# desktop environment) take its first word as the program. Only then is it quoted: ", `, $ and \ take a
# backslash inside the quotes, then every backslash of the value is doubled. A literal % is always written %%.
desktop_exec() {
  local exec_path
  case "$1" in
    *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]*)
      exec_path="\"$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g')\"" ;;
    *)
      exec_path="$1" ;;
  esac
  printf '%s' "$exec_path" | sed -e 's/%/%%/g'
}
