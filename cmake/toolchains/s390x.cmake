# Debian s390x, a big-endian machine: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x.cmake
#   -DQUIB_SYSROOT=<root of scripts/sysroot s390x> (make test-s390x does it all).
set(QUIB_CROSS_TRIPLET s390x-linux-gnu)
set(QUIB_CROSS_PROCESSOR s390x)
set(QUIB_CROSS_QEMU qemu-s390x)
set(QUIB_CROSS_DEB_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
