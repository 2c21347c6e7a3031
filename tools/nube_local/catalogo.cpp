/*
 * Answers catalogue and record-backup requests for a local test server from memory. Each instalar
 * binds handlers that capture the object, so it has to stay alive while requests can arrive.
 * Tables and files put beforehand, or stored by uploads, feed the lists and the content replies,
 * while a script struct alters chosen replies. Handlers and accessors take the object's mutex, and
 * the _sin_bloqueo helpers expect it to be held already.
 */
#include "nube_local/catalogo.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/cifrado.hpp"
#include "modelo/archivos.hpp"
#include "modelo/registro.hpp"
#include "nube_local/roles.hpp"

namespace nube_local {

using sincronizador::PuntoNube;

namespace {

/// The 22 table endpoints.
constexpr std::array ROLES_TABLA{
    PuntoNube::tabla_compartida,      PuntoNube::tabla_identidad,     PuntoNube::tabla_configuracion,
    PuntoNube::tabla_terminales,      PuntoNube::tabla_impresoras,    PuntoNube::tabla_videos,
    PuntoNube::tabla_arbol_imagenes,  PuntoNube::tabla_articulos_cat, PuntoNube::tabla_articulos,
    PuntoNube::tabla_pisos,           PuntoNube::tabla_menus,         PuntoNube::tabla_ambitos,
    PuntoNube::tabla_recetas,         PuntoNube::tabla_modos_orden,   PuntoNube::tabla_tipos_pago,
    PuntoNube::tabla_permisos,        PuntoNube::tabla_usuarios_hll,  PuntoNube::tabla_clientes,
    PuntoNube::tabla_descuentos,      PuntoNube::tabla_servicios_extras, PuntoNube::tabla_empleados,
    PuntoNube::tabla_empleados_hll,
};

}  // namespace

// Searches for the exact key text, quotes and colon included, and takes what follows up to the
// next quote. With {"tabla":"pisos"} and tabla, the 9-byte key sits at index 1, so the value runs
// from 10 to the quote at 15. This is no JSON parser: a space after the colon or a value that is
// not text gives nullopt.
std::optional<std::string> texto_en(std::string_view cuerpo, std::string_view nombre) {
  const std::string clave = fmt::format("\"{}\":\"", nombre);
  const auto i = cuerpo.find(clave);
  if (i == std::string_view::npos) return std::nullopt;
  const auto inicio = i + clave.size();
  const auto fin = cuerpo.find('"', inicio);
  if (fin == std::string_view::npos) return std::nullopt;
  return std::string(cuerpo.substr(inicio, fin - inicio));
}

// -----------------------------------------------------------------------------
// Catalogue
// -----------------------------------------------------------------------------

void CatalogoLocal::poner(std::string tipo, std::string version, std::string contenido_json) {
  std::lock_guard<std::mutex> g(mutex_);
  // Replacing in place keeps the table's position, and so the order of the change list.
  auto it = std::ranges::find(tablas_, tipo, &Tabla::tipo);
  if (it != tablas_.end()) {
    it->version = std::move(version);
    it->contenido = std::move(contenido_json);
  } else {
    tablas_.push_back({std::move(tipo), std::move(version), std::move(contenido_json)});
  }
}

void CatalogoLocal::quitar(const std::string& tipo) {
  std::lock_guard<std::mutex> g(mutex_);
  std::erase_if(tablas_, [&](const Tabla& t) { return t.tipo == tipo; });
}

Resultado<void> CatalogoLocal::cargar_carpeta(const std::filesystem::path& carpeta) {
  auto cat = basedatos::leer_archivo<modelo::archivos::IndiceCatalogo>(carpeta, "data\\b\\", "cat", true);
  if (!cat) return falla(std::move(cat.error()));
  if (!*cat) return falla("no hay \"data\\b\\cat\"");
  // Each table is stored as soon as it is decrypted, so a failure on a later entry leaves the
  // earlier ones in the catalogue.
  for (const auto& [tipo, entrada] : **cat) {
    auto bytes = basedatos::archivos::leer_archivo_local(carpeta, modelo::archivos::CARPETA_CATALOGO,
                                                          entrada.nom_arch, basedatos::archivos::Vacio::ausente);
    if (!bytes) return falla(std::move(bytes.error()));
    // An indexed table whose file yields no content is passed over and does not fail the load.
    if (!*bytes) continue;
    auto claro = basedatos::cifrado::desencriptar(std::move(**bytes));
    if (!claro) return falla(std::move(claro.error()));
    // poner takes the mutex itself, so the caller must not hold the lock from bloquear here.
    poner(std::string(modelo::nombre_variante(tipo)), "1", std::move(*claro));
  }
  return {};
}

// Needs mutex_ held by the caller: std::mutex is not recursive, so locking here would deadlock a
// handler that already owns it.
std::string CatalogoLocal::cambios_sin_bloqueo() const {
  if (guion_.cambios_json) return *guion_.cambios_json;
  std::string s = "{";
  for (const auto& t : tablas_) {
    // A length above 1 means an entry already follows the brace, so commas fall only between
    // entries: pisos at version 3 and menus at 1 give {"pisos":"3","menus":"1"}, and no tables
    // give {}.
    if (s.size() > 1) s += ',';
    s += cadena_json(t.tipo) + ":" + cadena_json(t.version);
  }
  return s + "}";
}

std::string CatalogoLocal::cambios_json() const {
  std::lock_guard<std::mutex> g(mutex_);
  return cambios_sin_bloqueo();
}

Respuesta CatalogoLocal::tabla(PuntoNube rol, const Peticion& p) {
  std::lock_guard<std::mutex> g(mutex_);
  ++cuentas_[rol];
  const std::string nombre = texto_en(p.cuerpo, "tabla").value_or("");
  // Logged before an outcome is chosen, so refused and unknown tables count too, and n is this
  // request's 1-based position across all the table endpoints.
  pedidas_.emplace_back(nombre, rol);
  const std::size_t n = pedidas_.size();
  Respuesta r;
  // n is at least 1, so a script value of 0 never matches. Refusal is tested first: with both
  // script numbers at 2, the second request gets the 500 and is not cut.
  if (n == guion_.rechazar_tabla) {
    r = sobre(false, fmt::format("Tabla \"{}\" no disponible", nombre), "\"\"", 500);
  } else if (auto it = std::ranges::find(tablas_, nombre, &Tabla::tipo); it == tablas_.end()) {
    r = sobre(false, fmt::format("Tabla desconocida: \"{}\"", nombre), "\"\"", 404);
  } else {
    r = sobre(true, "", it->contenido);
    r.cortar = n == guion_.cortar_tabla;
  }
  r.demora = guion_.demora;
  return r;
}

void CatalogoLocal::instalar(NubeLocal& nube) {
  nube.rol(ruta_punto(PuntoNube::catalogo_cambios), [this](const Peticion&) {
    std::lock_guard<std::mutex> g(mutex_);
    ++cuentas_[PuntoNube::catalogo_cambios];
    Respuesta r = sobre(true, "", cambios_sin_bloqueo());
    r.demora = guion_.demora;
    return r;
  });
  // The role is captured only for the counts and the log; the table served is picked by the name
  // in the body, whichever endpoint was used.
  for (PuntoNube rol : ROLES_TABLA)
    nube.rol(ruta_punto(rol), [this, rol](const Peticion& p) { return tabla(rol, p); });
}

std::size_t CatalogoLocal::peticiones(PuntoNube rol) const {
  std::lock_guard<std::mutex> g(mutex_);
  // Uses find because operator[] would insert an entry and cannot be called on a const map.
  auto it = cuentas_.find(rol);
  return it == cuentas_.end() ? 0 : it->second;
}

std::size_t CatalogoLocal::peticiones_tablas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return pedidas_.size();
}

