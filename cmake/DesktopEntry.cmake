# The Exec value for a program path in a desktop entry. The path stands as it is unless it holds a character
# the desktop entry format reserves, since xdg-open without a desktop environment runs the first word of the
# line as it stands. Only then is it quoted: ", `, $ and \ take a backslash inside the quotes, then every
# backslash is doubled. A literal % is always written %%.
function(nolvar_desktop_exec out path)
  set(exec "${path}")
  set(reserved_found FALSE)
  foreach(reserved " " "\t" "\n" "\"" "'" "\\" ">" "<" "~" "|" "&" "\;" "$" "*" "?" "#" "(" ")" "`")
    string(FIND "${exec}" "${reserved}" at)
    if(NOT at EQUAL -1)
      set(reserved_found TRUE)
    endif()
  endforeach()
  if(reserved_found)
    foreach(special "\\" "\"" "`" "$")
      string(REPLACE "${special}" "\\${special}" exec "${exec}")
    endforeach()
    string(REPLACE "\\" "\\\\" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  string(REPLACE "%" "%%" exec "${exec}")
  set(${out} "${exec}" PARENT_SCOPE)
endfunction()
