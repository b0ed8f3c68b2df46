# Music.000: the background tunes, generated at build time.
add_custom_command(
  OUTPUT ${QUIB_DATA_DIR}/QUIB/Music.000
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIB_DATA_DIR}/QUIB
  COMMAND musicgen ${QUIB_DATA_DIR}/QUIB/Music.000
  DEPENDS musicgen
  COMMENT "Generating Music.000"
  VERBATIM)
list(APPEND QUIB_DATA_OUTPUTS ${QUIB_DATA_DIR}/QUIB/Music.000)
