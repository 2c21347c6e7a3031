// A headless node of a branch: one data folder served as the program serves
// it, without a window.
//
//   nodo_vireon DIR [--escuchar IP:PUERTO] [--rol servidor|terminal|kds]
//                   [--ip-local IP] [--puerto N]
//
// DIR is the node's data folder (a `datos_demo` folder, say). The state is
// built as the program builds it (the installation record, the start-up
// loader, the supervised services, the sync client included); on the local
// server the sync server listens on IP:PUERTO (0.0.0.0:6453 by default; port
// 0 takes a free one) and "escuchando IP:PUERTO" is printed once it is bound.
// `--rol` makes the node refuse a folder of another kind of device. `--ip-local`
// replaces the local address the server search scans from (its /24 may then
// be scanned whatever its range); `--puerto` is the sync port the client
// probes and connects to. SIGTERM or SIGINT ends it.
//
// Commands on standard input, one a line, each answered with one line:
//   estado       {"reconectar":…,"intentos":…,"ocupado":…,"error":…,"indice":{key:version,…}}
//   cuenta MESA  a job: pull, a new account on table MESA, push; prints the account's id
//   ip-de-mac MAC  the IP address discovery finds for the hardware address, or "ninguna"
//   ordenes      on a kitchen display (whose client pass fetches its orders):
//                {"reloj":…,"ordenes":[{"clave":…,"version":…,"cierre":…},…]}
//   terminar CLAVE  on a kitchen display: finishes that order as a touch of its
//                card does (the next pass sends it back); prints "ok"
#include <arpa/inet.h>
#include <signal.h>

#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "kds/principal.hpp"
#include "interface/aplicacion.hpp"
#include "interface/arranque.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "librerias/vireon/servidor.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/pandora.hpp"
#include "modelo/registro.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/contadores.hpp"

