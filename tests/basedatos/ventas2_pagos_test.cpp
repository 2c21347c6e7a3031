// Payments and closing: registering against the open cut with the cash
// limit, cancelling, the checks before closing in their order, the change
// walk, closing once only, a reopened account's change, the notice and the
// print question, the cloud merge, and one sale from opening to its cut.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/confirmacion.hpp"
#include "modelo/interfaz.hpp"
#include "ventas2_entorno.hpp"

namespace ventas2 {
namespace ventas2_pagos_test {

using basedatos::AccionesVentas;
using basedatos::cuentas::CierreCuenta;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::DatosPago;
using basedatos::cuentas::Pago;
using modelo::ClasePago;
using modelo::EstadoPago;
using modelo::TipoArchivoLocal;

// Sets just the two amounts. Everything else in DatosPago keeps its default, so a test that needs
// refer or formapago_sat assigns it afterwards.
DatosPago datos(const char* venta, const char* prop = "0") {
  DatosPago d;
  d.venta = dec(venta);
  d.prop = dec(prop);
  return d;
}

/// Counts the drawer pulses and the tickets printed through the fakes.
struct Fakes {
  int cajon = 0;
  // One entry per call, holding the copies asked for: {2} means a single call for two copies, not
  // two calls.
  std::vector<std::uint32_t> copias;
  // Both lambdas capture this, so the Fakes object has to stay alive and in place for as long as
  // the returned actions can be called. Actions not set here keep their defaults.
  AccionesVentas acciones() {
    AccionesVentas a;
    a.abrir_cajon = [this](const sistema::Contexto&) { ++cajon; };
    a.imprimir_cuenta = [this](const sistema::Contexto&, sistema::Parte<Cuenta>, std::uint32_t n) {
      copias.push_back(n);
    };
    return a;
  }
};

// Gives a copy of the shared dialog as it is now. Tests call it again after each step, because an
// earlier copy does not follow later changes.
mensajes::Confirmacion confirmacion(const Entorno& e) { return e.ctx.confirmacion->copia(); }

// =============================================================================
// Closing and the change walk
// =============================================================================

TEST(VentasPagos, RecorridoDelCambio) {
  struct Pg {
    ClasePago nat;
    const char* venta;
  };
  struct Caso {
    const char* total;
    std::vector<Pg> pagos;
    std::vector<const char*> ventas;   // after closing, in map order
    std::vector<const char*> cambios;
    const char* cambio;                // the change of the closing
    const char* aviso;                 // the notice text
  };
  // The change is taken from cash payments starting with the first. In the second case 30 + 100 is
  // paid on 100, so 30 is due: the first payment gives all its 30 and drops to 0.00, and the
  // second stays whole. In the third, the logical 80 is passed over and the cash 50 gives the 30.
  // The last case has no change, so the notice has no change line.
  const std::vector<Caso> casos = {
      {"150.00", {{ClasePago::F, "200.00"}}, {"150.00"}, {"50.00"}, "50.00",
       "Cuenta cerrada\n\n\nCambio:       50.00\n"},
      {"100.00", {{ClasePago::F, "30.00"}, {ClasePago::F, "100.00"}}, {"0.00", "100.00"}, {"30.00", "0"}, "30.00",
       "Cuenta cerrada\n\n\nCambio:       30.00\n"},
      {"100.00", {{ClasePago::L, "80.00"}, {ClasePago::F, "50.00"}}, {"80.00", "20.00"}, {"0", "30.00"}, "30.00",
       "Cuenta cerrada\n\n\nCambio:       30.00\n"},
      {"1500.00", {{ClasePago::F, "2750.5"}}, {"1500.00"}, {"1250.50"}, "1250.50",
       "Cuenta cerrada\n\n\nCambio:       1,250.50\n"},
      {"100.00", {{ClasePago::L, "100.00"}}, {"100.00"}, {"0"}, "0", "Cuenta cerrada"},
  };
  for (const Caso& caso : casos) {
    // A fresh environment per case, so the folio starts again at 1 and the saved files and the cut
    // hold nothing from the case before.
    Entorno e;
    Fakes f;
    const std::string corte = e.corte(1);
    auto cuenta = e.cuenta("C1", caso.total);
    {
      // The guard lives in this inner block so that it is released before cerrar_cuenta receives
      // the same shared account.
      auto c = cuenta->bloquear();
      int n = 0;
      for (const auto& p : caso.pagos) {
        // The ids p0, p1 follow the order of insertion, which is the order the map keeps and the
        // change walk follows.
        const std::string id = "p" + std::to_string(n++);
        c->pagos.insertar(id, pago(id, p.nat, p.venta, corte));
      }
      // Payments put straight into the map bypass registrar_pago, so monto_pagado has to be
      // brought up to date here before closing.
      ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
    }
    const CierreCuenta r = basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta, f.acciones());
    ASSERT_TRUE(r.cerrada) << caso.total;
    // Closing and saving are reported apart: an account can be closed in memory while its save
    // failed, so both are checked.
    ASSERT_TRUE(r.guardado) << r.guardado.error();
    EXPECT_EQ(r.cambio.a_texto(), caso.cambio);
    const Cuenta c = cuenta->copia();
    std::vector<std::string> ventas, cambios, esperadas_v, esperados_c;
    for (const auto& [id, p] : c.pagos) {
      // Compared as text so that the number of decimals counts too: a payment that gave all its
      // money reads "0.00", while an untouched change reads "0".
      ventas.push_back(p.venta.a_texto());
      cambios.push_back(p.cambio.a_texto());
    }
    for (auto* t : caso.ventas) esperadas_v.push_back(t);
    for (auto* t : caso.cambios) esperados_c.push_back(t);
    EXPECT_EQ(ventas, esperadas_v) << caso.total;
    EXPECT_EQ(cambios, esperados_c) << caso.total;
    // For 200.00 handed over on 150.00, monto_pagado goes from 200 before closing to 150 after it.
    EXPECT_EQ(c.monto_pagado, c.total) << "the paid amount becomes the reduced sales";
    EXPECT_TRUE(c.cerrado);
    EXPECT_EQ(c.folio, 1u);
    EXPECT_TRUE(c.respon_cierre.has_value());
    const auto aviso = confirmacion(e);
    EXPECT_EQ(aviso.id, std::optional<std::string>(basedatos::cuentas::ID_AVISO_CIERRE));
    EXPECT_EQ(aviso.tipo, 0);
    EXPECT_EQ(aviso.texto, caso.aviso);
    // Looking at the first and last payment is enough because no case has more than two.
    const bool efectivo = caso.pagos[0].nat == ClasePago::F || caso.pagos.back().nat == ClasePago::F;
    // The drawer opens once per closing, not once per cash payment: the case with two cash
    // payments still expects 1.
    EXPECT_EQ(f.cajon, efectivo ? 1 : 0);
    // Saved closed, expiring 5 days after the business date; the cut follows.
    const auto gs = e.guardados(TipoArchivoLocal::Cuentas);
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_EQ(gs[0].caducidad, std::optional<std::uint64_t>(5));
    // Adds up the cash payments after their change was taken off. With 80 logical and 50 cash on
    // 100, the cut must show 20.00 of cash sales, neither the 50 received nor the 100 of the
    // account.
    Decimal efectivo_neto;
    for (const auto& [id, p] : c.pagos)
      if (p.nat == ClasePago::F) efectivo_neto = *efectivo_neto.sumar(p.venta);
    EXPECT_EQ(e.copia_corte(corte).ventas_fs, efectivo_neto);
  }
}

// A refused closing must leave no trace: same account, no save, no folio, and exactly one message.
// In the last case 120 - 30 = 90 is paid, 10 short of the total, while the logical 120 is also
// above 100; two messages, or the other one, would fail the comparison.
TEST(VentasPagos, LasRevisionesAntesDeCerrarEnSuOrden) {
  struct Caso {
    const char* nombre;
    std::vector<basedatos::cuentas::Pago> pagos;
    const char* aviso;
  };
  const std::vector<Caso> casos = {
      {"underpaid", {pago("a", ClasePago::F, "90.00")}, "Se debe pagar el monto pendiente"},
      {"logical above the total", {pago("a", ClasePago::L, "120.00")},
       "Los pagos lógicos no pueden ser mayores al total de la cuenta"},
      // Both conditions at once: the pending amount is told first.
      {"both", {pago("a", ClasePago::L, "120.00"), pago("b", ClasePago::F, "-30.00")},
       "Se debe pagar el monto pendiente"},
  };
  for (const Caso& caso : casos) {
    Entorno e;
    auto cuenta = e.cuenta("C1", "100.00");
    {
      auto c = cuenta->bloquear();
      for (const auto& p : caso.pagos) c->pagos.insertar(p.id, p);
      ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
    }
    // Taken after sumar_pagos, so any later difference can come from cerrar_cuenta alone.
    const Cuenta antes = cuenta->copia();
    const CierreCuenta r = basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta);
    EXPECT_FALSE(r.cerrada) << caso.nombre;
    EXPECT_EQ(cuenta->copia(), antes) << caso.nombre;
    EXPECT_EQ(e.toasts(), (std::vector<std::string>{caso.aviso})) << caso.nombre;
    EXPECT_TRUE(e.registro->copia().guardados.empty());
    // The folio must be taken after the checks have passed; taking it earlier would leave a gap in
    // the numbering for every refused attempt.
    EXPECT_EQ(e.ctx.sistema.vars->copia().folios_term_cuenta_cerrada.size(), 0u) << "no folio taken";
  }
}

