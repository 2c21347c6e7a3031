// Reopening a closed account: the change itself, the worker against the
// stand-in cloud on 127.0.0.1, the launcher's check, and a failed save.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "basedatos/peticion_ws.hpp"
#include "controles_ui/disposicion.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "reportes_apoyo.hpp"
#include "ui/arnes.hpp"

namespace reabrir_test {

using namespace reportes_prueba;
using prueba_impresion::Terminal;
namespace cc = paneles::funciones::cuentas_cerradas;

class Reabrir : public ::testing::Test {
 protected:
  Reabrir() : t("127.0.0.84") {
    t.catalogo();
    // `poner` returns the very part held in the terminal's map, so the tests see the worker's
    // changes through `cuenta_` without looking the account up again.
    cuenta_ = poner(t.ctx(), cuenta("C1", true, kHoy, 7, "100"));
  }
  // The cloud is started here and not in the constructor because ASSERT_TRUE returns from the
  // function, which a constructor does not allow.
  void SetUp() override {
    static std::atomic<unsigned> serie{0};
    // The process id keeps parallel test processes apart and the counter keeps the tests of one
    // process apart, so no two share a certificate folder.
    carpeta_ = std::filesystem::temp_directory_path() / fmt::format("quovi-reabrir-{}-{}", ::getpid(), serie++);
    auto n = nube_local::nube_de_prueba(carpeta_ / "certs");
    ASSERT_TRUE(n) << n.error();
    nube_ = std::move(*n);
    t.ctx().pandora->bloquear()->host = nube_->base();
  }
  // The cloud goes before the folder that holds its certificates. Removal uses the error_code
  // overload, so a folder that cannot be deleted does not throw out of the teardown.
  void TearDown() override {
    nube_.reset();
    std::error_code ec;
    std::filesystem::remove_all(carpeta_, ec);
  }
  // The reply is copied into the handler and given again to each request. Call this before
  // launching the reopening, since the worker may ask at once.
  void responder(nube_local::Respuesta r) {
    nube_->rol(nube_local::ruta_punto(sincronizador::PuntoNube::reabrir_cuenta),
               [r](const nube_local::Peticion&) { return r; });
  }
  cc::SolicitudReapertura solicitud(std::string motivo) {
    return cc::SolicitudReapertura{std::move(motivo), "Cuenta reabierta", cerrar_, cuenta_, {}};
  }
  /// Waits for the worker slot to empty (the worker runs on a real thread).
  void esperar_trabajador() {
    // 1000 rounds of 10 ms give the worker about 10 seconds. An empty slot returns at once, so the
    // call is also valid when nothing was launched.
    for (int i = 0; i < 1000; ++i) {
      if (t.ctx().subhilo.hilo->bloquear()->has_value()) {
        // This lock ends with the block, before the sleep, so the slot is not held while waiting.
        // A finished worker is joined first and its slot emptied after.
        auto h = t.ctx().subhilo.hilo->bloquear();
        if ((*h)->terminado()) {
          (*h)->unir();
          h->reset();
          return;
        }
      }
      else return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Marks the test as failed but does not end it; the checks after the call still run.
    ADD_FAILURE() << "the worker did not end";
  }

  Terminal t;
  sistema::Parte<Cuenta> cuenta_;
  cc::Bandera cerrar_ = sistema::nueva_parte<bool>(false);
  std::filesystem::path carpeta_;
  std::unique_ptr<nube_local::NubeLocal> nube_;
};

TEST_F(Reabrir, DosReaperturasEnOrdenConMotivoVacio) {
  cc::reabrir(t.ctx(), solicitud("Cobro equivocado"));
  EXPECT_TRUE(*cerrar_->bloquear());
  // Changed in memory alone, with no save, so the two saves counted below both come from the
  // reopenings.
  cuenta_->bloquear()->cerrado = true;  // closed again
  cc::reabrir(t.ctx(), solicitud(""));
  const Cuenta c = cuenta_->copia();
  EXPECT_FALSE(c.cerrado);
  ASSERT_EQ(c.reaperturas.size(), 2u);
  EXPECT_EQ(c.reaperturas[0].motivo, "Cobro equivocado");
  EXPECT_EQ(c.reaperturas[1].motivo, "");
  EXPECT_EQ(c.reaperturas[1].registro.usu, 7);
  EXPECT_EQ(c.reaperturas[1].registro.trm, 1);
  const auto logs = t.auditoria();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].first, modelo::EventoLog::Cuenta);
  EXPECT_EQ(logs[0].second, "C1, Reapertura, Cobro equivocado");
  // An empty reason is not left out of the log: the entry keeps its separator and ends in a comma
  // and a space.
  EXPECT_EQ(logs[1].second, "C1, Reapertura, ");
  const auto g = t.guardados();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_NE(g[1].json.find("\"cerrado\":false"), std::string::npos);
  const auto avisos = t.avisos();
  ASSERT_FALSE(avisos.empty());
  EXPECT_EQ(avisos.back().texto, "Cuenta reabierta");
  EXPECT_EQ(avisos.back().duracion_ms, 10000);
}

