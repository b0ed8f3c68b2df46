# Run by CPack on the staged files before they are packed: strips the
# launcher of its symbols and of the sections nothing reads at run time, as
# Debian's dh_strip does.
file(GLOB_RECURSE launchers "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/quib")
if(NOT launchers)
  message(FATAL_ERROR "package_strip: no launcher under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(launcher ${launchers})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded ${launcher}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "package_strip: strip failed on ${launcher}")
  endif()
endforeach()
