# Turns one binary file into a C++ source that holds its bytes.
#   cmake -DENTRADA=<file> -DSALIDA=<file.cpp> -DNOMBRE=<identifier> -P incrustar.cmake
# The bytes become one string literal of hexadecimal escapes (compiles far
# faster than an initializer list); the size is stored beside it, so the
# terminating zero of the literal is never counted.
if(NOT ENTRADA OR NOT SALIDA OR NOT NOMBRE)
  message(FATAL_ERROR "incrustar.cmake: ENTRADA, SALIDA and NOMBRE are required")
endif()
file(READ "${ENTRADA}" hex HEX)
string(LENGTH "${hex}" largo_hex)
math(EXPR tam "${largo_hex} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" literal "${hex}")
file(WRITE "${SALIDA}.tmp"
  "// Generated from ${ENTRADA}; do not edit.\n"
  "#include <cstddef>\n"
  "namespace incrustado {\n"
  "extern const unsigned char ${NOMBRE}[];\n"
  "extern const std::size_t ${NOMBRE}_tam;\n"
  "alignas(16) const unsigned char ${NOMBRE}[] = \"${literal}\";\n"
  "const std::size_t ${NOMBRE}_tam = ${tam};\n"
  "}  // namespace incrustado\n")
file(RENAME "${SALIDA}.tmp" "${SALIDA}")
