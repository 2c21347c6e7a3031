#pragma once
// The stand-in cloud of one test: a server on 127.0.0.1 with its own
// certificates in a fresh temporary folder, the terminal's cloud host
// pointed at it; what it was sent, read back by role.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "librerias/resultado.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "sistema/contexto.hpp"

namespace nube_prueba {

class Nube {
 public:
  Nube() = default;
  Nube(const Nube&) = delete;
  Nube& operator=(const Nube&) = delete;
  ~Nube() { detener(); }

  /// Starts the server (certificates in "quovi-<nombre>-<pid>-<n>" under
  /// the temporary folder) and points `ctx`'s cloud host at it.
  Resultado<void> iniciar(std::string_view nombre, const sistema::Contexto& ctx) {
    static std::atomic<unsigned> serie{0};
    carpeta_ = std::filesystem::temp_directory_path() / fmt::format("quovi-{}-{}-{}", nombre, ::getpid(), serie++);
    auto n = nube_local::nube_de_prueba(carpeta_ / "certs");
    if (!n) return std::unexpected(std::move(n.error()));
    nube_ = std::move(*n);
    ctx.pandora->bloquear()->host = nube_->base();
    return {};
  }
  /// Stops the server and removes its folder.
  void detener() {
    nube_.reset();
    std::error_code ec;
    if (!carpeta_.empty()) std::filesystem::remove_all(carpeta_, ec);
    carpeta_.clear();
  }

  nube_local::NubeLocal& operator*() const { return *nube_; }
  nube_local::NubeLocal* operator->() const { return nube_.get(); }

  /// The bodies sent to one role, in order.
  std::vector<std::string> cuerpos(sincronizador::PuntoNube rol) const {
    std::vector<std::string> v;
    for (const auto& p : nube_->peticiones())
      if (p.ruta == nube_local::ruta_punto(rol)) v.push_back(p.cuerpo);
    return v;
  }
  /// The paths of every request, in order.
  std::vector<std::string> rutas() const {
    std::vector<std::string> v;
    for (const auto& p : nube_->peticiones()) v.push_back(p.ruta);
    return v;
  }

 private:
  std::filesystem::path carpeta_;
  std::unique_ptr<nube_local::NubeLocal> nube_;
};

}  // namespace nube_prueba
