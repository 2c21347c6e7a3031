# bench_catalogo downloads the catalogue from the stand-in cloud over TLS on
# 127.0.0.1; its yardstick is bare libcurl with OpenSSL enciphering.
target_link_libraries(bench_${name} PRIVATE quovi_nube_local quovi_datos_demo CURL::libcurl OpenSSL::Crypto)
