#include "basedatos/guardar.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "librerias/tiempo.hpp"
#include "librerias/utf8.hpp"

namespace basedatos {

namespace fs = std::filesystem;
using librerias::tiempo::Fecha;

PartesAlmacen partes_nuevas(std::filesystem::path carpeta) {
  PartesAlmacen p;
  p.carpeta = std::move(carpeta);
  p.pandora = sistema::nueva_parte<modelo::pandora::Pandora>();
  p.configuracion = sistema::nueva_parte<modelo::config::Configuracion>();
  p.vars_local = sistema::nueva_parte<modelo::vars::VarsLocal>();
  p.indice_local = sistema::nueva_parte<IndiceLocal>();
  p.configs_interfaz = sistema::nueva_parte<modelo::interfaz::ConfigsInterfaz>();
  p.config_interfaz = sistema::nueva_parte<modelo::interfaz::Configuracion>(modelo::interfaz::configuracion_inicial());
  p.fines_de_dia = sistema::nueva_parte<librerias::MapaOrdenado<std::string, fines_de_dia::FinDeDia>>();
  p.logs_pendientes = sistema::nueva_parte<librerias::MapaOrdenado<std::string, logs::Log>>();
  p.usuario_sesion = sistema::nueva_parte<std::uint32_t>(0u);
  p.ultimo_id = sistema::nueva_parte<std::uint64_t>(0);
  return p;
}

// =============================================================================
// Kinds and keys
// =============================================================================

std::string_view nombre_tipo(TipoArchivoLocal tipo) { return modelo::nombre_variante(tipo); }

std::optional<std::string_view> clave_fija(TipoArchivoLocal tipo) {
  switch (tipo) {
    case TipoArchivoLocal::Volatil: return "000";
    case TipoArchivoLocal::Vars: return "00vl";
    case TipoArchivoLocal::ConfigInterface: return "01vl";
    case TipoArchivoLocal::DirOrdenes: return "dirord";
    default: return std::nullopt;
  }
}

namespace {

bool caracter_de_clave(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' ||
         c == '(' || c == ')' || c == '-';
}

bool es_reservada(std::string_view clave) {
  for (std::string_view r : {"000", "00vl", "01vl", "02vl", "dirord", "cat", "trn", "pandora"})
    if (clave == r) return true;
  return false;
}

bool clave_de_registro_valida(std::string_view clave) {
  if (clave.empty() || clave.size() > 128 || clave.front() == '.' || es_reservada(clave)) return false;
  for (char c : clave)
    if (!caracter_de_clave(c)) return false;
  return true;
}

/// The key as it may appear in a message: at most 40 characters, anything
/// unprintable as "?".
std::string clave_visible(std::string_view clave) {
  std::string s;
  for (std::size_t i = 0; i < clave.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(clave[i]);
    s += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (clave.size() > 40) s += "…";
  return s;
}

}  // namespace

Resultado<std::string> clave_de_guardado(TipoArchivoLocal tipo, std::string_view clave) {
  if (auto fija = clave_fija(tipo)) return std::string(*fija);
  if (!clave_de_registro_valida(clave))
    return falla(fmt::format("Clave no permitida para {}: \"{}\"", nombre_tipo(tipo), clave_visible(clave)));
  return std::string(clave);
}

bool es_servidor_local(const PartesAlmacen& partes) {
  auto pandora = partes.pandora->bloquear();
  const std::int32_t servidor = partes.configuracion->bloquear()->servidor_local;
  return modelo::pandora::es_servidor_local(*pandora, servidor);
}

// =============================================================================
// One lock per key
// =============================================================================

namespace {

/// The keys being saved in this process; a save waits while its key is
/// taken. Entries disappear when no save holds or waits for them.
class CerrojosDeClave {
 public:
  class Tomado {
   public:
    Tomado(CerrojosDeClave& c, std::string clave) : c_(c), clave_(std::move(clave)) { c_.tomar(clave_); }
    ~Tomado() { c_.soltar(clave_); }
    Tomado(const Tomado&) = delete;
    Tomado& operator=(const Tomado&) = delete;

   private:
    CerrojosDeClave& c_;
    std::string clave_;
  };

 private:
  struct Entrada {
    bool tomada = false;
    int esperando = 0;
  };
  void tomar(const std::string& clave) {
    std::unique_lock<std::mutex> g(m_);
    Entrada& e = claves_[clave];
    ++e.esperando;
    cambio_.wait(g, [&] { return !e.tomada; });
    --e.esperando;
    e.tomada = true;
  }
  void soltar(const std::string& clave) {
    {
      std::lock_guard<std::mutex> g(m_);
      auto it = claves_.find(clave);
      it->second.tomada = false;
      if (it->second.esperando == 0) claves_.erase(it);
    }
    cambio_.notify_all();
  }

