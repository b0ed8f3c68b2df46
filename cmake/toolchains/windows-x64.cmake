# Windows x64 with Debian's mingw-w64: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows-x64.cmake
#   -DQUIB_WINDOWS_PREFIX=<prefix of scripts/windows-deps> (make build-windows does it all).
# What the build runs (the data generators, the tests) runs under Wine, in a
# Wine prefix of the build's own (QUIB_WINEPREFIX, made by make build-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
if(NOT QUIB_WINDOWS_PREFIX)
  message(FATAL_ERROR "QUIB_WINDOWS_PREFIX: the prefix of the Windows libraries (scripts/windows-deps makes it)")
endif()
if(NOT QUIB_WINEPREFIX)
  message(FATAL_ERROR "QUIB_WINEPREFIX: the Wine prefix that runs what the build makes")
endif()
# try_compile's projects read this file again and need them too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUIB_WINDOWS_PREFIX QUIB_WINEPREFIX)
# The POSIX-threads variant: the program uses std::thread.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH ${QUIB_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The prefix's libraries only, never this machine's, and as static
# libraries: with what they need in turn (their .pc files' private libraries).
set(ENV{PKG_CONFIG_LIBDIR} ${QUIB_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)
# The compiler's own runtime (libstdc++, libgcc, winpthreads) goes into each
# program too: quib.exe needs no DLL but Windows' own.
add_link_options(-static)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${QUIB_WINEPREFIX} WINEDEBUG=-all /usr/lib/wine/wine64)
