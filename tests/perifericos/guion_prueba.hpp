#pragma once
// A temporary installation folder with the scripted fingerprint service as
// compl/hll/qhll.exe, its script and its log of what it received, over a
// test context whose data folder is that folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "../paneles/datos_login.hpp"
#include "mensajes/mensajes.hpp"
#include "perifericos/enlace_huella.hpp"
#include "plataforma/procesos.hpp"
#include "sistema/contexto.hpp"
#include "sistema/prueba.hpp"

namespace guion_prueba {

namespace fs = std::filesystem;

/// Polls `cond` (a real child process is involved) for up to 15 s.
inline bool hasta(const std::function<bool()>& cond) {
  for (int i = 0; i < 1500; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

struct Enlace : ::testing::Test {
  Enlace()
      : p(sistema::prueba::contexto_de_prueba(sistema::prueba::inicio_predeterminado(), datos_login::opciones(true))) {
    static std::atomic<unsigned> serie{0};
    carpeta = fs::temp_directory_path() / fmt::format("quovi-huella-{}-{}", ::getpid(), serie++);
    fs::create_directories(carpeta);
    p.ctx.carpeta = carpeta;
    datos_login::preparar(p.ctx);
    datos_login::nivel(p.ctx, 1, true, {{"pos", "true"}});
    perifericos::huella::poner_espera_respuesta(std::chrono::seconds(5));
  }
  ~Enlace() override {
    terminar();
    datos_login::vaciar_pendiente(p.ctx);
    std::error_code ec;
    fs::remove_all(carpeta, ec);
  }

  fs::path hll() const { return carpeta / "compl" / "hll"; }

  /// Installs the service with `guion` as its script.
  void instalar(const std::string& guion) {
    fs::create_directories(hll());
    fs::copy_file(QUOVI_HUELLA_GUION, hll() / "qhll.exe", fs::copy_options::overwrite_existing);
    std::ofstream(hll() / "qhll.guion") << guion;
  }

  /// The lines the service received so far.
  std::vector<std::string> recibidas() const {
    std::vector<std::string> v;
    std::ifstream f(hll() / "qhll.registro");
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
  }
  bool recibio(std::size_t n) const { return recibidas().size() >= n; }

  std::vector<std::string> avisos() {
    std::vector<std::string> v;
    for (const auto& m : p.ctx.mensajes->bloquear()->mensajes) v.push_back(m.texto);
    return v;
  }
  bool hay_aviso(std::string_view inicio) {
    for (const auto& a : avisos())
      if (a.starts_with(inicio)) return true;
    return false;
  }

  bool enlazado() { return static_cast<bool>(p.ctx.huella.entrada->copia()); }
  int pid_servicio() {
    auto e = p.ctx.huella.entrada->copia();
    return e ? e->pid : -1;
  }

  void iniciar() { perifericos::huella::iniciar_servicio(p.ctx.huella, p.ctx); }

  /// Ends a running link by closing the service's input (the script then
  /// ends) and waits for the link to let go.
  void terminar() {
    {
      auto e = p.ctx.huella.entrada->bloquear();
      if (*e) (*e)->cerrar();
    }
    EXPECT_TRUE(hasta([&] { return !enlazado(); })) << "the link did not end";
  }

  sistema::prueba::Prueba p;
  fs::path carpeta;
};

}  // namespace guion_prueba
