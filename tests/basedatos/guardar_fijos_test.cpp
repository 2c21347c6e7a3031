// Fixed-name saves, the audit log and the record stamps.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "almacen_partes.hpp"
#include "basedatos/guardar_fijos.hpp"

namespace guardar_fijos_test {

namespace fs = std::filesystem;
using basedatos::TipoArchivoLocal;
using librerias::tiempo::Fecha;
using librerias::tiempo::Hora;
using prueba::Llamada;

/// A clock that moves one second forward each time it is read.
class RelojQueAvanza final : public librerias::Reloj {
 public:
  // The first reading returns `inicio` itself, because ahora() advances the clock only after it
  // has taken the value it returns.
  explicit RelojQueAvanza(librerias::Instante inicio) : ahora_(inicio) {}
  librerias::Instante ahora() const override {
    const auto a = ahora_;
    ahora_ += std::chrono::seconds(1);
    return a;
  }
  // With no offset, the local date and time are the ones passed to instante(), so the expected
  // values can be written directly.
  std::int32_t desfase_local(librerias::Instante) const override { return 0; }
  void dormir(std::chrono::nanoseconds t) override { ahora_ += t; }

 private:
  // Mutable because ahora() is const in the interface, yet each reading has to move the clock.
  mutable librerias::Instante ahora_;
};

// Builds a UTC instant from calendar parts: (2025, 3, 10, 23, 59, 59, 500) is half a second before
// March 11 begins.
librerias::Instante instante(int anio, unsigned mes, unsigned dia, int h, int m, int s, int ms = 0) {
  using namespace std::chrono;
  return sys_days(year(anio) / month(mes) / day(dia)) + hours(h) + minutes(m) + seconds(s) + milliseconds(ms);
}

using Fijos = prueba::ConPartes;

TEST(TextoRegistro, FechaYHora) {
  // Seconds are dropped, not rounded. The day has no leading zero, while the hour and minute do,
  // as the 09:07 below shows.
  EXPECT_EQ(basedatos::texto_registro({{2025, 1, 5}, {14, 3, 22, 500000000}, 3, 1}), "5 Ene 2025  14:03");
  EXPECT_EQ(basedatos::texto_registro({{2024, 12, 28}, {9, 7, 0, 0}, 0, 0}), "28 Dic 2024  09:07");
}

TEST_F(Fijos, SelloYBitacoraLeenElRelojUnaVez) {
  // Read twice, the date and the time would straddle midnight.
  partes_.reloj = std::make_shared<RelojQueAvanza>(instante(2025, 3, 10, 23, 59, 59, 500));
  *partes_.usuario_sesion->bloquear() = 4;
  // One reading gives 23:59:59.5 on the 10th. A second would give 00:00:00.5 on the 11th, pairing
  // the 10th with a time just after midnight.
  const basedatos::Responsable r = basedatos::nuevo_registro(partes_);
  EXPECT_EQ(r.fecha, (Fecha{2025, 3, 10}));
  EXPECT_EQ(r.hora, (Hora{23, 59, 59, 500000000}));
  EXPECT_EQ(r.usu, 4);
  EXPECT_EQ(r.trm, 1);

  // The new id takes the first reading (23:59:58.5), the entry the next.
  partes_.reloj = std::make_shared<RelojQueAvanza>(instante(2025, 3, 10, 23, 59, 58, 500));
  // Two readings are allowed here, at 58.5 and 59.5 seconds. A third one before the entry is
  // stamped would move it to the 11th.
  ASSERT_TRUE(basedatos::registrar_log(partes_, modelo::EventoLog::AccesoEntrar, ""));
  const auto idx = indice();
  // registrar_log makes the key itself and returns only a version, so the test takes the key from
  // the index.
  const std::string clave = idx.en(0).first;
  auto log = basedatos::leer_archivo<basedatos::logs::Log>(base(), "data\\l\\", clave, true);
  // The outer result tells whether the read failed, the inner optional whether there was a record,
  // so both are checked before use.
  ASSERT_TRUE(log && *log);
  EXPECT_EQ((*log)->fecha, (Fecha{2025, 3, 10}));
  EXPECT_EQ((*log)->hora, (Hora{23, 59, 59, 500000000}));
}

TEST_F(Fijos, BitacoraEnElServidor) {
  // The clock stands still, so the two ids below cannot differ by time alone.
  partes_.reloj = std::make_shared<librerias::RelojFijo>(instante(2025, 3, 10, 12, 0, 0));
  // The value returned is the entry's local version. Each log has its own key, so the second call
  // also gives 1, not 2.
  ASSERT_EQ(*basedatos::registrar_log(partes_, modelo::EventoLog::InicioSistema, ""), 1u);
  ASSERT_EQ(*basedatos::registrar_log(partes_, modelo::EventoLog::FinDeDia, "2025-03-09 -> 2025-03-10"), 1u);
  const auto idx = indice();
  ASSERT_EQ(idx.size(), 2u);
  EXPECT_NE(idx.en(0).first, idx.en(1).first);
  EXPECT_EQ(prueba::nombres_en(base() / "data" / "l").size(), 2u);
  auto log = **basedatos::leer_archivo<basedatos::logs::Log>(base(), "data\\l\\", idx.en(0).first, true);
  EXPECT_EQ(log.evento, modelo::EventoLog::InicioSistema);
  EXPECT_EQ(log.detalle, "");
  EXPECT_EQ(log.usu, 0);  // nobody logged in
  EXPECT_EQ(log.trm, 1);
  EXPECT_EQ(idx.en(0).second.caducidad, std::nullopt);
  EXPECT_TRUE(partes_.logs_pendientes->copia().empty());
}

TEST_F(Fijos, BitacoraEnOtraTerminal) {
  ser_servidor(false);
  // Off the server the version is 0: the entry goes to the index and the pending queue under one
  // key, and no file is written.
  ASSERT_EQ(*basedatos::registrar_log(partes_, modelo::EventoLog::AccesoSalir, ""), 0u);
  const auto pendientes = partes_.logs_pendientes->copia();
  ASSERT_EQ(pendientes.size(), 1u);
  EXPECT_EQ(pendientes.en(0).first, indice().en(0).first);
  EXPECT_EQ(pendientes.en(0).second.trm, 2);
  EXPECT_EQ(indice().en(0).second.version_local, 0u);
  EXPECT_TRUE(prueba::nombres_en(base()).empty());
}

TEST_F(Fijos, ContadoresYConfiguraciones) {
  {
    // guardar_vars takes the value by reference and has to work while this guard is held. The
    // inner block releases the guard before the checks.
    auto vars = partes_.vars_local->bloquear();  // the caller holds the lock
    vars->folio_diario_cuentas = 12;
    ASSERT_EQ(*basedatos::guardar_vars(*vars, partes_), 1u);
  }
  EXPECT_EQ((*basedatos::leer_archivo<modelo::vars::VarsLocal>(base(), "data\\b\\", "00vl", true))->folio_diario_cuentas, 12u);
  EXPECT_EQ(indice().buscar("00vl")->tipo, TipoArchivoLocal::Vars);
  EXPECT_EQ(indice().buscar("00vl")->carp, "data\\b\\");

  partes_.configs_interfaz->bloquear()->insertar(3, modelo::interfaz::configuracion_inicial());
  partes_.config_interfaz->bloquear()->aplicada = true;
  // The flag decides whether `aplicada` is cleared: false leaves it as it was, true resets it.
  // Both calls write, so the version goes from 1 to 2.
  ASSERT_EQ(*basedatos::guardar_config_interf(partes_, false), 1u);
  EXPECT_TRUE(partes_.config_interfaz->bloquear()->aplicada);
  ASSERT_EQ(*basedatos::guardar_config_interf(partes_, true), 2u);
  EXPECT_FALSE(partes_.config_interfaz->bloquear()->aplicada);
  auto leidas = basedatos::leer_archivo<modelo::interfaz::ConfigsInterfaz>(base(), "data\\b\\", "01vl", true);
  ASSERT_TRUE(leidas && *leidas);
  EXPECT_TRUE((*leidas)->contiene(3));

  // A failed save still has the change in memory applied.
  partes_.config_interfaz->bloquear()->aplicada = true;
  auto f = prueba::instalar_fallas();
  // The first exclusive create fails with a full disk, so the save stops before it can replace the
  // file.
  f->agregar({Llamada::crear_exclusivo, 1, ENOSPC});
  EXPECT_FALSE(basedatos::guardar_config_interf(partes_, true));
  EXPECT_FALSE(partes_.config_interfaz->bloquear()->aplicada);
  EXPECT_TRUE(partes_.configs_interfaz->bloquear()->contiene(3));
}

TEST_F(Fijos, FinDeDiaQuedaEnMemoriaAunqueFalle) {
  basedatos::fines_de_dia::FinDeDia fin{"13D2MX4W05", {2025, 3, 9}, {2025, 3, 10}, {6, 0, 0, 0}};
  auto f = prueba::instalar_fallas();
  f->agregar({Llamada::crear_exclusivo, 1, ENOSPC});
  EXPECT_FALSE(basedatos::guardar_fin_de_dia(fin, partes_));
  ASSERT_NE(partes_.fines_de_dia->copia().buscar("13D2MX4W05"), nullptr);
  // Memory keeps the day's close, but the index gets no entry, so it never names a file that was
  // not written.
  EXPECT_FALSE(indice().contiene("13D2MX4W05"));
  basedatos::archivos::poner_sistema_archivos(nullptr);
  // With the real file calls back, the same record saves at version 1: the failed attempt used up
  // no number.
  ASSERT_EQ(*basedatos::guardar_fin_de_dia(fin, partes_), 1u);
  EXPECT_EQ(**basedatos::leer_archivo<basedatos::fines_de_dia::FinDeDia>(base(), "data\\f\\", "13D2MX4W05", true), fin);
}

}  // namespace
