// The payments dialog: the entry's recalculation, the pending amount in a
// type's currency, the registration's checks and amounts, the integrated
// request body, the cash recycler through a scripted collection, and the
// dialog drawn headless (type buttons, "Facturar", payment rows, cancelling,
// closing with "Facturar").
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "basedatos/cortes.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "interface/pantalla.hpp"
#include "controles_ui/registro.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/integraciones.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"
#include "widgets_comun.hpp"

namespace pagos_test {

namespace pagos = paneles::ventas::cuenta::pagos;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Pago;
using librerias::Decimal;
using modelo::catalogo::TipoPago;

// The text must be a readable decimal: the parse result is dereferenced without a check, so a typo
// in a test value does not show up as a failed expectation.
inline Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

// Copies the texts in queue order. Tests read back() for the last one queued, or compare the whole
// vector with an empty one to prove that nothing was reported.
inline std::vector<std::string> avisos(const sistema::Contexto& ctx) {
  std::vector<std::string> v;
  for (const auto& m : ctx.mensajes->bloquear()->mensajes) v.push_back(m.texto);
  return v;
}

// A type that passes the catalogue's filters: active, with a visible button, in the local currency
// and at rate 1. It has no appag, so it is paid without an integration. Tests change just the
// field they are about, and must set moneda themselves for a foreign type, since a rate alone
// leaves it in MXN.
inline TipoPago tipo(std::int32_t id, std::string nom, modelo::ClasePago clase, const char* cambio = "1") {
  TipoPago t;
  t.id = id;
  t.activo = true;
  t.ver_btn = true;
  t.nom = std::move(nom);
  t.tipo = clase;
  t.moneda = "MXN";
  t.tipo_cambio = dec(cambio);
  t.col_fnd = "#FFFFFF";
  t.col_txt = "#000000";
  return t;
}

// --- the recalculation ----------------------------------------------------

TEST(PagosEntrada, RecalculaPropinaYPorcentaje) {
  // One row of the table. With modo 3 the percentage is the input and the tip is derived; with
  // modo 2 the tip is the input and the percentage is derived. An empty porcentaje_esperado means
  // that the field must end up blank, not "0".
  struct Caso {
    const char* monto;
    const char* pendiente;
    std::uint8_t modo;
    const char* porcentaje;
    const char* propina;
    bool redondear;
    const char* propina_esperada;  // value of the tip
    const char* porcentaje_esperado;
    const char* total;
  };
  // The percentage applies to the pending amount, not to a larger amount entered: 15 % of 80 is
  // 12, so 100 gives a total of 112. With redondear the tip goes to whole units: 12.55 % of 80 is
  // 10.04, kept as 10. In modo 2 a tip of 10 over 100 pending gives 10 %, though 200 was entered.
  const Caso casos[] = {
      {"100", "80", 3, "15", "", true, "12", "15", "112"},
      {"100", "80", 3, "12.55", "", true, "10", "12.55", "110"},
      {"100", "80", 3, "12.55", "", false, "10.04", "12.55", "110.04"},
      {"100", "80", 3, "12.5", "", false, "10", "12.5", "110"},
      {"0", "80", 3, "15", "", true, "0", "15", "0"},
      {"200", "100", 2, "", "10", true, "10", "10", "210"},
      {"50", "0", 2, "", "5", true, "5", "", "55"},    // nothing pending: no percentage
      {"0", "80", 2, "3", "5", true, "5", "", "5"},    // amount 0: no percentage
      {"x1", "80", 3, "10", "", true, "0", "10", "0"}, // an unreadable amount counts as 0
      // Overpaid (negative pending): the percentage has nothing to apply to.
      {"50", "-20", 3, "10", "", false, "0", "10", "50"},
      {"50", "-20", 2, "", "5", false, "5", "", "55"},
  };
  for (const Caso& c : casos) {
    // A new entry for each row, so that no derived field carries over from the row before.
    pagos::IntentoPago e;
    e.monto = c.monto;
    e.pendiente = dec(c.pendiente);
    e.modo_propina = c.modo;
    e.porcentaje = c.porcentaje;
    e.propina = c.propina;
    e.redondear = c.redondear;
    // Works in place: reads the typed texts and writes the tip's value, the percentage and the
    // total back into the same entry.
    pagos::recalcular_entrada(e);
    EXPECT_EQ(e.valor_propina, dec(c.propina_esperada)) << c.monto << " " << c.porcentaje;
    // Compared as text, because this is what the input field shows: "12.50" would fail where
    // "12.5" is expected. The tip and the total are compared as numbers, so their spelling is
    // free.
    EXPECT_EQ(e.porcentaje, c.porcentaje_esperado) << c.monto;
    EXPECT_EQ(dec(e.total.c_str()), dec(c.total)) << c.monto;
    // A tip worth nothing must leave its text field blank, whichever mode produced it.
    if (e.valor_propina.es_cero()) {
      EXPECT_TRUE(e.propina.empty()) << c.monto;
    }
  }
}

// --- a context with an account, a cut and payment types -------------------

struct Banco : ::testing::Test {
  // Declared before ctx, which is a reference into it: members are initialised in declaration
  // order, so swapping the two would bind ctx to an object not yet built.
  widgets_prueba::Banco b{ImVec2(1280, 900)};
  sistema::Contexto& ctx = b.ctx;
  // The same shared account goes into the context's map and into the dialog, so a change made
  // through this handle is what the dialog and the registration see.
  sistema::Parte<Cuenta> cuenta;
  pagos::ModalPagos m;

