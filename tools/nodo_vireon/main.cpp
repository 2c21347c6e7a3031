// A headless node of a branch: one data folder served as the program serves
// it, without a window.
//
//   nodo_vireon DIR [--escuchar IP:PUERTO]
//
// DIR is the node's data folder (a `datos_demo` folder, say). The state is
// built as the program builds it (the installation record, the start-up
// loader, the supervised services); on the local server the sync server
// listens on IP:PUERTO (0.0.0.0:6453 by default; port 0 takes a free one)
// and "escuchando IP:PUERTO" is printed once it is bound. SIGTERM or SIGINT
// ends it.
#include <signal.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "interface/aplicacion.hpp"
#include "librerias/vireon/servidor.hpp"
#include "mensajes/mensajes.hpp"

namespace {

int uso() {
  std::fprintf(stderr, "uso: nodo_vireon DIR [--escuchar IP:PUERTO]\n");
  return 2;
}

/// "ip:port" or "[ipv6]:port".
bool leer_direccion(std::string_view texto, std::string& ip, std::uint16_t& puerto) {
  const std::size_t dos = texto.rfind(':');
  if (dos == std::string_view::npos || dos == 0) return false;
  std::string_view host = texto.substr(0, dos);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string_view p = texto.substr(dos + 1);
  if (p.empty() || p.size() > 5) return false;
  unsigned long n = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  if (n > 65535) return false;
  ip = std::string(host);
  puerto = static_cast<std::uint16_t>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (argc != 2 && argc != 4) return uso();
  auto opciones = std::make_shared<librerias::vireon::servidor::OpcionesServidor>();
  if (argc == 4) {
    if (std::string_view(argv[2]) != "--escuchar" || !leer_direccion(argv[3], opciones->ip, opciones->puerto))
      return uso();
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
  const sistema::Contexto ctx = interface::Aplicacion::nuevo(op);
  for (const auto& m : ctx.mensajes->copia().mensajes) std::fprintf(stderr, "%s\n", m.texto.c_str());

  int senal = 0;
  sigwait(&fin, &senal);
  std::fflush(nullptr);
  std::_Exit(0);
}