// Only the rounding of the payment that settled the account is forgiven:
// half a cent of its currency at its rate. What earlier payments left is
// paid by the last one, and logical payments get no more room than that.
TEST(VentasPagos, ElCierrePerdonaSoloElRedondeoDelUltimoPago) {
  struct Pg {
    ClasePago nat;
    const char* venta;         // in the branch's currency
    const char* tipo_cambio;
    const char* moneda;
  };
  struct Caso {
    const char* nombre;
    const char* total;
    std::vector<Pg> pagos;     // in the order they were taken
    const char* aviso;         // nullptr: the account closes
  };
  const char* pendiente = "Se debe pagar el monto pendiente";
  const char* logicos = "Los pagos lógicos no pueden ser mayores al total de la cuenta";
  // The margin is 0.005 times the rate of the last payment, with the limit itself included. At a
  // rate of 20 it is 0.10, so the 99.90 that ends with the dollar closes, while the same 99.90
  // ending in pesos has a margin of 0.005 and does not. At 17.5 it is 0.0875, which covers the
  // missing 0.075. In the last case the logical payments exceed the total by 0.09, but the final
  // peso payment allows 0.005.
  const std::vector<Caso> casos = {
      {"a dollar at 20, then 79.90 in pesos", "100.00",
       {{ClasePago::F, "20", "20", "USD"}, {ClasePago::F, "79.90", "1", "MXN"}}, pendiente},
      {"99.90 in pesos alone", "100.00", {{ClasePago::F, "99.90", "1", "MXN"}}, pendiente},
      // "Exacto" in dollars at 17.5: 5.71 USD.
      {"Exacto in dollars", "100.00", {{ClasePago::F, "99.925", "17.5", "USD"}}, nullptr},
      {"a card's 70.12 on 70.125", "70.125", {{ClasePago::L, "70.12", "1", "MXN"}}, nullptr},
      // The same two payments the other way round: the dollar settles.
      {"79.90 in pesos, then a dollar at 20", "100.00",
       {{ClasePago::F, "79.90", "1", "MXN"}, {ClasePago::F, "20", "20", "USD"}}, nullptr},
      {"logical Exacto in dollars at 17.1", "100.00", {{ClasePago::L, "100.035", "17.1", "USD"}}, nullptr},
      // Logical dollars 8 cents above the total, then a cent in pesos.
      {"logical overpayment before a peso", "100.00",
       {{ClasePago::L, "100.08", "20", "USD"}, {ClasePago::L, "0.01", "1", "MXN"}}, logicos},
  };
  for (const Caso& caso : casos) {
    Entorno e;
    const std::string corte = e.corte(1);
    auto cuenta = e.cuenta("C1", caso.total);
    {
      auto c = cuenta->bloquear();
      int n = 0;
      for (const auto& pg : caso.pagos) {
        // The last id inserted is the payment that settles the account, so the order of the rows
        // decides which rate sets the margin.
        const std::string id = "p" + std::to_string(n++);
        auto p = pago(id, pg.nat, pg.venta, corte);
        // Rate and currency are set by hand on the built payment. The amount in venta is already
        // converted, so 20 at a rate of 20 stands for one dollar.
        p.tipo_cambio = dec(pg.tipo_cambio);
        p.moneda = pg.moneda;
        c->pagos.insertar(id, p);
      }
      ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
    }
    const CierreCuenta r = basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta);
    // The returned result and the account itself are checked separately, since they could
    // disagree.
    EXPECT_EQ(r.cerrada, caso.aviso == nullptr) << caso.nombre;
    EXPECT_EQ(cuenta->copia().cerrado, caso.aviso == nullptr) << caso.nombre;
    // A successful closing must leave the toasts empty; it speaks through the confirmation dialog
    // instead.
    const std::vector<std::string> avisos =
        caso.aviso == nullptr ? std::vector<std::string>{} : std::vector<std::string>{caso.aviso};
    EXPECT_EQ(e.toasts(), avisos) << caso.nombre;
  }
}

