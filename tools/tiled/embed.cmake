# Writes OUT, a C++ source defining NAME as the text of IN, so a program
# carries the file inside it.
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.part" "// Made from ${IN}; do not edit.\nextern const char ${NAME}[] = {\n${bytes}0};\n")
file(RENAME "${OUT}.part" "${OUT}")
