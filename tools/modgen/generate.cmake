# The demo modules, written by modgen into the data folder's demo/.
set(MODGEN_OUTPUTS
  ${QUIB_DATA_DIR}/demo/CANON.MOD
  "${QUIB_DATA_DIR}/demo/Morning Mood (Grieg) - demo.mod"
  ${QUIB_DATA_DIR}/demo/ODE.MOD
  ${QUIB_DATA_DIR}/demo/GREENSL.MOD
  ${QUIB_DATA_DIR}/demo/HALLKING.MOD
  ${QUIB_DATA_DIR}/demo/MINUET.MOD
  ${QUIB_DATA_DIR}/demo/SAILOR.MOD
  ${QUIB_DATA_DIR}/demo/ELISE.MOD
  ${QUIB_DATA_DIR}/demo/QUIBGROV.MOD)
add_custom_command(
  OUTPUT ${MODGEN_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIB_DATA_DIR}/demo
  COMMAND modgen ${QUIB_DATA_DIR}/demo
  DEPENDS modgen
  COMMENT "Writing the demo modules")
list(APPEND QUIB_DATA_OUTPUTS ${MODGEN_OUTPUTS})