TEST(VentasPagos, UnaCuentaCerradaNoSeCierraOtraVez) {
  Entorno e;
  // No cut is opened in this test and the closing still succeeds, unlike registrar_pago, which
  // refuses without an open one.
  auto cuenta = e.cuenta("C1", "10.00");
  {
    auto c = cuenta->bloquear();
    c->pagos.insertar("a", pago("a", ClasePago::F, "10.00"));
    ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
  }
  ASSERT_TRUE(basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta).cerrada);
  // Empties the dialog left by the first closing. Without this, the check below that the id is
  // empty could not tell the old notice from one raised by the refused attempt.
  mensajes::cerrar_confirmacion(*e.ctx.confirmacion);
  const Cuenta cerrada = cuenta->copia();
  EXPECT_FALSE(basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta).cerrada);
  // Comparing the whole account shows that the second attempt changed neither the folio nor the
  // payments nor the change already worked out.
  EXPECT_EQ(cuenta->copia(), cerrada);
  EXPECT_EQ(cerrada.folio, 1u);
  EXPECT_EQ(e.toasts(), (std::vector<std::string>{"La cuenta ya está cerrada"}));
  EXPECT_EQ(confirmacion(e).id, std::nullopt);
  // The refusal is shown in the operator's language.
  e.ctx.idioma->poner(sistema::IDIOMA_INGLES);
  EXPECT_FALSE(basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta).cerrada);
  // The list of toasts grows through the test, so the first message is still there in the language
  // it was shown in.
  EXPECT_EQ(e.toasts(), (std::vector<std::string>{"La cuenta ya está cerrada", "The account is already closed"}));
}

