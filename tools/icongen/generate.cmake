# The icon in the hicolor theme's sizes, installed into share/icons/hicolor.
# Running does not need them (the window draws its own), so they are a
# target of their own beside `data`.
set(QUIB_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_files)
foreach(size 16 32 48 64 128 256)
  list(APPEND icon_files ${QUIB_ICON_DIR}/${size}x${size}/apps/quib.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND icongen ${QUIB_FONT_DIR} ${QUIB_ICON_DIR}
  DEPENDS icongen
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(icons ALL DEPENDS ${icon_files})
set(QUIB_ICON_DIR ${QUIB_ICON_DIR} PARENT_SCOPE)
