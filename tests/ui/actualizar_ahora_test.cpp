// "Actualizar ahora" in the program as built: the application object plugs
// in the updater launcher, so the button starts the repository's updater
// from repo/ (here a stand-in script, checked against its recorded digest
// while the repository cannot be reached) with the program's file name and
// package, and a missing updater is told in a red toast.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arnes.hpp"
#include "interface/aplicacion.hpp"
#include "modelo/interfaz.hpp"
#include "interface/pantalla_actualizacion.hpp"
#include "interface/pantalla.hpp"
#include "librerias/sgr.hpp"
#include "mensajes/mensajes.hpp"
#include "nube_local/roles.hpp"
#include "plataforma/procesos.hpp"

namespace actualizar_ahora_test {

// A screen that draws nothing: the update-required screen takes its place.
struct PantallaVacia final : interface::Pantalla {
  void mostrar(sistema::Contexto&) override {}
};

namespace fs = std::filesystem;

class ActualizarAhora : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("quovi_actualizar_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    // A repository nobody listens on: the launcher falls back to the digest
    // recorded beside the package.
    ::setenv("QUOVI_REPOSITORIO_URL", "https://127.0.0.1:1", 1);
    interface::OpcionesAplicacion op;
    op.reloj = a_.reloj;
    op.cola = sistema::nueva_parte<mensajes::Cola>();
    op.servicios = false;
    op.cargador = false;
    op.leer_pandora = false;
    op.iconos = false;
    op.carpeta = dir_;
    app_ = std::make_unique<interface::Aplicacion>(interface::Aplicacion::nuevo(op),
                                                   std::make_unique<PantallaVacia>());
    app_->contexto.modo->poner(interface::ModoAplicacion::actualizacion);
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    a_.dibujar = [this] { app_->update(); };
  }
  void TearDown() override {
    esperar_trabajo();
    app_.reset();
    interface::poner_actualizador({});
    ::unsetenv("QUOVI_REPOSITORIO_URL");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void esperar_trabajo() {
    for (int i = 0; i < 100000 && app_ && app_->contexto.subhilo.hilo->bloquear()->has_value(); ++i) a_.cuadro();
  }
  std::vector<std::string> mensajes() const {
    std::vector<std::string> r;
    for (const auto& m : app_->contexto.mensajes->copia().mensajes) r.push_back(m.texto);
    return r;
  }
  fs::path registro() const { return dir_ / "brelix.log"; }

  arnes::Arnes a_;
  fs::path dir_;
  std::unique_ptr<interface::Aplicacion> app_;
};

TEST_F(ActualizarAhora, SinActualizadorEnRepoLoDiceEnRojo) {
  a_.cuadro(2);
  ASSERT_TRUE(a_.clic("actualizar_ahora"));
  esperar_trabajo();
  EXPECT_EQ(mensajes(), std::vector<std::string>{"Archivo origen de brelix en repo no existente"});
}

TEST_F(ActualizarAhora, ArrancaElActualizadorConElProgramaYSuPaquete) {
  const std::string script = nube_local::script_brelix(registro());
  fs::create_directories(dir_ / "repo");
  std::ofstream(dir_ / "repo" / "brelix.exe", std::ios::binary) << script;
  std::ofstream(dir_ / "repo" / "brelix.exe.sha256", std::ios::binary) << librerias::sgr::sha256_bytes(script);
  a_.cuadro(2);
  ASSERT_TRUE(a_.clic("actualizar_ahora"));
  esperar_trabajo();
  EXPECT_TRUE(mensajes().empty());
  std::vector<std::string> lineas;
  for (int i = 0; i < 1000; ++i) {
    lineas.clear();
    std::ifstream f(registro());
    for (std::string l; std::getline(f, l);) lineas.push_back(l);
    if (!lineas.empty() && lineas.back() == "--") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a real child process
  }
  auto programa = plataforma::procesos::ruta_programa();
  ASSERT_TRUE(programa);
  EXPECT_EQ(lineas, (std::vector<std::string>{fs::canonical(dir_).string(), (dir_ / "brelix.exe").string(),
                                               programa->filename().string(), "repo/pos_windows.zip", "--"}));
}

}  // namespace actualizar_ahora_test
