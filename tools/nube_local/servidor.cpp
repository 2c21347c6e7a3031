/*
 * Runs a local HTTP or HTTPS server whose answers come from registered functions, and builds the
 * JSON envelopes, redirects and raw replies those functions return. The constructor binds the port
 * and starts the accept thread, so roles can be added or replaced while requests are already
 * arriving. One handler serves the registered methods: it copies the request, lets `atender`
 * record it and pick a role, then applies the reply's delay, headers and optional cut. The roles,
 * the record and the stop flag share one mutex, which is not held while a role runs.
 */
#include "nube_local/servidor.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "librerias/utf8.hpp"
#include "plataforma/red.hpp"

namespace nube_local {

std::optional<std::string> Peticion::encabezado(std::string_view nombre) const {
  for (const auto& [n, v] : encabezados)
    if (librerias::utf8::iguales_sin_caso(n, nombre)) return v;
  return std::nullopt;
}

std::string cadena_json(std::string_view texto) {
  std::string s = "\"";
  for (unsigned char c : texto) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (c < 0x20)
          s += fmt::format("\\u{:04x}", c);
        else
          s += static_cast<char>(c);
    }
  }
  s += '"';
  return s;
}

// `error` is escaped here but `contenido_json` is not, so the caller must pass complete JSON, such
// as "null" when there is no content.
Respuesta sobre(bool ok, std::string_view error, std::string_view contenido_json, int estado) {
  Respuesta r;
  r.estado = estado;
  r.cuerpo = fmt::format("{{\"ok\":{},\"error\":{},\"contenido\":{}}}", ok ? "true" : "false",
                         cadena_json(error), contenido_json);
  return r;
}

Respuesta redireccion(std::string destino, int estado) {
  Respuesta r;
  r.estado = estado;
  r.tipo = "text/plain";
  r.encabezados.emplace_back("Location", std::move(destino));
  return r;
}

Respuesta cruda(int estado, std::string cuerpo, std::string tipo) {
  Respuesta r;
  r.estado = estado;
  r.cuerpo = std::move(cuerpo);
  r.tipo = std::move(tipo);
  return r;
}

// Each failure sets `error_` and returns before the thread starts, which is what `activo()` reads.
NubeLocal::NubeLocal(Opciones opciones) : opciones_(std::move(opciones)) {
  if (auto ok = plataforma::verificar_host(opciones_.direccion); !ok) {
    error_ = ok.error();
    return;
  }
  if (opciones_.certificado.empty()) {
    servidor_ = std::make_unique<httplib::Server>();
  } else {
    auto ssl = std::make_unique<httplib::SSLServer>(opciones_.certificado.c_str(), opciones_.clave.c_str());
    if (!ssl->is_valid()) {
      error_ = "nube_local: certificado o clave no válidos";
      return;
    }
    servidor_ = std::move(ssl);
  }
  auto manejar = [this](const httplib::Request& req, httplib::Response& res) {
    Peticion p;
    p.metodo = req.method;
    p.ruta = req.path;
    p.destino = req.target;
    for (const auto& [n, v] : req.headers) p.encabezados.emplace_back(n, v);
    p.cuerpo = req.body;
    p.direccion_local = req.local_addr;
    // This 404 stands when no role matches, since `atender` then leaves the reply untouched.
    Respuesta r = cruda(404, "", "text/plain");
    atender(p, r);
    if (r.demora.count() > 0) {
      std::unique_lock<std::mutex> g(mutex_);
      // The wait releases the mutex, so other requests go on meanwhile, and `detener` can end it
      // early.
      despertar_.wait_for(g, r.demora, [this] { return deteniendo_; });
    }
    res.status = r.estado;
    for (const auto& [n, v] : r.encabezados) res.set_header(n, v);
    if (r.cortar) {
      // The provider runs after this handler has returned, so the shared pointer keeps the body
      // alive. A 10-byte body is announced as 10, 5 are sent, and returning false ends the
      // transfer.
      auto cuerpo = std::make_shared<std::string>(std::move(r.cuerpo));
      res.set_content_provider(cuerpo->size(), r.tipo,
                               [cuerpo](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write(cuerpo->data(), cuerpo->size() / 2);
                                 return false;
                               });
    } else {
      res.set_content(r.cuerpo, r.tipo);
    }
  };
  servidor_->Get(".*", manejar);
  servidor_->Post(".*", manejar);
  servidor_->Put(".*", manejar);
  servidor_->Delete(".*", manejar);
  servidor_->Patch(".*", manejar);
  // One request per connection, so no idle connection is kept open between requests.
  servidor_->set_keep_alive_max_count(1);
  int puerto = 0;
  if (opciones_.puerto == 0) {
    puerto = servidor_->bind_to_any_port(opciones_.direccion);
  } else if (servidor_->bind_to_port(opciones_.direccion, opciones_.puerto)) {
    puerto = opciones_.puerto;
  }
  // Catches both failures: a negative result from `bind_to_any_port`, and the initial 0 left when
  // the fixed port can't be bound.
  if (puerto <= 0) {
    error_ = fmt::format("nube_local: no se pudo escuchar en {}", opciones_.direccion);
    return;
  }
  puerto_ = static_cast<std::uint16_t>(puerto);
  hilo_ = std::thread([this] { servidor_->listen_after_bind(); });
  // `stop` only reaches a server that runs its accept loop.
  while (!servidor_->is_running()) std::this_thread::yield();
}

