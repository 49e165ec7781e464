# cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DWORK=<scratch folder> -DCPACK=<cpack>
#       -DDPKG_DEB=<dpkg-deb> [-DNINJA=<ninja>] -P this file
# What the README tells a user to do after scripts/run.sh: `cmake --install build` and `cpack -G DEB`. First,
# that a build of only the targets run.sh builds makes every file the install step reads (asked of the build's
# own graph, so nothing is built here); then a real install into a scratch root; then the Debian package:
# everything under /usr (never /usr/local), the autostart entry in /etc/xdg/autostart, desktop entries that
# name the packaged programs, and Depends naming what the programs read besides their libraries.
cmake_minimum_required(VERSION 3.25)

# A folder of its own, so that two runs side by side never pack into each other's.
string(RANDOM LENGTH 12 run)
set(WORK ${WORK}/${run})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# The targets scripts/run.sh builds, through scripts/build-app.sh (what it adds after them are CI's).
file(STRINGS ${SOURCE}/scripts/run.sh builds REGEX "scripts/build-app.sh")
if(NOT builds)
  message(FATAL_ERROR "scripts/run.sh does not build through scripts/build-app.sh")
endif()
file(STRINGS ${SOURCE}/scripts/build-app.sh line REGEX "NOLVAR_TARGETS=\"[^\"]+\"")
if(NOT line MATCHES "NOLVAR_TARGETS=\"([^\"$]+)")
  message(FATAL_ERROR "scripts/build-app.sh names no NOLVAR_TARGETS")
endif()
set(run_targets "${CMAKE_MATCH_1}")
separate_arguments(targets UNIX_COMMAND "${run_targets}")

if(NINJA)
  # Every file of the build tree that the install step copies and the build makes (the install step writes
  # the desktop entries itself) must be made by a build of those targets alone. Paths are compared as text.
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t graph ${targets} OUTPUT_VARIABLE graph RESULT_VARIABLE graphed)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t targets all OUTPUT_VARIABLE buildable)
  if(NOT graphed EQUAL 0)
    message(FATAL_ERROR "ninja -t graph ${targets} failed")
  endif()
  # One path a line, relative to the build folder.
  string(REGEX MATCHALL "label=\"[^\"]+\"" labels "${graph}")
  string(REGEX REPLACE "label=\"([^\"]+)\"" "\\1" made "${labels}")
  string(REPLACE "${BUILD}/" "" made "${made}")
  string(REPLACE ";" "\n" made "\n${made}\n")
  string(REGEX REPLACE ": [^\n]*" "" buildable "\n${buildable}")
  file(GLOB_RECURSE scripts ${BUILD}/cmake_install.cmake)
  foreach(script IN LISTS scripts)
    file(STRINGS ${script} installs REGEX "file\\(INSTALL .* FILES ")
    foreach(install IN LISTS installs)
      string(REGEX REPLACE ".* FILES " "" install "${install}")
      string(REGEX MATCHALL "\"[^\"]+\"" sources "${install}")
      foreach(source IN LISTS sources)
        string(REGEX REPLACE "^\"(.*[^/])/?\"$" "\\1" source "${source}")
        string(FIND "${source}" "${BUILD}/" at)
        if(NOT at EQUAL 0)
          continue()
        endif()
        file(RELATIVE_PATH source ${BUILD} ${source})
        # A folder (the icons) counts by the files the build makes in it.
        set(found FALSE)
        set(makes FALSE)
        foreach(form "\n${source}\n" "\n${source}/")
          string(FIND "${buildable}" "${form}" at)
          if(NOT at EQUAL -1)
            set(found TRUE)
          endif()
          string(FIND "${made}" "${form}" at)
          if(NOT at EQUAL -1)
            set(makes TRUE)
          endif()
        endforeach()
        if(found AND NOT makes)
          string(APPEND failures "cmake --install reads ${source}, which building ${run_targets} does not make\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endif()

# The install step itself, into a scratch root: the README's `cmake --install build`.
set(root ${WORK}/installed)
set(prefix /opt/nolvar)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
  RESULT_VARIABLE installed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT installed EQUAL 0)
  string(APPEND failures "cmake --install failed:\n${out}\n${err}\n")
else()
  foreach(expected
      ${prefix}/bin/nolvar
      ${prefix}/bin/nolvar-widgets
      ${prefix}/share/applications/nolvar.desktop
      ${prefix}/share/applications/nolvar-widgets.desktop
      ${prefix}/share/icons/hicolor/256x256/apps/nolvar.png
      /etc/xdg/autostart/nolvar-widgets.desktop)
    if(NOT EXISTS ${root}${expected})
      string(APPEND failures "cmake --install put no ${expected}\n")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK}
  RESULT_VARIABLE packed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "${failures}cpack failed:\n${out}\n${err}")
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

# Beside the libraries dpkg-shlibdeps finds, what they read: the desktop database's trigger, the speech
# model and the text-recognition data of both languages screen keep reads.
execute_process(COMMAND ${DPKG_DEB} -f ${debs} Depends OUTPUT_VARIABLE depends)
string(REGEX REPLACE "[ \n]" "" named "${depends}")
string(REPLACE "," ";" named "${named}")
string(REGEX REPLACE "\\([^)]*\\)" "" named "${named}")
foreach(package desktop-file-utils pocketsphinx-en-us tesseract-ocr-eng tesseract-ocr-fra)
  if(NOT package IN_LIST named)
    string(APPEND failures "Depends lacks ${package}: ${depends}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "The package:\n${failures}\nIts files:\n${listing}")
endif()
file(REMOVE_RECURSE ${WORK})
