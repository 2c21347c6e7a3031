/*
 * Answers the cloud's endpoints for terminal status, device linking, package downloads,
 * pre-accounts, integrated payments and production orders, all from memory. Each `instalar`
 * registers handlers on a `NubeLocal`; a class's handler locks its object's mutex, applies any
 * scripted refusal, then reads or changes the stored data and wraps the result with `sobre` or
 * `cruda`. What one request changes shows in the next: a closed pre-account leaves the list, and a
 * new production order can be fetched by its id. Handlers capture `this`, so the objects have to
 * outlive the serving of requests.
 */
#include "nube_local/roles.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "librerias/sgr.hpp"
#include "modelo/registro.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace nube_local {

namespace {

// Status and linking endpoints sit under the `RUTA_CELVO` prefix, while `ruta_punto` puts the
// endpoint id straight after the root slash.
std::string ruta_celvo(sincronizador::PuntoNube punto) {
  return fmt::format("{}/{}", sincronizador::RUTA_CELVO, sincronizador::id_punto(punto));
}

}  // namespace

void rol_estado_terminal(NubeLocal& nube, std::string version) {
  // The reply is built once and copied into both handlers, so the version cannot change after this
  // call. For 2.0.7 it is {"v":"2.0.7"}; doubled braces are how fmt writes a literal one.
  const std::string contenido = fmt::format("{{\"v\":{}}}", cadena_json(version));
  auto rol = [contenido](const Peticion&) { return sobre(true, "", contenido); };
  nube.rol(ruta_celvo(sincronizador::PuntoNube::celvo_terminal), rol);
  nube.rol(ruta_celvo(sincronizador::PuntoNube::celvo_kds), rol);
}

void CelvoLocal::instalar(NubeLocal& nube) {
  // Both endpoints share this handler and one log; the path stored beside each body tells which of
  // them was called.
  auto rol = [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    recibidos_.emplace_back(p.ruta, p.cuerpo);
    Respuesta r;
    // A refusal wins over a version, and with neither set the answer is a success with an empty
    // object, that is, without "v". The delay below applies in all three cases.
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
  // With a version the package is kept apart and chosen only by requests that ask for it; without
  // one it becomes the default for its name. Either way an earlier package under the same key is
  // replaced.
  if (version) por_version_[{std::move(nombre), std::move(*version)}] = std::move(paquete);
  else paquetes_[std::move(nombre)] = std::move(paquete);
}

void RepositorioLocal::cambiar(const std::string& nombre, const std::function<void(Paquete&)>& cambio) {
  std::lock_guard<std::mutex> g(mutex_);
  // An unknown name gets a default-made package before `cambio` runs. The callback runs under the
  // lock, so it must not call other methods of this object that lock, and versioned packages are
  // out of its reach.
  cambio(paquetes_[nombre]);
}

void RepositorioLocal::instalar(NubeLocal& nube, const std::string& nombre) {
  // One prefix handler takes both the description request, "/brelix/", and the file request below
  // it. `nombre` is copied into the handler because the caller's string may be gone by then.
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
    // All the text after "?v=" is taken as the version: "/brelix/?v=1.2" looks up the pair brelix
    // and 1.2.
    const auto q = p.destino.find("?v=");
    if (q != std::string::npos)
      if (auto v = por_version_.find({nombre, p.destino.substr(q + 3)}); v != por_version_.end()) elegido = &v->second;
  } else {
    // A file request carries no version key, so the packages are compared by the file name they
    // would publish: `vers` 1.2 and `tipo` zip match "/brelix/1.2.zip". If two packages publish
    // the same name, the last in map order is taken.
    for (const auto& [clave, paquete] : por_version_)
      if (clave.first == nombre && p.ruta == fmt::format("/{}/{}.{}", nombre, paquete.vers, paquete.tipo))
        elegido = &paquete;
  }
  // Nothing specific matched, so the default package answers, even when the query named a version
  // that is not stored. Only a name without a default gives this 404.
  if (!elegido) {
    auto it = paquetes_.find(nombre);
    if (it == paquetes_.end()) return cruda(404, "sin paquete");
    elegido = &it->second;
  }
  const Paquete& q = *elegido;
  if (p.ruta == "/" + nombre + "/") {
    if (q.rechazar_descripcion) return cruda(404, "no encontrado", "text/plain");
    // A scripted description replaces the generated one whole, so the hash options below have no
    // effect on it.
    if (q.descripcion) return cruda(200, *q.descripcion, "application/json");
    // The hash is taken from `bytes`, not from `bytes_servidos`. Setting the latter makes the
    // download differ from its published hash, which lets a client's integrity check be exercised.
    std::string hash = librerias::sgr::sha256_bytes(q.bytes);
    if (q.hash_mayusculas)
      for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string cuerpo = fmt::format(R"({{"vers":{},"tipo":{})", cadena_json(q.vers), cadena_json(q.tipo));
    if (!q.sin_hash) cuerpo += fmt::format(R"(,"hash":{})", cadena_json(hash));
    return cruda(200, cuerpo + "}", "application/json");
  }
  // Needed for the default package, which was chosen by name alone: with `vers` 2.0.7 and `tipo`
  // zip, a request for "2.0.6.zip" ends here.
  if (p.ruta != fmt::format("/{}/{}.{}", nombre, q.vers, q.tipo)) return cruda(404, "no encontrado", "text/plain");
  // Counted before the scripted failure, so `descargas` includes attempts that were answered with
  // 500 or are marked to be cut, but not requests for a wrong file name.
  ++descargas_[nombre];
  if (q.rechazar_archivo) return cruda(500, "falla", "text/plain");
  Respuesta r = cruda(200, q.bytes_servidos.value_or(q.bytes));
  r.cortar = q.cortar_archivo;
  return r;
}

