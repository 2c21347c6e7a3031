# bench_respaldo backs up pending logs to the stand-in cloud over TLS on
# 127.0.0.1; its yardsticks are bare libcurl POSTs and plain file writes.
target_link_libraries(bench_${name} PRIVATE quovi_nube_local quovi_datos_demo CURL::libcurl)
