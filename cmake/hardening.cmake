# The hardening a distribution builds its packages with (Debian's
# dpkg-buildflags with hardening=+all): stack protection, checked buffer
# functions, a read-only relocation table bound at start-up, a
# position-independent executable. Every build gets them, so that the tree
# `make run` built is the one `make package` packages. The sanitizers and the
# fuzzer bring checks of their own, which fortified functions would hide.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# (On Windows MinGW's stack protector and fortified functions need a
# library of their own, libssp: left to that build.)
if(UNIX AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  if(NOT QUIB_SANITIZE AND NOT QUIB_FUZZ)
    # Fortified functions need the optimiser; a compiler's own default goes first.
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()
if(UNIX AND NOT APPLE)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