std::string script_brelix(const std::filesystem::path& registro) {
  std::string ruta = registro.string();
  std::string citada = "'";
  // Inside single quotes the shell takes everything literally except the quote itself, which has
  // to close the string, add an escaped quote and open it again: a'b becomes 'a'\''b'.
  for (char c : ruta) citada += c == '\'' ? std::string("'\\''") : std::string(1, c);
  citada += "'";
  // The whole block goes out in one append, so that copies started at once
  // never interleave their lines.
  return fmt::format("#!/bin/sh\nb=$(pwd -P; printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                     "echo --)\nprintf '%s\\n' \"$b\" >> {}\n",
                     citada);
}

// Linking is accepted when the body contains "x" with its quotes anywhere, and then `pandora_json`
// goes out as given, without being parsed. Anything else is refused with 400.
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

// Reads an integer by text search instead of parsing the JSON. In "id_prc": -12 it skips the
// spaces, notes the sign and returns -12; 12.5 gives 12, since reading stops at the first
// non-digit. A missing name or a quoted value gives nullopt, because no digit follows the colon.
// The first occurrence of the name counts, at whatever depth it lies.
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
  // The number is part of the list reply, so a client can tell that the list has changed.
  ++version_;
}

void PrecuentasLocal::poner_prepagos(std::string prepagos_json) {
  std::lock_guard<std::mutex> g(mutex_);
  // Leaves `version_` alone, which numbers only the pre-account list.
  prepagos_ = std::move(prepagos_json);
}

