// The same kind of bounded stress run as concurrencia_test.cpp, but with the
// real links: the data store writing on the local server (files, "trn"),
// and the sales logic closing, recomputing and saving the cash cuts. The end
// of day (which closes and saves the cuts while it holds the day counters),
// the folios (which save the counters while they hold them), session
// changes, payments with the cut recalculation, and saves that carry an
// expiry (a closed account, a cut pushed by another terminal) all run at
// once under a watchdog. Afterwards the files agree with memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "comun/vigilante.hpp"
#include "basedatos/diario.hpp"
#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/archivos.hpp"
#include "modelo/registro.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "sistema/contadores.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/fin_de_dia.hpp"
#include "sistema/ids.hpp"
#include "sistema/prueba.hpp"
#include "sistema/volatil.hpp"

namespace concurrencia_almacen_test {

namespace fs = std::filesystem;
using namespace std::chrono;
using basedatos::cortes::Corte;

constexpr int VUELTAS = 100;           // iterations of every worker
constexpr auto LIMITE = seconds(240);  // the watchdog: far above a run under a sanitizer
constexpr std::int32_t TERMINAL = 1;  // this terminal, the local server

/// The real file calls without the flushes to the device: the locks and the
/// order of the writes are what this run is about, not the disk's speed.
class SinSincronizar : public basedatos::archivos::SistemaArchivosPosix {
 public:
  int sincronizar(int) override { return 0; }
  int sincronizar_carpeta(const fs::path&) override { return 0; }
};

struct Banco {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  std::atomic<int> dias = 0;  // ends of day that moved the date
};

/// Opens a new cut for `trm` the way the cut panel does (the business date,
/// the stamp and the id read before the cut table is taken) and saves it.
void abrir_corte(const sistema::Contexto& ctx, std::int32_t trm) {
  const auto dob = ctx.sistema.vars->copia().dob;
  const auto registro = basedatos::nuevo_registro(ctx);
  const auto id = sistema::nuevo_id(ctx);
  if (!id) return;
  Corte nuevo;
  {
    auto cortes = ctx.sistema.cortes->bloquear();
    if (basedatos::cortes::corte_abierto(*cortes, trm) != nullptr) return;
    nuevo = basedatos::cortes::nuevo_corte(*id, dob, trm, registro, basedatos::cortes::ultimo_corte(*cortes, trm));
    cortes->insertar(nuevo.id, nuevo);
  }
  (void)basedatos::cortes::guardar_corte(ctx, nuevo);
}

/// A payment into one of the open accounts, tied to this terminal's open
/// cut, then the cut recomputed and saved, as after every payment change.
void cobrar(const sistema::Contexto& ctx, int n) {
  const auto corte = basedatos::cortes::obt_id_corte_abierto(ctx);
  const auto id = sistema::nuevo_id(ctx);
  if (!id) return;
  basedatos::cuentas::Pago pago;
  pago.id = *id;
  pago.corte = corte.value_or("");
  pago.estado = modelo::EstadoPago::A;
  pago.venta = librerias::Decimal(std::int64_t{n % 50 + 1});
  {
    auto cuentas = ctx.sistema.cuentas->bloquear();
    auto& cuenta = cuentas->en(static_cast<std::size_t>(n) % cuentas->size()).second;
    cuenta->bloquear()->pagos.insertar(pago.id, pago);
  }
  (void)basedatos::cortes::recalc_cortes_abiertos(ctx);
}

/// Closes or reopens an account and saves it while it is held, the way the
/// sales logic does: a closed account carries an expiry of 5 days.
void guardar_cuenta(const sistema::Contexto& ctx, int n) {
  sistema::Parte<basedatos::cuentas::Cuenta> parte;
  {
    auto cuentas = ctx.sistema.cuentas->bloquear();
    parte = cuentas->en(static_cast<std::size_t>(n) % cuentas->size()).second;
  }
  auto cuenta = parte->bloquear();
  cuenta->cerrado = n % 2 == 0;
  (void)basedatos::cuentas::guardar_cuenta(ctx, *cuenta);
}

/// Saves a copy of a cut with an expiry of one day, as the sync server does
/// for a cut that another terminal closed.
void guardar_corte_con_caducidad(const sistema::Contexto& ctx, int n) {
  std::optional<Corte> copia;
  {
    auto cortes = ctx.sistema.cortes->bloquear();
    if (cortes->size() == 0) return;
    copia = cortes->en(cortes->size() - 1 - static_cast<std::size_t>(n) % std::min<std::size_t>(cortes->size(), 3))
                .second;
  }
  (void)sistema::guardar_registro(ctx, modelo::TipoArchivoLocal::Cortes, copia->id, 1,
                                  [&]() -> Resultado<std::string> { return modelo::serializar(*copia); });
}

class ConcurrenciaAlmacen : public ::testing::Test {
 protected:
  ConcurrenciaAlmacen() {
    std::random_device rd;
    carpeta_ = fs::temp_directory_path() /
               fmt::format("quovi-concurrencia-{}-{}", static_cast<long>(::getpid()), rd());
    fs::create_directories(carpeta_);
    basedatos::archivos::poner_sistema_archivos(std::make_shared<SinSincronizar>());
  }
  ~ConcurrenciaAlmacen() override {
    basedatos::archivos::poner_sistema_archivos(nullptr);
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
  }
  fs::path carpeta_;
};

TEST_F(ConcurrenciaAlmacen, FinDeDiaFoliosSesionesYCortesRealesNuncaSeTraban) {
  auto banco = std::make_shared<Banco>();
  banco->p.ctx.enlaces = std::make_shared<const sistema::Enlaces>(basedatos::enlaces_almacen());
  banco->p.ctx.carpeta = carpeta_;
  const auto& ctx = banco->p.ctx;
  {
    auto t = ctx.sistema.terminales->bloquear();
    for (std::int32_t i = 1; i <= 2; ++i) t->insertar(i, {i, true, fmt::format("T{}", i)});
    auto u = ctx.sistema.usuarios->bloquear();
    for (std::int32_t i = 1; i <= 6; ++i) {
      modelo::usuarios::Usuario usuario;
      usuario.id_usu = i;
      usuario.alias_usu = fmt::format("U{}", i);
      u->insertar(i, usuario);
    }
    auto cuentas = ctx.sistema.cuentas->bloquear();
    for (int i = 0; i < 4; ++i) {
      basedatos::cuentas::Cuenta c;
      c.id = fmt::format("A{}", i);
      cuentas->insertar(c.id, sistema::nueva_parte<basedatos::cuentas::Cuenta>(std::move(c)));
    }
  }
  ctx.usuario->poner(1);
  ctx.sistema.vars->bloquear()->dob = librerias::tiempo::ahora_local(*banco->p.reloj).fecha;
  abrir_corte(ctx, TERMINAL);
  abrir_corte(ctx, 2);

  using Trabajo = std::function<void(Banco&, int)>;
  const std::vector<Trabajo> trabajos = {
      // The end of day, one business day later each time, then new cuts.
      [](Banco& b, int) {
        b.p.reloj->avanzar(hours(24));
        if (sistema::fin_de_dia(b.p.ctx)) ++b.dias;
        abrir_corte(b.p.ctx, TERMINAL);
        abrir_corte(b.p.ctx, 2);
      },
      [](Banco& b, int n) {
        (void)sistema::siguiente_folio_cuenta(b.p.ctx);
        (void)sistema::siguiente_folio_terminal(b.p.ctx);
        (void)sistema::siguiente_folio_clave(b.p.ctx, n % 3, 12);
      },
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
        if (n % 5 == 0) sistema::volatil::quitar_sesion(b.p.ctx, 2);
      },
      [](Banco& b, int n) { cobrar(b.p.ctx, n); },
      [](Banco& b, int n) { guardar_cuenta(b.p.ctx, n); },
      [](Banco& b, int n) { guardar_corte_con_caducidad(b.p.ctx, n); },
  };

