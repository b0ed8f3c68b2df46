# `make package-windows`: quib.exe with its data beside it in a folder (the
# launcher finds share/quib beside itself), a zip of that folder, and an
# installer made with makensis (desktop/windows/quib.nsi). quib.exe is linked
# statically, so the folder holds no DLL.
#
# Packaging builds nothing: the Makefile builds the `app` and `windows_icon`
# targets first, in parallel.
set(QUIB_WINDOWS_NAME quib-${PROJECT_VERSION}-windows-x64)
set(QUIB_WINDOWS_FOLDER ${CMAKE_BINARY_DIR}/package/${QUIB_WINDOWS_NAME})
set(QUIB_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${QUIB_WINDOWS_NAME}.zip)
set(QUIB_WINDOWS_INSTALLER ${CMAKE_BINARY_DIR}/quib-${PROJECT_VERSION}-setup.exe)
add_custom_target(package_windows
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUIB_WINDOWS_FOLDER} ${QUIB_WINDOWS_ZIP} ${QUIB_WINDOWS_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIB_WINDOWS_FOLDER}/share
  COMMAND ${CMAKE_STRIP} -o ${QUIB_WINDOWS_FOLDER}/quib.exe $<TARGET_FILE:quib>
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUIB_DATA_DIR} ${QUIB_WINDOWS_FOLDER}/share/quib
  COMMAND ${CMAKE_COMMAND} -E copy ${QUIB_WINDOWS_ICON} ${QUIB_WINDOWS_FOLDER}/quib.ico
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/copyright ${QUIB_WINDOWS_FOLDER}/COPYRIGHT.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package zip -q -r -X ${QUIB_WINDOWS_ZIP} ${QUIB_WINDOWS_NAME}
  COMMAND makensis -V2 -DVERSION=${PROJECT_VERSION} -DSOURCE=${QUIB_WINDOWS_FOLDER} -DICON=${QUIB_WINDOWS_ICON}
          -DOUTFILE=${QUIB_WINDOWS_INSTALLER} ${CMAKE_SOURCE_DIR}/desktop/windows/quib.nsi
  COMMENT "Packaging ${QUIB_WINDOWS_FOLDER}, ${QUIB_WINDOWS_NAME}.zip and quib-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