// Builds the list grouped by app. The caller must hold `mutex_`: the list handler already has it,
// and locking a `std::mutex` twice in one thread is undefined, which is why `lista_json` exists as
// the locking form.
std::string PrecuentasLocal::lista_sin_bloqueo() const {
  std::vector<std::string> orden_apps;
  // The map sorts its keys, so the order in which apps first appear is kept here. Entries of apps
  // B, A and B give B with two pre-accounts, then A with one.
  std::map<std::string, std::pair<std::string, std::vector<std::string>>> apps;
  std::uint32_t pendientes = 0;
  for (const auto& e : entradas_) {
    if (e.estado == 'P') ++pendientes;
    if (!apps.contains(e.app)) orden_apps.push_back(e.app);
    auto& a = apps[e.app];
    // Overwritten by each entry, so the group carries the app name of its last one.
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
  // `version_` 3 is sent as the text "v3". The pending count covers state P across all apps, while
  // the groups list entries in every state.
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
  // A closed pre-account was erased from the entries, so it gives nullopt just like an id that
  // never existed.
  return std::nullopt;
}

// Shared by accept and close, which differ in the scripted refusal they obey and in what they do
// to the entry. Either one, when it succeeds, raises the list version by one.
Respuesta PrecuentasLocal::acuse(std::string_view cuerpo, bool aceptar) {
  std::lock_guard<std::mutex> g(mutex_);
  const auto& rechazo = aceptar ? guion_.rechazar_aceptar : guion_.rechazar_cerrar;
  // Checked before the search, so a scripted refusal leaves entries, logs and version as they
  // were.
  if (rechazo) return sobre(false, *rechazo, "\"\"", 400);
  const auto id = entero_en(cuerpo, "id_prc");
  // Without a readable id the predicate is false for every entry, so the request falls into the
  // 404 below instead of matching something by chance.
  auto it = std::find_if(entradas_.begin(), entradas_.end(),
                         [&](const Entrada& e) { return id && e.id_prc == *id; });
  if (it == entradas_.end()) return sobre(false, "Precuenta no encontrada", "\"\"", 404);
  if (aceptar) {
    aceptadas_.push_back(it->id_prc);
    // With `mantener_en_p` the acceptance is logged and the version still rises, but the list goes
    // on showing the entry as pending.
    if (!guion_.mantener_en_p) it->estado = 'A';
  } else {
    // The id has to be copied before `erase`, which invalidates `it`.
    cerradas_.push_back(it->id_prc);
    entradas_.erase(it);
  }
  ++version_;
  // Makes the list requests after this one fail. The text is written into the script itself, so
  // the failures go on until someone clears `rechazar_lista`.
  if (guion_.fallar_lista_tras_acuse) guion_.rechazar_lista = "Lista no disponible";
  const std::string texto = aceptar ? "\"Precuenta aceptada\"" : "\"Precuenta cerrada\"";
  // By now the change is done. `ok_falso` only alters the envelope, giving a reply that reports
  // failure for an action that took effect.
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
    // Scans in insertion order, so the first entry with the id answers; closed pre-accounts are
    // gone and end in the 404.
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

// Returns the quoted text after a name: "id_cp":"77" gives 77. An absent name or a value without
// quotes gives an empty string, and escapes are not decoded.
std::string texto_en(std::string_view cuerpo, std::string_view nombre) {
  const std::string clave = fmt::format("\"{}\":\"", nombre);
  const auto i = cuerpo.find(clave);
  if (i == std::string_view::npos) return {};
  const auto fin = cuerpo.find('"', i + clave.size());
  if (fin == std::string_view::npos) return {};
  return std::string(cuerpo.substr(i + clave.size(), fin - i - clave.size()));
}

}  // namespace

// Kept as a function of its own so that the expected text can be worked out from an id: 77 gives
// "Pago 77 anulado".
std::string PagosIntegradosLocal::respuesta_anulacion(std::string_view id_cp) {
  return fmt::format("Pago {} anulado", id_cp);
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
      // Only accepted cancellations are logged. The id is not checked against known payments, so
      // an unreadable one is logged as an empty string and still accepted.
      anulados_.push_back(id);
      r = sobre(true, "", cadena_json(respuesta_anulacion(id)));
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
    // Set after the branch so that a refusal is delayed as well.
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

// ---------------------------------------------------------------------------
// Production orders
// ---------------------------------------------------------------------------

namespace nube_local {

// One body type for all the production roles, each using a part of it: confirming reads `id_ip`
// and `ingredientes`, closing reads `id_ip` and `resultados`, and a new order reads `id_grupo`,
// `id_lote` and `cant`. Both maps go from line id to the quantity used, as text.
struct CuerpoProduccionLocal {
  std::string id_ip;
  librerias::MapaOrdenado<std::string, std::string> ingredientes;
  librerias::MapaOrdenado<std::string, std::string> resultados;
  std::string id_grupo;
  std::string id_lote;
  std::string cant;
};

inline auto descriptor_json(const CuerpoProduccionLocal*) {
  using C = CuerpoProduccionLocal;
  return modelo::registro<C>("CuerpoProduccionLocal", modelo::con_defecto("id_ip", &C::id_ip),
                             modelo::con_defecto("ingredientes", &C::ingredientes),
                             modelo::con_defecto("resultados", &C::resultados),
                             modelo::con_defecto("id_grupo", &C::id_grupo),
                             modelo::con_defecto("id_lote", &C::id_lote), modelo::con_defecto("cant", &C::cant));
}

void ProduccionLocal::instalar(NubeLocal& nube) {
  using sincronizador::PuntoNube;
  // Each handler copies its own `rol`, which lets a single `responder` tell the endpoints apart.
  for (PuntoNube rol : {PuntoNube::produccion_categorias, PuntoNube::produccion_detalle_orden,
                        PuntoNube::produccion_aplicar_lote, PuntoNube::produccion_cerrar_orden,
                        PuntoNube::produccion_cancelar_lote, PuntoNube::produccion_grupos,
                        PuntoNube::produccion_nueva_orden})
    nube.rol(ruta_punto(rol), [this, rol](const Peticion& p) { return responder(rol, p); });
}

void ProduccionLocal::poner_categorias(std::vector<basedatos::produccion::InfCategorias> c) {
  std::lock_guard<std::mutex> g(mutex_);
  categorias_ = std::move(c);
}
void ProduccionLocal::poner_detalle(basedatos::produccion::DetalleOrden d) {
  std::lock_guard<std::mutex> g(mutex_);
  // `std::move` is only a cast, so the key is still read from `d` before the assignment empties
  // it. This stores the detail alone; for the order to be listed it must also be in `categorias_`.
  detalles_[d.id] = std::move(d);
}
void ProduccionLocal::poner_grupos(basedatos::produccion::Grupos gr) {
  std::lock_guard<std::mutex> g(mutex_);
  grupos_ = std::move(gr);
}
// Hands out a copy, so the caller can inspect it after the lock is gone while requests go on
// changing the original.
std::optional<basedatos::produccion::DetalleOrden> ProduccionLocal::detalle(const std::string& id) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = detalles_.find(id);
  if (it == detalles_.end()) return std::nullopt;
  return it->second;
}
std::vector<basedatos::produccion::InfCategorias> ProduccionLocal::categorias() const {
  std::lock_guard<std::mutex> g(mutex_);
  return categorias_;
}

// Takes an order out of each category but keeps its detail, so a finished order can still be
// fetched by id. A category left empty stays. The caller must hold `mutex_`.
void ProduccionLocal::quitar_de_lista(const std::string& id) {
  for (auto& c : categorias_) std::erase_if(c.ordenes, [&](const auto& o) { return o.id == id; });
}

// Runs every production request under one lock, so the checks and the change they allow cannot be
// split by another request. The steps are fixed: scripted refusal, body, then the role's own
// rules; all replies pass through `con_demora`.
Respuesta ProduccionLocal::responder(sincronizador::PuntoNube rol, const Peticion& p) {
  namespace bp = basedatos::produccion;
  using sincronizador::PuntoNube;
  std::lock_guard<std::mutex> g(mutex_);
  auto con_demora = [&](Respuesta r) {
    r.demora = guion_.demora;
    return r;
  };
  if (auto it = guion_.rechazos.find(rol); it != guion_.rechazos.end())
    return con_demora(sobre(false, it->second, "\"\"", 400));
  CuerpoProduccionLocal c;
  // A body that is the JSON literal null leaves all fields empty, which suits the roles that take
  // no data, such as categories and groups.
  if (p.cuerpo != "null") {
    auto leido = modelo::deserializar_txt<CuerpoProduccionLocal>(p.cuerpo);
    if (!leido) return con_demora(sobre(false, "Cuerpo no válido: " + leido.error(), "\"\"", 400));
    c = std::move(*leido);
  }
  // Reply for a successful confirm, close or cancel. With `fallar_recarga` set it also arms a
  // failure for the next detail request, imitating a change that is saved but cannot be reloaded.
  auto aceptado = [&](std::string_view texto) {
    if (guion_.fallar_recarga) recarga_pendiente_ = true;
    return con_demora(sobre(true, "", cadena_json(texto)));
  };
  // Finds the order the body names if it is still in state A; unknown and finished orders both
  // give null, so callers need one check. The pointer goes into `detalles_` and is good only while
  // the lock is held.
  auto abierto = [&]() -> bp::DetalleOrden* {
    auto it = detalles_.find(c.id_ip);
    return it == detalles_.end() || it->second.stat != bp::EstadoProduccion::A ? nullptr : &it->second;
  };
  // Copies the quantities used onto the lines with the same id. A line not mentioned keeps its
  // value, and an id that matches no line is ignored.
  auto usados = [](std::vector<bp::Partida>& v, const librerias::MapaOrdenado<std::string, std::string>& m) {
    for (auto& l : v)
      if (const auto* u = m.buscar(l.id)) l.cant_u = *u;
  };
  switch (rol) {
    case PuntoNube::produccion_categorias:
      return con_demora(sobre(true, "", modelo::serializar(categorias_)));
    case PuntoNube::produccion_detalle_orden: {
      if (recarga_pendiente_) {
        // Disarmed before answering, so one accepted change causes a single failed reload and the
        // next request gets the detail.
        recarga_pendiente_ = false;
        return con_demora(sobre(false, *guion_.fallar_recarga, "\"\"", 500));
      }
      auto it = detalles_.find(c.id_ip);
      if (it == detalles_.end()) return con_demora(sobre(false, "Orden no encontrada", "\"\"", 404));
      return con_demora(sobre(true, "", modelo::serializar(it->second)));
    }
    case PuntoNube::produccion_aplicar_lote: {
      bp::DetalleOrden* d = abierto();
      // Ingredients can be confirmed once. A second attempt is refused before `usados` runs, so
      // the first quantities stand.
      if (!d || d->ingredientes_confirmados) return con_demora(sobre(false, "La orden no admite el cambio", "\"\"", 400));
      usados(d->ingredientes, c.ingredientes);
      d->ingredientes_confirmados = true;
      return aceptado("Ingredientes confirmados");
    }
    case PuntoNube::produccion_cerrar_orden: {
      bp::DetalleOrden* d = abierto();
      // Closing requires the confirmation step first: an open order goes from unconfirmed to
      // confirmed to C, and skipping a step is refused without changes.
      if (!d || !d->ingredientes_confirmados) return con_demora(sobre(false, "La orden no admite el cambio", "\"\"", 400));
      usados(d->resultados, c.resultados);
      d->stat = bp::EstadoProduccion::C;
      quitar_de_lista(d->id);
      return aceptado("Orden cerrada");
    }
    case PuntoNube::produccion_cancelar_lote: {
      bp::DetalleOrden* d = abierto();
      // Cancelling needs only an open order, whether or not its ingredients are confirmed.
      if (!d) return con_demora(sobre(false, "La orden no admite el cambio", "\"\"", 400));
      d->stat = bp::EstadoProduccion::D;
      quitar_de_lista(d->id);
      return aceptado("Orden cancelada");
    }
    case PuntoNube::produccion_grupos:
      return con_demora(sobre(true, "", modelo::serializar(grupos_)));
    case PuntoNube::produccion_nueva_orden: {
      const bp::Grupo* gr = grupos_.buscar(c.id_grupo);
      // An unknown group yields a null lot, so one test covers both a bad group and a bad lot.
      const bp::Lote* lote = gr ? gr->lotes.buscar(c.id_lote) : nullptr;
      if (!lote) return con_demora(sobre(false, "Grupo o lote no válido", "\"\"", 400));
      auto cant = librerias::Decimal::desde_texto(c.cant);
      if (!cant) return con_demora(sobre(false, "Cantidad de lotes no válida", "\"\"", 400));
      bp::DetalleOrden d;
      // The number is taken only after all the checks, so a refused request does not use one up.
      d.id = fmt::format("OP-{}", siguiente_++);
      d.nom = lote->nom;
      d.num_lotes = *cant;
      // A fixed date, so the reply does not depend on the clock.
      d.fecha_ap = librerias::tiempo::FechaHora{{2026, 1, 7}, {9, 0, 0, 0}};
      d.nom_usu_ap = "Nube";
      // The counter runs on through both lists: two ingredients and one result get i1, i2 and r3.
      int n = 0;
      // Quantities in the catalogue are per lot and are scaled by the number ordered: 2.5 kg for 2
      // lots gives 5 kg. If the product cannot be computed, the per-lot quantity is kept.
      for (const auto& a : lote->ingredientes)
        d.ingredientes.push_back(bp::Partida{fmt::format("i{}", ++n), a.nom, a.cant.multiplicar(*cant).value_or(a.cant), "", a.med, false});
      for (const auto& a : lote->resultados)
        d.resultados.push_back(bp::Partida{fmt::format("r{}", ++n), a.nom, a.cant.multiplicar(*cant).value_or(a.cant), "", a.med, false});
      // New orders go into the first category, and `front` needs at least one to exist.
      if (categorias_.empty()) categorias_.push_back(bp::InfCategorias{"General", {}});
      categorias_.front().ordenes.push_back(bp::InfOrdenMini{d.id, d.nom, d.num_lotes, d.fecha_ap, d.nom_usu_ap});
      // Stored as a copy because the reply still needs `d.id`.
      detalles_[d.id] = d;
      return con_demora(sobre(true, "", cadena_json(d.id)));
    }
    default:
      return con_demora(sobre(false, "Rol desconocido", "\"\"", 404));
  }
}

void ProduccionLocal::cargar_demo() {
  namespace bp = basedatos::produccion;
  // Takes the value without a check, so it is meant for the literals below, which have to parse.
  auto D = [](std::string_view t) { return librerias::Decimal::desde_texto(t).value(); };
  std::lock_guard<std::mutex> bloqueo(mutex_);
  ProduccionLocal& p = *this;
  // Has to come before the categories are built, because `orden` fills `detalles_` while they are.
  // Earlier details and groups are lost, but the counter for new order ids is not reset.
  p.detalles_.clear();
  p.grupos_.clear();
  const librerias::tiempo::FechaHora ap{{2026, 1, 7}, {8, 0, 0, 0}};
  // Stores the full detail and returns the short form for the list, so both come from the same
  // values and each listed order can be fetched.
  auto orden = [&](std::string id, std::string nom, std::string_view lotes, bp::EstadoProduccion st) {
    bp::DetalleOrden d{id, st, nom, D(lotes), ap, "Ana", false,
                       {bp::Partida{"i1", "Harina", D("2.5"), "", "kg", false},
                        bp::Partida{"i2", "Sal", D("0.05"), "", "kg", false}},
                       {bp::Partida{"r1", nom, D("40"), "", "pz", false}}};
    p.detalles_[id] = d;
    return bp::InfOrdenMini{id, nom, d.num_lotes, ap, "Ana"};
  };
  p.categorias_ = {bp::InfCategorias{"Panadería", {orden("OP-A1", "Bolillo", "2", bp::EstadoProduccion::A),
                                                     orden("OP-A2", "Concha", "1.5", bp::EstadoProduccion::A)}},
                   bp::InfCategorias{"Cocina", {orden("OP-B1", "Salsa verde", "1", bp::EstadoProduccion::A)}}};
  bp::Grupo g{"Panadería", "#FFFFFF", "#8E44AD", {}};
  g.lotes.insertar("L1", bp::Lote{"Bolillo", "#FFF", "#3498DB",
                                  {bp::Articulo{"Harina", D("2.5"), "kg"}, bp::Articulo{"Sal", D("0.05"), "kg"}},
                                  {bp::Articulo{"Bolillo", D("40"), "pz"}}});
  g.lotes.insertar("L2", bp::Lote{"Concha", "#000", "#F1C40F", {bp::Articulo{"Harina", D("1.2"), "kg"}},
                                  {bp::Articulo{"Concha", D("24"), "pz"}}});
  // Keys G1, L1 and L2 are what a new order must name. Group G1, lot L1 and "cant" 2 give an order
  // with 5 kg of Harina and 80 pz of Bolillo.
  p.grupos_.insertar("G1", std::move(g));
}

}  // namespace nube_local