  ::testing::internal::CaptureStdout();  // the end of day prints its lines
  if (!vigilante::sin_trabarse(banco, trabajos, VUELTAS, LIMITE)) {
    ::testing::internal::GetCapturedStdout();
    // The stuck threads hold the bank and the folder: end the process here
    // rather than let the fixture remove what they still use.
    ADD_FAILURE() << "the workers did not finish within " << LIMITE.count() << " s: a deadlock";
    std::fflush(nullptr);
    ::_exit(1);
  }
  (void)::testing::internal::GetCapturedStdout();

  EXPECT_EQ(banco->dias, VUELTAS);
  // The counters on disk are the ones in memory: every change of them was
  // saved while they were held.
  const auto vars = ctx.sistema.vars->copia();
  auto en_disco = basedatos::leer_archivo<modelo::vars::VarsLocal>(carpeta_, "data\\b\\", "00vl", true);
  ASSERT_TRUE(en_disco) << en_disco.error();
  ASSERT_TRUE(*en_disco);
  EXPECT_EQ((*en_disco)->dob, vars.dob);
  EXPECT_EQ((*en_disco)->folio_diario_cuentas, vars.folio_diario_cuentas);
  EXPECT_EQ((*en_disco)->folios_term_cuenta_cerrada.buscar(TERMINAL) != nullptr
                ? *(*en_disco)->folios_term_cuenta_cerrada.buscar(TERMINAL)
                : 0u,
            static_cast<std::uint64_t>(VUELTAS));
  // "trn" with its journal holds the index (but for the session list's entry, whose saves
  // write no file), and every cut it names reads as its record.
  auto trn = basedatos::diario::leer_indice(carpeta_);
  ASSERT_TRUE(trn) << trn.error();
  auto indice = ctx.sistema.indice_local->copia();
  EXPECT_EQ(trn->size(), indice.size());
  for (const auto& [clave, entrada] : indice) {
    if (clave == "000") continue;
    const auto* guardada = trn->buscar(clave);
    ASSERT_NE(guardada, nullptr) << clave;
    EXPECT_EQ(*guardada, entrada) << clave;
  }
  std::size_t cortes_en_disco = 0;
  for (const auto& [clave, entrada] : indice) {
    if (entrada.tipo != modelo::TipoArchivoLocal::Cortes) continue;
    auto c = basedatos::leer_archivo<Corte>(carpeta_, entrada.carp, clave, true);
    ASSERT_TRUE(c && *c) << clave;
    ++cortes_en_disco;
  }
  EXPECT_EQ(cortes_en_disco, ctx.sistema.cortes->bloquear()->size());
  // Sessions: no user twice, no table twice.
  std::set<std::int32_t> usuarios, mesas;
  for (const auto& s : ctx.sesiones->copia()) {
    EXPECT_TRUE(usuarios.insert(s.usu).second) << "user " << s.usu;
    for (auto m : s.mesas) EXPECT_TRUE(mesas.insert(m).second) << "table " << m;
  }
  int abiertos = 0;
  for (const auto& [id, c] : *ctx.sistema.cortes->bloquear()) abiertos += c.es_abierto ? 1 : 0;
  EXPECT_EQ(abiertos, 2);
}

}  // namespace
