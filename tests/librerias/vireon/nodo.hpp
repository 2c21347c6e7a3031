#pragma once
// A local server for tests: the demo branch's server folder in a temporary
// folder of its own, its state built as the program builds it and loaded,
// and the sync server listening on 127.0.0.1 on a free port until the end.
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
  explicit Nodo(vn::servidor::OpcionesServidor op = {}) : dir_(carpeta_nueva("quovi_nodo_")) {
    auto escrito = datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor);
    EXPECT_TRUE(escrito) << escrito.error();
    reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
    interface::OpcionesAplicacion oa;
    oa.reloj = reloj;
    oa.cola = sistema::nueva_parte<mensajes::Cola>();
    oa.carpeta = dir_;
    oa.iconos = false;
    oa.cargador = false;
    oa.servicios = false;  // the test runs its own server
    ctx = interface::Aplicacion::nuevo(oa);
    auto cargado = basedatos::arranque(ctx.sistema, ctx);
    EXPECT_TRUE(cargado) << cargado.error();

    op.ip = "127.0.0.1";
    op.puerto = 0;
    op.control = control;
    std::promise<std::uint16_t> listo;
    auto futuro = listo.get_future();
    op.al_escuchar = [&listo](const plataforma::DireccionIp& d) { listo.set_value(d.puerto); };
    hilo_ = std::thread([this, op] { resultado_ = vn::servidor::servir(ctx, op); });
    if (futuro.wait_for(std::chrono::seconds(20)) == std::future_status::ready) puerto = futuro.get();
    EXPECT_NE(puerto, 0) << (resultado_ ? "" : resultado_.error());
  }
  ~Nodo() {
    control->detener();
    if (hilo_.joinable()) hilo_.join();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Nodo(const Nodo&) = delete;
  Nodo& operator=(const Nodo&) = delete;

  const fs::path& dir() const { return dir_; }

  std::shared_ptr<librerias::RelojFijo> reloj;
  sistema::Contexto ctx;
  std::shared_ptr<vn::servidor::ControlServidor> control = std::make_shared<vn::servidor::ControlServidor>();
  std::uint16_t puerto = 0;

 private:
  fs::path dir_;
  std::thread hilo_;
  Resultado<void> resultado_;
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
