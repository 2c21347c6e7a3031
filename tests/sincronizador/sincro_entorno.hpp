#pragma once
// The synchronizer, package and launcher tests' fixture: a test context on a
// fake clock over a data folder of its own, one HTTPS stand-in on 127.0.0.1
// (test authority) playing the synchronizer, the repository, the catalogue
// and the backup, with the three base addresses pointed at it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "entorno.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/roles.hpp"
#include "sistema/prueba.hpp"

namespace sincro_entorno {

namespace fs = std::filesystem;

inline std::string leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
inline void escribir(const fs::path& ruta, const std::string& bytes) {
  fs::create_directories(ruta.parent_path());
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << bytes;
}

class EntornoSincro : public prueba::EntornoNube {
 protected:
  void SetUp() override {
    EntornoNube::SetUp();
    nube_ = nube();
    ASSERT_TRUE(nube_->activo());
    ::setenv("QUOVI_CELVO_URL", nube_->base().c_str(), 1);
    ::setenv("QUOVI_REPOSITORIO_URL", nube_->base().c_str(), 1);
    celvo.instalar(*nube_);
    catalogo.instalar(*nube_);
    respaldo.instalar(*nube_);
    for (const char* n : {"brelix", "pos_windows", "pos_windows_compl_hll"}) repo.instalar(*nube_, n);
    fs::create_directories(datos());
    p.ctx.carpeta = datos();
    p.ctx.pandora->bloquear()->host = nube_->base();
  }
  void TearDown() override {
    if (nube_) nube_->detener();
    ::unsetenv("QUOVI_CELVO_URL");
    ::unsetenv("QUOVI_REPOSITORIO_URL");
    EntornoNube::TearDown();
  }

  fs::path datos() const { return carpeta_ / "datos"; }
  fs::path repo_dir() const { return datos() / "repo"; }
  fs::path registro_brelix() const { return carpeta_ / "brelix.log"; }

  /// A package of the repository with these bytes.
  void paquete(const std::string& nombre, std::string bytes, std::string tipo = "exe", std::string vers = "1.0") {
    nube_local::RepositorioLocal::Paquete q;
    q.vers = std::move(vers);
    q.tipo = std::move(tipo);
    q.bytes = std::move(bytes);
    repo.poner(nombre, std::move(q));
  }
  /// The stand-in updater as the repository's "brelix" and the program package.
  void publicar_brelix() {
    paquete("brelix", nube_local::script_brelix(registro_brelix()));
    paquete("pos_windows", "paquete del programa", "zip", "2.1.0");
  }

  /// The blocks the stand-in updater wrote, each its lines (folder, argv…),
  /// waiting up to 10 s for `n` of them.
  std::vector<std::vector<std::string>> arranques(std::size_t n) const {
    std::vector<std::vector<std::string>> r;
    for (int i = 0; i < 1000; ++i) {
      r.clear();
      std::ifstream f(registro_brelix());
      std::vector<std::string> bloque;
      for (std::string l; std::getline(f, l);) {
        if (l == "--") {
          r.push_back(bloque);
          bloque.clear();
        } else {
          bloque.push_back(l);
        }
      }
      if (r.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a real child process
    }
    return r;
  }

  std::vector<std::string> pedidos_celvo() const {
    std::vector<std::string> r;
    for (auto& [ruta, cuerpo] : celvo.recibidos()) r.push_back(ruta);
    return r;
  }

  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  nube_local::CelvoLocal celvo;  // the roles outlive the server that calls them
  nube_local::RepositorioLocal repo;
  nube_local::CatalogoLocal catalogo;
  nube_local::RespaldoLocal respaldo;
  std::unique_ptr<nube_local::NubeLocal> nube_;
};

}  // namespace sincro_entorno
