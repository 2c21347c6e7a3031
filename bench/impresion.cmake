# bench_impresion prints kitchen tickets on the virtual printer (tools/).
target_link_libraries(bench_${name} PRIVATE quovi_impresora_virtual)
