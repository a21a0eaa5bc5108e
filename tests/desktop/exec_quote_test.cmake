# zd_exec_quote against the desktop entry format's quoting rules.
include(${QUOTE})
set(cases
  "/usr/games/zeltrona|/usr/games/zeltrona"
  "/opt/my games/zeltrona|\"/opt/my games/zeltrona\""
  "/opt/100%/zeltrona|/opt/100%%/zeltrona"
  "/opt/a$b/zeltrona|\"/opt/a\\\\$b/zeltrona\""
  "/opt/it's/zeltrona|\"/opt/it's/zeltrona\""
  "/opt/back\\slash/zeltrona|\"/opt/back\\\\\\\\slash/zeltrona\""
  "/opt/say \"hi\"/zeltrona|\"/opt/say \\\\\"hi\\\\\"/zeltrona\"")
set(failed 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} path)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${case}" ${from} -1 want)
  zd_exec_quote(got "${path}")
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${path}: got [${got}], want [${want}]")
    set(failed 1)
  endif()
endforeach()