  Banco() {
    {
      // The table of links is copied, changed and swapped in as a whole, which keeps the other
      // links as the test bench set them.
      auto e = std::make_shared<sistema::Enlaces>(*ctx.enlaces);
      e->guardar_registro = [](const sistema::Contexto&, modelo::TipoArchivoLocal, std::string_view,
                               std::optional<std::uint64_t>,
                               const std::function<Resultado<std::string>()>& json) -> Resultado<std::uint64_t> {
        // Nothing is written to disk, but the serialiser still runs: an account that cannot be
        // turned into text fails here as it would in a real save. Success returns a fixed number.
        if (!json()) return std::unexpected(std::string("json"));
        return 1;
      };
      ctx.enlaces = std::move(e);
    }
    // "v.crr" brings the "cerrar cuenta" button and "v.fact_cnt" the "facturar" one;
    // FacturarSegunPaisYPermiso takes them away to see the buttons go.
    permisos({"v", "v.crr", "v.fact_cnt"});
    Cuenta c;
    c.id = "a1";
    c.nom = "C1";
    c.ms = 4;
    // With no payments yet, the pending amount starts at 150. Tests that want 50 set monto_pagado
    // to 100 by hand.
    c.total = dec("150");
    cuenta = sistema::nueva_parte<Cuenta>(std::move(c));
    ctx.sistema.cuentas->bloquear()->insertar("a1", cuenta);
    abrir_corte();
    // The same currency that tipo() gives by default, so types 1 and 2 are local and need no
    // exchange.
    ctx.sistema.identidad->bloquear()->moneda = "MXN";
    auto tipos = ctx.sistema.tipos_pago->bloquear();
    // Class F is cash, which may exceed the pending amount and give change. Class L is a logical
    // payment, which may not.
    tipos->insertar(1, tipo(1, "Efectivo", modelo::ClasePago::F));
    tipos->insertar(2, tipo(2, "Tarjeta", modelo::ClasePago::L));
    m = pagos::nuevo_modal(ctx, "a1", cuenta);
    // Reads m at each frame, so a test may assign a new dialog to m and the next frame draws that
    // one.
    b.dibujar = [this] { pagos::modal_pagos(m, ctx); };
  }
  // These hooks are set without a context, so they outlive the fixture. Left in place, a lambda
  // that captured one test's locals could be called by the next test after those locals are gone.
  ~Banco() override {
    pagos::poner_cobrar_reciclador(nullptr);
    paneles::facturacion::poner_lanzar_factura(nullptr);
    pagos::poner_acciones(std::nullopt);
    ctx.pantalla_pendiente->bloquear()->reset();
  }

  // Gives user 5 exactly these keys through level 2. The user's prm_usu, the level's id and its
  // key in the map must agree, or the user has no permissions. The levels are emptied first, so a
  // second call replaces the earlier keys instead of adding to them.
  void permisos(std::vector<std::string> claves) {
    modelo::usuarios::Usuario u;
    u.id_usu = 5;
    u.prm_usu = 2;
    u.nom_usu = "Ana";
    ctx.sistema.usuarios->bloquear()->insertar(5, u);
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    for (auto& k : claves) nivel.mapas.insertar(k, "true");
    *ctx.sistema.permisos->bloquear() = {};
    ctx.sistema.permisos->bloquear()->insertar(2, nivel);
    ctx.usuario->poner(5);
  }
  // Also reopens the cut after a test has closed it, by putting a fresh open "K1" in its place.
  void abrir_corte() {
    basedatos::cortes::Corte k;
    k.id = "K1";
    k.es_abierto = true;
    k.trm = 1;
    ctx.sistema.cortes->bloquear()->insertar("K1", k);
  }
  // Builds an entry as the dialog would, but with typed texts. The pending amount is taken when
  // the entry is made, so change the account or the type before calling this. Mode 2 makes the tip
  // an amount and not a percentage.
  pagos::IntentoPago intento(std::int32_t id_tipo, const char* monto, const char* propina = "") {
    auto t = ctx.sistema.tipos_pago->bloquear()->buscar(id_tipo);
    auto e = pagos::nuevo_intento(m, *t, ctx);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(e);
    e->monto = monto;
    e->propina = propina;
    e->modo_propina = 2;
    // Turns the texts into values. A test that later changes monto has to call this again before
    // registering.
    pagos::recalcular_entrada(*e);
    return std::move(*e);
  }
  // A snapshot: it does not follow later payments, so tests take a new one after each step they
  // check.
  Cuenta copia() { return cuenta->copia(); }
};

TEST_F(Banco, PendienteEnLaMonedaDelTipo) {
  cuenta->bloquear()->monto_pagado = dec("100");
  auto dolar = tipo(3, "Dólar", modelo::ClasePago::F, "20");
  dolar.moneda = "USD";
  auto e = pagos::nuevo_intento(m, dolar, ctx);
  ASSERT_TRUE(e);
  // 150 less 100 paid leaves 50 MXN, and 50 / 20 is 2.50 USD.
  EXPECT_EQ(e->pendiente, dec("2.50"));
  EXPECT_TRUE(e->redondear);
  // "Exacto" copies the pending amount's own text: the value is exact.
  e->monto = e->pendiente.a_texto();
  pagos::recalcular_entrada(*e);
  EXPECT_EQ(e->valor_monto, e->pendiente);
  // The pending amount is divided by the rate, so zero has no answer and a negative rate would
  // turn the sign. Both are refused when the entry is made, before a window opens.
  for (const char* cambio : {"0", "-1"}) {
    dolar.tipo_cambio = dec(cambio);
    auto r = pagos::nuevo_intento(m, dolar, ctx);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "El tipo de pago tiene un tipo de cambio no válido");
  }
  // The window shows the exchange line for a foreign currency.
  ctx.sistema.tipos_pago->bloquear()->insertar(3, tipo(3, "Dólar", modelo::ClasePago::F, "20"));
  ctx.sistema.tipos_pago->bloquear()->buscar(3)->moneda = "USD";
  b.a.cuadro(2);
  // The click on the type's button is what creates m.intento; the frame after it draws the entry
  // window.
  ASSERT_TRUE(b.a.clic("tipo 3/tipo"));
  b.a.cuadro();
  ASSERT_TRUE(m.intento);
  EXPECT_TRUE(b.a.existe("1 USD = 20 MXN"));
  EXPECT_TRUE(b.a.existe("$ 2.50"));
}

