// Integrated payments through the stand-in cloud: cancellation and voucher
// reprint.
#include <chrono>

#include <gtest/gtest.h>

#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/pagos_nube.hpp"
#include "basedatos/peticion_ws.hpp"
#include "nube_entorno.hpp"

namespace {

using namespace nube_prueba;
using basedatos::cuentas::Cuenta;
using modelo::ClasePago;
using modelo::EstadoPago;

// Fixture with one account of 100 paid in full by two payments, P1 for 60 and P2 for 40, both in
// the same cut. Each test runs a cancellation or reprint job directly against it, then compares
// the account, the cut and the operator's messages.
class PagosNube : public EntornoVentasNube {
 protected:
  void SetUp() override {
    EntornoVentasNube::SetUp();
    corte_ = e.corte(1);
    cuenta_ = e.cuenta("C1", "100");
    {
      // The lock on the account ends with this block, before the cuts are recomputed.
      auto c = cuenta_->bloquear();
      c->pagos.insertar("P1", ventas2::pago("P1", ClasePago::L, "60", corte_, 4, "5"));
      c->pagos.insertar("P2", ventas2::pago("P2", ClasePago::L, "40", corte_, 2));
      ASSERT_TRUE(basedatos::cuentas::calc_pagado_y_guardar(*c, e.ctx));
    }
    // Brings the cut up to date with both payments, so a later difference from a test's earlier
    // copy comes from the job alone.
    ASSERT_TRUE(basedatos::cortes::recalc_cortes_abiertos(e.ctx));
  }
  std::string corte_;
  sistema::Parte<Cuenta> cuenta_;
};

TEST_F(PagosNube, AnulacionRechazadaNoCambiaNada) {
  pagos_.guion().rechazar_anular = "Terminal de pago sin conexión";
  const auto corte_antes = e.copia_corte(corte_);
  basedatos::cuentas::trabajo_anular_pago_nube(e.ctx, cuenta_, "P1");
  // Copies the account and drops the lock at the end of the statement; the checks then read a
  // fixed snapshot.
  const Cuenta c = *cuenta_->bloquear();
  EXPECT_EQ(c.pagos.buscar("P1")->estado, EstadoPago::A);
  EXPECT_TRUE(c.pagos.buscar("P1")->trans_canc_js.empty());
  EXPECT_EQ(c.monto_pagado, dec("100"));
  EXPECT_EQ(e.copia_corte(corte_), corte_antes);
  const auto m = e.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].texto, "Terminal de pago sin conexión");
  EXPECT_FALSE(m[0].temporal);
}

// The cloud that answers after the request's 30 s time-out: the request
// fails on its own clock (this test waits those 30 s), and the payment, the
// account and the cut stay as they were.
TEST_F(PagosNube, AnulacionSinRespuestaEnElPlazoNoCambiaNada) {
  // The answer would come after 35 s and the bound below is 34 s, so passing means the job gave up
  // by itself instead of waiting for the cloud.
  pagos_.guion().demora_anular = std::chrono::seconds(basedatos::TIEMPO_PETICION_WS + 5);
  const auto corte_antes = e.copia_corte(corte_);
  const auto inicio = std::chrono::steady_clock::now();
  basedatos::cuentas::trabajo_anular_pago_nube(e.ctx, cuenta_, "P1");
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(basedatos::TIEMPO_PETICION_WS + 4));
  const Cuenta c = *cuenta_->bloquear();
  EXPECT_EQ(c.pagos.buscar("P1")->estado, EstadoPago::A);
  EXPECT_TRUE(c.pagos.buscar("P1")->trans_canc_js.empty());
  EXPECT_EQ(c.monto_pagado, dec("100"));
  EXPECT_EQ(e.copia_corte(corte_), corte_antes);
  const auto m = e.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_FALSE(m[0].texto.empty());
  EXPECT_FALSE(m[0].temporal) << m[0].texto;
}

TEST_F(PagosNube, AnulacionAceptadaGuardaLaRespuestaYBajaLosTotales) {
  const auto corte_antes = e.copia_corte(corte_);
  basedatos::cuentas::trabajo_anular_pago_nube(e.ctx, cuenta_, "P1");
  EXPECT_EQ(pagos_.anulados(), std::vector<std::string>{"P1"});
  const Cuenta c = *cuenta_->bloquear();
  const auto& p = *c.pagos.buscar("P1");
  EXPECT_EQ(p.estado, EstadoPago::C);
  EXPECT_EQ(p.trans_canc_js, nube_local::PagosIntegradosLocal::respuesta_anulacion("P1"));
  EXPECT_TRUE(p.respon_can);
  // 100 less P1's 60 leaves P2's 40; P1 also carried the only 5 in `monto_prop`, hence 0.
  EXPECT_EQ(c.monto_pagado, dec("40"));
  EXPECT_EQ(c.monto_prop, dec("0"));
  EXPECT_NE(e.copia_corte(corte_), corte_antes);
  EXPECT_TRUE(e.ctx.mensajes->copia().mensajes.empty());
  // The cancellation was saved.
  EXPECT_FALSE(e.guardados(modelo::TipoArchivoLocal::Cuentas).empty());
}

TEST_F(PagosNube, AnulacionConGuardadoFallidoSeMuestra) {
  // Set after the fixture's own saves, so only the job's save fails.
  e.fallar(true);
  basedatos::cuentas::trabajo_anular_pago_nube(e.ctx, cuenta_, "P2");
  // The payment stays cancelled in memory although the save failed, since the cloud had already
  // accepted the cancellation.
  EXPECT_EQ(cuenta_->bloquear()->pagos.buscar("P2")->estado, EstadoPago::C);
  const auto m = e.ctx.mensajes->copia().mensajes;
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m[0].texto.find(ventas2::FALLA), std::string::npos) << m[0].texto;
  // A failed save shows for 6 s, while a cloud rejection stays as a non-temporary message.
  EXPECT_TRUE(m[0].temporal);
  EXPECT_EQ(m[0].duracion_ms, 6000.0f);
}

TEST_F(PagosNube, Reimpresion) {
  basedatos::cuentas::trabajo_reimprimir_pago_nube(e.ctx, "P2");
  EXPECT_EQ(pagos_.reimpresos(), std::vector<std::string>{"P2"});
  pagos_.guion().rechazar_reimprimir = "Comprobante no disponible";
  basedatos::cuentas::trabajo_reimprimir_pago_nube(e.ctx, "P2");
  const auto m = e.ctx.mensajes->copia().mensajes;
  // Messages accumulate in call order: the successful reprint first, then the rejected one.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].texto, "Comprobante reimpreso");
  EXPECT_EQ(m[0].color, mensajes::kVerde);
  EXPECT_EQ(m[0].duracion_ms, 10000.0f);
  EXPECT_EQ(m[1].texto, "Comprobante no disponible");
  EXPECT_FALSE(m[1].temporal);
}

}  // namespace
