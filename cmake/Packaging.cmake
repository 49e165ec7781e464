# A Debian package of what `cmake --install` puts in place (the app, the widget host, their desktop entries,
# the autostart entry and the icons): `cpack -G DEB` in a build folder configured with
# -DCMAKE_INSTALL_PREFIX=/usr, since the desktop entries name the installed paths. The libraries it needs are
# found by dpkg-shlibdeps from the executables themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nolvar)
set(CPACK_PACKAGE_VENDOR "Nolvar")
set(CPACK_PACKAGE_CONTACT "Nolvar <support@nolvar.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Your assistant for the working day, with its desktop widgets")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The autostart entry goes to /etc/xdg/autostart, an absolute destination: the package mirrors the install
# tree as it is, under the configured prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links open through xdg-open; the scheme handler is registered through the desktop database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, desktop-file-utils")
include(CPack)
