# cmake -DFOLDER=DIR -DCOUNT=N -P many_mods.cmake: DIR/MODS with the files
# S00000.MOD to S(N-1).MOD (every other name in lower case), each holding
# "M", made in a shuffled order, then DIR/READY. What
# Scan.ThirtyThreeThousandFilesAreListedInOrderToTheLastPage makes for
# itself, made beforehand for the Windows build's run: under Wine every new
# name is first looked for through the whole folder, so that the test's own
# 33 000 files took six minutes, and a native process makes them in seconds.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/MODS)
math(EXPR last "${COUNT} - 1")
foreach(k RANGE ${last})
  # 7919 is prime to the count: k -> 7919 k mod N takes every name once.
  math(EXPR i "(${k} * 7919) % ${COUNT}")
  string(LENGTH "${i}" digits)
  math(EXPR pad "5 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  set(name "S${zeros}${i}.MOD")
  math(EXPR odd "${i} % 2")
  if(odd)
    string(TOLOWER "${name}" name)
  endif()
  file(WRITE ${FOLDER}/MODS/${name} "M")
endforeach()
file(WRITE ${FOLDER}/READY "")