TEST(VentasPagos, UnaCuentaReabiertaConservaElCambioQueYaDio) {
  Entorno e;
  auto cuenta = e.cuenta("C1", "150.00");
  {
    auto c = cuenta->bloquear();
    c->pagos.insertar("a", pago("a", ClasePago::F, "200.00"));
    ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
  }
  // The first closing turns the payment of 200 into venta 150 and cambio 50, and monto_pagado
  // becomes 150. The second half of the test starts from those figures.
  ASSERT_EQ(basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta).cambio, dec("50"));
  mensajes::cerrar_confirmacion(*e.ctx.confirmacion);
  // Reopened elsewhere and a line taken off: 100 to pay, 150 held in cash.
  {
    auto c = cuenta->bloquear();
    // The reopening is imitated by clearing the flag and lowering the total. No new sum is needed,
    // because monto_pagado already holds the 150 that the first closing left.
    c->cerrado = false;
    c->total = dec("100.00");
  }
  const CierreCuenta r = basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta);
  ASSERT_TRUE(r.cerrada);
  // The result carries the change of this closing alone, 150 - 100 = 50, which is also what the
  // notice shows; the payment keeps the running sum of both.
  EXPECT_EQ(r.cambio.a_texto(), "50.00");
  const Cuenta c = cuenta->copia();
  EXPECT_EQ(c.pagos.buscar("a")->venta.a_texto(), "100.00");
  EXPECT_EQ(c.pagos.buscar("a")->cambio.a_texto(), "100.00") << "50 before and 50 now";
  // Closing again takes a new folio; the first one is not reused.
  EXPECT_EQ(c.folio, 2u);
  EXPECT_EQ(confirmacion(e).texto, "Cuenta cerrada\n\n\nCambio:       50.00\n");
}