TEST_F(Banco, ChequeosDelRegistro) {
  cuenta->bloquear()->monto_pagado = dec("100");  // 50 pending
  // Amount and tip are both zero. The same zero amount with a tip of 5 is accepted further down.
  auto ceros = intento(1, "0", "0");
  EXPECT_EQ(pagos::registrar_pago(ceros, ctx), "El monto no puede ser menor a 0.01");
  // One cent over the 50 pending is enough to refuse a logical type.
  auto logico = intento(2, "50.01");
  EXPECT_EQ(pagos::registrar_pago(logico, ctx), "El monto de la venta no pude ser mayor a 50");
  {
    // The guard is confined to this block so that the lock is released before intento() locks the
    // same catalogue.
    auto t = ctx.sistema.tipos_pago->bloquear();
    t->buscar(2)->req_referencia = true;
  }
  auto sin_ref = intento(2, "10");
  EXPECT_EQ(pagos::registrar_pago(sin_ref, ctx), "Se requiere la referencia");
  // None of the three refusals left a payment behind.
  EXPECT_TRUE(copia().pagos.empty());
  // A cash type may exceed the pending amount; a tip alone is a payment.
  auto propina = intento(1, "0", "5");
  EXPECT_EQ(pagos::registrar_pago(propina, ctx), std::nullopt);
  // terminado tells the window that it may close, and ocupado goes back to false so that the entry
  // is not left blocked.
  EXPECT_TRUE(*propina.terminado->bloquear());
  EXPECT_FALSE(*propina.ocupado->bloquear());
  auto mucho = intento(1, "60");
  EXPECT_EQ(pagos::registrar_pago(mucho, ctx), std::nullopt);
  const Cuenta c = copia();
  ASSERT_EQ(c.pagos.size(), 2u);
  EXPECT_EQ(c.pagos.begin()->second.venta, dec("0"));
  EXPECT_EQ(c.pagos.begin()->second.prop, dec("5"));
  EXPECT_EQ(c.pagos.begin()->second.corte, "K1");
  // The paid amount is summed again from the payments: 0 + 60. The 100 set by hand at the start
  // had no payment behind it and is gone, and the tip of 5 does not count.
  EXPECT_EQ(c.monto_pagado, dec("60"));
}

TEST_F(Banco, TipoDeCambioMultiplicaYElRegistroRechaza) {
  ctx.sistema.tipos_pago->bloquear()->insertar(3, tipo(3, "Dólar", modelo::ClasePago::F, "17.5"));
  ctx.sistema.tipos_pago->bloquear()->buscar(3)->moneda = "USD";
  auto e = intento(3, "10");
  ASSERT_EQ(pagos::registrar_pago(e, ctx), std::nullopt);
  const Pago p = copia().pagos.begin()->second;
  // The sale is stored in local currency, 10 x 17.5 = 175, while the currency and the rate are
  // kept beside it.
  EXPECT_EQ(p.venta, dec("175"));
  EXPECT_EQ(p.moneda, "USD");
  EXPECT_EQ(p.tipo_cambio, dec("17.5"));
  // A running registration ignores another "Aceptar".
  auto otra = intento(1, "5");
  // Set by hand to stand for a registration under way. The call returns no error, so only the
  // payment count shows that it did nothing.
  otra.ocupado->poner(true);
  EXPECT_EQ(pagos::registrar_pago(otra, ctx), std::nullopt);
  EXPECT_EQ(copia().pagos.size(), 1u);
  // No open cut: the action refuses, the window stays open.
  ctx.sistema.cortes->bloquear()->buscar("K1")->es_abierto = false;
  auto sin_corte = intento(1, "5");
  // This refusal comes through the message queue and not as the returned text. A caller must look
  // at terminado, not at the return value alone, to know whether the payment was stored.
  EXPECT_EQ(pagos::registrar_pago(sin_corte, ctx), std::nullopt);
  EXPECT_EQ(avisos(ctx).back(), "Se requiere un corte de caja abierto");
  EXPECT_FALSE(*sin_corte.terminado->bloquear());
  EXPECT_FALSE(*sin_corte.ocupado->bloquear());
  // A closed account.
  abrir_corte();
  // The cut was reopened first; otherwise the missing cut could answer in place of the closed
  // account.
  cuenta->bloquear()->cerrado = true;
  auto cerrada = intento(1, "5");
  EXPECT_EQ(pagos::registrar_pago(cerrada, ctx), "Cuenta cerrada");
  EXPECT_EQ(copia().pagos.size(), 1u);
  // A product beyond the decimal range.
  cuenta->bloquear()->cerrado = false;
  // 2^96 - 1 times the rate of 17.5 no longer fits, and the overflow has to come back as an
  // ordinary refusal.
  auto enorme = intento(3, "79228162514264337593543950335");
  EXPECT_EQ(pagos::registrar_pago(enorme, ctx), "Ingrese un monto válido");
}

