# Quotes a path for a desktop entry's Exec key: an argument holding a
# reserved character goes in double quotes with " ` $ \ escaped, and then
# the key's string value escapes every backslash again; % is doubled.
function(zd_exec_quote out path)
  set(arg "${path}")
  string(REPLACE "%" "%%" arg "${arg}")
  if(arg MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" arg "${arg}")
    string(REPLACE "\"" "\\\"" arg "${arg}")
    string(REPLACE "`" "\\`" arg "${arg}")
    string(REPLACE "$" "\\$" arg "${arg}")
    set(arg "\"${arg}\"")
    string(REPLACE "\\" "\\\\" arg "${arg}")
  endif()
  set(${out} "${arg}" PARENT_SCOPE)
endfunction()
