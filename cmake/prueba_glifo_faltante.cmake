# Runs the icon glyph step with GLIFO taken out of the codepoint list, and
# with GLIFO given a code point the font lacks, and checks that each run
# fails, names ICONO and writes no output; then runs it with the whole list
# and checks that it succeeds.
#   cmake -DGENERADOR=… -DFUENTE=… -DCODIGOS=… -DGLIFO=… -DICONO=… -DCARPETA=… -P prueba_glifo_faltante.cmake
foreach(v GENERADOR FUENTE CODIGOS GLIFO ICONO CARPETA)
  if(NOT ${v})
    message(FATAL_ERROR "prueba_glifo_faltante: ${v} is required")
  endif()
endforeach()
file(REMOVE_RECURSE ${CARPETA})
file(MAKE_DIRECTORY ${CARPETA})

file(STRINGS ${CODIGOS} lineas)
set(sin_glifo "")
set(fuera_de_la_fuente "")
set(quitadas 0)
foreach(l IN LISTS lineas)
  if(l MATCHES "^[ \t]*\"?${GLIFO}\"?[: \t]")
    math(EXPR quitadas "${quitadas} + 1")
    # The letter A, which the icon font does not hold.
    string(APPEND fuera_de_la_fuente "\"${GLIFO}\": 41,\n")
  else()
    string(APPEND sin_glifo "${l}\n")
    string(APPEND fuera_de_la_fuente "${l}\n")
  endif()
endforeach()
if(NOT quitadas EQUAL 1)
  message(FATAL_ERROR "prueba_glifo_faltante: \"${GLIFO}\" stands ${quitadas} times in ${CODIGOS}, expected once")
endif()
file(WRITE ${CARPETA}/sin_glifo ${sin_glifo})
file(WRITE ${CARPETA}/fuera_de_la_fuente ${fuera_de_la_fuente})

foreach(caso sin_glifo fuera_de_la_fuente)
  execute_process(COMMAND ${GENERADOR} ${FUENTE} ${CARPETA}/${caso} ${CARPETA}/iconos.cpp
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${caso}: the glyph step succeeded")
  endif()
  string(FIND "${err}" "${ICONO}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "${caso}: the failure does not name ${ICONO}:\n${err}")
  endif()
  if(EXISTS ${CARPETA}/iconos.cpp OR EXISTS ${CARPETA}/iconos.cpp.tmp)
    message(FATAL_ERROR "${caso}: the failed glyph step left an output behind")
  endif()
  message(STATUS "${caso}: ${err}")
endforeach()

execute_process(COMMAND ${GENERADOR} ${FUENTE} ${CODIGOS} ${CARPETA}/iconos.cpp
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${CARPETA}/iconos.cpp)
  message(FATAL_ERROR "the glyph step fails with the whole list (${rc}):\n${err}")
endif()
file(REMOVE_RECURSE ${CARPETA})
