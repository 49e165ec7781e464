# cmake -DBUILD=<build folder> -DWORK=<scratch folder> -DCPACK=<cpack> -DDPKG_DEB=<dpkg-deb> -P this file
# Makes the Debian package of the build and checks what it installs: everything under /usr (never
# /usr/local), the autostart entry in /etc/xdg/autostart, and desktop entries that name the packaged programs.
# A folder of its own, so that two runs side by side never pack into each other's.
string(RANDOM LENGTH 12 run)
set(WORK ${WORK}/${run})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK}
  RESULT_VARIABLE packed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}\n${err}")
endif()
file(GLOB debs ${WORK}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()
execute_process(COMMAND ${DPKG_DEB} -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()

set(failures "")
string(REGEX MATCHALL "\\./[^\n]*" paths "${listing}")
foreach(path IN LISTS paths)
  # Folders end with a slash; links show their target after " -> ".
  string(REGEX REPLACE " -> .*" "" path "${path}")
  if(path MATCHES "^\\./usr/local(/|$)")
    string(APPEND failures "under /usr/local: ${path}\n")
  elseif(NOT path MATCHES "^\\./(usr/(bin|share)(/.*)?|usr/|etc/|etc/xdg/|etc/xdg/autostart/.*|)$")
    string(APPEND failures "outside /usr/bin, /usr/share and /etc/xdg/autostart: ${path}\n")
  endif()
endforeach()
foreach(expected
    ./usr/bin/nolvar
    ./usr/bin/nolvar-widgets
    ./usr/share/applications/nolvar.desktop
    ./usr/share/applications/nolvar-widgets.desktop
    ./etc/xdg/autostart/nolvar-widgets.desktop
    ./usr/share/icons/hicolor/256x256/apps/nolvar.png)
  list(FIND paths "${expected}" at)
  if(at EQUAL -1)
    string(APPEND failures "missing: ${expected}\n")
  endif()
endforeach()

# The entries name the programs where the package puts them.
execute_process(COMMAND ${DPKG_DEB} -x ${debs} ${WORK}/root)
foreach(pair
    "usr/share/applications/nolvar.desktop|Exec=/usr/bin/nolvar %u"
    "usr/share/applications/nolvar-widgets.desktop|Exec=/usr/bin/nolvar-widgets --board"
    "etc/xdg/autostart/nolvar-widgets.desktop|Exec=/usr/bin/nolvar-widgets")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 entry)
  list(GET pair 1 line)
  file(STRINGS ${WORK}/root/${entry} lines REGEX "^Exec=")
  list(FIND lines "${line}" at)
  if(at EQUAL -1)
    string(APPEND failures "${entry}: no line \"${line}\" among: ${lines}\n")
  endif()
endforeach()
file(STRINGS ${WORK}/root/usr/share/applications/nolvar.desktop scheme REGEX "^MimeType=x-scheme-handler/tesquaar;$")
if(NOT scheme)
  string(APPEND failures "nolvar.desktop does not claim tesquaar: links\n")
endif()

execute_process(COMMAND ${DPKG_DEB} -f ${debs} Depends OUTPUT_VARIABLE depends)
if(NOT depends MATCHES "desktop-file-utils")
  string(APPEND failures "Depends lacks desktop-file-utils (the desktop database's trigger): ${depends}\n")
endif()

if(failures)
  message(FATAL_ERROR "The package:\n${failures}\nIts files:\n${listing}")
endif()
file(REMOVE_RECURSE ${WORK})
