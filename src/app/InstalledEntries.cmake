# nolvar_install_desktop_entry(<source> <name> <destination> <program>): installs the desktop entry
# <source> as <destination>/<name>, its "Exec=<program>" naming the program as installed. The path is made
# when installing, under the prefix in force then: a package installs under /usr whatever prefix the build
# was configured with.
function(nolvar_install_desktop_entry source name destination program)
  set(staged ${CMAKE_CURRENT_BINARY_DIR}/installed/${destination}/${name})
  install(CODE "
    include(\"${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake\")
    nolvar_desktop_exec(exec \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
    file(READ \"${source}\" entry)
    string(REPLACE \"Exec=${program}\" \"Exec=\${exec}\" entry \"\${entry}\")
    file(WRITE \"${staged}\" \"\${entry}\")
  ")
  install(FILES ${staged} DESTINATION ${destination})
endfunction()