TEST_F(Banco, UnaPropinaNegativaSeRechaza) {
  cuenta->bloquear()->monto_pagado = dec("100");
  // The total is still positive, 10 - 1 = 9, so a check on the total alone would let this through.
  // The tip has to be looked at on its own, on both ways of paying.
  auto e = intento(1, "10", "-1");
  EXPECT_EQ(pagos::registrar_pago(e, ctx), "Ingrese un monto válido");
  EXPECT_EQ(pagos::intentar_pago(e, ctx), "Ingrese un monto válido");
  EXPECT_TRUE(copia().pagos.empty());
}

// "Exacto" in a foreign currency pays the pending amount rounded to cents of
// that currency: what it leaves over or under the total is below half of
// such a cent, and the account closes.
TEST_F(Banco, ExactoEnMonedaExtranjeraCierraLaCuenta) {
  // The rates miss 100 in both directions: 5.71 x 17.5 = 99.925 and 5.80 x 17.23 = 99.934 fall
  // short, while 5.85 x 17.1 = 100.035 goes over.
  for (const char* tasa : {"17.5", "17.23", "17.1"}) {
    // Both classes matter: a logical payment may not exceed the total, yet the 0.035 over at 17.1
    // must be accepted for it as well.
    for (const auto clase : {modelo::ClasePago::F, modelo::ClasePago::L}) {
      const std::string caso = std::string(tasa) + (clase == modelo::ClasePago::F ? " efectivo" : " lógico");
      {
        // The previous round closed the account, so payments, sum and closed flag are all put
        // back. The block drops the lock before the calls below take it again.
        auto c = cuenta->bloquear();
        c->total = dec("100");
        c->pagos = {};
        c->monto_pagado = Decimal();
        c->cerrado = false;
      }
      auto t = tipo(3, "Dólar", clase, tasa);
      t.moneda = "USD";
      ctx.sistema.tipos_pago->bloquear()->insertar(3, t);
      auto e = intento(3, "");
      e.monto = e.pendiente.a_texto();  // "Exacto"
      pagos::recalcular_entrada(e);
      ASSERT_EQ(pagos::registrar_pago(e, ctx), std::nullopt) << caso;
      ASSERT_EQ(copia().pagos.size(), 1u) << caso;
      // The difference is tolerated at closing, not hidden by adjusting the payment to the total.
      EXPECT_NE(copia().monto_pagado, dec("100")) << caso << ": the stored amount stays as computed";
      // Emptied here so that the check at the end of the round sees only what drawing and closing
      // report.
      ctx.mensajes->bloquear()->mensajes.clear();
      // The dialog shows nothing pending.
      b.a.cuadro(2);
      EXPECT_TRUE(b.a.existe("tabla_pagos_totales_1/Pendiente")) << caso;
      EXPECT_FALSE(b.a.existe("tabla_pagos_totales_1/Cambio")) << caso;
      // 0.07 is what the 17.23 round would show if the 0.066 left over were still treated as
      // pending.
      EXPECT_FALSE(b.a.existe("tabla_pagos_totales_1/0.07")) << caso;
      const auto r = basedatos::cuentas::cerrar_cuenta(ctx, cuenta, {});
      EXPECT_TRUE(r.cerrada) << caso;
      EXPECT_TRUE(copia().cerrado) << caso;
      EXPECT_EQ(avisos(ctx), std::vector<std::string>{}) << caso;
      *ctx.confirmacion->bloquear() = {};
    }
  }
  // A total with a half cent (a 10 % service on 63.75) paid by card with
  // what the entry allows, the pending amount in cents, closes: the half
  // cent left is nothing to pay.
  for (const char* pagado : {"70.12"}) {
    {
      auto c = cuenta->bloquear();
      c->total = dec("70.125");
      c->pagos = {};
      c->monto_pagado = Decimal();
      c->cerrado = false;
    }
    auto t = tipo(2, "Tarjeta", modelo::ClasePago::L, "1");
    ctx.sistema.tipos_pago->bloquear()->insertar(2, t);
    // Leaves 0.005 of 70.125 unpaid, at rate 1.
    auto e = intento(2, pagado);
    ASSERT_EQ(pagos::registrar_pago(e, ctx), std::nullopt) << pagado;
    ctx.mensajes->bloquear()->mensajes.clear();
    EXPECT_TRUE(basedatos::cuentas::cerrar_cuenta(ctx, cuenta, {}).cerrada) << pagado;
    EXPECT_EQ(avisos(ctx), std::vector<std::string>{}) << pagado;
    *ctx.confirmacion->bloquear() = {};
  }
  // A real shortfall of one cent in the local currency is still refused.
  {
    auto c = cuenta->bloquear();
    c->total = dec("100");
    c->pagos = {};
    c->monto_pagado = Decimal();
    c->cerrado = false;
  }
  // At rate 1 the tolerance is below half a local cent, so the 0.01 missing is a real debt.
  auto e = intento(1, "99.99");
  ASSERT_EQ(pagos::registrar_pago(e, ctx), std::nullopt);
  ctx.mensajes->bloquear()->mensajes.clear();
  EXPECT_FALSE(basedatos::cuentas::cerrar_cuenta(ctx, cuenta, {}).cerrada);
  EXPECT_EQ(avisos(ctx), std::vector<std::string>{"Se debe pagar el monto pendiente"});
  // A logical payment one cent above the total is refused too.
  auto p = copia().pagos.begin()->second;
  {
    auto c = cuenta->bloquear();
    p.nat = modelo::ClasePago::L;
    p.venta = dec("100.01");
    c->pagos = {};
    c->pagos.insertar(p.id, p);
    // The map was changed by hand, so the sums have to be brought into line with it before closing
    // reads them.
    ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
  }
  ctx.mensajes->bloquear()->mensajes.clear();
  EXPECT_FALSE(basedatos::cuentas::cerrar_cuenta(ctx, cuenta, {}).cerrada);
  EXPECT_EQ(avisos(ctx), std::vector<std::string>{"Los pagos lógicos no pueden ser mayores al total de la cuenta"});
}

