#include "sincronizador/servicios_nube.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace servicios_nube_test {

using sincronizador::PuntoNube;

TEST(ServiciosNube, DireccionesConSusValoresPorDefecto) {
  ::unsetenv("QUOVI_CELVO_URL");
  ::unsetenv("QUOVI_REPOSITORIO_URL");
  ::unsetenv("QUOVI_CA_ARCHIVO");
  ::unsetenv("QUOVI_HTTP_LOOPBACK");
  EXPECT_EQ(sincronizador::url_celvo(), "https://celvo.quovi.example/_celvo");
  EXPECT_EQ(sincronizador::url_repositorio(), "https://repo.quovi.example");
  EXPECT_EQ(sincronizador::archivo_ca(), "");
  EXPECT_FALSE(sincronizador::http_loopback_permitido());

  ::setenv("QUOVI_CELVO_URL", "https://127.0.0.1:4443", 1);
  ::setenv("QUOVI_REPOSITORIO_URL", "https://127.0.0.2:4443", 1);
  ::setenv("QUOVI_HTTP_LOOPBACK", "1", 1);
  EXPECT_EQ(sincronizador::url_celvo(), "https://127.0.0.1:4443/_celvo");
  EXPECT_EQ(sincronizador::url_repositorio(), "https://127.0.0.2:4443");
  EXPECT_TRUE(sincronizador::http_loopback_permitido());
  ::unsetenv("QUOVI_CELVO_URL");
  ::unsetenv("QUOVI_REPOSITORIO_URL");
  ::unsetenv("QUOVI_HTTP_LOOPBACK");
}

TEST(ServiciosNube, CadaRolTieneSuIdYSuAjuste) {
  std::set<std::string> ids, variables;
  for (const auto& fila : sincronizador::TABLA_PUNTOS_NUBE) {
    ::unsetenv(fila.variable);
    EXPECT_EQ(sincronizador::id_punto(fila.rol), fila.id);
    ids.insert(std::string(fila.id));
    variables.insert(fila.variable);
  }
  EXPECT_EQ(ids.size(), sincronizador::TABLA_PUNTOS_NUBE.size());
  EXPECT_EQ(variables.size(), sincronizador::TABLA_PUNTOS_NUBE.size());

  ::setenv("QUOVI_ID_CELVO_TRM", "otro-id-de-la-instalacion-000001", 1);
  EXPECT_EQ(sincronizador::id_punto(PuntoNube::celvo_terminal), "otro-id-de-la-instalacion-000001");
  EXPECT_NE(sincronizador::id_punto(PuntoNube::celvo_kds), "otro-id-de-la-instalacion-000001");
  ::unsetenv("QUOVI_ID_CELVO_TRM");
  EXPECT_FALSE(sincronizador::id_punto_valido("corto"));
  EXPECT_FALSE(sincronizador::id_punto_valido("con espacio 0000000000000000000"));
}

}  // namespace