TEST(VentasPagos, ImprimirOPreguntarAlCerrar) {
  struct Caso {
    bool preguntar;
    bool impresora;
    std::int32_t copias;
    std::vector<std::uint32_t> impresas;
    const char* id;
  };
  // With no question, the configured copies are printed during the closing, and zero copies means
  // the print action is not called at all. The question needs both the setting and a default
  // printer. When it is asked nothing is printed yet, and the dialog carries a different id.
  const std::vector<Caso> casos = {
      {false, false, 2, {2}, "ef8ca867-10b2-48ef-ba00-fca131fdfb0d"},
      {true, false, 3, {3}, "ef8ca867-10b2-48ef-ba00-fca131fdfb0d"},  // no default printer: no question
      {false, true, 0, {}, "ef8ca867-10b2-48ef-ba00-fca131fdfb0d"},
      {true, true, 2, {}, "7aa7b126-4401-418f-935a-759ab232456d"},
  };
  for (const Caso& caso : casos) {
    Entorno e;
    Fakes f;
    {
      auto config = e.ctx.sistema.configuracion->bloquear();
      config->preg_impr_ticket_al_cerrar = caso.preguntar;
      config->num_impr_cerrar_cuenta = caso.copias;
    }
    // A default-built InfoImpresora is enough here: what matters is that a default printer is
    // present, not what it contains.
    if (caso.impresora) e.ctx.sistema.config_interfaz->bloquear()->impresora_predet = modelo::interfaz::InfoImpresora{};
    // An account with a total of zero and no payments can be closed, which keeps payments and
    // change out of this test.
    auto cuenta = e.cuenta("C1", "0");
    ASSERT_TRUE(basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta, f.acciones()).cerrada);
    EXPECT_EQ(f.copias, caso.impresas);
    EXPECT_EQ(f.cajon, 0) << "no cash payment";
    const auto dialogo = confirmacion(e);
    EXPECT_EQ(dialogo.id, std::optional<std::string>(caso.id));
    const bool pregunta = caso.preguntar && caso.impresora;
    EXPECT_EQ(dialogo.tipo, pregunta ? 1 : 0);
    EXPECT_EQ(dialogo.texto, pregunta ? "Cuenta cerrada\n\n¿Desea imprimir el ticket?" : "Cuenta cerrada");
    // The slot is filled only while a question is pending; after a plain notice it stays empty.
    EXPECT_EQ(e.ctx.pregunta_ticket->copia().has_value(), pregunta);
    // What follows answers the question, so it applies just to the case that asked one.
    if (!pregunta) continue;

    // Waiting: nothing; accepted: one copy, the slot and the dialog emptied.
    basedatos::cuentas::atender_modal_impr_ticket(e.ctx, f.acciones());
    EXPECT_TRUE(f.copias.empty());
    // The value 2 is the answer that accepts. The next call acts on it; the call above, made
    // without an answer, left the question pending.
    e.ctx.confirmacion->bloquear()->respuesta = 2;
    basedatos::cuentas::atender_modal_impr_ticket(e.ctx, f.acciones());
    // The configuration of this case asks for 2 copies, but accepting the question prints 1.
    EXPECT_EQ(f.copias, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(e.ctx.pregunta_ticket->copia().has_value());
    EXPECT_EQ(confirmacion(e).id, std::nullopt);
  }
}

TEST(VentasPagos, ElTicketDeUnaTerminalClienteEsElCambioSincronizado) {
  Entorno e;
  std::vector<std::string> pasos;
  AccionesVentas a;
  a.imprimir_cuenta = [&](const sistema::Contexto&, sistema::Parte<Cuenta>, std::uint32_t n) {
    pasos.push_back("imprimir " + std::to_string(n));
  };
  // The fake runs the given change between two marks, so the recorded steps show that the ticket
  // is printed inside the synchronized change, after receiving and before sending.
  a.cambio_sincronizado = [&](const sistema::Contexto&, const std::function<void()>& cambio) {
    pasos.push_back("recibir");
    cambio();
    pasos.push_back("enviar");
  };
  basedatos::cuentas::trabajo_impresion_ticket(e.ctx, e.cuenta("C1"), a);
  EXPECT_EQ(pasos, (std::vector<std::string>{"recibir", "imprimir 1", "enviar"}));
  // Without the routine the print runs alone.
  pasos.clear();
  // Assigning nullptr empties the std::function. Calling it in that state would throw, so the job
  // has to test it first and print directly.
  a.cambio_sincronizado = nullptr;
  basedatos::cuentas::trabajo_impresion_ticket(e.ctx, e.cuenta("C1"), a);
  EXPECT_EQ(pasos, (std::vector<std::string>{"imprimir 1"}));
}

// =============================================================================
// Registering and cancelling payments
// =============================================================================

