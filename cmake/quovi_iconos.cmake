# The built-in icons drawn from Material Icons (Debian's
# fonts-material-design-icons-iconfont): the build tool quovi-glifos reads
# each glyph that src/sistema/iconos_glifos.hpp names from the package's
# codepoint list and the font, and writes them as SVG documents into a
# source of the library. A glyph name missing from the list or the font
# fails the build naming the icon.
set(QUOVI_ICONOS_DIR /usr/share/fonts-material-design-icons-iconfont)
find_file(QUOVI_ICONOS_FUENTE MaterialIcons-Regular.ttf
  PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH NO_CACHE)
find_file(QUOVI_ICONOS_CODIGOS _variables.scss PATHS ${QUOVI_ICONOS_DIR}/scss NO_DEFAULT_PATH NO_CACHE)
if(NOT QUOVI_ICONOS_FUENTE OR NOT QUOVI_ICONOS_CODIGOS)
  message(FATAL_ERROR "Material Icons font or its codepoint list not found; run scripts/install-deps")
endif()

add_executable(quovi-glifos ${PROJECT_SOURCE_DIR}/tools/glifos_svg/glifos_svg.cpp)
target_include_directories(quovi-glifos PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(quovi-glifos PRIVATE ${QUOVI_WARNINGS})
target_link_libraries(quovi-glifos PRIVATE PkgConfig::FREETYPE)

set(QUOVI_ICONOS_SALIDA ${CMAKE_BINARY_DIR}/incrustado/iconos_glifos.cpp)
add_custom_command(
  OUTPUT ${QUOVI_ICONOS_SALIDA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/incrustado
  COMMAND $<TARGET_FILE:quovi-glifos> ${QUOVI_ICONOS_FUENTE} ${QUOVI_ICONOS_CODIGOS} ${QUOVI_ICONOS_SALIDA}
  DEPENDS quovi-glifos ${QUOVI_ICONOS_FUENTE} ${QUOVI_ICONOS_CODIGOS}
  COMMENT "Turning the icon glyphs into SVG documents"
  VERBATIM)
target_sources(quovi PRIVATE ${QUOVI_ICONOS_SALIDA})

# The same step with one glyph name taken out of the codepoint list must
# fail and name the icon that lost its glyph.
enable_testing()
add_test(NAME iconos_glifo_faltante
  COMMAND ${CMAKE_COMMAND} -DGENERADOR=$<TARGET_FILE:quovi-glifos> -DFUENTE=${QUOVI_ICONOS_FUENTE}
          -DCODIGOS=${QUOVI_ICONOS_CODIGOS} -DGLIFO=restaurant -DICONO=sistema/ico_ventas_restaurante
          -DCARPETA=${CMAKE_BINARY_DIR}/iconos_glifo_faltante
          -P ${PROJECT_SOURCE_DIR}/cmake/prueba_glifo_faltante.cmake)
