/*
 * Runs the end of day against a context whose clock, store and message queue are under test
 * control. When the business date in vars lies before the clock's local date, the run closes the
 * open cuts, moves the date, resets the daily folios and saves the counters, then writes the log,
 * the record of the closed day and the notice. The tests check the printed text, the memory state
 * and the store's record together, and make single steps fail to show which effects remain.
 */
#include "sistema/fin_de_dia.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "basedatos/cortes.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/vars.hpp"
#include "sistema/contadores.hpp"
#include "sistema/prueba.hpp"
#include "sistema/textos.hpp"

namespace fin_de_dia_test {

using namespace std::chrono;
using librerias::tiempo::Fecha;
using sistema::prueba::contexto_de_prueba;

// Must agree with the default start of the test clock, since the fixture's context is built from
// that instant and expected dates are written against it.
constexpr Fecha HOY{2025, 8, 12};
constexpr Fecha AYER{2025, 8, 11};

/// A day in the life of terminal 2, the local server: 2025-08-12 12:00 UTC,
/// user 8 logged in, counters of the day before.
class FinDeDia : public ::testing::Test {
 protected:
  // The values are chosen to tell reset from kept: the account folio 41 and the key folio 9 belong
  // to the day and go, while the terminal folio 17 and the table grouping 5 to 6 must survive.
  void SetUp() override {
    p.ctx.usuario->poner(8);
    auto vars = p.ctx.sistema.vars->bloquear();
    vars->dob = AYER;
    vars->folio_diario_cuentas = 41;
    vars->folio_diario_ordenes_imp.insertar("3-12", 9);
    vars->folios_term_cuenta_cerrada.insertar(2, 17);
    vars->agrupacion_mesas.insertar(5, 6);
  }

  // Static because the initialiser of p calls it while the fixture is still being built.
  static sistema::prueba::Opciones opciones() {
    sistema::prueba::Opciones o;
    o.id_disp = 2;
    return o;
  }

  // Adds a cut dated the day before straight into memory, with the id as both key and field, so
  // nothing is recorded by the store.
  void agregar_corte(const std::string& id, std::int32_t trm, bool abierto) {
    basedatos::cortes::Corte c;
    c.id = id;
    c.trm = trm;
    c.dob = AYER;
    c.es_abierto = abierto;
    p.ctx.sistema.cortes->bloquear()->insertar(id, c);
  }

  /// Runs the end of day, keeping what it printed.
  Resultado<void> correr() {
    ::testing::internal::CaptureStdout();
    // The result is kept so that the capture ends on success and failure alike; googletest allows
    // one stdout capture at a time, and a test may call this twice.
    auto r = sistema::fin_de_dia(p.ctx);
    salida = ::testing::internal::GetCapturedStdout();
    return r;
  }

