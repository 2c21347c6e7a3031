#include "nube_local/roles.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "librerias/sgr.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace nube_local {

namespace {

std::string ruta_celvo(sincronizador::PuntoNube punto) {
  return fmt::format("{}/{}", sincronizador::RUTA_CELVO, sincronizador::id_punto(punto));
}

}  // namespace

void rol_estado_terminal(NubeLocal& nube, std::string version) {
  const std::string contenido = fmt::format("{{\"v\":{}}}", cadena_json(version));
  auto rol = [contenido](const Peticion&) { return sobre(true, "", contenido); };
  nube.rol(ruta_celvo(sincronizador::PuntoNube::celvo_terminal), rol);
  nube.rol(ruta_celvo(sincronizador::PuntoNube::celvo_kds), rol);
}

void CelvoLocal::instalar(NubeLocal& nube) {
  auto rol = [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    recibidos_.emplace_back(p.ruta, p.cuerpo);
    Respuesta r;
    if (guion_.rechazar) r = sobre(false, *guion_.rechazar, "\"\"", 500);
    else if (guion_.v) r = sobre(true, "", fmt::format("{{\"v\":{}}}", cadena_json(*guion_.v)));
    else r = sobre(true, "", "{}");
    r.demora = guion_.demora;
    return r;
  };
  nube.rol(ruta_celvo(sincronizador::PuntoNube::celvo_terminal), rol);
  nube.rol(ruta_celvo(sincronizador::PuntoNube::celvo_kds), rol);
}

std::vector<std::pair<std::string, std::string>> CelvoLocal::recibidos() const {
  std::lock_guard<std::mutex> g(mutex_);
  return recibidos_;
}

void RepositorioLocal::poner(std::string nombre, Paquete paquete, std::optional<std::string> version) {
  std::lock_guard<std::mutex> g(mutex_);
  if (version) por_version_[{std::move(nombre), std::move(*version)}] = std::move(paquete);
  else paquetes_[std::move(nombre)] = std::move(paquete);
}

void RepositorioLocal::cambiar(const std::string& nombre, const std::function<void(Paquete&)>& cambio) {
  std::lock_guard<std::mutex> g(mutex_);
  cambio(paquetes_[nombre]);
}

void RepositorioLocal::instalar(NubeLocal& nube, const std::string& nombre) {
  nube.rol_prefijo("/" + nombre + "/", [this, nombre](const Peticion& p) { return atender(nombre, p); });
}

std::vector<std::string> RepositorioLocal::pedidos(const std::string& nombre) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = pedidos_.find(nombre);
  return it == pedidos_.end() ? std::vector<std::string>{} : it->second;
}

std::size_t RepositorioLocal::descargas(const std::string& nombre) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = descargas_.find(nombre);
  return it == descargas_.end() ? 0 : it->second;
}

Respuesta RepositorioLocal::atender(const std::string& nombre, const Peticion& p) {
  std::lock_guard<std::mutex> g(mutex_);
  pedidos_[nombre].push_back(p.destino);
  // The package asked for: by the "v" of the query when it has its own,
  // else the default one; a file by its "{vers}.{tipo}".
  const Paquete* elegido = nullptr;
  if (p.ruta == "/" + nombre + "/") {
    const auto q = p.destino.find("?v=");
    if (q != std::string::npos)
      if (auto v = por_version_.find({nombre, p.destino.substr(q + 3)}); v != por_version_.end()) elegido = &v->second;
  } else {
    for (const auto& [clave, paquete] : por_version_)
      if (clave.first == nombre && p.ruta == fmt::format("/{}/{}.{}", nombre, paquete.vers, paquete.tipo))
        elegido = &paquete;
  }
  if (!elegido) {
    auto it = paquetes_.find(nombre);
    if (it == paquetes_.end()) return cruda(404, "sin paquete");
    elegido = &it->second;
  }
  const Paquete& q = *elegido;
  if (p.ruta == "/" + nombre + "/") {
    if (q.rechazar_descripcion) return cruda(404, "no encontrado", "text/plain");
    if (q.descripcion) return cruda(200, *q.descripcion, "application/json");
    std::string hash = librerias::sgr::sha256_bytes(q.bytes);
    if (q.hash_mayusculas)
      for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string cuerpo = fmt::format(R"({{"vers":{},"tipo":{})", cadena_json(q.vers), cadena_json(q.tipo));
    if (!q.sin_hash) cuerpo += fmt::format(R"(,"hash":{})", cadena_json(hash));
    return cruda(200, cuerpo + "}", "application/json");
  }
  if (p.ruta != fmt::format("/{}/{}.{}", nombre, q.vers, q.tipo)) return cruda(404, "no encontrado", "text/plain");
  ++descargas_[nombre];
  if (q.rechazar_archivo) return cruda(500, "falla", "text/plain");
  Respuesta r = cruda(200, q.bytes_servidos.value_or(q.bytes));
  r.cortar = q.cortar_archivo;
  return r;
}