  std::mutex m_;
  std::condition_variable cambio_;
  std::unordered_map<std::string, Entrada> claves_;  // references stay valid across rehashing
};

CerrojosDeClave& cerrojos() {
  static CerrojosDeClave c;
  return c;
}

}  // namespace

// =============================================================================
// The save
// =============================================================================

std::optional<Fecha> caducidad(const PartesAlmacen& partes, std::optional<std::uint64_t> dias) {
  if (!dias) return std::nullopt;
  const Fecha dob = partes.vars_local->bloquear()->dob;
  if (*dias > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  if (!librerias::tiempo::fecha_valida(dob)) return std::nullopt;
  const std::int64_t total = librerias::tiempo::dias_desde_epoca(dob) + static_cast<std::int64_t>(*dias);
  const Fecha f = librerias::tiempo::fecha_de_dias(total);
  // fecha_de_dias saturates at the last representable date.
  if (librerias::tiempo::dias_desde_epoca(f) != total || f.anio > librerias::tiempo::ANIO_MAX) return std::nullopt;
  return f;
}

namespace detalle {

Resultado<std::uint64_t> guardar_con(const PartesAlmacen& partes, TipoArchivoLocal tipo, std::string_view clave_dada,
                                     std::optional<std::uint64_t> caducidad_dias, const Productor& producir) {
  auto clave = clave_de_guardado(tipo, clave_dada);
  if (!clave) return falla(std::move(clave.error()));
  const std::string carpeta(modelo::archivos::carpeta_local(tipo));
  const bool servidor = es_servidor_local(partes);
  const bool con_archivo = servidor && tipo != TipoArchivoLocal::Volatil;
  // The business date is read before the key's turn is taken: a save that
  // holds its turn never waits for the day counters, whose holder (the end
  // of day closing the cuts, a folio) may itself be waiting for that turn.
  const std::optional<Fecha> expira = caducidad(partes, caducidad_dias);

  // The record's bytes are made before any lock is taken.
  std::string bytes;
  if (con_archivo) {
    auto b = producir(*clave);
    if (!b) return falla(std::move(b.error()));
    bytes = std::move(*b);
  }

  CerrojosDeClave::Tomado turno(cerrojos(), *clave);
  auto otro_tipo = [&](const IndiceArchivoLocal& e) {
    return falla(fmt::format("La clave \"{}\" ya es de tipo {}, no de tipo {}", *clave, nombre_tipo(e.tipo),
                             nombre_tipo(tipo)));
  };
  {
    auto indice = partes.indice_local->bloquear();
    if (const IndiceArchivoLocal* e = indice->buscar(*clave); e && e->tipo != tipo) return otro_tipo(*e);
  }

  if (con_archivo) {
    if (auto w = archivos::escribir_archivo(partes.carpeta, carpeta, *clave, std::move(bytes)); !w) return falla(std::move(w.error()));
  }

  auto indice = partes.indice_local->bloquear();
  std::uint64_t version = 0;
  if (IndiceArchivoLocal* e = indice->buscar(*clave)) {
    if (e->tipo != tipo) return otro_tipo(*e);  // only a reload of the index can have changed it
    version = servidor ? e->version_local + 1 : 0;  // unsigned: wraps at 2^64
    e->version_local = version;
    e->borrar = false;
    e->error.reset();
    e->caducidad = expira;
    ++e->guardados;
  } else {
    version = servidor ? 1 : 0;
    IndiceArchivoLocal nueva;
    nueva.tipo = tipo;
    nueva.carp = carpeta;
    nueva.version_local = version;
    nueva.version_nube = 0;
    nueva.caducidad = expira;
    nueva.guardados = 1;
    indice->insertar(*clave, std::move(nueva));
  }
  if (con_archivo) {
    if (auto w = escribir(partes.carpeta, CARPETA_INDICES, "trn", *indice, true); !w) return falla(std::move(w.error()));
  }
  return version;
}

}  // namespace detalle

Resultado<std::uint64_t> guardar_volatil(const PartesAlmacen& partes) {
  return detalle::guardar_con(partes, TipoArchivoLocal::Volatil, "000", std::nullopt,
                              [](std::string_view) -> Resultado<std::string> { return std::string(); });
}

// =============================================================================
// Setting unreadable files aside
// =============================================================================

Resultado<std::string> apartar_ilegible(const fs::path& base, std::string_view carpeta, std::string_view nombre,
                                        const librerias::Reloj& reloj) {
  auto no_apartado = [&](std::string causa) {
    return falla(fmt::format("No se pudo apartar el archivo ilegible \"{}{}\", {}", carpeta, nombre, causa));
  };
  if (base.empty()) return no_apartado(std::string(archivos::SIN_CARPETA_DATOS));
  auto ruta = archivos::unir_carpeta(base, carpeta);
  if (!ruta) return no_apartado(std::move(ruta.error()));
  if (auto v = archivos::validar_nombre(nombre); !v) return no_apartado(std::move(v.error()));
  auto sis = archivos::sistema_archivos();

  const std::string raiz = fmt::format("{}.roto.{}", nombre,
                                       librerias::tiempo::con_formato(librerias::tiempo::ahora_local(reloj),
                                                                      "%Y%m%d%H%M%S"));
  // Two set-asides within one second (a second damage, a fixed clock) keep
  // both copies.
  std::string aparte = raiz;
  for (int n = 2;; ++n) {
    archivos::Estado est;
    const int e = sis->estado(*ruta / aparte, est);
    if (e == ENOENT) break;
    if (e != 0) return no_apartado(archivos::descripcion_so(e));
    if (n > 1000) return no_apartado(archivos::descripcion_so(EEXIST));
    aparte = fmt::format("{}-{}", raiz, n);
  }
  if (const int e = sis->renombrar(*ruta / std::string(nombre), *ruta / aparte); e != 0)
    return no_apartado(archivos::descripcion_so(e));
  if (const int e = sis->sincronizar_carpeta(*ruta); e != 0) return no_apartado(archivos::descripcion_so(e));
  return aparte;
}

namespace detalle {

std::string fijo_ilegible(const fs::path& base, std::string_view carpeta, std::string_view nombre, std::string causa,
                          bool apartar, const librerias::Reloj& reloj) {
  std::string texto = std::move(causa);
  if (apartar) {
    auto aparte = apartar_ilegible(base, carpeta, nombre, reloj);
    texto += aparte ? fmt::format("; se apartó como \"{}\"", *aparte) : "; " + aparte.error();
  }
  const std::string linea = fmt::format("No se pudo leer el archivo \"{}{}\": {}", carpeta, nombre, texto);
  const std::string_view visible = librerias::utf8::prefijo(linea);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(visible.size()), visible.data());
  return texto;
}

}  // namespace detalle

// =============================================================================
// Reconciliation
// =============================================================================

namespace {

struct CarpetaRegistros {
  std::string_view texto;  // stored folder text
  TipoArchivoLocal tipo;
};
constexpr CarpetaRegistros CARPETAS_REGISTROS[] = {
    {"data\\c\\", TipoArchivoLocal::Cuentas},    {"data\\d\\", TipoArchivoLocal::Ordenes},
    {"data\\e\\", TipoArchivoLocal::Cortes},     {"data\\f\\", TipoArchivoLocal::FinesDeDia},
    {"data\\l\\", TipoArchivoLocal::Logs},
};

/// The regular files of a folder; an absent folder has none.
Resultado<std::vector<archivos::EntradaCarpeta>> listar(const fs::path& base, std::string_view carpeta) {
  auto ruta = archivos::unir_carpeta(base, carpeta);
  if (!ruta) return falla(std::move(ruta.error()));
  std::vector<archivos::EntradaCarpeta> entradas;
  const int e = archivos::sistema_archivos()->listar(*ruta, entradas);
  if (e == ENOENT) return entradas;
  archivos::Estado est;
  if ((e == ELOOP || e == ENOTDIR) && archivos::sistema_archivos()->estado(*ruta, est) == 0 && est.enlace)
    return falla(fmt::format(
        "La carpeta \"{}\" es un enlace simbólico: se rechaza, los registros no se guardan fuera de la carpeta de datos",
        carpeta));
  if (e != 0) return falla(fmt::format("No se pudo leer la carpeta \"{}\", {}", carpeta, archivos::descripcion_so(e)));
  std::erase_if(entradas, [](const archivos::EntradaCarpeta& x) { return !x.archivo; });
  std::sort(entradas.begin(), entradas.end(),
            [](const archivos::EntradaCarpeta& a, const archivos::EntradaCarpeta& b) { return a.nombre < b.nombre; });
  return entradas;
}

IndiceArchivoLocal entrada_primera(TipoArchivoLocal tipo) {
  IndiceArchivoLocal e;
  e.tipo = tipo;
  e.carp = std::string(modelo::archivos::carpeta_local(tipo));
  e.version_local = 1;
  e.version_nube = 0;
  return e;
}

}  // namespace

Resultado<Reconciliacion> reconciliar(const PartesAlmacen& partes) {
  if (partes.carpeta.empty()) return falla(std::string(archivos::SIN_CARPETA_DATOS));
  const fs::path& base = partes.carpeta;
  Reconciliacion r;
  auto sis = archivos::sistema_archivos();

  // Temporary files left by a replacement that never finished.
  auto quitar_temporales = [&](std::string_view carpeta, std::vector<archivos::EntradaCarpeta>& entradas,
                               std::string_view solo_de = {}) -> Resultado<void> {
    auto ruta = archivos::unir_carpeta(base, carpeta);
    if (!ruta) return falla(std::move(ruta.error()));
    std::erase_if(entradas, [&](const archivos::EntradaCarpeta& x) {
      if (!archivos::es_nombre_temporal(x.nombre)) return false;
      if (!solo_de.empty() &&
          (x.nombre.size() != solo_de.size() + 8 || !x.nombre.starts_with(fmt::format(".{}.", solo_de))))
        return false;
      if (sis->borrar(*ruta / x.nombre) == 0) r.borrados.push_back(std::string(carpeta) + x.nombre);
      return true;
    });
    return {};
  };

  auto indice = partes.indice_local->bloquear();

  // The index as "trn" has it; an unreadable one is kept aside.
  // A replace never leaves an empty file: an empty "trn" is damage too.
  auto trn = leer_archivo<IndiceLocal>(base, CARPETA_INDICES, "trn", true, archivos::Vacio::danado);
  if (trn) {
    *indice = trn->value_or(IndiceLocal{});
  } else {
    const std::string causa = trn.error();
    auto aparte =
        apartar_ilegible(base, CARPETA_INDICES, "trn", partes.reloj ? *partes.reloj : *librerias::reloj_actual());
    if (!aparte) return falla(std::move(aparte.error()));
    std::fprintf(stderr, "El índice local \"trn\" no se pudo leer (%s); se apartó como \"%s\" y se reconstruye\n",
                 causa.c_str(), aparte->c_str());
    r.apartado = std::string(CARPETA_INDICES) + *aparte;
    indice->clear();
  }

  auto agregar = [&](const std::string& clave, TipoArchivoLocal tipo) {
    if (indice->contiene(clave)) return;
    indice->insertar(clave, entrada_primera(tipo));
    r.agregadas.push_back(clave);
  };

  for (const CarpetaRegistros& c : CARPETAS_REGISTROS) {
    auto entradas = listar(base, c.texto);
    if (!entradas) return falla(std::move(entradas.error()));
    if (auto q = quitar_temporales(c.texto, *entradas); !q) return falla(std::move(q.error()));
    for (const auto& e : *entradas)
      if (clave_de_registro_valida(e.nombre)) agregar(e.nombre, c.tipo);
  }

  {
    auto entradas = listar(base, CARPETA_INDICES);
    if (!entradas) return falla(std::move(entradas.error()));
    if (auto q = quitar_temporales(CARPETA_INDICES, *entradas); !q) return falla(std::move(q.error()));
    for (const auto& e : *entradas) {
      if (e.nombre == "00vl") agregar(e.nombre, TipoArchivoLocal::Vars);
      else if (e.nombre == "01vl") agregar(e.nombre, TipoArchivoLocal::ConfigInterface);
      else if (e.nombre == "dirord") agregar(e.nombre, TipoArchivoLocal::DirOrdenes);
    }
  }
  for (std::string_view otra : {std::string_view("data\\a\\")}) {
    auto entradas = listar(base, otra);
    if (!entradas) return falla(std::move(entradas.error()));
    if (auto q = quitar_temporales(otra, *entradas); !q) return falla(std::move(q.error()));
  }
  {
    auto entradas = listar(base, "");
    if (!entradas) return falla(std::move(entradas.error()));
    if (auto q = quitar_temporales("", *entradas, "pandora"); !q) return falla(std::move(q.error()));
  }
  agregar("000", TipoArchivoLocal::Volatil);

  if (auto w = escribir(partes.carpeta, CARPETA_INDICES, "trn", *indice, true); !w) return falla(std::move(w.error()));
  return r;
}

}  // namespace basedatos
