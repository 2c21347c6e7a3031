// A bounded stress run of the shared state under a watchdog: the end of day,
// the folio operations, the session list, the cut recalculation, the id
// generator, permission checks and name lookups running together must
// never deadlock and must lose no update. Under ThreadSanitizer it also
// checks every lock pair for an order inversion.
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
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "sistema/contadores.hpp"
#include "sistema/fin_de_dia.hpp"
#include "sistema/ids.hpp"
#include "sistema/nombres.hpp"
#include "sistema/permisos.hpp"
#include "sistema/prueba.hpp"
#include "sistema/textos.hpp"
#include "sistema/volatil.hpp"

#include <fmt/format.h>
#include "librerias/tiempo.hpp"

namespace concurrencia_test {

using namespace std::chrono;
using basedatos::cortes::Corte;

constexpr int VUELTAS = 600;            // iterations of every worker
constexpr auto LIMITE = seconds(60);    // the watchdog: far above a normal run
constexpr std::int32_t TERMINAL = 1;    // this terminal, the local server

/// Everything the workers share; owned by them too, so that a worker stuck
/// past the watchdog never touches a finished test's frame.
struct Banco {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  std::atomic<int> dias = 0;  // ends of day run
  std::mutex m;
  std::vector<std::string> ids;  // every id the id workers got
};

/// Opens a new cut for `trm` the way the cut panel does: the business date
/// and the stamp are read before the cut table is taken.
void abrir_corte(const sistema::Contexto& ctx, std::int32_t trm) {
  const auto dob = ctx.sistema.vars->copia().dob;
  const auto id = sistema::nuevo_id(ctx);
  if (!id) return;
  Corte c;
  c.id = *id;
  c.dob = dob;
  c.trm = trm;
  c.registro.trm = ctx.pandora->bloquear()->id_disp;
  ctx.sistema.cortes->bloquear()->insertar(c.id, c);
}

/// Recomputes every open cut from the payments of the open accounts: the
/// cut table, then the account map, then each account.
void recalcular_cortes(const sistema::Contexto& ctx) {
  auto cortes = ctx.sistema.cortes->bloquear();
  auto cuentas = ctx.sistema.cuentas->bloquear();
  for (auto& [id, corte] : *cortes) {
    if (!corte.es_abierto) continue;
    basedatos::cortes::RecalculoCorte recalculo(corte);
    for (auto& [id_cuenta, cuenta] : *cuentas) {
      auto c = cuenta->bloquear();
      for (const auto& [id_pago, pago] : c->pagos) (void)recalculo.sumar(pago);
    }
    (void)recalculo.aplicar(corte);
  }
}

/// Adds a payment to an open account, tied to this terminal's open cut
/// (read first, with nothing else held).
void cobrar(const sistema::Contexto& ctx, int n) {
  std::string corte;
  {
    auto cortes = ctx.sistema.cortes->bloquear();
    if (const Corte* c = basedatos::cortes::corte_abierto(*cortes, TERMINAL)) corte = c->id;
  }
  const auto id = sistema::nuevo_id(ctx);
  if (!id) return;
  basedatos::cuentas::Pago pago;
  pago.id = *id;
  pago.corte = corte;
  pago.estado = modelo::EstadoPago::A;
  pago.venta = librerias::Decimal(std::int64_t{n % 50 + 1});
  auto cuentas = ctx.sistema.cuentas->bloquear();
  auto& cuenta = cuentas->en(static_cast<std::size_t>(n) % cuentas->size()).second;
  cuenta->bloquear()->pagos.insertar(pago.id, pago);
}

TEST(Concurrencia, FinDeDiaFoliosSesionesYCortesJuntosNuncaSeTraban) {
  auto banco = std::make_shared<Banco>();
  const auto& ctx = banco->p.ctx;
  {
    auto t = ctx.sistema.terminales->bloquear();
    for (std::int32_t i = 1; i <= 3; ++i) t->insertar(i, {i, true, fmt::format("T{}", i)});
    auto u = ctx.sistema.usuarios->bloquear();
    for (std::int32_t i = 1; i <= 6; ++i) {
      modelo::usuarios::Usuario usuario;
      usuario.id_usu = i;
      usuario.alias_usu = fmt::format("U{}", i);
      usuario.prm_usu = 1;
      u->insertar(i, usuario);
    }
    modelo::permisos::Permiso nivel;
    nivel.id = 1;
    nivel.stat = true;
    nivel.mapas.insertar("v.abr", "true");
    ctx.sistema.permisos->bloquear()->insertar(1, nivel);
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (int i = 0; i < 4; ++i)
      cuentas->insertar(fmt::format("A{}", i), sistema::nueva_parte<basedatos::cuentas::Cuenta>());
  }
  ctx.usuario->poner(1);
  ctx.sistema.vars->bloquear()->dob = librerias::tiempo::ahora_local(*banco->p.reloj).fecha;
  abrir_corte(ctx, TERMINAL);
  abrir_corte(ctx, 2);

  using Trabajo = std::function<void(Banco&, int)>;
  const std::vector<Trabajo> trabajos = {
      // The end of day, one business day later each time, with new cuts.
      [](Banco& b, int) {
        b.p.reloj->avanzar(hours(24));
        if (sistema::fin_de_dia(b.p.ctx)) ++b.dias;
        abrir_corte(b.p.ctx, TERMINAL);
        abrir_corte(b.p.ctx, 2);
      },
      // Folios.
      [](Banco& b, int n) {
        (void)sistema::siguiente_folio_cuenta(b.p.ctx);
        (void)sistema::siguiente_folio_terminal(b.p.ctx);
        (void)sistema::siguiente_folio_clave(b.p.ctx, n % 3, 12);
      },
      // Ids, from two workers.
      [](Banco& b, int) {
        auto id = sistema::nuevo_id(b.p.ctx);
        std::lock_guard<std::mutex> g(b.m);
        if (id) b.ids.push_back(*id);
      },
      [](Banco& b, int) {
        auto id = sistema::nuevo_id(b.p.ctx);
        std::lock_guard<std::mutex> g(b.m);
        if (id) b.ids.push_back(*id);
      },
      // Sessions on two terminals competing for the same tables.
      [](Banco& b, int n) {
        const std::int32_t u = 1 + n % 3;
        (void)sistema::volatil::registrar_sesion(b.p.ctx, u, 1);
        (void)sistema::volatil::tomar_mesa(b.p.ctx, u, n % 5);
        sistema::volatil::liberar_mesa(b.p.ctx, u, true, (n + 2) % 5);
        if (n % 7 == 0) sistema::volatil::quitar_sesion(b.p.ctx, 1);
      },
      [](Banco& b, int n) {
        const std::int32_t u = 4 + n % 3;
        (void)sistema::volatil::registrar_sesion(b.p.ctx, u, 2);
        (void)sistema::volatil::tomar_mesa(b.p.ctx, u, n % 5);
        sistema::volatil::liberar_mesa(b.p.ctx, u, n % 2 == 0, n % 5);
        if (n % 5 == 0) sistema::volatil::quitar_sesion(b.p.ctx, 2);
      },
      // Cut work: payments and recalculation.
      [](Banco& b, int n) {
        cobrar(b.p.ctx, n);
        recalcular_cortes(b.p.ctx);
      },
      // Readers: permissions, names, the local-server test, texts.
      [](Banco& b, int n) {
        (void)sistema::tiene_permiso(b.p.ctx, "v.abr");
        (void)sistema::permiso_entero(b.p.ctx, "v.impr_lim");
        (void)sistema::nombre_usuario(b.p.ctx, static_cast<std::uint32_t>(n % 7));
        (void)sistema::nombre_terminal(b.p.ctx, n % 4);
        (void)sistema::es_servidor_local(b.p.ctx);
        if (n % 10 == 0) sistema::siguiente_idioma(b.p.ctx);
        (void)sistema::texto(b.p.ctx, 300);
      },
  };

  ::testing::internal::CaptureStdout();  // the end of day prints its lines
  if (!vigilante::sin_trabarse(banco, trabajos, VUELTAS, LIMITE)) {
    // The stuck threads were left running: they hold only the bank.
    ::testing::internal::GetCapturedStdout();
    FAIL() << "the workers did not finish within " << LIMITE.count() << " s: a deadlock";
  }
  const std::string salida = ::testing::internal::GetCapturedStdout();

  // Every end of day moved the date by one day: no lost or doubled run.
  EXPECT_EQ(banco->dias, VUELTAS);
  const auto vars = ctx.sistema.vars->copia();
  EXPECT_EQ(vars.dob, librerias::tiempo::ahora_local(*banco->p.reloj).fecha);
  EXPECT_EQ(banco->p.almacen->registro->copia().fines_de_dia.size(), static_cast<std::size_t>(VUELTAS));
  // The terminal's closed-account folio is never reset: one per call.
  ASSERT_NE(vars.folios_term_cuenta_cerrada.buscar(TERMINAL), nullptr);
  EXPECT_EQ(*vars.folios_term_cuenta_cerrada.buscar(TERMINAL), static_cast<std::uint64_t>(VUELTAS));
  // Ids from any thread never repeat.
  const std::set<std::string> distintos(banco->ids.begin(), banco->ids.end());
  EXPECT_EQ(distintos.size(), banco->ids.size());
  EXPECT_EQ(banco->ids.size(), static_cast<std::size_t>(2 * VUELTAS));
  // No user holds two sessions and no table is held twice.
  const auto sesiones = ctx.sesiones->copia();
  std::set<std::int32_t> usuarios, mesas;
  for (const auto& s : sesiones) {
    EXPECT_TRUE(usuarios.insert(s.usu).second) << "user " << s.usu;
    for (auto m : s.mesas) EXPECT_TRUE(mesas.insert(m).second) << "table " << m;
  }
  // Only the latest two cuts are open.
  int abiertos = 0;
  for (const auto& [id, c] : *ctx.sistema.cortes->bloquear()) abiertos += c.es_abierto ? 1 : 0;
  EXPECT_EQ(abiertos, 2);
  EXPECT_NE(salida.find("    FIN DE DÍA CORRECTO"), std::string::npos);
}

}  // namespace
