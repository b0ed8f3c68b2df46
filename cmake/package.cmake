# `make package`: a Debian package of what `make install` installs, under
# /usr. Its dependencies are the packages of the shared libraries the
# launcher links, found by dpkg-shlibdeps; the fonts are built in, so
# console-data is not among them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quib)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quib-Ma-Dunk developers <quib@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mouse-driven front end for MOD music modules, in the look of DOS")
set(CPACK_PACKAGE_DESCRIPTION
    "Browse a folder of MOD modules 96 to a page, tag songs, read their header information and play them one
after another, in the 640 x 480, 16-colour look of a DOS program of the early nineties, on a small emulated PC
with FM background music and Sound Blaster effects.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