// A failed save does not undo the reopening: the account stays open, the viewer is told to close
// and the audit entry is written all the same.
TEST_F(Reabrir, UnGuardadoFallidoSeAvisaYElCambioQuedaEnMemoria) {
  t.fallar_guardados(true);
  cc::reabrir(t.ctx(), solicitud("x"));
  EXPECT_FALSE(cuenta_->bloquear()->cerrado);
  EXPECT_TRUE(*cerrar_->bloquear());
  const auto avisos = t.avisos();
  // Must hold before the index below: the size is unsigned, so with fewer than two notices `size()
  // - 2` would wrap to a huge number. The failure is next to last because one more notice follows
  // it.
  ASSERT_GE(avisos.size(), 2u);
  const auto& rojo = avisos[avisos.size() - 2];
  EXPECT_NE(rojo.texto.find(sistema::prueba::FALLA_PRUEBA), std::string::npos) << rojo.texto;
  EXPECT_TRUE(rojo.temporal);
  EXPECT_EQ(rojo.duracion_ms, 6000);
  EXPECT_EQ(t.auditoria().size(), 1u);
}

TEST_F(Reabrir, LaNubeAceptaYElTrabajadorReabre) {
  responder(nube_local::sobre(true, "", nube_local::cadena_json("Reapertura autorizada")));
  cc::lanzar_reabrir(t.ctx(), "Error de mesero", cerrar_, cuenta_);
  esperar_trabajador();
  EXPECT_FALSE(cuenta_->bloquear()->cerrado);
  EXPECT_TRUE(*cerrar_->bloquear());
  const auto p = nube_->peticiones();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].cuerpo, R"({"id_c":"C1","motivo":"Error de mesero"})");
  // The final notice has the cloud's own text, not the "Cuenta reabierta" that the direct calls
  // pass in.
  EXPECT_EQ(t.avisos().back().texto, "Reapertura autorizada");
}

TEST_F(Reabrir, LaNubeRechazaYNadaCambia) {
  responder(nube_local::sobre(false, "Cuenta facturada", "null", 400));
  cc::lanzar_reabrir(t.ctx(), "x", cerrar_, cuenta_);
  esperar_trabajador();
  EXPECT_TRUE(cuenta_->bloquear()->cerrado);
  EXPECT_FALSE(*cerrar_->bloquear()) << "the viewer stays open";
  EXPECT_TRUE(cuenta_->bloquear()->reaperturas.empty());
  const auto avisos = t.avisos();
  ASSERT_FALSE(avisos.empty());
  EXPECT_FALSE(avisos.back().temporal);
  // A refusal leaves no trace on the account's side: still closed, no reopening recorded, nothing
  // saved.
  EXPECT_TRUE(t.guardados().empty());
}

// The dialog: its heading, an empty reason sent as it stands, and a second
// "Aceptar" while the first reopening is in flight doing nothing.
TEST_F(Reabrir, ElDialogoPideUnaVezConElMotivoVacio) {
  // Shared with the handler, which runs on the cloud's side and may outlive this function if an
  // assertion returns early.
  auto soltar = std::make_shared<std::atomic<bool>>(false);
  nube_->rol(nube_local::ruta_punto(sincronizador::PuntoNube::reabrir_cuenta), [soltar](const nube_local::Peticion&) {
    // Holds the reply until the test lets go, for at most 2000 x 5 ms = 10 seconds, so a test that
    // fails before the release cannot hang the cloud.
    for (int i = 0; i < 2000 && !soltar->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return nube_local::sobre(true, "", nube_local::cadena_json("Reapertura autorizada"));
  });
  cc::DialogoReabrir d{std::string(), cerrar_, cuenta_, false, sistema::nueva_parte<bool>(false)};
  arnes::Arnes a;
  a.dibujar = [&] {
    controles_ui::disposicion::panel_central("p", {}, [&] { cc::dialogo_reabrir(t.ctx(), d); });
  };
  a.cuadro(2);
  EXPECT_TRUE(a.existe("Reabrir cuenta")) << "the heading, with no sign before it";
  ASSERT_TRUE(a.clic("aceptar"));
  EXPECT_TRUE(*d.ocupado->bloquear());
  ASSERT_TRUE(a.clic("aceptar"));  // the first request is still waiting for its reply
  // Released after the second press, not before: a first reopening that had already ended would
  // have lowered the mark, and the second press would no longer test the refusal.
  soltar->store(true);
  esperar_trabajador();
  const auto p = nube_->peticiones();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].cuerpo, R"({"id_c":"C1","motivo":""})");
  const Cuenta c = cuenta_->copia();
  EXPECT_FALSE(c.cerrado);
  ASSERT_EQ(c.reaperturas.size(), 1u);
  EXPECT_EQ(c.reaperturas[0].motivo, "");
  EXPECT_FALSE(*d.ocupado->bloquear()) << "lowered once the reopening ended";
}

TEST_F(Reabrir, UnaCuentaAbiertaSeRechazaSinPreguntarALaNube) {
  cuenta_->bloquear()->cerrado = false;
  cc::lanzar_reabrir(t.ctx(), "x", cerrar_, cuenta_);
  // Can be checked without waiting, because the refusal comes before a worker is started.
  EXPECT_FALSE(t.ctx().subhilo.hilo->bloquear()->has_value());
  EXPECT_TRUE(nube_->peticiones().empty());
  EXPECT_EQ(t.avisos().back().texto, "La cuenta ya se encuentra abierta");
}

}  // namespace reabrir_test