  sistema::prueba::Prueba p = contexto_de_prueba(sistema::prueba::inicio_predeterminado(), opciones());
  std::string salida;
};

TEST_F(FinDeDia, ElMismoDiaSoloImprimeYNoCambiaNada) {
  // The date in vars alone decides: the cut below is open and dated the day before, yet it stays
  // open because vars already holds today.
  p.ctx.sistema.vars->bloquear()->dob = HOY;
  const auto antes = p.ctx.sistema.vars->copia();
  agregar_corte("C1", 2, true);
  ASSERT_TRUE(correr());
  EXPECT_EQ(salida,
            "EJECUTANDO FIN DE DÍA...\n"
            "    DOB ACTUAL: 2025-08-12\n"
            "    DOB NUEVO: 2025-08-12\n"
            "    FIN DE DÍA EN TIEMPO ACTUAL\n");
  EXPECT_EQ(p.ctx.sistema.vars->copia(), antes);
  EXPECT_TRUE(p.ctx.sistema.cortes->bloquear()->buscar("C1")->es_abierto);
  const auto r = p.almacen->registro->copia();
  EXPECT_TRUE(r.vars.empty());
  EXPECT_TRUE(r.logs.empty());
  EXPECT_TRUE(r.fines_de_dia.empty());
  EXPECT_EQ(r.cierres_cortes, 0u);
  EXPECT_TRUE(p.ctx.mensajes->bloquear()->mensajes.empty());
}

TEST_F(FinDeDia, DesdeAyerCierraCortesReiniciaFoliosYGuardaElDiaCerrado) {
  agregar_corte("C1", 2, true);
  agregar_corte("C2", 5, true);  // another terminal's cut is closed too
  // Closed beforehand without closing details, so any details found on it later would have been
  // written by this run.
  agregar_corte("C0", 2, false);
  ASSERT_TRUE(correr());
  EXPECT_EQ(salida,
            "EJECUTANDO FIN DE DÍA...\n"
            "    DOB ACTUAL: 2025-08-11\n"
            "    DOB NUEVO: 2025-08-12\n"
            "    FIN DE DÍA CORRECTO\n");

  {
    auto cortes = p.ctx.sistema.cortes->bloquear();
    // Both cuts carry the user and terminal that ran the end of day, so C2 shows terminal 2 as
    // closer although it belongs to terminal 5.
    for (const char* id : {"C1", "C2"}) {
      const auto* c = cortes->buscar(id);
      EXPECT_FALSE(c->es_abierto) << id;
      ASSERT_TRUE(c->respon_cierre) << id;
      EXPECT_EQ(c->respon_cierre->fecha, HOY);
      EXPECT_EQ(c->respon_cierre->hora.hora, 12);
      EXPECT_EQ(c->respon_cierre->usu, 8);
      EXPECT_EQ(c->respon_cierre->trm, 2);
    }
    EXPECT_FALSE(cortes->buscar("C0")->respon_cierre) << "an already closed cut is left alone";
  }

  const auto vars = p.ctx.sistema.vars->copia();
  EXPECT_EQ(vars.dob, HOY);
  EXPECT_EQ(vars.folio_diario_cuentas, 0u);
  EXPECT_TRUE(vars.folio_diario_ordenes_imp.empty());
  // This folio is counted per terminal, not per day, so 17 stays and the next one is 18.
  EXPECT_EQ(*vars.folios_term_cuenta_cerrada.buscar(2), 17u);
  EXPECT_EQ(*vars.agrupacion_mesas.buscar(5), 6);

  const auto r = p.almacen->registro->copia();
  // Date and folios go out in a single save, so the store does not see the new date with the old
  // counters.
  ASSERT_EQ(r.vars.size(), 1u);
  EXPECT_EQ(r.vars[0], vars);
  // One store call covers both cuts.
  EXPECT_EQ(r.cierres_cortes, 1u);
  ASSERT_EQ(r.logs.size(), 1u);
  EXPECT_EQ(r.logs[0].first, modelo::EventoLog::FinDeDia);
  EXPECT_EQ(r.logs[0].second, "2025-08-11 -> 2025-08-12");
  ASSERT_EQ(r.fines_de_dia.size(), 1u);
  EXPECT_EQ(r.fines_de_dia[0].dob, AYER);
  EXPECT_EQ(r.fines_de_dia[0].fecha, HOY);
  // The extra parentheses keep the commas inside the braces from being read as macro arguments.
  EXPECT_EQ(r.fines_de_dia[0].hora, (librerias::tiempo::Hora{12, 0, 0, 0}));
  EXPECT_FALSE(r.fines_de_dia[0].id.empty());

  {
    auto cola = p.ctx.mensajes->bloquear();
    ASSERT_EQ(cola->mensajes.size(), 1u);
    EXPECT_EQ(cola->mensajes[0].texto, "Fin de día ejecutado correctamente");
    EXPECT_EQ(cola->mensajes[0].color, mensajes::kVerde);
    EXPECT_TRUE(cola->mensajes[0].temporal);
    EXPECT_FLOAT_EQ(cola->mensajes[0].duracion_ms, 10000);
  }

  // The new day counts from 1 again; the terminal's closed-account folio goes on.
  EXPECT_EQ(sistema::siguiente_folio_clave(p.ctx, 3, 12), 1u);
  // The account folio restarts from the 0 left by the reset, not from 41.
  EXPECT_EQ(sistema::siguiente_folio_cuenta(p.ctx), 1u);
  EXPECT_EQ(sistema::siguiente_folio_terminal(p.ctx), 18u);

  // A second run the same day changes nothing more.
  ASSERT_TRUE(correr());
  EXPECT_NE(salida.find("    FIN DE DÍA EN TIEMPO ACTUAL\n"), std::string::npos);
  EXPECT_EQ(p.almacen->registro->copia().fines_de_dia.size(), 1u);
}

TEST_F(FinDeDia, VariosDiasAtrasSaltaAHoyConUnSoloRegistro) {
  // Thirteen days back: the date jumps straight to today, and one record holds the old date
  // instead of thirteen records, one for each day.
  p.ctx.sistema.vars->bloquear()->dob = Fecha{2025, 7, 30};
  ASSERT_TRUE(correr());
  EXPECT_EQ(p.ctx.sistema.vars->copia().dob, HOY);
  const auto r = p.almacen->registro->copia();
  ASSERT_EQ(r.fines_de_dia.size(), 1u);
  EXPECT_EQ(r.fines_de_dia[0].dob, (Fecha{2025, 7, 30}));
  EXPECT_EQ(r.logs[0].second, "2025-07-30 -> 2025-08-12");
}

TEST_F(FinDeDia, PrimeraVezMueveLaFechaYRegistraSinGuardarDiaNiAvisar) {
  // This value prints as 1970-01-01 and means that no day was ever opened, so there is no closed
  // day to store or announce, only a date to set and log.
  p.ctx.sistema.vars->bloquear()->dob = modelo::vars::DOB_SIN_FIJAR;
  ASSERT_TRUE(correr());
  EXPECT_NE(salida.find("    DOB ACTUAL: 1970-01-01\n"), std::string::npos);
  EXPECT_EQ(p.ctx.sistema.vars->copia().dob, HOY);
  const auto r = p.almacen->registro->copia();
  ASSERT_EQ(r.logs.size(), 1u);
  EXPECT_EQ(r.logs[0].second, "1970-01-01 -> 2025-08-12");
  EXPECT_TRUE(r.fines_de_dia.empty());
  EXPECT_TRUE(p.ctx.mensajes->bloquear()->mensajes.empty());
}

TEST_F(FinDeDia, UnRelojAtrasadoNuncaMueveLaFechaHaciaAtras) {
  // The stored date is one day ahead of the clock, so the run takes the same path as an equal date
  // and leaves cuts and counters alone.
  p.ctx.sistema.vars->bloquear()->dob = Fecha{2025, 8, 13};
  const auto antes = p.ctx.sistema.vars->copia();
  agregar_corte("C1", 2, true);
  ASSERT_TRUE(correr());
  EXPECT_EQ(salida,
            "EJECUTANDO FIN DE DÍA...\n"
            "    DOB ACTUAL: 2025-08-13\n"
            "    DOB NUEVO: 2025-08-12\n"
            "    FIN DE DÍA EN TIEMPO ACTUAL\n");
  EXPECT_EQ(p.ctx.sistema.vars->copia(), antes);
  EXPECT_TRUE(p.ctx.sistema.cortes->bloquear()->buscar("C1")->es_abierto);
  EXPECT_TRUE(p.almacen->registro->copia().vars.empty());
}

TEST_F(FinDeDia, LaFechaEsLaLocalDelReloj) {
  // 03:00 UTC is still the evening before in UTC-6.
  sistema::prueba::Opciones o = opciones();
  // Minus 21600 seconds: 03:00 on the 12th becomes 21:00 on the 11th.
  o.desfase_seg = -6 * 3600;
  // Replacing p discards what SetUp stored, so the date has to be set again. It is put at the 10th
  // so that the local 11th counts as a new day.
  p = contexto_de_prueba(librerias::Instante(sys_days(year(2025) / August / day(12)) + hours(3)), o);
  p.ctx.sistema.vars->bloquear()->dob = Fecha{2025, 8, 10};
  ASSERT_TRUE(correr());
  EXPECT_EQ(p.ctx.sistema.vars->copia().dob, AYER);
  EXPECT_EQ(p.almacen->registro->copia().fines_de_dia.at(0).hora.hora, 21);
}

TEST_F(FinDeDia, SiNoSeGuardanLosContadoresTodoVuelveYElReintentoHaceElDiaCompleto) {
  agregar_corte("C1", 2, true);
  const auto antes = p.ctx.sistema.vars->copia();
  // The counters save comes after the cuts are closed and before the log, the day record and the
  // notice, so a failure here leaves only the cuts changed.
  p.almacen->registro->bloquear()->fallar_vars = true;
  auto r = correr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), sistema::prueba::FALLA_PRUEBA);
  EXPECT_EQ(salida.find("FIN DE DÍA CORRECTO"), std::string::npos);
  EXPECT_EQ(p.ctx.sistema.vars->copia(), antes) << "date and folios restored in memory";
  EXPECT_FALSE(p.ctx.sistema.cortes->bloquear()->buscar("C1")->es_abierto) << "cuts stay closed";
  {
    const auto reg = p.almacen->registro->copia();
    EXPECT_TRUE(reg.logs.empty());
    EXPECT_TRUE(reg.fines_de_dia.empty());
    EXPECT_TRUE(p.ctx.mensajes->bloquear()->mensajes.empty());
  }
  // Folios taken after the failure still belong to the old day.
  EXPECT_EQ(sistema::siguiente_folio_cuenta(p.ctx), 42u);

  p.almacen->registro->bloquear()->fallar_vars = false;
  ASSERT_TRUE(correr());
  EXPECT_NE(salida.find("    FIN DE DÍA CORRECTO\n"), std::string::npos);
  EXPECT_EQ(p.ctx.sistema.vars->copia().dob, HOY);
  EXPECT_EQ(p.ctx.sistema.vars->copia().folio_diario_cuentas, 0u);
  const auto reg = p.almacen->registro->copia();
  ASSERT_EQ(reg.fines_de_dia.size(), 1u);
  // The restored date lets the retry name the right closed day, which it could not do had memory
  // kept the new date.
  EXPECT_EQ(reg.fines_de_dia[0].dob, AYER);
  EXPECT_EQ(reg.logs.size(), 1u);
}

