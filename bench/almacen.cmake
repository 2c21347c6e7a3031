# Yardstick of bench_almacen: SQLite (libsqlite3-dev), and the demo branch's
# catalogue for the load.
find_package(SQLite3 REQUIRED)
target_link_libraries(bench_${name} PRIVATE SQLite::SQLite3 quovi_datos_demo)