TEST(VentasPagos, RegistrarUnPago) {
  Entorno e;
  const std::string corte = e.corte(1, "0");
  // A fixed business date, so that the dob stamped on the payment can be compared exactly.
  e.ctx.sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{2025, 8, 12};
  auto cuenta = e.cuenta("C1", "100.00");
  auto tarjeta = tipo_pago(2, ClasePago::L, "1");
  DatosPago d = datos("60.00", "5.00");
  d.refer = "1234";
  ASSERT_TRUE(basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P1", tarjeta, d));
  // Set after the first call, so the first registration goes without a code and the second brings
  // its own. The refer "1234" stays in d for both.
  d.formapago_sat = "28";
  ASSERT_TRUE(basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P2", tipo_pago(1, ClasePago::F, "1"), d));
  // The same id again replaces the payment in its place.
  ASSERT_TRUE(basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P1", tarjeta, datos("40.00")));

  const Cuenta c = cuenta->copia();
  ASSERT_EQ(c.pagos.size(), 2u);
  // P1 was registered again after P2 and is still first: replacing keeps the position, and with it
  // the order the change walk uses at closing.
  EXPECT_EQ(c.pagos.en(0).first, "P1");
  const Pago& p1 = c.pagos.en(0).second;
  EXPECT_EQ(p1.venta, dec("40.00"));
  EXPECT_EQ(p1.nat, ClasePago::L);
  EXPECT_EQ(p1.tipo, 2);
  EXPECT_EQ(p1.corte, corte);
  EXPECT_EQ(p1.estado, EstadoPago::A);
  EXPECT_EQ(p1.dob, (librerias::tiempo::Fecha{2025, 8, 12}));
  // The replacing payment came without a code, so registering filled this one in.
  EXPECT_EQ(p1.formapago_sat, "04");
  EXPECT_EQ(p1.moneda, "MXN");
  EXPECT_EQ(p1.registro.trm, 1);
  const Pago& p2 = c.pagos.en(1).second;
  EXPECT_EQ(p2.formapago_sat, "28") << "the caller's code wins";
  EXPECT_EQ(p2.refer, "1234");
  // Registering leaves the change at zero; it is worked out at closing.
  EXPECT_EQ(p2.cambio, dec("0"));
  // 40 from the replaced P1 plus 60 from P2. The first 60 of P1 is gone, and so is its 5.00 in
  // monto_prop, which leaves the 5.00 of P2.
  EXPECT_EQ(c.monto_pagado, dec("100.00"));
  EXPECT_EQ(c.monto_prop, dec("5.00"));
  // One save for each of the three calls, the replacement included.
  EXPECT_EQ(e.guardados(TipoArchivoLocal::Cuentas).size(), 3u);
  const auto cut = e.copia_corte(corte);
  // The logical 40 does not enter the cash sales, though its payment type is listed in the cut
  // beside the cash one.
  EXPECT_EQ(cut.ventas_fs, dec("60.00"));
  EXPECT_EQ(cut.tipos_pago.size(), 2u);
}

TEST(VentasPagos, ElLimiteDeEfectivo) {
  struct Caso {
    const char* maximo;
    const char* saldo;
    ClasePago clase;
    bool aceptado;
  };
  // The balance is refused only when it is above the maximum: 5000.00 passes and 5000.01 does not.
  // The incoming payment is not counted, since 10 more on 5000.00 is accepted. Logical payments
  // ignore the limit. A maximum of 0 or 0.01 turns it off, while 0.02 is enforced.
  const std::vector<Caso> casos = {
      {"5000", "5000.00", ClasePago::F, true},   {"5000", "5000.01", ClasePago::F, false},
      {"5000", "5000.01", ClasePago::L, true},   {"5000", "5000.00", ClasePago::L, true},
      {"0.01", "999999", ClasePago::F, true},    {"0.02", "0.03", ClasePago::F, false},
      {"0", "999999", ClasePago::F, true},
  };
  for (const Caso& caso : casos) {
    Entorno e;
    e.ctx.sistema.configuracion->bloquear()->maximo_efectivo = dec(caso.maximo);
    // The balance compared with the maximum is the one the cut is opened with here, as no earlier
    // payment exists.
    e.corte(1, caso.saldo);
    auto cuenta = e.cuenta("C1", "10");
    auto r = basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P1", tipo_pago(1, caso.clase), datos("10"));
    EXPECT_EQ(r.has_value(), caso.aceptado) << caso.maximo << " " << caso.saldo;
    if (!caso.aceptado) {
      EXPECT_EQ(r.error(), "Se ha alcanzado el máximo de efectivo permitido, realice un retiro");
      // The limit is checked before the payment enters the account, so a refusal has nothing to
      // undo.
      EXPECT_TRUE(cuenta->copia().pagos.empty());
    }
  }
}

TEST(VentasPagos, RechazosQueNoCambianNada) {
  Entorno e;
  auto cuenta = e.cuenta("C1", "10");
  // No open cut of this terminal (the one of terminal 2 does not count).
  e.corte(2);
  // Logical payments need an open cut as well, even though they add no cash to it.
  for (auto clase : {ClasePago::F, ClasePago::L}) {
    auto r = basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P1", tipo_pago(1, clase), datos("10"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Se requiere un corte de caja abierto");
  }
  e.corte(1);
  // The rate must be above zero, judged by value and not by text: "0.000" is refused just like
  // "0".
  for (const char* cambio : {"0", "-1", "0.000"}) {
    auto r = basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P1", tipo_pago(1, ClasePago::F, cambio), datos("10"));
    ASSERT_FALSE(r) << cambio;
    EXPECT_EQ(r.error(), "El tipo de pago tiene un tipo de cambio no válido");
  }
  // A sum beyond the decimal type.
  cuenta->bloquear()->pagos.insertar("X", pago("X", ClasePago::L, "79228162514264337593543950335"));
  auto r = basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P1", tipo_pago(1, ClasePago::L), datos("1"));
  EXPECT_FALSE(r);
  // Only X remains: when the sum fails, the new payment does not stay in the account. A failed
  // save is treated the other way, as the next test shows.
  EXPECT_EQ(cuenta->copia().pagos.size(), 1u);
  EXPECT_TRUE(e.registro->copia().guardados.empty());
}

TEST(VentasPagos, UnGuardadoFallidoConservaElPago) {
  Entorno e;
  const std::string corte = e.corte(1);
  auto cuenta = e.cuenta("C1", "10");
  // Switched on after the cut and the account are ready, so the failure hits the saves under test
  // and not the setup.
  e.fallar(true);
  auto r = basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P1", tipo_pago(1, ClasePago::F), datos("10"));
  // An error here does not mean that nothing was registered: the payment stays in memory, and a
  // caller that retries under a new id would add it twice.
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(FALLA), std::string::npos);
  EXPECT_EQ(cuenta->copia().monto_pagado, dec("10"));
  EXPECT_EQ(e.copia_corte(corte).ventas_fs, dec("10")) << "the cut follows the payment kept in memory";
  // Closing: closed in memory, the failure returned.
  const CierreCuenta cierre = basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta);
  EXPECT_TRUE(cierre.cerrada);
  EXPECT_FALSE(cierre.guardado);
  EXPECT_TRUE(cuenta->copia().cerrado);
}

