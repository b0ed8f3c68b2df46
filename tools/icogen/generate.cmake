# The icon as a Windows icon file, for the Windows package's program, its
# Start menu entry and its installer (cmake/package_windows.cmake).
set(QUIB_WINDOWS_ICON ${CMAKE_BINARY_DIR}/icons/quib.ico)
add_custom_command(
  OUTPUT ${QUIB_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
  COMMAND icogen ${QUIB_FONT_DIR} ${QUIB_WINDOWS_ICON}
  DEPENDS icogen
  COMMENT "Drawing the Windows icon"
  VERBATIM)
add_custom_target(windows_icon ALL DEPENDS ${QUIB_WINDOWS_ICON})
set(QUIB_WINDOWS_ICON ${QUIB_WINDOWS_ICON} PARENT_SCOPE)