NubeLocal::~NubeLocal() { detener(); }

void NubeLocal::detener() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    deteniendo_ = true;
  }
  // Delayed replies must wake before the join, which would otherwise last as long as their delay.
  // A second call finds the thread no longer joinable and does no harm.
  despertar_.notify_all();
  if (servidor_) servidor_->stop();
  if (hilo_.joinable()) hilo_.join();
}

std::string NubeLocal::base() const {
  const bool v6 = opciones_.direccion.find(':') != std::string::npos;
  return fmt::format("{}://{}{}{}:{}", opciones_.certificado.empty() ? "http" : "https",
                     v6 ? "[" : "", opciones_.direccion, v6 ? "]" : "", puerto_);
}

void NubeLocal::rol(std::string ruta, Rol rol) {
  std::lock_guard<std::mutex> g(mutex_);
  roles_[std::move(ruta)] = std::move(rol);
}

void NubeLocal::rol_prefijo(std::string prefijo, Rol rol) {
  std::lock_guard<std::mutex> g(mutex_);
  prefijos_.emplace_back(std::move(prefijo), std::move(rol));
  // Longest first, so the first match in `atender` is the most specific one. The sort is stable:
  // of two equal prefixes the earlier one keeps answering, unlike `rol`, which replaces.
  std::stable_sort(prefijos_.begin(), prefijos_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

std::vector<Peticion> NubeLocal::peticiones() const {
  std::lock_guard<std::mutex> g(mutex_);
  return recibidas_;
}

void NubeLocal::olvidar_peticiones() {
  std::lock_guard<std::mutex> g(mutex_);
  recibidas_.clear();
}

void NubeLocal::al_recibir(std::function<void(const Peticion&)> aviso) {
  std::lock_guard<std::mutex> g(mutex_aviso_);
  aviso_ = std::move(aviso);
}

void NubeLocal::poner_ruta_base(std::string ruta) {
  std::lock_guard<std::mutex> g(mutex_);
  ruta_base_ = std::move(ruta);
}

void NubeLocal::atender(const Peticion& recibida, Respuesta& r) {
  Peticion p = recibida;
  Rol rol;
  {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string& base = ruta_base_;
    // With base "/quovi", "/quovi/x" becomes "/x", while "/quovi" and "/quovix" stay whole. The
    // record keeps the shortened `ruta`, but `destino` remains as sent.
    if (!base.empty() && p.ruta.size() > base.size() && p.ruta.starts_with(base) && p.ruta[base.size()] == '/')
      p.ruta.erase(0, base.size());
    recibidas_.push_back(p);
    if (auto it = roles_.find(p.ruta); it != roles_.end()) {
      // Copied so that it can run after the lock is released; a role may therefore call `rol` or
      // `peticiones` itself.
      rol = it->second;
    } else {
      for (const auto& [prefijo, f] : prefijos_)
        if (p.ruta.starts_with(prefijo)) {
          rol = f;
          break;
        }
    }
  }
  {
    // A separate mutex lets the notice call `peticiones()`, but it must not call `al_recibir`,
    // which takes this same lock.
    std::lock_guard<std::mutex> g(mutex_aviso_);
    if (aviso_) aviso_(p);
  }
  if (rol) r = rol(p);
}

}  // namespace nube_local
