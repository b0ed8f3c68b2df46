# Debian arm64 (Raspberry Pi OS 64-bit): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm64.cmake
#   -DQUIB_SYSROOT=<root of scripts/sysroot arm64> (make test-arm64 does it all).
set(QUIB_CROSS_TRIPLET aarch64-linux-gnu)
set(QUIB_CROSS_PROCESSOR aarch64)
set(QUIB_CROSS_QEMU qemu-aarch64)
set(QUIB_CROSS_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