std::string script_brelix(const std::filesystem::path& registro) {
  std::string ruta = registro.string();
  std::string citada = "'";
  for (char c : ruta) citada += c == '\'' ? std::string("'\\''") : std::string(1, c);
  citada += "'";
  return fmt::format("#!/bin/sh\n{{ printf '%s\\n' \"$(pwd -P)\" \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                     "echo --; }} >> {}\n",
                     citada);
}

void rol_vincular(NubeLocal& nube, std::string pandora_json) {
  nube.rol(ruta_celvo(sincronizador::PuntoNube::vincular_dispositivo),
           [pandora_json = std::move(pandora_json)](const Peticion& p) {
             if (p.cuerpo.find("\"x\"") == std::string::npos)
               return sobre(false, "Código de vinculación no válido", "\"\"", 400);
             return sobre(true, "", pandora_json);
           });
}

}  // namespace nube_local

namespace nube_local {

std::string ruta_punto(sincronizador::PuntoNube rol) { return "/" + sincronizador::id_punto(rol); }

std::optional<std::int64_t> entero_en(std::string_view cuerpo, std::string_view nombre) {
  const std::string clave = fmt::format("\"{}\":", nombre);
  const auto i = cuerpo.find(clave);
  if (i == std::string_view::npos) return std::nullopt;
  std::size_t j = i + clave.size();
  while (j < cuerpo.size() && cuerpo[j] == ' ') ++j;
  bool negativo = false;
  if (j < cuerpo.size() && cuerpo[j] == '-') {
    negativo = true;
    ++j;
  }
  std::int64_t v = 0;
  bool alguno = false;
  for (; j < cuerpo.size() && cuerpo[j] >= '0' && cuerpo[j] <= '9'; ++j) {
    v = v * 10 + (cuerpo[j] - '0');
    alguno = true;
  }
  if (!alguno) return std::nullopt;
  return negativo ? -v : v;
}

// ---------------------------------------------------------------------------
// Pre-accounts
// ---------------------------------------------------------------------------

void PrecuentasLocal::agregar(Entrada entrada) {
  std::lock_guard<std::mutex> g(mutex_);
  entradas_.push_back(std::move(entrada));
  ++version_;
}

void PrecuentasLocal::poner_prepagos(std::string prepagos_json) {
  std::lock_guard<std::mutex> g(mutex_);
  prepagos_ = std::move(prepagos_json);
}

std::string PrecuentasLocal::lista_sin_bloqueo() const {
  std::vector<std::string> orden_apps;
  std::map<std::string, std::pair<std::string, std::vector<std::string>>> apps;
  std::uint32_t pendientes = 0;
  for (const auto& e : entradas_) {
    if (e.estado == 'P') ++pendientes;
    if (!apps.contains(e.app)) orden_apps.push_back(e.app);
    auto& a = apps[e.app];
    a.first = e.nom_app;
    a.second.push_back(fmt::format(
        R"({{"id_prc":"{}","nom_appex_prc":{},"trm_autoacept":"{}","status_prc":"{}","nom_c_prc":{},"nom_cli_prc":{},"fecha_creado_prc":"2025-08-12 11:30:00"}})",
        e.id_prc, cadena_json(e.nom_app), e.trm_autoacept, e.estado, cadena_json(e.nom_c), cadena_json(e.nom_cli)));
  }
  std::string cuerpo_apps;
  for (const auto& clave : orden_apps) {
    const auto& a = apps[clave];
    std::string lista;
    for (const auto& p : a.second) lista += (lista.empty() ? "" : ",") + p;
    cuerpo_apps += fmt::format("{}{}:{{\"nom\":{},\"precuentas\":[{}]}}", cuerpo_apps.empty() ? "" : ",",
                               cadena_json(clave), cadena_json(a.first), lista);
  }
  return fmt::format(R"({{"version":"v{}","num_pendientes":{},"apps":{{{}}}}})", version_, pendientes, cuerpo_apps);
}

std::string PrecuentasLocal::lista_json() const {
  std::lock_guard<std::mutex> g(mutex_);
  return lista_sin_bloqueo();
}

std::uint32_t PrecuentasLocal::version() const {
  std::lock_guard<std::mutex> g(mutex_);
  return version_;
}

std::vector<std::int32_t> PrecuentasLocal::aceptadas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return aceptadas_;
}

std::vector<std::int32_t> PrecuentasLocal::cerradas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return cerradas_;
}

std::optional<char> PrecuentasLocal::estado(std::int32_t id_prc) const {
  std::lock_guard<std::mutex> g(mutex_);
  for (const auto& e : entradas_)
    if (e.id_prc == id_prc) return e.estado;
  return std::nullopt;
}

