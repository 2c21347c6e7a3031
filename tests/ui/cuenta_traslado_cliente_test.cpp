// Moving lines from a terminal that is not the local server: the demo
// branch's server in-process on 127.19.71.9 and a terminal with its own
// folder and context. The move job pulls first and moves the lines by the
// ids selected at launch: a newer copy of the source still moves them;
// lines cancelled on the server meanwhile move nothing. The same terminal
// with its server down: one account per new-account dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "arnes.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/nueva_cuenta.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/cuenta/trasladar.hpp"
#include "sistema/contadores.hpp"

namespace cuenta_traslado_cliente_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using namespace std::chrono_literals;

struct TrasladoCliente : ::testing::Test, prueba_cliente::ServidorYTerminal {
  static constexpr int kRed = 71;
  std::string id_origen, id_destino;
  sistema::Parte<Cuenta> origen, destino;

  void SetUp() override {
    SALTAR_SIN_ICMP();
    ASSERT_NO_FATAL_FAILURE(unir(kRed));
    librerias::vireon::cliente::cambio_sincronizado(t->ctx, [&] {
      auto a = basedatos::cuentas::nueva_cuenta(t->ctx, 7, 2);
      auto b = basedatos::cuentas::nueva_cuenta(t->ctx, 8, 2);
      ASSERT_TRUE(a && b);
      id_origen = a->id;
      id_destino = b->id;
      origen = a->cuenta;
      destino = b->cuenta;
      auto g = origen->bloquear();
      g->partidas = {enviada("l1"), enviada("l2")};
      ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(t->ctx, *g));
    });
    ASSERT_TRUE(origen && destino);
  }
  ~TrasladoCliente() override {
    if (t) t->ctx.pantalla_pendiente->bloquear()->reset();
  }

  static Partida enviada(std::string id) {
    Partida p;
    p.id = std::move(id);
    p.activo = true;
    p.id_art = 1;
    p.mult = librerias::Decimal(1);
    p.cant = librerias::Decimal(1);
    p.pu = librerias::Decimal(10);
    p.id_ord = "o1";
    return p;
  }
  // A change of the source made on the server after the terminal's copy.
  void en_el_servidor(const std::function<void(Cuenta&)>& cambio) {
    auto m = s.ctx.sistema.cuentas->bloquear();
    auto* c = m->buscar(id_origen);
    ASSERT_TRUE(c);
    auto g = (*c)->bloquear();
    cambio(*g);
    ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(s.ctx, *g));
  }
  void trasladar() {
    modelo::pisos::Mesa mesa;
    mesa.id = 8;
    cuenta::lanzar_trasladar(t->ctx, cuenta::ArgsTrasladar{mesa, id_destino, origen, destino, {"l1"}});
    ASSERT_TRUE(cuenta::esperar_acciones(60s));
  }
};

TEST_F(TrasladoCliente, UnaCopiaMasNuevaDelOrigenAunMueveLasLineas) {
  en_el_servidor([](Cuenta& c) {
    c.nom = "Renombrada";
    c.partidas.push_back(enviada("l3"));
  });
  trasladar();
  // The pulled copy replaced this terminal's: its selection is gone, but
  // the line chosen at launch moved, on both sides.
  const Cuenta aqui = origen->copia();
  EXPECT_EQ(aqui.nom, "Renombrada");
  ASSERT_EQ(aqui.partidas.size(), 2u);
  EXPECT_EQ(aqui.partidas[0].id, "l2");
  const Cuenta alla_o = cuenta_del_servidor(id_origen), alla_d = cuenta_del_servidor(id_destino);
  ASSERT_EQ(alla_o.partidas.size(), 2u);
  ASSERT_EQ(alla_d.partidas.size(), 1u);
  EXPECT_EQ(alla_d.partidas[0].id, "l1");
  ASSERT_EQ(alla_d.partidas[0].traslados.size(), 1u);
  EXPECT_EQ(alla_d.partidas[0].traslados[0].id_c_org, id_origen);
  auto* siguiente = dynamic_cast<cuenta::PantallaCuenta*>(t->ctx.pantalla_pendiente->bloquear()->get());
  ASSERT_TRUE(siguiente);
  EXPECT_EQ(siguiente->id_por_cargar, id_destino);
}

