// A bounded stress run of the sales operations under a watchdog: payments
// and their cancellation, closings (which take a folio while they hold the
// account), cut recomputations and manual movements, the end of day (which
// closes the cuts while it holds the day counters), moves of lines between
// two accounts in both directions, sends to the kitchen and cloud merges,
// all at once. None may wait for another for ever, and once they are done
// every open cut must hold exactly the payments tied to it: the
// recomputations put their sums in in the order they read them. Under
// ThreadSanitizer it also checks every lock pair for an order inversion.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "comun/vigilante.hpp"
#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "mensajes/confirmacion.hpp"
#include "sistema/fin_de_dia.hpp"
#include "sistema/ids.hpp"
#include "ventas2_entorno.hpp"

namespace ventas2 {
namespace ventas2_concurrencia_test {

using namespace std::chrono;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using modelo::ClasePago;

constexpr int VUELTAS = 300;          // iterations of every worker
constexpr auto LIMITE = seconds(90);  // the watchdog: far above a normal run
constexpr std::size_t CUENTAS = 6;

/// Everything the workers share; owned by them too, so that a worker stuck
/// past the watchdog never touches a finished test's frame.
struct Banco {
  Entorno e;
  std::vector<sistema::Parte<Cuenta>> cuentas;
  std::atomic<int> cierres = 0;  // closings that took a folio
  std::atomic<int> dias = 0;     // ends of day run

