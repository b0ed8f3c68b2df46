# The clip bank: eight synthesized voice-file clips, written beside the
# program's other data files.
set(QUIB_SOUNDS_FILE ${QUIB_DATA_DIR}/QUIB/Sounds.000)
add_custom_command(
  OUTPUT ${QUIB_SOUNDS_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIB_DATA_DIR}/QUIB
  COMMAND soundgen ${QUIB_SOUNDS_FILE}
  DEPENDS soundgen
  COMMENT "Synthesizing Sounds.000"
  VERBATIM)
list(APPEND QUIB_DATA_OUTPUTS ${QUIB_SOUNDS_FILE})
