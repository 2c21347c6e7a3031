// A payment taken on a terminal that is not the local server: the demo
// branch's server in-process on 127.19.71.9 and a terminal finding it on its
// loopback /24, each with its own folder and context. The registration
// pulls, adds and pushes; a second "Aceptar" while it runs adds nothing.
// A discount cancelled in the terminal's discounts dialog, and a line
// cancelled on the terminal, wait for the client service's next pass to
// reach the server's file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/modal.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "mensajes/confirmacion.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/descuentos.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "sistema/contadores.hpp"
#include "ui/arnes.hpp"

namespace pagos_cliente_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;
using namespace std::chrono_literals;

// Every test starts with one account already created in a synchronized change: `id` names it on
// both sides and `parte` is the terminal's live copy. The tests alter `parte`, run a pass with
// `cli::ejecutar`, and compare it with the server's account and its file.
struct Cliente : ::testing::Test, prueba_cliente::ServidorYTerminal {
  static constexpr int kRed = 71;
  std::string id;
  sistema::Parte<Cuenta> parte;

  void SetUp() override {
    SALTAR_SIN_ICMP();
    // A fatal assertion inside `unir` only leaves `unir`, so the wrapper is what stops SetUp
    // before it uses `t`.
    ASSERT_NO_FATAL_FAILURE(unir(kRed));
    prueba_cliente::corte_abierto({&s.ctx, &t->ctx}, "K2", 2);
    librerias::vireon::cliente::cambio_sincronizado(t->ctx, [&] {
      auto c = basedatos::cuentas::nueva_cuenta(t->ctx, 7, 2);
      ASSERT_TRUE(c);
      id = c->id;
      parte = c->cuenta;
    });
    // The ASSERT inside the lambda returns from the lambda alone; this second check is what ends
    // SetUp when no account was made.
    ASSERT_TRUE(parte);
  }

  Cuenta del_servidor() { return cuenta_del_servidor(id); }
  /// The server's account file, read back through the store.
  Cuenta archivo_del_servidor() {
    auto a = basedatos::leer_archivo<Cuenta>(s.ctx.carpeta, "data\\c\\", id, true);
    // Two levels of failure: the outer result holds a read error, the inner optional is empty when
    // there is no file. The message tells them apart.
    EXPECT_TRUE(a && *a) << (a ? "no file" : a.error());
    // After a failure the caller gets an empty account, so its own checks on sizes and lookups
    // fail instead of dereferencing nothing.
    return a && *a ? **a : Cuenta{};
  }
};

TEST_F(Cliente, UnPagoDelClienteLlegaAlServidorUnaVez) {
  auto m = cuenta::pagos::nuevo_modal(t->ctx, id, parte);
  modelo::catalogo::TipoPago efectivo;
  efectivo.id = 1;
  efectivo.activo = true;
  efectivo.tipo = modelo::ClasePago::F;
  efectivo.tipo_cambio = librerias::Decimal(1);
  auto e = cuenta::pagos::nuevo_intento(m, efectivo, t->ctx);
  ASSERT_TRUE(e);
  e->monto = "25";
  // The amount is typed text, so the entry's figures are derived again before registering; "25" at
  // an exchange rate of 1 becomes a sale of 25.
  cuenta::pagos::recalcular_entrada(*e);
  // Empty means no immediate error, not a finished payment: the work goes on in the background.
  // The ignored second call returns the same, so only the payment counts below tell them apart.
  EXPECT_EQ(cuenta::pagos::registrar_pago(*e, t->ctx), std::nullopt);
  EXPECT_EQ(cuenta::pagos::registrar_pago(*e, t->ctx), std::nullopt);  // while it runs: ignored
  // Nothing below may be read until the background registration ends; a timeout stops the test
  // here.
  ASSERT_TRUE(cuenta::esperar_acciones(60s));
  EXPECT_TRUE(*e->terminado->bloquear());
  EXPECT_EQ(parte->copia().pagos.size(), 1u);
  const Cuenta alla = del_servidor();
  ASSERT_EQ(alla.pagos.size(), 1u);
  EXPECT_EQ(alla.pagos.begin()->second.venta, librerias::Decimal(25));
  EXPECT_EQ(alla.monto_pagado, librerias::Decimal(25));
}