TEST(VentasPagos, CancelarUnPago) {
  Entorno e;
  auto cuenta = e.cuenta("C1", "100");
  // The guard is held to the end of the test because cancelar_pago works on an account its caller
  // has already locked, unlike registrar_pago and cerrar_cuenta, which receive the shared one.
  auto c = cuenta->bloquear();
  c->pagos = {{"a", pago("a", ClasePago::F, "30", "", 1, "2")}, {"b", pago("b", ClasePago::L, "70")}};
  ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
  ASSERT_TRUE(basedatos::cuentas::cancelar_pago(*c, e.ctx, "a", "{\"ok\":1}"));
  const Pago& a = *c->pagos.buscar("a");
  EXPECT_EQ(a.estado, EstadoPago::C);
  EXPECT_TRUE(a.respon_can.has_value());
  EXPECT_EQ(a.trans_canc_js, "{\"ok\":1}");
  // The cancelled payment stays in the map but no longer counts: 30 + 70 drops to 70, and
  // monto_prop falls from 2 to 0.
  EXPECT_EQ(c->monto_pagado, dec("70"));
  EXPECT_EQ(c->monto_prop, dec("0"));
  // An unknown id only sums and saves.
  ASSERT_TRUE(basedatos::cuentas::cancelar_pago(*c, e.ctx, "zz", ""));
  EXPECT_EQ(e.guardados(TipoArchivoLocal::Cuentas).size(), 2u);
}

// =============================================================================
// The cloud
// =============================================================================

TEST(VentasPagos, PagosDeLaNube) {
  Entorno e;
  const std::string corte = e.corte(1);
  auto cuenta = e.cuenta("C1", "100");
  {
    auto c = cuenta->bloquear();
    // No sum is made here; the 80 expected below has to come from the merge itself.
    c->pagos = {{"a", pago("a", ClasePago::L, "10", corte)}, {"b", pago("b", ClasePago::F, "20", corte)}};
  }
  AccionesVentas acc;
  std::string pedido;
  acc.pagos_nube = [&](const sistema::Contexto&, const std::string& id) -> Resultado<std::vector<Pago>> {
    pedido = id;
    // Brings one id the account already has, with another amount, and one new id. The local "b" is
    // missing from the answer, to see that the merge does not remove it.
    return std::vector<Pago>{pago("a", ClasePago::L, "55", corte), pago("n", ClasePago::L, "5", corte)};
  };
  ASSERT_TRUE(basedatos::cuentas::obt_pagos_nube(e.ctx, cuenta, acc));
  EXPECT_EQ(pedido, "C1");
  const Cuenta c = cuenta->copia();
  ASSERT_EQ(c.pagos.size(), 3u);
  EXPECT_EQ(c.pagos.en(0).first, "a");
  EXPECT_EQ(c.pagos.en(0).second.venta, dec("55"));
  EXPECT_EQ(c.pagos.en(2).first, "n");
  // 55 + 20 + 5: the amount from the cloud replaces the local 10 of "a", "b" is kept, and "n" is
  // added at the end.
  EXPECT_EQ(c.monto_pagado, dec("80"));
  // The cut is brought up to date as well; the three payments give two entries.
  EXPECT_EQ(e.copia_corte(corte).tipos_pago.size(), 2u);

  acc.pagos_nube = [](const sistema::Contexto&, const std::string&) -> Resultado<std::vector<Pago>> {
    return falla("Sin conexión");
  };
  auto r = basedatos::cuentas::obt_pagos_nube(e.ctx, cuenta, acc);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sin conexión");
  // A failed request leaves the account as the earlier merge left it.
  EXPECT_EQ(cuenta->copia(), c);
  // With no action set, the call must return an error instead of invoking an empty function.
  EXPECT_FALSE(basedatos::cuentas::obt_pagos_nube(e.ctx, cuenta, {}));
}

