# The tree as clang-format (the repository's .clang-format) would leave it.
#   cmake -DROOT=<tree> -DCLANG_FORMAT=<program> -P check_format.cmake
# looks at the C and C++ files under src, tools, tests and bench of ROOT and
# names each file clang-format would change.
if(NOT ROOT)
  message(FATAL_ERROR "check_format: no ROOT given")
endif()
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "check_format: clang-format was not found (scripts/setup --test installs it)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/source_files.cmake)
list(LENGTH files looked)
if(looked EQUAL 0)
  message(FATAL_ERROR "check_format: no sources under ${ROOT}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --style=file:${ROOT}/.clang-format --dry-run ${files}
                WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# Each place it would change reads "file:line:col: warning: code should be
# clang-formatted"; one line per file is enough.
string(REGEX MATCHALL "[^\n]*: (warning|error): code should be clang-formatted" hits "${err}")
set(drifted)
foreach(hit ${hits})
  string(REGEX REPLACE ":[0-9]+:[0-9]+: (warning|error): code should be clang-formatted$" "" f "${hit}")
  list(APPEND drifted "${f}")
endforeach()
list(REMOVE_DUPLICATES drifted)
if(drifted)
  list(LENGTH drifted n)
  string(REPLACE ";" "\n  " text "${drifted}")
  message(FATAL_ERROR "check_format: ${n} file(s) not as clang-format leaves them "
                      "(clang-format -i FILE puts them right):\n  ${text}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_format: ${CLANG_FORMAT} failed (${rc}):\n${err}")
endif()
message(STATUS "check_format: ${looked} files as clang-format leaves them")
