# Writes a C++ source holding the bytes of INPUT as the array SYMBOL.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}"
  "// Generated from ${INPUT}.\n#include <cstdint>\n"
  "extern const unsigned char ${SYMBOL}[];\nextern const uint32_t ${SYMBOL}Size;\n"
  "const unsigned char ${SYMBOL}[] = {${bytes}};\n"
  "const uint32_t ${SYMBOL}Size = ${size};\n")
