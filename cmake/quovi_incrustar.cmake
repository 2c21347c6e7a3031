# quovi_incrustar(<target> <identifier> <file>): compiles the bytes of <file>
# into <target> as incrustado::<identifier> and incrustado::<identifier>_tam.
function(quovi_incrustar destino nombre archivo)
  set(salida ${CMAKE_BINARY_DIR}/incrustado/${nombre}.cpp)
  add_custom_command(
    OUTPUT ${salida}
    COMMAND ${CMAKE_COMMAND} -DENTRADA=${archivo} -DSALIDA=${salida} -DNOMBRE=${nombre}
            -P ${PROJECT_SOURCE_DIR}/cmake/incrustar.cmake
    DEPENDS ${archivo} ${PROJECT_SOURCE_DIR}/cmake/incrustar.cmake
    COMMENT "Embedding ${archivo}"
    VERBATIM)
  target_sources(${destino} PRIVATE ${salida})
endfunction()

# quovi_buscar_fuente(<variable> <file name> <paths...>): the first packaged
# copy of a font file; configuring fails with a hint when none is installed.
function(quovi_buscar_fuente variable nombre)
  find_file(${variable} ${nombre} PATHS ${ARGN} NO_DEFAULT_PATH NO_CACHE)
  if(NOT ${variable})
    message(FATAL_ERROR "Font ${nombre} not found (looked in ${ARGN}); run scripts/install-deps")
  endif()
  set(${variable} ${${variable}} PARENT_SCOPE)
endfunction()
