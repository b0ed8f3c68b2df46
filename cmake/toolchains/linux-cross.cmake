# A cross build for another Debian architecture, against a root of that
# architecture's packages made by scripts/sysroot (QUIB_SYSROOT), with
# Debian's cross compilers (crossbuild-essential-<arch>). What the build runs
# (the data generators, the tests) runs under qemu-user on that root.
# The architecture's file (arm64.cmake, s390x.cmake) sets QUIB_CROSS_TRIPLET
# and QUIB_CROSS_QEMU, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUIB_CROSS_PROCESSOR})
if(NOT QUIB_SYSROOT)
  message(FATAL_ERROR "QUIB_SYSROOT: the root of ${QUIB_CROSS_TRIPLET} packages (scripts/sysroot makes it)")
endif()
# try_compile's projects read this file again and need the root too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUIB_SYSROOT)
set(CMAKE_C_COMPILER ${QUIB_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUIB_CROSS_TRIPLET}-g++)
set(CMAKE_SYSROOT ${QUIB_SYSROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${QUIB_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${QUIB_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${QUIB_SYSROOT}/usr/lib/${QUIB_CROSS_TRIPLET}/pkgconfig:${QUIB_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The root's libraries are found by the linker for the libraries they need
# in turn, and by the loader under qemu (-L).
add_link_options(-Wl,-rpath-link,${QUIB_SYSROOT}/usr/lib/${QUIB_CROSS_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUIB_CROSS_QEMU} -L ${QUIB_SYSROOT})