TEST_F(TrasladoCliente, LineasAnuladasEnElServidorNoSeMueven) {
  en_el_servidor([](Cuenta& c) {
    c.partidas[0].activo = false;
    c.partidas[0].anulacion = "an1";
  });
  const auto version_d = cuenta_del_servidor(id_destino);
  trasladar();
  bool aviso = false;
  for (const auto& m : t->ctx.mensajes->bloquear()->mensajes)
    if (m.texto == "Seleccione por lo menos un artículo") aviso = true;
  EXPECT_TRUE(aviso);
  EXPECT_EQ(origen->bloquear()->partidas.size(), 2u);
  EXPECT_TRUE(destino->bloquear()->partidas.empty());
  EXPECT_TRUE(cuenta_del_servidor(id_destino).partidas.empty());
  EXPECT_FALSE(*t->ctx.pantalla_pendiente->bloquear());
  (void)version_d;
}

// A creation waits for the server: a second tap on "Crear cuenta" meanwhile
// starts nothing, "Cancelar" still closes, and once the server is back the
// one account exists on both sides.
TEST_F(TrasladoCliente, CrearCuentaConElServidorCaidoDaUnaSola) {
  const std::uint16_t puerto = s.puerto;
  s.detener();
  const auto aqui = t->ctx.sistema.cuentas->bloquear()->size();
  const auto alla = s.ctx.sistema.cuentas->bloquear()->size();
  modelo::pisos::Mesa mesa;
  mesa.id = 9;
  mesa.nom = "M9";
  paneles::ventas::ModalNuevaCuenta m = paneles::ventas::modo_restaurante::nuevo_modal_comensales(mesa);
  m.texto_comensales = "2";
  arnes::Arnes a;
  a.dibujar = [&] {
    controles_ui::disposicion::panel_central("pantalla", {},
                                             [&] { paneles::ventas::mostrar_modal_nueva_cuenta(t->ctx, m); });
    controles_ui::elevar_capas(*t->ctx.capas_modal);
  };
  a.cuadro(2);
  const auto* crear = a.buscar("crear nueva cuenta");
  ASSERT_TRUE(crear);
  a.mover(ImVec2((crear->min.x + crear->max.x) / 2, (crear->min.y + crear->max.y) / 2));
  a.cuadro();
  // Two taps as close as a press and a release each allow.
  for (int i = 0; i < 2; ++i) {
    a.presionar();
    a.cuadro();
    a.soltar();
    a.cuadro();
  }
  EXPECT_TRUE(m.creando);
  EXPECT_EQ(cuenta::acciones_en_curso(), 1u);
  EXPECT_FALSE(*m.creada->bloquear());
  ASSERT_TRUE(a.clic("cancelar nueva cuenta"));
  EXPECT_TRUE(*m.creada->bloquear());
  EXPECT_EQ(t->ctx.sistema.cuentas->bloquear()->size(), aqui);

  s.servir(prueba_cliente::ip(kRed, 9), puerto);
  ASSERT_TRUE(cuenta::esperar_acciones(60s));
  EXPECT_EQ(t->ctx.sistema.cuentas->bloquear()->size(), aqui + 1);
  EXPECT_EQ(s.ctx.sistema.cuentas->bloquear()->size(), alla + 1);
  const std::optional<std::string> id = m.id_nueva->copia();
  ASSERT_TRUE(id);
  const Cuenta nueva = cuenta_del_servidor(*id);
  EXPECT_EQ(nueva.ms, 9);
  EXPECT_EQ(nueva.num_comensales, 2u);
}

}  // namespace cuenta_traslado_cliente_test
