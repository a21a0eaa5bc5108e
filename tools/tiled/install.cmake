# Installs the Tiled extension naming the installed zdtool, ZDTOOL, in JS's
# quoting. Set by the install rule: JS (the source), WORK (a scratch folder),
# DEST (the folder it goes to, under the prefix).
string(REPLACE "\\" "\\\\" quoted "${ZDTOOL}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
file(READ "${JS}" text)
string(FIND "${text}" "const zdtool = \"zdtool\";" at)
if(at LESS 0)
  message(FATAL_ERROR "${JS} names no zdtool to fill in")
endif()
string(REPLACE "const zdtool = \"zdtool\";" "const zdtool = \"${quoted}\";" text "${text}")
file(WRITE "${WORK}/zeltrona.js" "${text}")
file(INSTALL DESTINATION "${DEST}" TYPE FILE FILES "${WORK}/zeltrona.js")