Respuesta PrecuentasLocal::acuse(std::string_view cuerpo, bool aceptar) {
  std::lock_guard<std::mutex> g(mutex_);
  const auto& rechazo = aceptar ? guion_.rechazar_aceptar : guion_.rechazar_cerrar;
  if (rechazo) return sobre(false, *rechazo, "\"\"", 400);
  const auto id = entero_en(cuerpo, "id_prc");
  auto it = std::find_if(entradas_.begin(), entradas_.end(),
                         [&](const Entrada& e) { return id && e.id_prc == *id; });
  if (it == entradas_.end()) return sobre(false, "Precuenta no encontrada", "\"\"", 404);
  if (aceptar) {
    aceptadas_.push_back(it->id_prc);
    if (!guion_.mantener_en_p) it->estado = 'A';
  } else {
    cerradas_.push_back(it->id_prc);
    entradas_.erase(it);
  }
  ++version_;
  if (guion_.fallar_lista_tras_acuse) guion_.rechazar_lista = "Lista no disponible";
  const std::string texto = aceptar ? "\"Precuenta aceptada\"" : "\"Precuenta cerrada\"";
  return sobre(!guion_.ok_falso, guion_.ok_falso ? "aviso ignorado" : "", texto);
}

void PrecuentasLocal::instalar(NubeLocal& nube) {
  using sincronizador::PuntoNube;
  nube.rol(ruta_punto(PuntoNube::lista_precuentas), [this](const Peticion&) {
    std::lock_guard<std::mutex> g(mutex_);
    if (guion_.rechazar_lista) return sobre(false, *guion_.rechazar_lista, "\"\"", 500);
    return sobre(true, "", lista_sin_bloqueo());
  });
  nube.rol(ruta_punto(PuntoNube::lista_prepagos), [this](const Peticion&) {
    std::lock_guard<std::mutex> g(mutex_);
    if (guion_.rechazar_prepagos) return sobre(false, *guion_.rechazar_prepagos, "\"\"", 500);
    return sobre(true, "", prepagos_);
  });
  nube.rol(ruta_punto(PuntoNube::detalle_precuenta), [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    if (guion_.rechazar_detalle) return sobre(false, *guion_.rechazar_detalle, "\"\"", 400);
    const auto id = entero_en(p.cuerpo, "id_prc");
    for (const auto& e : entradas_)
      if (id && e.id_prc == *id) return sobre(true, "", e.detalle_json);
    return sobre(false, "Precuenta no encontrada", "\"\"", 404);
  });
  nube.rol(ruta_punto(PuntoNube::aceptar_precuenta), [this](const Peticion& p) { return acuse(p.cuerpo, true); });
  nube.rol(ruta_punto(PuntoNube::cerrar_precuenta), [this](const Peticion& p) { return acuse(p.cuerpo, false); });
}

// ---------------------------------------------------------------------------
// Integrated payments
// ---------------------------------------------------------------------------

namespace {

std::string texto_en(std::string_view cuerpo, std::string_view nombre) {
  const std::string clave = fmt::format("\"{}\":\"", nombre);
  const auto i = cuerpo.find(clave);
  if (i == std::string_view::npos) return {};
  const auto fin = cuerpo.find('"', i + clave.size());
  if (fin == std::string_view::npos) return {};
  return std::string(cuerpo.substr(i + clave.size(), fin - i - clave.size()));
}

}  // namespace

std::string PagosIntegradosLocal::respuesta_anulacion(std::string_view id_cp) {
  return fmt::format(R"({{"id_cp":{},"estado":"cancelado"}})", cadena_json(id_cp));
}

void PagosIntegradosLocal::instalar(NubeLocal& nube) {
  using sincronizador::PuntoNube;
  nube.rol(ruta_punto(PuntoNube::anular_pago), [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    Respuesta r;
    const std::string id = texto_en(p.cuerpo, "id_cp");
    if (guion_.rechazar_anular) {
      r = sobre(false, *guion_.rechazar_anular, "\"\"", 400);
    } else {
      anulados_.push_back(id);
      r = sobre(true, "", respuesta_anulacion(id));
    }
    r.demora = guion_.demora_anular;
    return r;
  });
  nube.rol(ruta_punto(PuntoNube::reimprimir_pago), [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    Respuesta r;
    if (guion_.rechazar_reimprimir) {
      r = sobre(false, *guion_.rechazar_reimprimir, "\"\"", 400);
    } else {
      reimpresos_.push_back(texto_en(p.cuerpo, "id_cp"));
      r = sobre(true, "", "\"Comprobante reimpreso\"");
    }
    r.demora = guion_.demora_reimprimir;
    return r;
  });
}

std::vector<std::string> PagosIntegradosLocal::anulados() const {
  std::lock_guard<std::mutex> g(mutex_);
  return anulados_;
}

std::vector<std::string> PagosIntegradosLocal::reimpresos() const {
  std::lock_guard<std::mutex> g(mutex_);
  return reimpresos_;
}

}  // namespace nube_local