TEST(VentasPagos, MensajeDeUnaRespuestaDeLaNube) {
  // The text has to be one complete JSON object with a string under "message". Leading blanks,
  // escapes, other keys and nested values are accepted. The last case carries a good message but
  // lacks its closing brace, so nothing is returned from it.
  const std::vector<std::pair<const char*, std::optional<std::string>>> casos = {
      {R"({"message":"Sin saldo"})", "Sin saldo"},
      {R"( {"code":3,"message":"Tarjeta \u00e9","extra":[1,{"a":null}]})", "Tarjeta é"},
      {R"({"message":5})", std::nullopt},
      {R"({"message":null})", std::nullopt},
      {R"({"mensaje":"x"})", std::nullopt},
      {R"(["Sin saldo"])", std::nullopt},
      {R"("Sin saldo")", std::nullopt},
      {"Internal Server Error", std::nullopt},
      {"", std::nullopt},
      {R"({"message":"x")", std::nullopt},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(basedatos::cuentas::obt_mensaje_json(texto), esperado) << texto;
}

// =============================================================================
// One sale, end to end
// =============================================================================

TEST(VentasPagos, UnaVentaDeLaAperturaAlCorte) {
  Entorno e;
  // Article 10 is set up first because the lines added below refer to it by number.
  e.articulo(10, {modelo::Dispositivo::imp(5)});
  e.regla(modelo::Origen::mesa(3), 5, modelo::Dispositivo::imp(1));
  const std::string corte = e.corte(1, "500.00");

  auto nueva = basedatos::cuentas::nueva_cuenta(e.ctx, 3, 2);
  ASSERT_TRUE(nueva) << nueva.error();
  const auto cuenta = nueva->cuenta;
  {
    // One lock covers the lines, the discount and the sending, and it is released before
    // registrar_pago takes the shared account.
    auto c = cuenta->bloquear();
    {
      // The article table is locked in a smaller block of its own, so it is free again before the
      // discount and comandar run.
      auto articulos = e.ctx.sistema.articulos->bloquear();
      ASSERT_TRUE(basedatos::cuentas::agregar_partida(*c, e.ctx, *articulos, 10, dec("60.00"), 1, 0, 0));
      ASSERT_TRUE(basedatos::cuentas::agregar_partida(*c, e.ctx, *articulos, 10, dec("60.00"), 1, 0, 0));
    }
    basedatos::cuentas::Descuento d;
    d.activo = true;
    d.id_trans = "D1";
    d.tipo = modelo::TipoDescuento::C;
    d.persp = modelo::Perspectiva::Porc;
    // Two lines of 60.00 make 120.00, and 10 percent off leaves the 108.00 checked below.
    d.valor_persp = dec("10");
    ASSERT_TRUE(basedatos::cuentas::agregar_descuento(*c, e.ctx, d));
    ASSERT_TRUE(basedatos::cuentas::comandar(*c, e.ctx));
    EXPECT_EQ(c->total, dec("108.00"));
  }
  // Both lines travel in a single order.
  ASSERT_EQ(e.ctx.sistema.ordenes->bloquear()->size(), 1u);
  ASSERT_TRUE(basedatos::cuentas::registrar_pago(e.ctx, cuenta, "P1", tipo_pago(1, ClasePago::F), datos("200.00")));
  const CierreCuenta cierre = basedatos::cuentas::cerrar_cuenta(e.ctx, cuenta);
  ASSERT_TRUE(cierre.cerrada);
  // 200.00 paid less 108.00 owed.
  EXPECT_EQ(cierre.cambio, dec("92.00"));
  const auto c = e.copia_corte(corte);
  EXPECT_EQ(c.ventas_fs, dec("108.00"));
  // The opening 500 plus the net sale of 108. The 92 given back is not left in the cut, although
  // the full 200 was registered before closing.
  EXPECT_EQ(c.saldo_fs_fin, dec("608.00"));
  EXPECT_TRUE(basedatos::cortes::cerrar_corte(e.ctx, corte, dec("600.00")));
  // 608 expected less 600 counted; the difference is positive when cash is missing.
  EXPECT_EQ(e.copia_corte(corte).direfencia_fs, dec("8.00"));
}

}  // namespace
}  // namespace ventas2
