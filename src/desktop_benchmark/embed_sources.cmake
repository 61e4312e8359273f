# Writes OUT: a C++ source holding the files of SOURCES ("|"-separated, in order) concatenated as one byte
# array, the text the benchmark fingerprints.
string(REPLACE "|" ";" files "${SOURCES}")
set(hex "")
foreach(file IN LISTS files)
  file(READ "${file}" bytes HEX)
  string(APPEND hex "${bytes}")
endforeach()
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${hex}")
# Line breaks every 32 bytes keep the generated file readable by tools.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" array "${array}")
file(WRITE "${OUT}.tmp" "#include <cstddef>\nnamespace quillon::desktop_benchmark {\n"
  "extern unsigned char const FINGERPRINTED_SOURCES[] = {\n${array}0x00};\n"
  "extern std::size_t const FINGERPRINTED_SOURCES_SIZE = ${size};\n}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