TEST_F(Banco, CuerpoDelPagoIntegrado) {
  auto t = tipo(7, "App", modelo::ClasePago::L);
  // Having an appag is what makes the type integrated; its first field, "XYZ", is the id_appag of
  // the body.
  t.appag = modelo::catalogo::TipoPagoAppag{"XYZ", "c", "u", "d", "cfg"};
  auto e = pagos::nuevo_intento(m, t, ctx);
  ASSERT_TRUE(e);
  e->monto = "12.5";
  pagos::recalcular_entrada(*e);
  ctx.pandora->bloquear()->id_disp = 1;
  ctx.sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{2025, 8, 3};
  auto cuerpo = pagos::cuerpo_pago_integrado(ctx, *e, "P1");
  ASSERT_TRUE(cuerpo) << cuerpo.error();
  // Compared as one text, so the order of the keys counts, and so does the form of the values:
  // amounts travel as strings, identifiers such as id_disp and id_usu as numbers.
  EXPECT_EQ(*cuerpo,
            R"({"id_tip_pag":7,"id_appag":"XYZ","id_disp":1,"id_c":"a1","id_cp":"P1","id_crt":"K1",)"
            R"("dob":"2025-08-03","monto":"12.5","grat":"0","id_usu":5})");
  ctx.sistema.cortes->bloquear()->buscar("K1")->es_abierto = false;
  auto sin = pagos::cuerpo_pago_integrado(ctx, *e, "P1");
  ASSERT_FALSE(sin);
  EXPECT_EQ(sin.error(), "Se requiere un corte de caja abierto");
  // "Procesar" refuses a logical amount above the pending one first.
  e->monto = "150.01";
  pagos::recalcular_entrada(*e);
  // The cut is still closed here, so this text shows that the amount is checked before the cut.
  // The next try, with 10, passes that check and meets the closed cut.
  EXPECT_EQ(pagos::intentar_pago(*e, ctx), "El monto de la venta no pude ser mayor a 150");
  e->monto = "10";
  pagos::recalcular_entrada(*e);
  EXPECT_EQ(pagos::intentar_pago(*e, ctx), "Se requiere un corte de caja abierto");
  // A refusal must not leave the entry busy, or "Procesar" would stay without effect.
  EXPECT_FALSE(*e->ocupado->bloquear());
}

// --- the cash recycler ------------------------------------------------------

