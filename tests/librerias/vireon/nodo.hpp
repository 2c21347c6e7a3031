#pragma once
// A local server for tests: the branch fixture's server node (the demo
// branch's server folder in a temporary folder of its own, its state built
// as the program builds it and loaded) on a fixed clock, with the sync
// server listening on 127.0.0.1 on a free port until the end.
// Clients speak from the 127.0.0.x source they choose.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "comun/sucursal.hpp"
#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "basedatos/arranque.hpp"
#include "interface/arranque.hpp"
#include "librerias/reloj.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "librerias/vireon/servidor.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/compartido.hpp"
#include "sistema/prueba.hpp"

namespace prueba_vireon {

namespace fs = std::filesystem;
namespace vn = librerias::vireon;

inline fs::path carpeta_nueva(const char* prefijo) {
  std::random_device rd;
  return fs::temp_directory_path() / (std::string(prefijo) + std::to_string(rd()) + std::to_string(rd()));
}

class Nodo {
 public:
  explicit Nodo(vn::servidor::OpcionesServidor op = {}) {
    reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
    auto n = prueba_sucursal::Nodo::crear(datos_demo::Rol::servidor, 0, reloj);
    EXPECT_TRUE(n) << n.error();
    if (!n) return;
    base_ = std::move(*n);
    ctx = base_->ctx;
    op.control = control;
    auto p = base_->servir("127.0.0.1", 0, std::move(op));
    EXPECT_TRUE(p) << p.error();
    if (p) puerto = *p;
  }
  Nodo(const Nodo&) = delete;
  Nodo& operator=(const Nodo&) = delete;

  const fs::path& dir() const {
    static const fs::path ninguna;
    return base_ ? base_->dir() : ninguna;
  }

  std::shared_ptr<librerias::RelojFijo> reloj;
  sistema::Contexto ctx;
  std::shared_ptr<vn::servidor::ControlServidor> control = std::make_shared<vn::servidor::ControlServidor>();
  std::uint16_t puerto = 0;

 private:
  std::unique_ptr<prueba_sucursal::Nodo> base_;  // stops the server and removes the folder
};

/// One client connection to a node.
class Cliente {
 public:
  Cliente(const Nodo& nodo, const std::string& origen = "127.0.0.1") {
    auto s = plataforma::conectar_tcp("127.0.0.1", nodo.puerto, std::chrono::seconds(5), origen);
    EXPECT_TRUE(s) << s.error();
    if (s) socket = std::move(*s);
  }
  /// One exchange: the reply's status and body, or the transport failure.
  Resultado<vn::Mensaje> pedir(std::string_view nombre, std::string cuerpo) {
    if (auto w = vn::escribir_mensaje(socket, vn::armar_mensaje(nombre, std::move(cuerpo))); !w)
      return falla(w.error());
    auto r = vn::leer_mensaje(socket);
    if (!r) return falla(r.error());
    return vn::separar_mensaje(std::move(*r));
  }
  /// The payload of a success, or "0: " and the decoded failure text.
  std::string texto(std::string_view nombre, std::string cuerpo) {
    auto r = pedir(nombre, std::move(cuerpo));
    if (!r) return "transporte: " + r.error();
    if (r->nombre == "1") return r->cuerpo;
    auto t = vn::deserializar_cuerpo<std::string>(r->cuerpo);
    return "0: " + (t ? *t : t.error());
  }
  plataforma::Socket socket;
};

}  // namespace prueba_vireon
