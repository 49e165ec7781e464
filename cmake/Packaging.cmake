# A Debian package of what `cmake --install` puts in place (the app, the widget host, their desktop entries,
# the autostart entry and the icons): `cpack -G DEB` in the build folder. The package installs under /usr,
# whatever prefix the build was configured with, so the desktop's own triggers (the desktop database of
# desktop-file-utils, the icon cache) see its entries and icons as it is installed and removed; the desktop
# entries name the programs where the package puts them. The libraries it needs are found by dpkg-shlibdeps
# from the executables themselves; the data those libraries read at run time is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nolvar)
set(CPACK_PACKAGE_VENDOR "Nolvar")
set(CPACK_PACKAGE_CONTACT "Nolvar <support@nolvar.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Your assistant for the working day, with its desktop widgets")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The autostart entry goes to /etc/xdg/autostart, an absolute destination: the package mirrors the install
# tree as it is, installed under CPACK_INSTALL_PREFIX.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links open through xdg-open; the scheme handler is registered by the desktop database's trigger, and the
# icons join the hicolor theme. PocketSphinx transcribes with its US English model, and screen keep reads
# with Tesseract's English and French data: no library pulls those in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "xdg-utils, desktop-file-utils, hicolor-icon-theme, pocketsphinx-en-us, tesseract-ocr-eng, tesseract-ocr-fra")
include(CPack)