struct Reciclador : Banco {
  // What the scripted device was asked for, filled in by the hook and read once the worker has
  // finished.
  std::vector<std::string> hosts;
  std::vector<Decimal> totales;
  Reciclador() {
    auto t = tipo(9, "Reciclador", modelo::ClasePago::F);
    // The identifier in the first field selects the recycler, and the third field is the host
    // handed to the collection hook.
    t.appag = modelo::catalogo::TipoPagoAppag{std::string(modelo::integraciones::ID_RECICLADOR), "", "10.0.0.9", "", ""};
    ctx.sistema.tipos_pago->bloquear()->insertar(9, t);
  }
  // Steps frames until the worker slot is empty again.
  bool esperar_trabajador() {
    // At most 2000 rounds with 2 ms of sleep each, so a stuck worker fails the test after some
    // seconds instead of hanging it.
    for (int i = 0; i < 2000; ++i) {
      b.a.cuadro();
      // This is what collects a finished worker and frees the slot. The callback that would show
      // the status is left empty, since these tests need no status window.
      ctx.subhilo.revisar([](const std::string&, sistema::Compartido<std::string>&) {});
      if (!ctx.subhilo.hilo->bloquear()->has_value()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST_F(Reciclador, CobroRegistraUnPagoConLaOperacion) {
  // Takes the place of the device. The two shared values it ignores are for status text and
  // cancelling.
  pagos::poner_cobrar_reciclador([this](const sistema::Contexto&, const std::string& host, const Decimal& total,
                                        sistema::Parte<std::string>, sistema::Parte<bool>) -> Resultado<std::string> {
    hosts.push_back(host);
    totales.push_back(total);
    return std::string("OP-77");
  });
  auto e = intento(9, "40", "5");
  // No error means only that the collection has started; the payment exists after the worker ends.
  ASSERT_EQ(pagos::intentar_pago(e, ctx), std::nullopt);
  ASSERT_TRUE(esperar_trabajador());
  EXPECT_EQ(hosts, std::vector<std::string>{"10.0.0.9"});
  // The device collects sale and tip in one sum, 40 + 5, and the registration splits them again
  // into venta and prop.
  EXPECT_EQ(totales, std::vector<Decimal>{dec("45")});
  const Cuenta c = copia();
  ASSERT_EQ(c.pagos.size(), 1u);
  const Pago& p = c.pagos.begin()->second;
  EXPECT_EQ(p.refer, "OP-77");
  EXPECT_EQ(p.venta, dec("40"));
  EXPECT_EQ(p.prop, dec("5"));
  EXPECT_EQ(p.estado, modelo::EstadoPago::A);
  EXPECT_TRUE(*e.terminado->bloquear());
  EXPECT_FALSE(*e.ocupado->bloquear());
}

TEST_F(Reciclador, SinCorteNoArrancaYUnRechazoTrasElCobroMuestraLaOperacion) {
  int llamadas = 0;
  pagos::poner_cobrar_reciclador([&](const sistema::Contexto& c, const std::string&, const Decimal&,
                                     sistema::Parte<std::string>, sistema::Parte<bool>) -> Resultado<std::string> {
    ++llamadas;
    // The cut closes while the device collects.
    c.sistema.cortes->bloquear()->buscar("K1")->es_abierto = false;
    return std::string("OP-9");
  });
  ctx.sistema.cortes->bloquear()->buscar("K1")->es_abierto = false;
  auto e = intento(9, "40");
  EXPECT_EQ(pagos::intentar_pago(e, ctx), "Se requiere un corte de caja abierto");
  // The cut is checked before the device is asked, so nothing was collected.
  EXPECT_EQ(llamadas, 0);
  abrir_corte();
  ASSERT_EQ(pagos::intentar_pago(e, ctx), std::nullopt);
  ASSERT_TRUE(esperar_trabajador());
  EXPECT_EQ(llamadas, 1);
  EXPECT_TRUE(copia().pagos.empty());
  const auto cola = ctx.mensajes->bloquear()->mensajes;
  ASSERT_FALSE(cola.empty());
  // No payment was stored, so the message is where the operation and the collected amount remain.
  // It must not be temporary, or both would vanish with it.
  EXPECT_EQ(cola.back().texto, "Se requiere un corte de caja abierto (OP-9, 40)");
  EXPECT_FALSE(cola.back().temporal);
  EXPECT_FALSE(*e.terminado->bloquear());
}

TEST_F(Reciclador, CancelarEnElEstadoPoneLaBandera) {
  // Atomic because the worker thread writes it and the test thread reads it.
  std::atomic<bool> vista{false};
  pagos::poner_cobrar_reciclador([&](const sistema::Contexto&, const std::string&, const Decimal&,
                                     sistema::Parte<std::string>, sistema::Parte<bool> cancelar) -> Resultado<std::string> {
    // The wait is bounded, so a click that never reaches the flag ends as a failed expectation and
    // not as an endless test.
    for (int i = 0; i < 20000 && !*cancelar->bloquear(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    vista = *cancelar->bloquear();
    return falla(std::string("Operación cancelada"));
  });
  // Unlike the default drawing, this one also reviews the worker with the context, which draws the
  // status with its "cancelar tarea" button.
  b.dibujar = [this] {
    pagos::modal_pagos(m, ctx);
    ctx.subhilo.revisar(ctx);
  };
  auto e = intento(9, "40");
  ASSERT_EQ(pagos::intentar_pago(e, ctx), std::nullopt);
  // A second "Procesar" while it runs starts nothing.
  EXPECT_EQ(pagos::intentar_pago(e, ctx), std::nullopt);
  // The button depends on the worker having started, so frames are stepped until it appears
  // instead of a fixed number.
  for (int i = 0; i < 2000 && !b.a.existe("cancelar tarea"); ++i) {
    b.a.cuadro();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  b.a.cuadro(3);  // the centred row settles
  ASSERT_TRUE(b.a.clic("cancelar tarea"));
  ASSERT_TRUE(esperar_trabajador());
  EXPECT_TRUE(vista);
  EXPECT_EQ(avisos(ctx).back(), "Operación cancelada");
  EXPECT_TRUE(copia().pagos.empty());
}

// --- the dialog drawn -------------------------------------------------------

TEST_F(Banco, BotonesDeTiposSegunCatalogoYCorte) {
  {
    auto t = ctx.sistema.tipos_pago->bloquear();
    t->buscar(2)->col_fnd = "#FFFF00";
    // A colour that cannot be read must not hide the button; it falls back to white, with the
    // border that white buttons get.
    auto malo = tipo(4, "Malo", modelo::ClasePago::F);
    malo.col_fnd = "zz";
    t->insertar(4, malo);
    auto oculto = tipo(5, "Oculto", modelo::ClasePago::F);
    // Hidden and inactive are tested apart, because either one alone must keep the button out.
    oculto.ver_btn = false;
    t->insertar(5, oculto);
    auto inactivo = tipo(6, "Inactivo", modelo::ClasePago::F);
    inactivo.activo = false;
    t->insertar(6, inactivo);
  }
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("tipo 1/borde"));   // white
  EXPECT_TRUE(b.a.existe("tipo 2/tipo"));
  EXPECT_FALSE(b.a.existe("tipo 2/borde"));  // yellow: blue 0
  EXPECT_TRUE(b.a.existe("tipo 4/borde"));   // unreadable: white
  EXPECT_FALSE(b.a.existe("tipo 5/tipo"));
  EXPECT_FALSE(b.a.existe("tipo 6/tipo"));
  const auto e1 = pagos::estilo_tipo(*ctx.sistema.tipos_pago->bloquear()->buscar(4));
  EXPECT_EQ(e1.fondo[0], 255);
  // Without an open cut no type can be chosen.
  ctx.sistema.cortes->bloquear()->buscar("K1")->es_abierto = false;
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("tipo 1/tipo"));
  EXPECT_TRUE(b.a.existe("Regresar"));
  ASSERT_TRUE(b.a.clic("Regresar"));
  // The button only raises a flag in the dialog's state.
  EXPECT_TRUE(m.cerrar);
}

TEST_F(Banco, FacturarSegunPaisYPermiso) {
  // Both conditions are needed: Mexico without the permission shows no button, and neither do
  // Costa Rica or El Salvador with it.
  struct Caso {
    modelo::Pais pais;
    bool permiso;
    bool visible;
  };
  for (const Caso& c : {Caso{modelo::Pais::MEX, true, true}, Caso{modelo::Pais::GTM, true, true},
                        Caso{modelo::Pais::CRI, true, false}, Caso{modelo::Pais::SLV, true, false},
                        Caso{modelo::Pais::MEX, false, false}}) {
    // Set before the dialog is rebuilt, because nuevo_modal decides from the country whether
    // invoicing starts switched on.
    ctx.pandora->bloquear()->pais = c.pais;
    permisos(c.permiso ? std::vector<std::string>{"v", "v.fact_cnt"} : std::vector<std::string>{"v"});
    m = pagos::nuevo_modal(ctx, "a1", cuenta);
    EXPECT_EQ(m.facturar, c.pais == modelo::Pais::GTM);
    b.a.cuadro(2);
    EXPECT_EQ(b.a.existe("facturar"), c.visible) << static_cast<int>(c.pais);
    EXPECT_FALSE(b.a.existe("cerrar cuenta"));  // no "v.crr"
    if (c.visible) {
      ASSERT_TRUE(b.a.clic("facturar"));
      // One click inverts the starting value: on for Mexico, off for Guatemala.
      EXPECT_EQ(m.facturar, c.pais != modelo::Pais::GTM);
    }
  }
}

TEST_F(Banco, FilasDePagos) {
  auto t = tipo(7, "App", modelo::ClasePago::L);
  t.appag = modelo::catalogo::TipoPagoAppag{"XYZ", "", "", "", ""};
  ctx.sistema.tipos_pago->bloquear()->insertar(7, t);
  // Builds payments directly, since cancelled and declined states cannot be had from a plain
  // registration.
  auto pago = [](std::string id, std::int32_t tipo_id, modelo::EstadoPago e, const char* venta, const char* prop) {
    Pago p;
    p.id = std::move(id);
    p.tipo = tipo_id;
    p.estado = e;
    p.venta = dec(venta);
    p.prop = dec(prop);
    return p;
  };
  {
    auto g = cuenta->bloquear();
    g->total = dec("100");
    auto a = pago("p1", 1, modelo::EstadoPago::A, "100", "15");
    a.refer = "REF-1";
    g->pagos.insertar("p1", a);
    g->pagos.insertar("p2", pago("p2", 7, modelo::EstadoPago::C, "30", "0"));
    auto d = pago("p3", 7, modelo::EstadoPago::D, "20", "0");
    // The row takes its warning text from the "message" key of this JSON.
    d.trans_js = R"({"message":"Fondos insuficientes"})";
    g->pagos.insertar("p3", d);
    g->pagos.insertar("p4", pago("p4", 99, modelo::EstadoPago::A, "0", "0"));
    // The sums are set to match the one active payment with an amount, p1; cancelled and declined
    // ones do not count.
    g->monto_pagado = dec("100");
    g->monto_prop = dec("15");
  }
  b.a.cuadro(3);
  EXPECT_TRUE(b.a.existe("REF-1"));
  EXPECT_TRUE(b.a.existe("⚠ Fondos insuficientes"));
  EXPECT_TRUE(b.a.existe("???"));
  // Cancelling is offered for the active cash payment and not for the cancelled one. Reprinting is
  // offered for the integrated type, even when cancelled, but not for cash or an unknown type.
  EXPECT_TRUE(b.a.existe("btn elim pago p1/anular"));
  EXPECT_FALSE(b.a.existe("btn elim pago p2/anular"));
  EXPECT_TRUE(b.a.existe("btn reimpr pago p2/reimprimir"));
  EXPECT_FALSE(b.a.existe("btn reimpr pago p1/reimprimir"));
  EXPECT_FALSE(b.a.existe("btn reimpr pago p4/reimprimir"));
  // Tips never reduce the pending amount.
  EXPECT_TRUE(b.a.existe("tabla_pagos_totales_1/Pendiente"));
  EXPECT_TRUE(b.a.existe("tabla_pagos_totales_2/115.00"));
  // The struck row is drawn in red with a line through it.
  const auto* nombre = b.a.buscar("pago p2/App");
  ASSERT_NE(nombre, nullptr);
  // Looks for a red line within the rectangle of the name as drawn, so the check follows the
  // layout.
  EXPECT_TRUE(widgets_prueba::hay_linea(nombre->min, nombre->max, controles_ui::rgb(255, 0, 0)));
  // Overpaid: "Cambio".
  cuenta->bloquear()->monto_pagado = dec("120");
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("tabla_pagos_totales_1/Cambio"));
  EXPECT_TRUE(b.a.existe("tabla_pagos_totales_1/20.00"));
  // Cancelling a cash payment after "Sí".
  ASSERT_TRUE(b.a.clic("btn elim pago p1/anular"));
  // The click only notes the payment and opens the question. The answer reads 1 while it waits, 2
  // stands for "Sí", and 0 means that no question is open.
  ASSERT_EQ(m.id_pago_anular, "p1");
  ASSERT_EQ(mensajes::respuesta_confirmacion(*ctx.confirmacion, pagos::ID_CONFIRMAR_ANULAR_PAGO), 1);
  ctx.confirmacion->bloquear()->respuesta = 2;
  b.a.cuadro();
  const Cuenta c = copia();
  EXPECT_EQ(c.pagos.buscar("p1")->estado, modelo::EstadoPago::C);
  EXPECT_TRUE(c.pagos.buscar("p1")->respon_can.has_value());
  // The 120 set by hand is replaced by a new sum over the payments, and with p1 cancelled no
  // active sale is left.
  EXPECT_EQ(c.monto_pagado, dec("0"));
  EXPECT_EQ(mensajes::respuesta_confirmacion(*ctx.confirmacion, pagos::ID_CONFIRMAR_ANULAR_PAGO), 0);
}

// A payment's amounts sit under their headings and over the totals: each
// column's right edge is the same in the heading, the rows and the footer.
TEST_F(Banco, LasFilasQuedanBajoSusColumnas) {
  {
    auto g = cuenta->bloquear();
    Pago p;
    p.id = "p1";
    p.tipo = 1;
    p.estado = modelo::EstadoPago::A;
    p.venta = dec("50");
    p.prop = dec("7");
    g->pagos.insertar("p1", p);
    g->monto_pagado = dec("50");
    g->monto_prop = dec("7");
  }
  b.a.cuadro(3);
  // A missing element is reported with its path and gives 0, so the remaining columns are still
  // checked instead of stopping at a null pointer.
  auto derecha = [&](std::string_view ruta) {
    const auto* e = b.a.buscar(ruta);
    EXPECT_NE(e, nullptr) << ruta;
    return e ? e->max.x : 0.0f;
  };
  const struct {
    const char *titulo, *fila, *total;
  } columnas[] = {
      {"tabla_pagos_cabecera_2/Venta", "pago p1/50.00", "tabla_pagos_totales_2/50.00"},
      {"tabla_pagos_cabecera_2/Propina", "pago p1/7.00", "tabla_pagos_totales_2/7.00"},
      {"tabla_pagos_cabecera_2/Total", "pago p1/57.00", "tabla_pagos_totales_2/57.00"},
  };
  for (const auto& c : columnas) {
    // One pixel of tolerance absorbs rounding in the text positions.
    EXPECT_NEAR(derecha(c.fila), derecha(c.titulo), 1.0f) << c.fila;
    EXPECT_NEAR(derecha(c.fila), derecha(c.total), 1.0f) << c.fila;
  }
}

TEST_F(Banco, CerrarConFacturarArrancaLaFacturaUnaVez) {
  std::atomic<int> facturas{0};
  paneles::facturacion::poner_lanzar_factura([&](const sistema::Contexto&,
                                                  paneles::ventas::cuenta::CuentaCompartida c) {
    // The invoice must receive the shared account itself, not a copy of it.
    EXPECT_EQ(c, cuenta);
    ++facturas;
  });
  basedatos::AccionesVentas acciones;
  pagos::poner_acciones(acciones);
  ctx.pandora->bloquear()->pais = modelo::Pais::MEX;
  // Rebuilt after the country is set, so that invoicing starts off and the click below turns it
  // on.
  m = pagos::nuevo_modal(ctx, "a1", cuenta);
  // Underpaid: refused, nothing started.
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("cerrar cuenta"));
  EXPECT_FALSE(copia().cerrado);
  EXPECT_EQ(avisos(ctx).back(), "Se debe pagar el monto pendiente");
  ASSERT_TRUE(b.a.clic("facturar"));
  ASSERT_TRUE(m.facturar);
  // Pays the whole 150, so the same button that refused before now closes the account.
  auto e = intento(1, "150");
  ASSERT_EQ(pagos::registrar_pago(e, ctx), std::nullopt);
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("cerrar cuenta"));
  EXPECT_TRUE(copia().cerrado);
  // Closing leaves a request for another screen, which the fixture's destructor clears.
  EXPECT_TRUE(*ctx.pantalla_pendiente->bloquear());
  for (int i = 0; i < 2000 && facturas == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The count may rise before the worker is done. Waiting for the slot to empty keeps the thread
  // from outliving the locals that the hook captured.
  for (int i = 0; i < 2000 && ctx.subhilo.hilo->bloquear()->has_value(); ++i) {
    ctx.subhilo.revisar([](const std::string&, sistema::Compartido<std::string>&) {});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(facturas, 1);
  // A closed account is refused at the press.
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("cerrar cuenta"));
  EXPECT_EQ(avisos(ctx).back(), "Cuenta cerrada");
  EXPECT_EQ(facturas, 1);
}

}  // namespace pagos_test
