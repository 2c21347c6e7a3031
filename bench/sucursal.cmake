# bench_sucursal runs the whole branch in-process (tests/comun/sucursal.*).
target_link_libraries(bench_${name} PRIVATE quovi_sucursal_prueba)
