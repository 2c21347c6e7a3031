/*
 * Accepts TCP connections on one background thread, stores what each one sent and answers with a
 * fixed run of bytes. The constructor opens the listener and starts the thread, or leaves an error
 * text and no thread. Connections are served one at a time, and the destructor sets a flag and
 * joins.
 */
#include "nube_local/crudo.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <fmt/format.h>

namespace nube_local {

namespace {

using namespace std::chrono_literals;

/// The Content-Length announced in a request head, 0 when none.
std::size_t largo_anunciado(const std::string& cabeza) {
  std::string minus = cabeza;
  std::transform(minus.begin(), minus.end(), minus.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The leading line break keeps a header such as X-Content-Length from matching; 17 is the length
  // of the searched text.
  const auto pos = minus.find("\r\ncontent-length:");
  if (pos == std::string::npos) return 0;
  std::size_t i = pos + 17, n = 0;
  while (i < minus.size() && minus[i] == ' ') ++i;
  // No digit is added once n reaches 16777216, so a long number cannot overflow.
  while (i < minus.size() && std::isdigit(static_cast<unsigned char>(minus[i])) && n < (1u << 24))
    n = n * 10 + static_cast<std::size_t>(minus[i++] - '0');
  return n;
}

}  // namespace

RespondedorCrudo::RespondedorCrudo(std::string respuesta, std::string direccion)
    : respuesta_(std::move(respuesta)), direccion_(std::move(direccion)) {
  auto s = plataforma::escuchar_tcp(direccion_, 0);
  if (!s) {
    error_ = s.error();
    return;
  }
  auto p = s->direccion_local();
  if (!p) {
    error_ = p.error();
    return;
  }
  puerto_ = p->puerto;
  escucha_ = std::move(*s);
  // Started last, when what the thread reads is already set. The 20 ms wait bounds how long an
  // idle thread takes to see parar_.
  hilo_ = std::thread([this] {
    while (!parar_.load()) {
      auto c = plataforma::aceptar(escucha_, 20ms);
      if (c) atender(std::move(*c));
    }
  });
}

RespondedorCrudo::~RespondedorCrudo() {
  parar_.store(true);
  if (hilo_.joinable()) hilo_.join();
}

std::string RespondedorCrudo::base() const { return fmt::format("http://{}:{}", direccion_, puerto_); }

std::vector<std::string> RespondedorCrudo::peticiones() const {
  std::lock_guard<std::mutex> g(mutex_);
  return recibidas_;
}

void RespondedorCrudo::atender(plataforma::Socket conexion) {
  std::string leido;
  char buf[4096];
  std::size_t fin_cabeza = std::string::npos;
  while (fin_cabeza == std::string::npos && leido.size() < (1u << 20)) {
    auto n = conexion.leer(buf, sizeof buf, 2s);
    if (!n || *n == 0) break;
    leido.append(buf, *n);
    fin_cabeza = leido.find("\r\n\r\n");
  }
  if (fin_cabeza != std::string::npos) {
    // With the blank line found at 100 and 20 bytes announced, total is 100 + 4 + 20 = 124.
    const std::size_t total = fin_cabeza + 4 + largo_anunciado(leido.substr(0, fin_cabeza + 2));
    while (leido.size() < total) {
      auto n = conexion.leer(buf, sizeof buf, 2s);
      if (!n || *n == 0) break;
      leido.append(buf, *n);
    }
  }
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Stored before replying, so a client holding the reply finds its request in peticiones; a
    // request cut short is stored as far as it came.
    recibidas_.push_back(leido);
  }
  if (!respuesta_.empty()) (void)conexion.escribir(respuesta_, 2s);
}

}  // namespace nube_local