TEST_F(FinDeDia, FallaDelRegistroDelDiaSeDevuelveSinAvisoYUnLogFallidoSeIgnora) {
  p.almacen->registro->bloquear()->fallar_fin_de_dia = true;
  // Both steps fail at once, and the error returned belongs to the day record, since a failed log
  // is ignored.
  p.almacen->registro->bloquear()->fallar_log = true;
  auto r = correr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), sistema::prueba::FALLA_PRUEBA);
  EXPECT_EQ(p.ctx.sistema.vars->copia().dob, HOY) << "the counters were saved: the day has moved";
  EXPECT_TRUE(p.ctx.mensajes->bloquear()->mensajes.empty());

  // With only the log failing the end of day succeeds.
  p.ctx.sistema.vars->bloquear()->dob = AYER;
  p.almacen->registro->bloquear()->fallar_fin_de_dia = false;
  ASSERT_TRUE(correr());
  EXPECT_EQ(p.almacen->registro->copia().fines_de_dia.size(), 1u);
}

TEST_F(FinDeDia, SinAlmacenEnlazadoLoDiceYNoPierdeElDia) {
  // A queue of its own keeps this context's messages out of the process-wide one that other
  // contexts share.
  auto sin = sistema::Contexto::nuevo(p.reloj, std::make_shared<mensajes::ColaMensajes>());
  sin.sistema.vars->bloquear()->dob = AYER;
  ::testing::internal::CaptureStdout();
  auto r = sistema::fin_de_dia(sin);
  ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Almacén de datos no enlazado");
  // The counters could not be saved, so the old date remains and the day can still be closed
  // later.
  EXPECT_EQ(sin.sistema.vars->copia().dob, AYER);
}

TEST_F(FinDeDia, ElAvisoSaleEnElIdiomaActual) {
  p.ctx.idioma->poner(sistema::IDIOMA_INGLES);
  ASSERT_TRUE(correr());
  auto cola = p.ctx.mensajes->bloquear();
  ASSERT_EQ(cola->mensajes.size(), 1u);
  EXPECT_EQ(cola->mensajes[0].texto, sistema::texto_en(sistema::IDIOMA_INGLES, 181));
  // Guards the comparison above, which would also hold if both texts were empty.
  EXPECT_FALSE(cola->mensajes[0].texto.empty());
}

}  // namespace
