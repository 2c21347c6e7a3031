// A fresh local-server installation against the stand-in cloud, as the
// program runs it: only "pandora" in the data folder, the application with
// its start-up loader and the welcome screen. The first start downloads the
// catalogue and restores the backed-up records, and the login screen takes a
// code of the downloaded users. Started again with the cloud gone, the
// installation comes up with the same catalogue and records.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "arnes.hpp"
#include "basedatos/cuentas.hpp"
#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/certificados.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/entrar.hpp"
#include "paneles/menu_principal.hpp"
#include "sistema/instalacion.hpp"

namespace arranque_nube_recorrido_test {

namespace fs = std::filesystem;
using paneles::entrar::Entrar;

// Starts the whole program twice on one data folder, first with a local cloud and then without it,
// and compares what each start loaded. SetUp fills the catalogue from a demo installation and the
// backup with a single account, then saves a pandora record that points at the server. arrancar
// builds the application and draws frames up to the login screen; cerrar must end it before
// arrancar runs again, so that the second start works from what the first left on disk.
class PrimeraInstalacion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    base_ = fs::temp_directory_path() / ("quovi_primera_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(datos());
    auto n = nube_local::nube_de_prueba(base_ / "certs");
    ASSERT_TRUE(n) << n.error();
    nube_ = std::move(*n);
    ASSERT_TRUE(datos_demo::escribir_demo(base_ / "demo", datos_demo::Rol::servidor));
    auto r = catalogo_.cargar_carpeta(base_ / "demo");
    ASSERT_TRUE(r) << r.error();
    basedatos::cuentas::Cuenta c;
    // This id is the mark of the restore: the account is put in the backup here, and tiene_cuenta
    // looks for it after each start.
    c.id = "2M4KQ8ZJ1P0S7";
    c.nom = "C7";
    respaldo_.agregar({.id = c.id, .tip = "Cuentas", .contenido_json = modelo::serializar(c)});
    catalogo_.instalar(*nube_);
    respaldo_.instalar(*nube_);

    auto pandora = datos_demo::pandora(datos_demo::Rol::servidor);
    pandora.host = nube_->base();
    pandora.primera_vez = true;
    auto g = sistema::guardar_pandora(datos(), pandora, *a_.reloj);
    ASSERT_TRUE(g) << g.error();
  }
  void TearDown() override {
    // The application goes first, while the server it may still call is up. TearDown also runs
    // after a failed ASSERT in SetUp, hence the null check on nube_.
    cerrar();
    if (nube_) nube_->detener();
    ::unsetenv("QUOVI_CA_ARCHIVO");
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  fs::path datos() const { return base_ / "datos"; }
  const sistema::Contexto& ctx() const { return app_->contexto; }

  /// The program on the data folder, from the welcome screen to the login
  /// screen once its start-up load completed.
  Entrar* arrancar() {
    interface::OpcionesAplicacion op;
    op.reloj = a_.reloj;
    // A new queue for each start, so avisos() in the second holds nothing from the first.
    op.cola = sistema::nueva_parte<mensajes::Cola>();
    op.servicios = false;
    op.carpeta = datos();
    app_ = std::make_unique<interface::Aplicacion>(interface::Aplicacion::nuevo(op),
                                                   std::make_unique<paneles::bienvenida::Bienvenida>());
    a_.dibujar = [this] { app_->update(); };
    // Real time, because the loader works while no frame is drawn and the simulated clock stands
    // still.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The flag alone is not enough: while use_count is above 1 another owner still holds it, so
    // the wait lasts until the context's handle is the only one.
    while (!ctx().sistema.arranque_completo->copia() || ctx().sistema.arranque_completo.use_count() > 1) {
      if (std::chrono::steady_clock::now() > limite) return nullptr;
      std::this_thread::yield();
    }
    // Longer steps carry the welcome screen past its 2 s in few frames: 8 steps make 2 s, and the
    // limit of 40 frames allows 10 s.
    a_.paso = std::chrono::milliseconds(250);
    for (int i = 0; i < 40 && !dynamic_cast<Entrar*>(app_->pantalla.get()); ++i) a_.cuadro();
    a_.paso = std::chrono::milliseconds(16);
    return dynamic_cast<Entrar*>(app_->pantalla.get());
  }
  void cerrar() {
    if (!app_) return;
    // A picture job still in its slot is collected by drawing frames, and those need the
    // application, so this comes before the reset.
    for (int i = 0; i < 100000 && app_->contexto.texturas->bloquear()->trabajo.has_value(); ++i) a_.cuadro();
    app_->contexto.pantalla_pendiente->bloquear()->reset();
    app_.reset();
  }

  std::vector<std::string> avisos() const {
    std::vector<std::string> v;
    for (const auto& m : ctx().mensajes->copia().mensajes) v.push_back(m.texto);
    return v;
  }
  std::size_t articulos() const { return ctx().sistema.articulos->bloquear()->size(); }
  bool tiene_cuenta() const { return ctx().sistema.cuentas->bloquear()->contiene("2M4KQ8ZJ1P0S7"); }

  bool entrar_con(std::string_view codigo) {
    a_.cuadro();
    a_.escribir(codigo);
    a_.cuadro();
    a_.pulsar(SDL_SCANCODE_RETURN);
    // The menu may take some frames to replace the login screen; after five without it the login
    // counts as failed.
    for (int i = 0; i < 5 && !dynamic_cast<paneles::menu_principal::PantallaMenu*>(app_->pantalla.get()); ++i)
      a_.cuadro();
    return dynamic_cast<paneles::menu_principal::PantallaMenu*>(app_->pantalla.get()) != nullptr;
  }

  arnes::Arnes a_;
  fs::path base_;
  nube_local::CatalogoLocal catalogo_;  // outlive the server that calls them
  nube_local::RespaldoLocal respaldo_;
  std::unique_ptr<nube_local::NubeLocal> nube_;
  std::unique_ptr<interface::Aplicacion> app_;
};

TEST_F(PrimeraInstalacion, DescargaRestauraLlegaAlLoginYSinNubeArrancaIgual) {
  ASSERT_TRUE(arrancar()) << ::testing::PrintToString(avisos());
  EXPECT_TRUE(avisos().empty()) << ::testing::PrintToString(avisos());
  EXPECT_GT(catalogo_.peticiones_tablas(), 0u);
  EXPECT_EQ(respaldo_.peticiones_lista(), 1u);
  EXPECT_FALSE(ctx().pandora->copia().primera_vez);
  EXPECT_TRUE(tiene_cuenta());
  const std::size_t n_articulos = articulos();
  EXPECT_GT(n_articulos, 0u);
  EXPECT_TRUE(entrar_con("1111")) << "the downloaded users log in";

  cerrar();
  // With the server stopped, the items, account and users checked below have to come from the data
  // folder.
  nube_->detener();
  ASSERT_TRUE(arrancar()) << ::testing::PrintToString(avisos());
  EXPECT_TRUE(avisos().empty()) << ::testing::PrintToString(avisos());
  EXPECT_FALSE(ctx().pandora->copia().primera_vez);
  EXPECT_TRUE(tiene_cuenta());
  EXPECT_EQ(articulos(), n_articulos);
  EXPECT_TRUE(entrar_con("1111"));
}

}  // namespace arranque_nube_recorrido_test
