// Every configuration and identity record against its hand-written golden
// file: the golden text reads as the branch built in code, the branch built
// in code writes exactly the golden text, and the text survives a round trip
// through both readers.
#include <gtest/gtest.h>

#include <string>

#include "config_ayuda.hpp"
#include "modelo/demo_config.hpp"
#include "modelo/huellas.hpp"

namespace config_fixtures_test {

namespace demo = modelo::demo_config;

/// A registration lookup's answer for user 2 with fingers 2 and 7 stored.
modelo::huellas::InfoRegistro info_registro() {
  modelo::huellas::InfoRegistro r{2, "María López", {}};
  r.huellas_capt.insertar(2, true);
  r.huellas_capt.insertar(7, true);
  r.huellas_capt.insertar(1, false);
  return r;
}

template <class T>
void comparar(const std::string& archivo, const T& en_codigo) {
  SCOPED_TRACE(archivo);
  const std::string golden = config_prueba::fixture(archivo);
  ASSERT_FALSE(golden.empty()) << "missing fixture";
  EXPECT_EQ(modelo::serializar(en_codigo), golden);
  const T leido = config_prueba::ida_y_vuelta<T>(golden);
  EXPECT_TRUE(leido == en_codigo);
}

TEST(ConfigFixtures, RegistrosSueltos) {
  comparar("pandora.json", demo::pandora());
  comparar("identidad.json", demo::identidad());
  comparar("configuracion.json", demo::configuracion());
  comparar("vars.json", demo::vars_local());
  comparar("volatil.json", demo::volatil());
  comparar("info_registro.json", info_registro());
}

TEST(ConfigFixtures, Tablas) {
  comparar("terminales.json", demo::terminales());
  comparar("impresoras.json", demo::impresoras());
  comparar("pisos.json", demo::pisos());
  comparar("permisos.json", demo::permisos());
  comparar("usuarios.json", demo::usuarios());
  comparar("usuarios_hll.json", demo::usuarios_hll());
  comparar("empleados.json", demo::empleados());
  comparar("empleados_hll.json", demo::empleados_hll());
  comparar("clientes.json", demo::clientes());
  comparar("tipo_anulacion_art.json", demo::tipos_anulacion());
  comparar("configs_interfaz.json", demo::configs_interfaz());
}

TEST(ConfigFixtures, LaSucursalEsCoherente) {
  const demo::Sucursal s = demo::sucursal();
  EXPECT_TRUE(modelo::pandora::es_servidor_local(s.pandora, s.configuracion.servidor_local));
  EXPECT_EQ(s.pandora.hll, s.configuracion.servidor_local_hll);
  EXPECT_TRUE(s.terminales.contiene(s.pandora.id_disp));
  EXPECT_TRUE(s.configs_interfaz.contiene(s.pandora.id_disp));
  // Every demo user logs in with its code, except the inactive one.
  for (const auto& [id, u] : s.usuarios) {
    auto r = modelo::usuarios::verificar_codigo(s.usuarios, s.permisos, u.pass_pos_usu,
                                                s.identidad.id_suc);
    EXPECT_EQ(r.has_value(), modelo::usuarios::activo(u)) << id;
  }
  // A kitchen display of the branch is never its local server.
  EXPECT_FALSE(modelo::pandora::es_servidor_local(demo::pandora(1, modelo::TipoDisp::Vid), 1));
}

}  // namespace
