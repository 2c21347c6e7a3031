// The screens' refresh from the local server, with a server and a terminal
// of the demo branch in one process on 127.19.47.x: a closed account made on
// the server appears in the terminal's report after the refresh, the
// closed-accounts viewer opens on the pulled copy, and a reopening made on
// the terminal reaches the server.
#include <gtest/gtest.h>

#include "../basedatos/entorno.hpp"
#include "../librerias/vireon/cliente_comun.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "modelo/vars.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "paneles/reportes/ventas_generales.hpp"
#include "sistema/sincronizar.hpp"

namespace sincronizar_test {

using namespace prueba_cliente;
using basedatos::cuentas::Cuenta;
using datos_demo::Rol;
namespace cc = paneles::funciones::cuentas_cerradas;
namespace vg = paneles::reportes::ventas_generales;

TEST(SincronizarReportes, LoCerradoEnElServidorLlegaALaTerminalYLaReaperturaVuelve) {
  SALTAR_SIN_ICMP();
  Nodo s(Rol::servidor);
  s.servir(ip(47, 9));
  Nodo t(Rol::terminal, 2, entorno(47, s.puerto, 5));
  const auto dob = s.ctx.sistema.vars->bloquear()->dob;

  // On the server the refresh starts nothing.
  EXPECT_TRUE(sistema::lanzar_sincronizar(s.ctx));
  EXPECT_EQ(s.conexion().estado->copia().ocupado, 0u);

  Cuenta c;
  c.id = "CERRADA-1";
  c.nom = "C1";
  c.cerrado = true;
  c.dob = dob;
  c.total = librerias::Decimal::desde_texto("80").value();
  c.num_comensales = 2;
  c.registro.usu = 1;
  s.ctx.sistema.cuentas->bloquear()->insertar(c.id, sistema::nueva_parte<Cuenta>(c));
  ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(s.ctx, c));
  EXPECT_EQ(vg::agregar(t.ctx, dob).num_cuentas, 0u);

  sistema::sincronizar_con_servidor(t.ctx);
  EXPECT_EQ(t.estado().ocupado, 0u) << "the busy mark is lowered at the end";
  const auto r = vg::agregar(t.ctx, dob);
  EXPECT_EQ(r.num_cuentas, 1u);
  EXPECT_EQ(r.num_comensales, 2u);

  // The viewer opens after a pull, on the terminal's map entry.
  sistema::Parte<Cuenta> en_terminal;
  {
    auto m = t.ctx.sistema.cuentas->bloquear();
    ASSERT_TRUE(m->buscar(c.id));
    en_terminal = *m->buscar(c.id);
  }
  auto modales = sistema::nueva_parte<std::optional<cc::VisorCuentaCerrada>>();
  cc::abrir_visor_cliente(t.ctx, modales, en_terminal);
  ASSERT_TRUE(modales->bloquear()->has_value());
  EXPECT_EQ((*modales->bloquear())->cuenta, en_terminal);

  // The reopening on the terminal: its push brings it to the server.
  auto cerrar = sistema::nueva_parte<bool>(false);
  cc::reabrir_cliente(t.ctx, cc::SolicitudReapertura{"Cliente regresó", "Reabierta", cerrar, en_terminal, {}});
  EXPECT_TRUE(*cerrar->bloquear());
  sistema::Parte<Cuenta> en_servidor;
  {
    auto m = s.ctx.sistema.cuentas->bloquear();
    ASSERT_TRUE(m->buscar(c.id));
    en_servidor = *m->buscar(c.id);
  }
  const Cuenta final = en_servidor->copia();
  EXPECT_FALSE(final.cerrado);
  ASSERT_EQ(final.reaperturas.size(), 1u);
  EXPECT_EQ(final.reaperturas[0].motivo, "Cliente regresó");
  EXPECT_EQ(final.reaperturas[0].registro.trm, 2);
  EXPECT_EQ(vg::agregar(s.ctx, dob).num_cuentas, 0u) << "a reopened account leaves the report";
}

}  // namespace sincronizar_test

namespace sincronizar_test {

// The local server's store fails the account's write: the reopening stays in
// memory, the store's text is posted in red for 6 s, the log entry and the
// confirmation follow.
TEST(SincronizarReportes, ReaperturaConEscrituraFallidaEnElServidor) {
  Nodo s(Rol::servidor);
  Cuenta c;
  c.id = "CERRADA-2";
  c.nom = "C2";
  c.cerrado = true;
  c.dob = s.ctx.sistema.vars->bloquear()->dob;
  auto parte = sistema::nueva_parte<Cuenta>(c);
  s.ctx.sistema.cuentas->bloquear()->insertar(c.id, parte);
  auto fallas = std::make_shared<prueba::FallasArchivos>();
  fallas->agregar({prueba::Llamada::renombrar, 1});
  basedatos::archivos::poner_sistema_archivos(fallas);
  auto cerrar = sistema::nueva_parte<bool>(false);
  cc::reabrir(s.ctx, cc::SolicitudReapertura{"m", "Reabierta", cerrar, parte, {}});
  basedatos::archivos::poner_sistema_archivos(nullptr);
  EXPECT_GE(fallas->cuenta(prueba::Llamada::renombrar), 1);
  EXPECT_FALSE(parte->bloquear()->cerrado);
  EXPECT_EQ(parte->bloquear()->reaperturas.size(), 1u);
  EXPECT_TRUE(*cerrar->bloquear());
  const auto m = s.ctx.mensajes->copia().mensajes;
  ASSERT_GE(m.size(), 2u);
  EXPECT_NE(m[m.size() - 2].texto.find("No se pudo guardar la cuenta C2"), std::string::npos) << m[m.size() - 2].texto;
  EXPECT_EQ(m[m.size() - 2].duracion_ms, 6000);
  EXPECT_EQ(m.back().texto, "Reabierta");
}

}  // namespace sincronizar_test
