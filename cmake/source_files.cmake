# The C and C++ files of a tree that the tree's checks look at: those under
# src, tools, tests and bench of ROOT, sorted, relative to ROOT, in `files`.
set(patterns)
foreach(folder src tools tests bench)
  foreach(ext c cc cpp h hpp)
    list(APPEND patterns ${ROOT}/${folder}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE ${ROOT} ${patterns})
list(SORT files)
