// Background account actions from a terminal that is not the local server:
// the demo branch's server in-process on 127.19.70.9, a terminal finding it
// on its loopback /24, each with its own folder, context and fixed clock.
// The job pulls, changes and pushes; with the server stopped it retries
// showing nothing and sends once the server is back; a failing change still
// pushes and lowers the busy count; a rename of an account with an unsent line pushes
// nothing for it.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "basedatos/cuentas_abiertas.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "sistema/contadores.hpp"

namespace cuenta_acciones_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using namespace std::chrono_literals;

struct Acciones : ::testing::Test, prueba_cliente::ServidorYTerminal {
  static constexpr int kRed = 70;
  std::string id;
  sistema::Parte<Cuenta> parte;

  void SetUp() override {
    SALTAR_SIN_ICMP();
    ASSERT_NO_FATAL_FAILURE(unir(kRed));
    librerias::vireon::cliente::cambio_sincronizado(t->ctx, [&] {
      auto c = basedatos::cuentas::nueva_cuenta(t->ctx, 7, 2);
      ASSERT_TRUE(c);
      id = c->id;
      parte = c->cuenta;
    });
    ASSERT_TRUE(parte);
  }

  Cuenta del_servidor() { return cuenta_del_servidor(id); }

  static Partida sin_enviar(std::string id_linea) {
    Partida p;
    p.id = std::move(id_linea);
    p.activo = true;
    p.id_art = 1;
    p.mult = librerias::Decimal(1);
    p.cant = librerias::Decimal(1);
    p.pu = librerias::Decimal(10);
    return p;
  }

  std::uint32_t ocupado() { return t->ctx.vireon->bloquear()->conexion.estado->bloquear()->ocupado; }
};

TEST_F(Acciones, EnviarDesdeUnaTerminalLlegaAlServidor) {
  parte->bloquear()->partidas = {sin_enviar("p1"), sin_enviar("p2")};
  cuenta::lanzar_comandar(t->ctx, parte);
  ASSERT_TRUE(cuenta::esperar_acciones(60s));
  const Cuenta aqui = parte->copia();
  ASSERT_EQ(aqui.partidas.size(), 2u);
  EXPECT_FALSE(aqui.partidas[0].id_ord.empty());
  const Cuenta alla = del_servidor();
  ASSERT_EQ(alla.partidas.size(), 2u);
  EXPECT_EQ(alla.partidas[0].id_ord, aqui.partidas[0].id_ord);
  EXPECT_EQ(alla.partidas[1].id_ord, aqui.partidas[0].id_ord);
  EXPECT_EQ(ocupado(), 0u);
}

TEST_F(Acciones, ConElServidorDetenidoNadaSeMuestraYAlVolverLlegan) {
  const std::uint16_t puerto = s.puerto;
  s.detener();
  parte->bloquear()->partidas = {sin_enviar("p1"), sin_enviar("p2")};
  const auto avisos_antes = t->ctx.mensajes->bloquear()->mensajes.size();
  cuenta::lanzar_comandar(t->ctx, parte);
  // The job meets the stopped server and retries under the connection
  // window: nothing is posted and the lines keep their mark.
  for (int i = 0; i < 4000 && !t->estado().reconectar; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(t->estado().reconectar) << "the job lost the server";
  EXPECT_EQ(cuenta::acciones_en_curso(), 1u);
  EXPECT_GT(ocupado(), 0u);
  EXPECT_EQ(t->ctx.mensajes->bloquear()->mensajes.size(), avisos_antes);
  for (const Partida& p : parte->copia().partidas) EXPECT_TRUE(p.id_ord.empty()) << p.id;

  s.servir(prueba_cliente::ip(kRed, 9), puerto);
  ASSERT_TRUE(cuenta::esperar_acciones(60s));
  const Cuenta aqui = parte->copia();
  ASSERT_EQ(aqui.partidas.size(), 2u);
  EXPECT_FALSE(aqui.partidas[0].id_ord.empty()) << "sent: the unsent mark is gone";
  EXPECT_EQ(aqui.partidas[1].id_ord, aqui.partidas[0].id_ord);
  const Cuenta alla = del_servidor();
  ASSERT_EQ(alla.partidas.size(), 2u);
  EXPECT_EQ(alla.partidas[0].id_ord, aqui.partidas[0].id_ord);
  EXPECT_EQ(alla.partidas[1].id_ord, aqui.partidas[0].id_ord);
  EXPECT_EQ(ocupado(), 0u);
  EXPECT_EQ(t->estado().error, std::nullopt);
}

TEST_F(Acciones, DosRenombresSeguidosEnOrden) {
  cuenta::lanzar_renombrar_cuenta(t->ctx, "Uno", parte);
  cuenta::lanzar_renombrar_cuenta(t->ctx, "Dos", parte);
  ASSERT_TRUE(cuenta::esperar_acciones(60s));
  EXPECT_EQ(parte->bloquear()->nom, "Dos");
  EXPECT_EQ(del_servidor().nom, "Dos");
  EXPECT_EQ(ocupado(), 0u);
}

TEST_F(Acciones, UnCambioQueFallaEmpujaYBajaLaMarca) {
  cuenta::lanzar_accion(t->ctx, [p = parte](const sistema::Contexto& c) {
    {
      auto g = p->bloquear();
      g->nom = "Antes del fallo";
      ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(c, *g));
    }
    throw std::runtime_error("roto");
  });
  ASSERT_TRUE(cuenta::esperar_acciones(60s));
  EXPECT_EQ(del_servidor().nom, "Antes del fallo");
  EXPECT_EQ(ocupado(), 0u);
  bool panico = false;
  for (const auto& m : t->ctx.mensajes->bloquear()->mensajes)
    if (m.texto == "Pánico: roto" && !m.temporal) panico = true;
  EXPECT_TRUE(panico);
}

TEST_F(Acciones, RenombrarConLineaSinEnviarNoEmpujaLaCuenta) {
  const std::string antes = del_servidor().nom;
  parte->bloquear()->partidas = {sin_enviar("p1")};
  cuenta::lanzar_renombrar_cuenta(t->ctx, "Nueva", parte);
  ASSERT_TRUE(cuenta::esperar_acciones(60s));
  EXPECT_EQ(parte->bloquear()->nom, "Nueva");
  EXPECT_EQ(del_servidor().nom, antes);
  EXPECT_TRUE(del_servidor().partidas.empty());
}

}  // namespace cuenta_acciones_test
