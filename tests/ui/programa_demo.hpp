// The program's application object on the demo folder of a local server,
// as the tests that walk whole screens run it: a fresh data folder, the
// harness's clock, the start-up loader waited for, the welcome screen
// first. A fixture derives from it beside its gtest base.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "arnes.hpp"
#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "mensajes/mensajes.hpp"
#include "paneles/bienvenida.hpp"
#include "sistema/texturas.hpp"

namespace programa_demo {

namespace fs = std::filesystem;

class ProgramaDemo {
 protected:
  explicit ProgramaDemo(ImVec2 pantalla = ImVec2(1280, 800)) : a_(pantalla) {}

  /// Writes the demo server folder under a new temporary folder named from
  /// `prefijo`, starts the application on it with the program's style and
  /// waits for its loader.
  void arrancar(const std::string& prefijo) {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / (prefijo + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    auto escrito = datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor);
    ASSERT_TRUE(escrito) << escrito.error();
    interface::OpcionesAplicacion op;
    op.reloj = a_.reloj;
    op.cola = sistema::nueva_parte<mensajes::Cola>();
    op.servicios = false;
    op.carpeta = dir_;
    app_ = std::make_unique<interface::Aplicacion>(interface::Aplicacion::nuevo(op),
                                                   std::make_unique<paneles::bienvenida::Bienvenida>());
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});
    a_.dibujar = [this] { app_->update(); };
    ASSERT_TRUE(esperar_carga());
  }

  /// Ends the application, then removes its folder.
  void parar() {
    if (app_) {
      // The picture job writes below the data folder: it ends before the
      // folder goes.
      for (int i = 0; i < 100000 && app_->contexto.texturas->bloquear()->trabajo.has_value(); ++i) a_.cuadro();
      app_->contexto.pantalla_pendiente->bloquear()->reset();
      app_.reset();
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const sistema::Contexto& ctx() const { return app_->contexto; }

  /// Waits (bounded) for the start-up loader thread to finish: the load
  /// done and its audit entry written, when no handle on the state but the
  /// application's is left (no screen holds one yet).
  bool esperar_carga() {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ctx().sistema.arranque_completo->copia() || ctx().sistema.arranque_completo.use_count() > 1) {
      if (std::chrono::steady_clock::now() > limite) return false;
      std::this_thread::yield();
    }
    return true;
  }

  template <class T>
  T* actual() {
    return dynamic_cast<T*>(app_->pantalla.get());
  }

  /// Frames until the screen is a `T` (a job's thread may hand it over, as
  /// the login does), for at most arnes::kEspera.
  template <class T>
  T* hasta() {
    a_.cuadros_hasta([&] { return actual<T>() != nullptr; });
    return actual<T>();
  }

  arnes::Arnes a_;
  fs::path dir_;
  std::unique_ptr<interface::Aplicacion> app_;
};

}  // namespace programa_demo
