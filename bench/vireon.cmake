# bench_vireon runs the sync server over the demo branch's server folder;
# its yardstick is redis-server / redis-benchmark (package redis-server).
target_link_libraries(bench_${name} PRIVATE quovi_datos_demo)
