# SDL2 on Windows, linked statically: its pkg-config file names SDL2main and
# renames main() to SDL_main (-Dmain=SDL_main), for SDL2main's WinMain to
# call, and -mwindows, which makes a program with no console. The launcher and the tests are console programs
# (headless, the text screen goes to standard output) with main() of their
# own, so both go.
get_target_property(quib_sdl_libs PkgConfig::SDL2 INTERFACE_LINK_LIBRARIES)
list(FILTER quib_sdl_libs EXCLUDE REGEX "SDL2main")
set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_LINK_LIBRARIES "${quib_sdl_libs}")
get_target_property(quib_sdl_options PkgConfig::SDL2 INTERFACE_LINK_OPTIONS)
if(quib_sdl_options)
  list(REMOVE_ITEM quib_sdl_options -mwindows -Wl,--subsystem,windows)
  set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_LINK_OPTIONS "${quib_sdl_options}")
endif()
get_target_property(quib_sdl_cflags PkgConfig::SDL2 INTERFACE_COMPILE_OPTIONS)
if(quib_sdl_cflags)
  list(REMOVE_ITEM quib_sdl_cflags -Dmain=SDL_main)
  set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_COMPILE_OPTIONS "${quib_sdl_cflags}")
endif()
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED)
