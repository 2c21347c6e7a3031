// A bounded stress run of the cash-cut screen's work under a watchdog: the
// automatic end of day (which closes the cuts while it holds the day
// counters), what the screen reads each frame, creating a cut (which saves
// the previous one with an expiry while it holds the cut table), closing with
// a count, manual movements and their cancellation, and payments tied to the
// open cut, all at once. None may wait for another for ever; under
// ThreadSanitizer every lock pair is checked for an order inversion.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basedatos/cortes_logica.hpp"
#include "comun/vigilante.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "sistema/fin_de_dia.hpp"
#include "ventas2_entorno.hpp"

namespace funciones_cortes_concurrencia_test {

using namespace std::chrono;
namespace cz = paneles::funciones::cortes;
using ventas2::dec;

constexpr int VUELTAS = 200;
constexpr auto LIMITE = seconds(90);

struct Banco {
  ventas2::Entorno e;
  sistema::Parte<basedatos::cuentas::Cuenta> cuenta;
  std::atomic<int> creados = 0;
};

TEST(ConcurrenciaPantallaCortes, FinDeDiaPantallaCrearCerrarMovimientoYPago) {
  auto banco = std::make_shared<Banco>();
  const auto& ctx = banco->e.ctx;
  banco->e.registro->bloquear()->solo_contar = true;
  ctx.sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{2025, 8, 11};
  ctx.usuario->poner(1);
  banco->cuenta = banco->e.cuenta("A1", "100");
  (void)cz::crear_corte(ctx);

  const std::vector<std::function<void(Banco&, int)>> trabajos{
      // The day routine's automatic end of day, a business day later each time.
      [](Banco& b, int n) {
        if (n % 10 != 0) return;
        b.e.p.reloj->avanzar(hours(24));
        (void)sistema::fin_de_dia(b.e.ctx);
      },
      // What a frame of the screen reads.
      [](Banco& b, int) {
        const auto& c = b.e.ctx;
        const auto sel = cz::corte_del_dia(c);
        (void)cz::cortes_del_dia(c);
        (void)basedatos::cortes::obt_id_corte_abierto(c);
        (void)cz::texto_confirmar_cierre(c);
        if (sel) {
          std::optional<basedatos::cortes::Corte> k;
          {
            auto t = c.sistema.cortes->bloquear();
            if (const auto* p = t->buscar(*sel)) k = *p;
          }
          if (k) (void)cz::lineas_saldos(c, *k);
        }
      },
      // Creating a cut (closing the previous one when still open).
      [](Banco& b, int n) {
        if (n % 5 != 0) return;
        (void)cz::crear_corte(b.e.ctx);
        ++b.creados;
      },
      // Closing with a count.
      [](Banco& b, int n) {
        if (n % 7 != 0) return;
        cz::cerrar_corte_abierto(b.e.ctx, dec("25.50"));
      },
      // A movement into the open cut, and a cancellation.
      [](Banco& b, int n) {
        const auto& c = b.e.ctx;
        if (auto id = basedatos::cortes::obt_id_corte_abierto(c)) {
          cz::MovimientoManual m{*id, "Fondo", "1.50", false, n % 2 ? modelo::TipoMovimiento::E : modelo::TipoMovimiento::S};
          cz::validar(m, c, basedatos::AccionesVentas{});
        }
        if (n % 3 == 0) cz::anular_movimiento(c, static_cast<std::uint32_t>(n % 4));
      },
      // A payment tied to the open cut, then the recomputation payments make.
      [](Banco& b, int n) {
        const auto& c = b.e.ctx;
        const std::string corte = basedatos::cortes::obt_id_corte_abierto(c).value_or("");
        {
          auto cuenta = b.cuenta->bloquear();
          cuenta->pagos.insertar("P" + std::to_string(n), ventas2::pago("P" + std::to_string(n), modelo::ClasePago::F, "2.00", corte));
        }
        (void)basedatos::cortes::recalc_cortes_abiertos(c);
      },
  };

  ::testing::internal::CaptureStdout();  // the end of day prints its lines
  const bool ok = vigilante::sin_trabarse(banco, trabajos, VUELTAS, LIMITE);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ok) << "the workers did not finish within " << LIMITE.count() << " s: a deadlock";

  EXPECT_EQ(banco->creados, VUELTAS / 5);
  // At most one open cut per terminal, whatever the interleaving.
  int abiertos = 0;
  for (const auto& [id, k] : *ctx.sistema.cortes->bloquear())
    if (k.es_abierto && k.trm == 1) ++abiertos;
  EXPECT_LE(abiertos, 1);
}

}  // namespace funciones_cortes_concurrencia_test
