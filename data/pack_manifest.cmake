# Writes the shipped pack's manifest: cmake -DOUT=pack.txt -DSRC=data
# "-DLEVELS=1;2;3" -P pack_manifest.cmake. Each level's title is the
# "title:" line of its about.txt.
function(zd_title about out)
  file(STRINGS ${about} lines REGEX "^title:")
  if(NOT lines)
    message(FATAL_ERROR "${about} gives no \"title: ...\" line")
  endif()
  list(GET lines 0 line)
  string(REGEX REPLACE "^title:[ \t]*" "" title "${line}")
  set(${out} "${title}" PARENT_SCOPE)
endfunction()

zd_title(${SRC}/about.txt first)
set(text "# The shipped game: a level pack of zeltrona drubis (zdtool pack check checks it)\n")
string(APPEND text "name: zeltrona drubis -part xiro-\nauthor: the zeltrona developers\nlicence: MIT\n")
string(APPEND text "level: . ${first}\n")
foreach(n IN LISTS LEVELS)
  zd_title(${SRC}/campaign/${n}/about.txt title)
  string(APPEND text "level: ${n} ${title}\n")
endforeach()
file(WRITE ${OUT}.new "${text}")
file(RENAME ${OUT}.new ${OUT})
