# Yardsticks of bench_json: nlohmann-json (header only) and simdjson.
find_package(simdjson REQUIRED)
find_package(nlohmann_json REQUIRED)
target_link_libraries(bench_${name} PRIVATE simdjson::simdjson nlohmann_json::nlohmann_json)