  sistema::Parte<Cuenta> cuenta(int n) { return cuentas[static_cast<std::size_t>(n) % CUENTAS]; }
};

/// Opens a cut for terminal 1 as the cut panel does: the business date, the
/// id and the stamp first, then the table, briefly.
void abrir_corte(const sistema::Contexto& ctx) {
  const auto dob = ctx.sistema.vars->copia().dob;
  auto id = sistema::nuevo_id(ctx);
  if (!id) return;
  basedatos::cortes::Corte c;
  c.id = *id;
  c.dob = dob;
  c.trm = 1;
  c.registro = basedatos::cuentas::nuevo_sello(ctx);
  auto tabla = ctx.sistema.cortes->bloquear();
  tabla->insertar(c.id, c);
}

Partida linea(const sistema::Contexto& ctx) {
  Partida p;
  p.id = *sistema::nuevo_id(ctx);
  p.activo = true;
  p.id_art = 10;
  p.mult = dec("1");
  p.cant = dec("1");
  p.pu = dec("12.50");
  p.mod_ord = 1;
  return p;
}

/// Selects every line of the account under its lock (a guard taken in a
/// range-for's range would be released before the loop runs).
void seleccionar_todas(const sistema::Parte<Cuenta>& cuenta) {
  auto c = cuenta->bloquear();
  for (auto& p : c->partidas) p.seleccionada = true;
}

TEST(VentasConcurrencia, PagosCierresCortesFinDeDiaYTrasladosNuncaSeTraban) {
  auto banco = std::make_shared<Banco>();
  const auto& ctx = banco->e.ctx;
  banco->e.registro->bloquear()->solo_contar = true;
  banco->e.articulo(10, {modelo::Dispositivo::imp(5)});
  banco->e.regla(modelo::Origen::term(1), 5, modelo::Dispositivo::imp(1));
  ctx.sistema.vars->bloquear()->dob = librerias::tiempo::ahora_local(*banco->e.p.reloj).fecha;
  ctx.usuario->poner(1);
  for (std::size_t i = 0; i < CUENTAS; ++i) {
    auto c = banco->e.cuenta("A" + std::to_string(i), "0");
    auto cuenta = c->bloquear();
    cuenta->partidas = {linea(ctx), linea(ctx)};
    ASSERT_TRUE(basedatos::cuentas::calcular_montos(*cuenta, ctx));
    banco->cuentas.push_back(c);
  }
  abrir_corte(ctx);

  using Trabajo = std::function<void(Banco&, int)>;
  const std::vector<Trabajo> trabajos = {
      // Payments: cash and card on the unlocked account, then one cancelled.
      [](Banco& b, int n) {
        const auto& c = b.e.ctx;
        const auto clase = n % 2 == 0 ? ClasePago::F : ClasePago::L;
        const std::string id = "P" + std::to_string(n);
        basedatos::cuentas::DatosPago d;
        d.venta = dec("5.00");
        (void)basedatos::cuentas::registrar_pago(c, b.cuenta(n), id, tipo_pago(clase == ClasePago::F ? 1 : 2, clase), d);
        if (n % 3 == 0) {
          {
            auto cuenta = b.cuenta(n)->bloquear();
            (void)basedatos::cuentas::cancelar_pago(*cuenta, c, id, "");
          }
          (void)basedatos::cortes::recalc_cortes_abiertos(c);
        }
      },
      // Closings, each followed by a reopening so the account is used again.
      [](Banco& b, int n) {
        const auto& c = b.e.ctx;
        auto cuenta = b.cuenta(n + 1);
        // Pays what is pending first, so that most closings go through.
        basedatos::cuentas::DatosPago d;
        {
          auto abierta = cuenta->bloquear();
          d.venta = *abierta->total.restar(abierta->monto_pagado);
        }
        if (d.venta > Decimal())
          (void)basedatos::cuentas::registrar_pago(c, cuenta, "Q" + std::to_string(n), tipo_pago(1, ClasePago::F), d);
        if (basedatos::cuentas::cerrar_cuenta(c, cuenta).cerrada) ++b.cierres;
        mensajes::cerrar_confirmacion(*c.confirmacion);
        auto abierta = cuenta->bloquear();
        abierta->cerrado = false;
      },
      // Cut recomputations and manual movements.
      [](Banco& b, int n) {
        const auto& c = b.e.ctx;
        (void)basedatos::cortes::recalc_cortes_abiertos(c);
        if (auto id = basedatos::cortes::obt_id_corte_abierto(c)) {
          if (n % 4 == 0)
            (void)basedatos::cortes::agregar_movimiento_fisico(c, *id, modelo::TipoMovimiento::E, "Fondo", dec("1"));
          (void)basedatos::cortes::recalc_corte(c, *id);
        }
      },
      // The end of day, one business day later each time, then a new cut.
      [](Banco& b, int n) {
        if (n % 10 != 0) return;
        b.e.p.reloj->avanzar(hours(24));
        if (sistema::fin_de_dia(b.e.ctx)) ++b.dias;
        abrir_corte(b.e.ctx);
      },
      // Moves of lines both ways between two accounts, and onto itself.
      [](Banco& b, int n) {
        const auto& c = b.e.ctx;
        auto uno = b.cuenta(n);
        auto otro = b.cuenta(n + 3);
        seleccionar_todas(uno);
        (void)basedatos::cuentas::trasladar_partidas(c, uno, otro);
        seleccionar_todas(otro);
        (void)basedatos::cuentas::trasladar_partidas(c, otro, uno);
        (void)basedatos::cuentas::trasladar_partidas(c, uno, uno);
      },
      // New lines sent to the kitchen.
      [](Banco& b, int n) {
        const auto& c = b.e.ctx;
        auto cuenta = b.cuenta(n + 2)->bloquear();
        (void)basedatos::cuentas::insertar_partida(*cuenta, c, linea(c));
        (void)basedatos::cuentas::comandar(*cuenta, c);
      },
      // Payments merged from the cloud.
      [](Banco& b, int n) {
        basedatos::AccionesVentas a;
        const std::string corte = basedatos::cortes::obt_id_corte_abierto(b.e.ctx).value_or("");
        a.pagos_nube = [n, corte](const sistema::Contexto&, const std::string&) -> Resultado<std::vector<basedatos::cuentas::Pago>> {
          return std::vector<basedatos::cuentas::Pago>{pago("N" + std::to_string(n), ClasePago::L, "1.00", corte, 3)};
        };
        (void)basedatos::cuentas::obt_pagos_nube(b.e.ctx, b.cuenta(n + 4), a);
      },
  };

  ::testing::internal::CaptureStdout();  // the end of day prints its lines
  if (!vigilante::sin_trabarse(banco, trabajos, VUELTAS, LIMITE)) {
    // The stuck threads were left running: they hold only the bank.
    ::testing::internal::GetCapturedStdout();
    FAIL() << "the workers did not finish within " << LIMITE.count() << " s: a deadlock";
  }
  ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(banco->dias, VUELTAS / 10);
  // One folio per closing: none lost, none doubled.
  const auto vars = ctx.sistema.vars->copia();
  EXPECT_GT(banco->cierres.load(), 0);
  const std::uint64_t* folio = vars.folios_term_cuenta_cerrada.buscar(1);
  EXPECT_EQ(folio != nullptr ? *folio : 0, static_cast<std::uint64_t>(banco->cierres.load()));
  // Lines moved back and forth are neither lost nor doubled.
  std::set<std::string> lineas;
  std::size_t total_lineas = 0;
  for (const auto& c : banco->cuentas)
    for (const auto& p : c->copia().partidas) {
      lineas.insert(p.id);
      ++total_lineas;
    }
  EXPECT_EQ(lineas.size(), total_lineas);
  EXPECT_EQ(total_lineas, 2 * CUENTAS + VUELTAS);
  // Every open cut holds the cash of exactly the payments tied to it, as
  // its last recomputation read them.
  // (The cuts are copied first: the cut table is never held while the
  // accounts are read.)
  const auto cortes = ctx.sistema.cortes->copia();
  for (const auto& [id, corte] : cortes) {
    if (!corte.es_abierto) continue;
    auto pagos = basedatos::cortes::reunir_pagos(ctx, id);
    ASSERT_TRUE(pagos);
    basedatos::cortes::Corte esperado = corte;
    ASSERT_TRUE(pagos->aplicar(esperado));
    EXPECT_EQ(corte, esperado) << "cut " << id;
  }
}

}  // namespace
}  // namespace ventas2