TEST_F(Cliente, UnDescuentoAnuladoEnElClienteLlegaAlServidorConLaPasadaSiguiente) {
  namespace cli = librerias::vireon::cliente;
  {
    basedatos::cuentas::Descuento d;
    d.activo = true;
    d.id_trans = "D1";
    d.id_dsc = 1;
    d.nom = "Cortesía 10%";
    d.es_manual = true;
    d.descr = "cliente frecuente";
    d.tipo = modelo::TipoDescuento::C;
    d.persp = modelo::Perspectiva::Porc;
    d.valor_persp = librerias::Decimal(10);
    d.registro = basedatos::nuevo_registro(t->ctx);
    // The guard lives only in this block, so the thread no longer holds the account when the pass
    // runs.
    auto g = parte->bloquear();
    ASSERT_TRUE(basedatos::cuentas::agregar_descuento(*g, t->ctx, std::move(d)));
  }
  ASSERT_TRUE(cli::ejecutar(t->ctx));
  ASSERT_TRUE(archivo_del_servidor().descuentos.buscar("D1"));
  ASSERT_TRUE(archivo_del_servidor().descuentos.buscar("D1")->activo);
  ASSERT_TRUE(s.entrada(id) && t->entrada(id));
  const std::uint64_t antes = s.entrada(id)->version_local;
  // After a pass both sides hold the same version number. A local change sets the terminal's to 0,
  // which marks the account as still to be pushed.
  ASSERT_EQ(t->entrada(id)->version_local, antes);

  // "🗑", then "Sí" in the confirmation: the account changes here only.
  auto m = cuenta::nuevo_modal_descuentos(parte);
  arnes::Arnes a;
  a.dibujar = [&] {
    cuenta::mostrar_modal_descuentos(m, t->ctx);
    // Drawn after the discounts dialog so that it stacks above it and takes the click on "si";
    // raising the layers comes last, once both have been drawn.
    mensajes::mostrar_confirmacion(*t->ctx.confirmacion, *t->ctx.capas_modal);
    controles_ui::elevar_capas(*t->ctx.capas_modal);
  };
  a.cuadro(2);
  ASSERT_TRUE(a.clic("descuento D1/anular"));
  // The first click only asks for confirmation; a frame must pass before its buttons exist to be
  // clicked.
  a.cuadro();
  ASSERT_TRUE(a.clic("si"));
  a.cuadro();
  EXPECT_FALSE(parte->bloquear()->descuentos.buscar("D1")->activo);
  EXPECT_FALSE(t->ctx.confirmacion->copia().id.has_value());
  EXPECT_EQ(t->entrada(id)->version_local, 0u) << "pending for the push";
  EXPECT_TRUE(archivo_del_servidor().descuentos.buscar("D1")->activo) << "the dialog neither pulls nor pushes";

  ASSERT_TRUE(cli::ejecutar(t->ctx));
  EXPECT_EQ(t->estado().error, std::nullopt);
  // The same checks run on the stored file and on the server's account, so a change that reached
  // just one of them fails.
  for (const Cuenta& c : {archivo_del_servidor(), del_servidor()}) {
    const auto* d = c.descuentos.buscar("D1");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->activo);
    ASSERT_TRUE(d->respon_can);
    EXPECT_EQ(d->respon_can->trm, 2);
  }
  const std::uint64_t despues = s.entrada(id)->version_local;
  EXPECT_GT(despues, antes);
  // The push raises the server's version and the terminal adopts that number, replacing its 0.
  EXPECT_EQ(t->entrada(id)->version_local, despues);
  EXPECT_FALSE(parte->bloquear()->descuentos.buscar("D1")->activo) << "the pull kept the local change";
}

TEST_F(Cliente, UnaLineaAnuladaEnElClienteLlegaAlServidorConLaPasadaSiguiente) {
  namespace cli = librerias::vireon::cliente;
  std::int32_t id_art = 0;
  {
    auto articulos = t->ctx.sistema.articulos->bloquear();
    ASSERT_FALSE(articulos->empty());
    // The id is copied out so the catalogue lock ends here, and the line names an article that
    // exists in the catalogue.
    id_art = articulos->begin()->first;
  }
  {
    auto g = parte->bloquear();
    basedatos::cuentas::Partida l;
    l.id = "l1";
    l.activo = true;
    l.id_art = id_art;
    l.mult = l.cant = librerias::Decimal(1);
    l.pu = librerias::Decimal(10);
    l.id_ord = "o1";
    g->partidas.push_back(l);
    // The line was pushed straight into the list, so the totals are worked out and the account
    // saved by hand, in that order, for the saved account to include them.
    ASSERT_TRUE(basedatos::cuentas::calcular_montos(*g, t->ctx));
    ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(t->ctx, *g));
  }
  ASSERT_TRUE(cli::ejecutar(t->ctx));
  ASSERT_EQ(archivo_del_servidor().partidas.size(), 1u);
  ASSERT_TRUE(archivo_del_servidor().partidas[0].activo);
  // Cancelled here as the account screen does on "Aceptar" of its dialog:
  // the account changes on this terminal at once and waits for the push.
  {
    auto g = parte->bloquear();
    // No line id is passed to the cancellation; the mark on the line is what selects it.
    g->partidas[0].seleccionada = true;
    ASSERT_TRUE(basedatos::cuentas::anular_partidas(*g, t->ctx, 1, "cliente"));
  }
  EXPECT_FALSE(parte->bloquear()->partidas[0].activo);
  EXPECT_EQ(t->entrada(id)->version_local, 0u) << "pending for the push";
  EXPECT_TRUE(archivo_del_servidor().partidas[0].activo) << "nothing sent before the pass";

  ASSERT_TRUE(cli::ejecutar(t->ctx));
  EXPECT_EQ(t->estado().error, std::nullopt);
  for (const Cuenta& c : {archivo_del_servidor(), del_servidor()}) {
    ASSERT_EQ(c.partidas.size(), 1u);
    EXPECT_FALSE(c.partidas[0].activo);
    ASSERT_EQ(c.anulaciones.size(), 1u);
    EXPECT_EQ(c.anulaciones.begin()->second.motivo, "cliente");
    // The line keeps the key of its cancellation entry, so the two must still match after the
    // transfer.
    EXPECT_EQ(c.partidas[0].anulacion, c.anulaciones.begin()->first);
  }
  EXPECT_NE(t->entrada(id)->version_local, 0u);
}

}  // namespace pagos_cliente_test