namespace {

namespace cli = librerias::vireon::cliente;

int uso() {
  std::fprintf(stderr,
               "uso: nodo_vireon DIR [--escuchar IP:PUERTO] [--rol servidor|terminal|kds] [--ip-local IP] "
               "[--puerto N]\n");
  return 2;
}

bool leer_puerto(std::string_view p, std::uint16_t& puerto) {
  unsigned n = 0;
  const auto [fin, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
  if (ec != std::errc() || fin != p.data() + p.size() || n > 65535) return false;
  puerto = static_cast<std::uint16_t>(n);
  return true;
}

/// "ip:port" or "[ipv6]:port".
bool leer_direccion(std::string_view texto, std::string& ip, std::uint16_t& puerto) {
  const std::size_t dos = texto.rfind(':');
  if (dos == std::string_view::npos || dos == 0) return false;
  std::string_view host = texto.substr(0, dos);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string_view p = texto.substr(dos + 1);
  if (p.empty() || !leer_puerto(p, puerto)) return false;
  ip = std::string(host);
  return true;
}

/// The first three octets of a dotted IPv4 address, or none.
std::optional<std::uint32_t> red_24(std::string_view ip) {
  in_addr a{};
  const std::string t(ip);
  if (::inet_pton(AF_INET, t.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr) & 0xFFFFFF00u;
}

std::string json_texto(std::string_view s) { return modelo::serializar(std::string(s)); }

std::string linea_estado(const sistema::Contexto& ctx) {
  cli::EstadoConexion e;
  {
    auto v = ctx.vireon->bloquear();
    e = v->conexion.estado->copia();
  }
  std::string indice;
  {
    auto i = ctx.sistema.indice_local->bloquear();
    for (const auto& [clave, entrada] : *i)
      indice += fmt::format("{}{}:{}", indice.empty() ? "" : ",", json_texto(clave), entrada.version_local);
  }
  return fmt::format(R"({{"reconectar":{},"intentos":{},"ocupado":{},"error":{},"indice":{{{}}}}})",
                     e.reconectar ? "true" : "false", e.intentos, e.ocupado,
                     e.error ? json_texto(*e.error) : std::string("null"), indice);
}

std::string linea_ordenes(const sistema::Contexto& ctx) {
  const auto kds = ctx.vireon->bloquear()->ordenes_kds;
  auto k = kds->bloquear();
  std::string lista;
  for (const auto& [clave, ov] : k->ordenes)
    lista += fmt::format(R"({}{{"clave":{},"version":{},"cierre":{}}})", lista.empty() ? "" : ",", json_texto(clave),
                         ov.version,
                         ov.o.cierre ? json_texto(librerias::tiempo::texto_fecha_hora(*ov.o.cierre)) : "null");
  return fmt::format(R"({{"reloj":{},"ordenes":[{}]}})", json_texto(librerias::tiempo::texto_fecha_hora(k->reloj)),
                     lista);
}

void atender_ordenes(sistema::Contexto ctx) {
  std::string linea;
  while (std::getline(std::cin, linea)) {
    std::string respuesta;
    try {
      if (linea == "estado") {
        respuesta = linea_estado(ctx);
      } else if (linea.starts_with("cuenta ")) {
        std::int32_t mesa = 0;
        const std::string_view n = std::string_view(linea).substr(7);
        const auto [fin, ec] = std::from_chars(n.data(), n.data() + n.size(), mesa);
        if (ec != std::errc() || fin != n.data() + n.size()) {
          respuesta = "error: mesa no válida";
        } else {
          std::string id;
          std::string error;
          auto cambio = [&] {
            auto c = basedatos::cuentas::nueva_cuenta(ctx, mesa, 1);
            if (!c) error = c.error();
            else if (!c->guardado) error = c->guardado.error();
            else id = c->id;
          };
          if (sistema::es_servidor_local(ctx)) cambio();
          else cli::cambio_sincronizado(ctx, cambio);
          respuesta = error.empty() ? id : "error: " + error;
        }
      } else if (linea == "ordenes") {
        respuesta = linea_ordenes(ctx);
      } else if (linea.starts_with("terminar ")) {
        kds::terminar_orden(ctx, ctx.vireon->bloquear()->ordenes_kds, linea.substr(9));
        respuesta = "ok";
      } else if (linea.starts_with("ip-de-mac ")) {
        respuesta = red::obt_ip_por_mac(ctx, std::string_view(linea).substr(10)).value_or("ninguna");
      } else {
        respuesta = "error: orden desconocida";
      }
    } catch (const std::exception& e) {
      respuesta = fmt::format("error: Pánico: {}", e.what());
    }
    std::fputs((respuesta + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (argc < 2) return uso();
  auto opciones = std::make_shared<librerias::vireon::servidor::OpcionesServidor>();
  std::optional<std::string> rol, ip_local;
  std::optional<std::uint16_t> puerto;
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) return uso();
    const std::string_view v = argv[++i];
    if (a == "--escuchar") {
      if (!leer_direccion(v, opciones->ip, opciones->puerto)) return uso();
    } else if (a == "--rol") {
      if (v != "servidor" && v != "terminal" && v != "kds") return uso();
      rol = std::string(v);
    } else if (a == "--ip-local") {
      if (!red_24(v)) return uso();
      ip_local = std::string(v);
    } else if (a == "--puerto") {
      std::uint16_t p = 0;
      if (!leer_puerto(v, p) || p == 0) return uso();
      puerto = p;
    } else {
      return uso();
    }
  }
  std::error_code ec;
  const std::filesystem::path carpeta = std::filesystem::absolute(argv[1], ec);
  if (ec || !std::filesystem::is_directory(carpeta, ec)) {
    std::fprintf(stderr, "nodo_vireon: \"%s\" no es una carpeta\n", argv[1]);
    return 2;
  }
  opciones->al_escuchar = [](const plataforma::DireccionIp& d) {
    fmt::print("escuchando {}\n", d.texto());
    std::fflush(stdout);
  };
  std::shared_ptr<const red::EntornoRed> entorno;
  if (ip_local || puerto) {
    auto e = std::make_shared<red::EntornoRed>(red::entorno_real());
    if (ip_local) {
      const std::uint32_t propia = *red_24(*ip_local);
      e->ip_local = [ip = *ip_local] { return std::optional<std::string>(ip); };
      e->escaneable = [propia](std::string_view ip) { return red_24(ip) == propia; };
    }
    if (puerto) e->puerto = *puerto;
    entorno = std::move(e);
  }

  // Every thread started from here on inherits the blocked signals; the main
  // thread alone waits for them.
  sigset_t fin;
  sigemptyset(&fin);
  sigaddset(&fin, SIGTERM);
  sigaddset(&fin, SIGINT);
  pthread_sigmask(SIG_BLOCK, &fin, nullptr);

  interface::OpcionesAplicacion op;
  op.carpeta = carpeta;
  op.iconos = false;
  op.servidor = opciones;
  op.entorno_red = entorno;
  const sistema::Contexto ctx = interface::Aplicacion::nuevo(op);
  for (const auto& m : ctx.mensajes->copia().mensajes) std::fprintf(stderr, "%s\n", m.texto.c_str());
  if (rol) {
    // The configuration (and so the server role) is loaded later: only the
    // kind of device is checked here.
    const bool kds = ctx.pandora->bloquear()->tipo_disp == modelo::TipoDisp::Vid;
    if ((*rol == "kds") != kds) {
      std::fprintf(stderr, "nodo_vireon: la carpeta no es de %s\n", rol->c_str());
      std::fflush(nullptr);
      std::_Exit(2);
    }
  }
  std::thread(atender_ordenes, sistema::clonar_contexto(ctx)).detach();

  int senal = 0;
  sigwait(&fin, &senal);
  // Only the output streams: flushing every stream would wait for the lock
  // of standard input, held by the command reader blocked in its read.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