std::vector<std::pair<std::string, PuntoNube>> CatalogoLocal::pedidas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return pedidas_;
}

// -----------------------------------------------------------------------------
// Record backup
// -----------------------------------------------------------------------------

void RespaldoLocal::agregar(Archivo archivo) {
  // Appends without looking for an entry with the same id and kind; lookups walk backwards, so the
  // newest one wins.
  std::lock_guard<std::mutex> g(mutex_);
  archivos_.push_back(std::move(archivo));
}

std::string RespaldoLocal::lista_sin_bloqueo() const {
  if (guion_.lista_json) return *guion_.lista_json;
  std::string s = "[";
  for (const auto& a : archivos_) {
    if (s.size() > 1) s += ',';
    s += fmt::format(R"({{"id":{},"tip":{},"ver":{},"cad":{}}})", cadena_json(a.id), cadena_json(a.tip),
                     cadena_json(a.ver), cadena_json(a.cad));
  }
  return s + "]";
}

std::string RespaldoLocal::lista_json() const {
  std::lock_guard<std::mutex> g(mutex_);
  return lista_sin_bloqueo();
}

void RespaldoLocal::instalar(NubeLocal& nube) {
  nube.rol(ruta_punto(PuntoNube::lista_respaldos), [this](const Peticion&) {
    std::lock_guard<std::mutex> g(mutex_);
    ++listas_;
    if (guion_.rechazar_lista) return sobre(false, *guion_.rechazar_lista, "\"\"", 500);
    return sobre(true, "", lista_sin_bloqueo());
  });
  nube.rol(ruta_punto(PuntoNube::info_sistema), [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    informes_.push_back(p.cuerpo);
    if (guion_.rechazar_informe) return sobre(false, *guion_.rechazar_informe, "\"\"", 500);
    return sobre(true, "", guion_.contenido_informe);
  });
  for (PuntoNube rol : {PuntoNube::respaldo_vars, PuntoNube::respaldo_config_interf, PuntoNube::respaldo_dir_ordenes,
                        PuntoNube::respaldo_cuentas, PuntoNube::respaldo_ordenes, PuntoNube::respaldo_cortes,
                        PuntoNube::respaldo_fines_de_dia, PuntoNube::respaldo_logs}) {
    nube.rol(ruta_punto(rol), [this](const Peticion& p) {
      // The hook is copied under the lock and run without it, so it may block or call this
      // object's locking methods. It runs before the upload is counted, and also for one about to
      // be refused.
      Gancho gancho;
      {
        std::lock_guard<std::mutex> g(mutex_);
        gancho = gancho_;
      }
      if (gancho) gancho(p);
      std::lock_guard<std::mutex> g(mutex_);
      ++num_subidas_;
      Subida s;
      s.ruta = p.ruta;
      s.id = p.encabezado("Trn-Local-Id").value_or("");
      s.tip = p.encabezado("Trn-Local-Tip").value_or("");
      s.ver = p.encabezado("Trn-Local-Ver").value_or("");
      // Stays optional, unlike the other headers, so a missing one can be told from an empty one.
      s.cad = p.encabezado("Trn-Local-Cad");
      s.cuerpo = p.cuerpo;
      // A refused upload has been counted but is added to neither archivos_ nor subidas_.
      if (num_subidas_ == guion_.rechazar_subida) return sobre(false, "Respaldo no disponible", "\"\"", 500);
      std::uint64_t ver = 0;
      // Reads the version as decimal, taking any other character as a 0 digit: 12 goes 1, 12; 1a2
      // gives 102; an empty text gives 0.
      for (char c : s.ver) ver = ver * 10 + static_cast<std::uint64_t>(c >= '0' && c <= '9' ? c - '0' : 0);
      std::string contenido;
      switch (guion_.respuesta) {
        // With 007 sent, eco answers 7, since the number is written back without leading zeros,
        // and otra answers 8.
        case ModoVersion::eco: contenido = std::to_string(ver); break;
        case ModoVersion::fija: contenido = std::to_string(guion_.version_fija); break;
        case ModoVersion::otra: contenido = std::to_string(ver + 1); break;
        case ModoVersion::no_numero: contenido = "\"siete\""; break;
      }
      if (guion_.guardar) {
        Archivo a;
        a.id = s.id;
        a.tip = s.tip;
        // The backup list will show the version that was answered, which can differ from the one
        // sent.
        a.ver = contenido;
        a.cad = s.cad.value_or("0000-00-00");
        a.contenido_json = s.cuerpo;
        // Dropping older copies first leaves one record per id and kind, now at the end of the
        // list.
        std::erase_if(archivos_, [&](const Archivo& x) { return x.id == a.id && x.tip == a.tip; });
        archivos_.push_back(std::move(a));
        subidas_.push_back(std::move(s));
      }
      return sobre(true, "", contenido);
    });
  }
  nube.rol(ruta_punto(PuntoNube::archivo_respaldo), [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    pedidos_.push_back(p.cuerpo);
    // The body was just appended, so the size is this request's 1-based number, and a script value
    // of 0 refuses none.
    if (pedidos_.size() == guion_.rechazar_archivo) return sobre(false, "Archivo no disponible", "\"\"", 500);
    const auto id = texto_en(p.cuerpo, "id");
    const auto tipo = texto_en(p.cuerpo, "tipo");
    // The last copy of an id listed twice is the one served.
    for (auto it = archivos_.rbegin(); it != archivos_.rend(); ++it)
      if (id && tipo && it->id == *id && it->tip == *tipo) return sobre(true, "", it->contenido_json);
    return sobre(false, "Archivo no encontrado", "\"\"", 404);
  });
}

void RespaldoLocal::poner_gancho(Gancho gancho) {
  std::lock_guard<std::mutex> g(mutex_);
  gancho_ = std::move(gancho);
}

std::vector<RespaldoLocal::Subida> RespaldoLocal::subidas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return subidas_;
}

std::size_t RespaldoLocal::num_subidas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return num_subidas_;
}

std::vector<std::string> RespaldoLocal::informes() const {
  std::lock_guard<std::mutex> g(mutex_);
  return informes_;
}

std::optional<std::string> RespaldoLocal::guardado(std::string_view tip, std::string_view id) const {
  std::lock_guard<std::mutex> g(mutex_);
  // Same backward search as the file endpoint, so the caller sees the copy a restore would get.
  for (auto it = archivos_.rbegin(); it != archivos_.rend(); ++it)
    if (it->id == id && it->tip == tip) return it->contenido_json;
  return std::nullopt;
}

std::vector<std::string> RespaldoLocal::pedidos() const {
  std::lock_guard<std::mutex> g(mutex_);
  return pedidos_;
}

std::size_t RespaldoLocal::peticiones_lista() const {
  std::lock_guard<std::mutex> g(mutex_);
  return listas_;
}

}  // namespace nube_local
