# Refuses #include lines whose path climbs out of a folder ("..") or starts
# at a root ("/", "C:"): such a path reaches headers past the folders a
# library is let see (quib_sees), so the layers would hold only for the
# includes that are spelt as they should be.
#   cmake -DROOT=<tree> -P check_includes.cmake
# looks at the C and C++ files under src, tools, tests and bench of ROOT and
# names each offending file with its include line.
if(NOT ROOT)
  message(FATAL_ERROR "check_includes: no ROOT given")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)
set(offences)
set(looked 0)
foreach(f ${files})
  math(EXPR looked "${looked} + 1")
  file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "include[ \t]*[<\"]([^>\"]*)[>\"]")
      set(path "${CMAKE_MATCH_1}")
      if(path MATCHES "(^|[/\\\\])\\.\\.([/\\\\]|$)" OR path MATCHES "^[/\\\\]" OR path MATCHES "^[A-Za-z]:")
        string(STRIP "${line}" line)
        list(APPEND offences "  ${f}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
if(looked EQUAL 0)
  message(FATAL_ERROR "check_includes: no sources under ${ROOT}")
endif()
if(offences)
  list(LENGTH offences n)
  string(REPLACE ";" "\n" text "${offences}")
  message(FATAL_ERROR "check_includes: ${n} include(s) climb out of their folder or start at a root; "
                      "name the header as \"folder/file.h\" instead:\n${text}")
endif()
message(STATUS "check_includes: ${looked} files, every include named from a folder")
