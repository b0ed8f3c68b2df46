# `make package`: a Debian package of what `make install` installs, under
# /usr. Its dependencies are the packages of the shared libraries the
# launcher links, found by dpkg-shlibdeps; the fonts are built in, so
# console-data is not among them.
#
# Packaging installs what is built, and builds nothing: the Makefile builds
# the `installable` target first, in parallel. (By default CPack's install
# step built every target, the tests among them, one at a time.)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quib)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quib-Ma-Dunk developers <developers@quibmadunk.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mouse-driven front end for MOD music modules, in the look of DOS")
# Lines of at most 80 characters, as the package's control file wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "Browse a folder of MOD modules 96 to a page, tag songs, read their header
information and play them one after another, in the 640 x 480, 16-colour
look of a DOS program of the early nineties, on a small emulated PC with FM
background music and Sound Blaster effects.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
# Stripped as a distribution strips: the symbols and the sections nothing
# reads at run time (the compiler's notes) go.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_strip.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
