// Sections: kinds and keys · one lock per key · the save · setting
// unreadable files aside · reconciliation · the journal of the index (CRC-32C,
// frame bodies, the journals of this process, appends and whole writes,
// replay).
#include "basedatos/guardar.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/cifrado.hpp"
#include "basedatos/diario.hpp"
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
  for (std::string_view r : {"000", "00vl", "01vl", "02vl", "dirord", "cat", "trn", "trnj", "pandora"})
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
  // Until the configuration can be read, a folder holding the server's
  // records serves: the other terminals keep selling meanwhile.
  const auto puesto = [](const sistema::Parte<bool>& p) { return p && p->copia(); };
  if (puesto(partes.servidor_por_registros) && puesto(partes.configuracion_ilegible))
    return partes.pandora->bloquear()->tipo_disp == modelo::TipoDisp::Trm;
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

void con_turno_de_clave(std::string_view clave, const std::function<void()>& cuerpo) {
  CerrojosDeClave::Tomado turno(cerrojos(), std::string(clave));
  cuerpo();
}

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

  // The record file: up to REGISTRO_MAX bytes travel in the journal's frame
  // and the file is only prepared here, its bytes in a temporary file; a
  // larger one is written and flushed on its own first.
  std::optional<archivos::Reemplazo> archivo;
  fs::path ruta;
  std::shared_ptr<const std::string> compartidos;
  if (con_archivo) {
    auto c = archivos::crear_carpeta(partes.carpeta, carpeta);
    if (!c) return falla(std::move(c.error()));
    ruta = *c / fs::path(*clave);
    if (bytes.size() <= diario::REGISTRO_MAX) {
      compartidos = std::make_shared<const std::string>(std::move(bytes));
      auto r = archivos::Reemplazo::preparar(ruta, *compartidos);
      if (!r) return falla(std::move(r.error()));
      archivo.emplace(std::move(*r));
    } else {
      if (auto w = archivos::escribir_archivo_atomico(ruta, std::move(bytes)); !w) return falla(std::move(w.error()));
      archivos::quitar_en_espera(ruta);
    }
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
  if (archivo) {
    // One frame with the entry and the record's bytes: its `fdatasync` is
    // the save's one device flush (the first save into a new journal also
    // flushes "data\b\" once). The file is renamed into place after it.
    diario::recordar(partes.carpeta, partes.indice_local);
    if (auto w = diario::anotar_registro(partes.carpeta, *indice, *clave, ruta, std::move(compartidos), *archivo); !w)
      return falla(std::move(w.error()));
  } else if (con_archivo) {
    // The large record's file is in place and flushed: the entry's frame.
    diario::recordar(partes.carpeta, partes.indice_local);
    if (auto w = diario::anotar(partes.carpeta, *indice, {*clave}); !w) return falla(std::move(w.error()));
  } else if (servidor) {
    // The volatile state's entry changes in memory only; its frame goes
    // with the next save of another kind.
    diario::pendiente(partes.carpeta, *clave);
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

Resultado<std::optional<std::string>> apartado_sin_reemplazo(const fs::path& base, std::string_view carpeta,
                                                              std::string_view nombre) {
  auto ruta = archivos::unir_carpeta(base, carpeta);
  if (!ruta) return falla(std::move(ruta.error()));
  archivos::Estado est;
  if (archivos::sistema_archivos()->estado(*ruta / std::string(nombre), est) != ENOENT)
    return std::optional<std::string>{};
  auto entradas = listar(base, carpeta);
  if (!entradas) return falla(std::move(entradas.error()));
  const std::string prefijo = fmt::format("{}.roto.", nombre);
  std::optional<std::string> ultimo;
  for (const auto& e : *entradas)  // sorted by name: the newest date comes last
    if (e.nombre.starts_with(prefijo)) ultimo = e.nombre;
  return ultimo;
}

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
  const librerias::Reloj& reloj = partes.reloj ? *partes.reloj : *librerias::reloj_actual();
  auto crudo = archivos::leer_archivo_local(base, CARPETA_INDICES, "trn", archivos::Vacio::danado);
  // The journal's base is checked against the bytes read; they are then
  // handed to the reader, not copied.
  const diario::HuellaTrn huella = crudo && *crudo ? diario::huella_trn(*crudo) : diario::HuellaTrn{};
  Resultado<IndiceLocal> trn = IndiceLocal{};
  if (!crudo) trn = falla(std::move(crudo.error()));
  else if (*crudo) trn = deserializar_bytes<IndiceLocal>(std::move(**crudo), true);
  if (trn) {
    *indice = std::move(*trn);
  } else {
    const std::string causa = trn.error();
    auto aparte = apartar_ilegible(base, CARPETA_INDICES, "trn", reloj);
    if (!aparte) return falla(std::move(aparte.error()));
    std::fprintf(stderr, "El índice local \"trn\" no se pudo leer (%s); se apartó como \"%s\" y se reconstruye\n",
                 causa.c_str(), aparte->c_str());
    r.apartado = std::string(CARPETA_INDICES) + *aparte;
    indice->clear();
  }
  // Then the changes since, from the journal. Its frames are whole entries,
  // so applying one that "trn" already holds changes nothing.
  {
    auto rep = diario::reproducir(base, huella, *indice, reloj);
    if (!rep) return falla(std::move(rep.error()));
    if (rep->apartado) r.diario_apartado = std::string(CARPETA_INDICES) + *rep->apartado;
    r.marcos = rep->marcos;
    r.cortados = rep->cortados;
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

  // The start-up compaction: "trn" whole, the journal emptied.
  diario::recordar(partes.carpeta, partes.indice_local);
  if (auto w = diario::escribir_entero(partes.carpeta, *indice); !w) return falla(std::move(w.error()));
  return r;
}

}  // namespace basedatos

// =============================================================================
// The journal of the index
// =============================================================================

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace basedatos::diario {

namespace fs = std::filesystem;

// =============================================================================
// CRC-32C (Castagnoli), with the processor's instruction where there is one
// =============================================================================

namespace {

struct TablaCrc {
  std::uint32_t t[256];
  constexpr TablaCrc() : t() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      t[i] = c;
    }
  }
};
constexpr TablaCrc TABLA_CRC;

std::uint32_t crc_programa(std::uint32_t c, const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) c = TABLA_CRC.t[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t crc_sse42(std::uint32_t c, const unsigned char* p, std::size_t n) {
  std::uint64_t c64 = c;
  while (n >= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    c64 = _mm_crc32_u64(c64, v);
    p += 8;
    n -= 8;
  }
  c = static_cast<std::uint32_t>(c64);
  while (n > 0) {
    c = _mm_crc32_u8(c, *p++);
    --n;
  }
  return c;
}
#endif

}  // namespace

namespace detalle {

std::uint32_t crc32c(std::string_view datos) {
  const auto* p = reinterpret_cast<const unsigned char*>(datos.data());
#if defined(__x86_64__)
  static const bool sse42 = __builtin_cpu_supports("sse4.2");
  if (sse42) return ~crc_sse42(~0u, p, datos.size());
#endif
  return ~crc_programa(~0u, p, datos.size());
}

}  // namespace detalle

// =============================================================================
// Bodies
// =============================================================================

namespace {

constexpr char BASE = 'B';
constexpr char ENTRADA = 'E';
constexpr char QUITADA = 'Q';
constexpr char REGISTRO = 'R';
/// The largest entry frame written; a change that would need more is
/// written by rewriting "trn" whole.
constexpr std::size_t MARCO_MAX = 1 << 16;
/// The largest frame read: a record frame carries up to REGISTRO_MAX bytes.
constexpr std::size_t MARCO_LEIDO_MAX = REGISTRO_MAX + MARCO_MAX;
constexpr std::uint64_t LIMITE_MIN = 4u << 20;
/// The records' bytes the journal may carry before it is compacted.
constexpr std::uint64_t REGISTROS_LIMITE = 16u << 20;

void poner_varint(std::string& d, std::uint64_t v) {
  while (v >= 0x80) {
    d += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  d += static_cast<char>(v);
}
void poner_texto(std::string& d, std::string_view t) {
  poner_varint(d, t.size());
  d.append(t);
}

enum Marca : unsigned char {
  BORRAR = 1,
  CON_ERROR = 2,
  CON_CADUCIDAD = 4,
  CARPETA_PROPIA = 8,  // `carp` is not the kind's folder and is written out
};

/// Reads the parts of a body; every step fails on a short or malformed body.
class Lector {
 public:
  explicit Lector(std::string_view d) : d_(d) {}
  bool byte(unsigned char& b) {
    if (i_ >= d_.size()) return false;
    b = static_cast<unsigned char>(d_[i_++]);
    return true;
  }
  bool varint(std::uint64_t& v) {
    v = 0;
    for (int corrimiento = 0; corrimiento < 64; corrimiento += 7) {
      unsigned char b;
      if (!byte(b)) return false;
      v |= static_cast<std::uint64_t>(b & 0x7F) << corrimiento;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool texto(std::string_view& t) {
    std::uint64_t n;
    if (!varint(n) || n > d_.size() - i_) return false;
    t = d_.substr(i_, n);
    i_ += n;
    return true;
  }
  bool fin() const { return i_ == d_.size(); }

 private:
  std::string_view d_;
  std::size_t i_ = 0;
};

/// The base: which "trn" the frames apply to (size 0 and CRC 0: none).
using Base = HuellaTrn;
Base base_de(const std::optional<std::string>& trn) { return huella_trn(trn); }

std::string cuerpo_base(const Base& b) {
  std::string d(1, BASE);
  poner_varint(d, b.tamano);
  poner_varint(d, b.crc);
  return d;
}

std::string cuerpo_quitada(std::string_view clave) {
  std::string d(1, QUITADA);
  poner_texto(d, clave);
  return d;
}

/// Reads the entry of an entry or record body into `clave` and `e`; false
/// when it is malformed.
bool leer_campos(Lector& l, std::string_view& clave, IndiceArchivoLocal& e) {
  unsigned char tipo, marcas;
  if (!l.texto(clave) || !l.byte(tipo) || !l.byte(marcas)) return false;
  if (tipo >= modelo::archivos::CANTIDAD_TIPOS_LOCALES || (marcas & ~0x0Fu)) return false;
  e.tipo = static_cast<modelo::TipoArchivoLocal>(tipo);
  if (!l.varint(e.version_local) || !l.varint(e.version_nube)) return false;
  e.borrar = marcas & BORRAR;
  if (marcas & CARPETA_PROPIA) {
    std::string_view c;
    if (!l.texto(c)) return false;
    e.carp.assign(c);
  } else {
    e.carp.assign(modelo::archivos::carpeta_local(e.tipo));
  }
  if (marcas & CON_ERROR) {
    std::string_view t;
    if (!l.texto(t)) return false;
    e.error.emplace(t);
  } else {
    e.error.reset();
  }
  if (marcas & CON_CADUCIDAD) {
    std::uint64_t zz;
    unsigned char mes, dia;
    if (!l.varint(zz) || !l.byte(mes) || !l.byte(dia)) return false;
    const auto anio = static_cast<std::int64_t>(zz >> 1) ^ -static_cast<std::int64_t>(zz & 1);
    if (anio < INT32_MIN || anio > INT32_MAX) return false;
    const librerias::tiempo::Fecha f{static_cast<std::int32_t>(anio), mes, dia};
    if (!librerias::tiempo::fecha_valida(f)) return false;
    e.caducidad = f;
  } else {
    e.caducidad.reset();
  }
  return true;
}

/// Reads an entry body; false when it is malformed.
bool leer_entrada(Lector& l, std::string_view& clave, IndiceArchivoLocal& e) {
  return leer_campos(l, clave, e) && l.fin();
}

/// Reads a record body: the entry, then the record file's bytes.
bool leer_registro(Lector& l, std::string_view& clave, IndiceArchivoLocal& e, std::uint64_t& previo,
                   std::string_view& bytes) {
  return leer_campos(l, clave, e) && l.varint(previo) && previo <= 2 + std::uint64_t{UINT32_MAX} && l.texto(bytes) &&
         l.fin();
}

/// What a record frame says the file held before it.
constexpr std::uint64_t PREVIO_MARCO = 0;      // the bytes of this key's previous frame
constexpr std::uint64_t PREVIO_NINGUNO = 1;    // no file
constexpr std::uint64_t PREVIO_CRC = 2;        // + the CRC-32C of its bytes

}  // namespace

namespace detalle {

void cuerpo_entrada(std::string& d, std::string_view clave, const IndiceArchivoLocal& e) {
  d += ENTRADA;
  poner_texto(d, clave);
  const bool propia = e.carp != modelo::archivos::carpeta_local(e.tipo);
  d += static_cast<char>(e.tipo);
  d += static_cast<char>((e.borrar ? BORRAR : 0) | (e.error ? CON_ERROR : 0) | (e.caducidad ? CON_CADUCIDAD : 0) |
                         (propia ? CARPETA_PROPIA : 0));
  poner_varint(d, e.version_local);
  poner_varint(d, e.version_nube);
  if (propia) poner_texto(d, e.carp);
  if (e.error) poner_texto(d, *e.error);
  if (e.caducidad) {
    const std::int64_t a = e.caducidad->anio;
    poner_varint(d, static_cast<std::uint64_t>((a << 1) ^ (a >> 63)));
    d += static_cast<char>(e.caducidad->mes);
    d += static_cast<char>(e.caducidad->dia);
  }
}

}  // namespace detalle

namespace {

/// Appends the frame of a body to `destino`.
Resultado<void> poner_marco(std::string& destino, std::string_view cuerpo) {
  std::string claro;
  claro.reserve(4 + cuerpo.size());
  const std::uint32_t crc = detalle::crc32c(cuerpo);
  for (int i = 0; i < 4; ++i) claro += static_cast<char>((crc >> (8 * i)) & 0xFF);
  claro.append(cuerpo);
  auto secreto = cifrado::encriptar(std::move(claro));
  if (!secreto) return falla(std::move(secreto.error()));
  const auto n = static_cast<std::uint32_t>(secreto->size());
  for (int i = 0; i < 4; ++i) destino += static_cast<char>((n >> (8 * i)) & 0xFF);
  destino += *secreto;
  return {};
}

// =============================================================================
// The journals of this process, by data folder
// =============================================================================

struct Estado {
  std::vector<std::string> pendientes;                 // keys changed in memory only
  std::set<std::string> sin_consolidar;                // record files renamed into place, not yet flushed
  std::uint64_t bytes_registros = 0;                   // records' bytes in the journal's frames since it was emptied
  std::set<std::string> al_dia;                        // keys whose file holds their last frame's bytes
  std::weak_ptr<sistema::Compartido<IndiceLocal>> indice;  // for the close
  // Where the journal's frames end and the file's size, as this process
  // last left them; none: to be found from the file.
  std::optional<std::uint64_t> fin;
  std::uint64_t tamano = 0;
};

struct Registro {
  std::mutex m;
  std::map<std::string, Estado> por_carpeta;
  std::optional<std::uint64_t> limite;  // a test's bound
};
Registro& registro() {
  static Registro r;
  return r;
}

Resultado<fs::path> carpeta_indices(const fs::path& base) {
  if (base.empty()) return falla(std::string(archivos::SIN_CARPETA_DATOS));
  return archivos::unir_carpeta(base, CARPETA_INDICES);
}

std::string descripcion(int e) { return archivos::descripcion_so(e); }

void linea(const std::string& texto) { std::fprintf(stderr, "%s\n", texto.c_str()); }

/// Room written ahead of the journal's frames: zeros the next frames are
/// written over. A frame written inside the file's size leaves its size and
/// its allocation as they were, so its flush writes the data alone and does
/// not commit the file system's journal (with whatever other file creations
/// and renames it holds); only the append that grows the file does. The
/// room grows with the journal (as much as its frames hold, 16 KiB to
/// 1 MiB), so a short journal writes little ahead and a long one grows
/// seldom.
std::uint64_t reserva(std::uint64_t fin) { return std::clamp<std::uint64_t>(fin, 16u << 10, 1u << 20); }

void poner_fin(const fs::path& base, std::optional<std::uint64_t> fin, std::uint64_t tamano) {
  auto& r = registro();
  std::lock_guard<std::mutex> g(r.m);
  Estado& e = r.por_carpeta[base.string()];
  e.fin = fin;
  e.tamano = tamano;
}

/// Where the frames of `j` end: at the first length of zero (the room
/// written ahead), or at the end of the bytes.
std::uint64_t fin_de_marcos(std::string_view j) {
  std::uint64_t p = 0;
  while (p + 4 <= j.size()) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(j[p + i])) << (8 * i);
    if (n == 0) return p;
    if (n > j.size() - p - 4) break;
    p += 4 + n;
  }
  return j.size();
}

struct FinDiario {
  std::uint64_t fin = 0;     // where the next frame goes; 0: the journal holds none
  std::uint64_t tamano = 0;  // the file's size
};

/// Where the journal of `base` ends: as this process left it when the file
/// still has the size it left, otherwise read from the file.
Resultado<FinDiario> fin_diario(const fs::path& base, const fs::path& carpeta) {
  archivos::Estado est;
  const int e = archivos::sistema_archivos()->estado(carpeta / std::string(NOMBRE), est);
  if (e != 0 && e != ENOENT) return falla("No se pudo anotar el índice local, " + descripcion(e));
  const std::uint64_t tamano = e == ENOENT ? 0 : est.tamano;
  if (tamano == 0) return FinDiario{};
  {
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    if (auto it = r.por_carpeta.find(base.string());
        it != r.por_carpeta.end() && it->second.fin && it->second.tamano == tamano && *it->second.fin <= tamano)
      return FinDiario{*it->second.fin, tamano};
  }
  auto j = archivos::leer_archivo_local(base, CARPETA_INDICES, NOMBRE, archivos::Vacio::ausente);
  if (!j) return falla("No se pudo anotar el índice local, " + j.error());
  if (!*j) return FinDiario{};
  const FinDiario f{fin_de_marcos(**j), (*j)->size()};
  poner_fin(base, f.fin, f.tamano);
  return f;
}

/// Writes `bytes` where the journal's frames end and flushes them. Past the
/// room written ahead, zeros for the next frames go with them, in the same
/// write and flush; creating the file also flushes its folder, so that the
/// new name survives a power cut. `entero`, when given, tells on a failure
/// whether every byte was written and stays (the frames may be read back
/// after a restart).
Resultado<void> anexar(const fs::path& base, const fs::path& carpeta, const FinDiario& donde, std::string_view bytes,
                       bool* entero = nullptr) {
  if (entero) *entero = false;
  auto sis = archivos::sistema_archivos();
  const fs::path ruta = carpeta / std::string(NOMBRE);
  auto no_anotado = [](int e) { return falla("No se pudo anotar el índice local, " + descripcion(e)); };
  const std::uint64_t fin = donde.fin + bytes.size();
  std::string con_reserva;
  std::uint64_t tamano = donde.tamano;
  if (fin > donde.tamano) {
    tamano = fin + reserva(fin);
    con_reserva.reserve(tamano - donde.fin);
    con_reserva.append(bytes);
    con_reserva.append(tamano - fin, '\0');
    bytes = con_reserva;
  }
  int fd = -1;
  if (const int e = sis->abrir_escritura(ruta, fd); e != 0) {
    poner_fin(base, std::nullopt, 0);
    return no_anotado(e);
  }
  std::span<const char> resto(bytes.data(), bytes.size());
  std::uint64_t desde = donde.fin;
  while (!resto.empty()) {
    std::size_t n = 0;
    int e = sis->escribir_en(fd, resto, desde, n);
    if (e == 0 && n == 0) e = EIO;
    if (e != 0) {
      // A part written would sit before the next frames: it goes, and so
      // does the room after it.
      const bool cortado = sis->truncar(fd, donde.fin) == 0;
      sis->cerrar(fd);
      if (cortado) poner_fin(base, donde.fin, donde.fin);
      else poner_fin(base, std::nullopt, 0);
      return no_anotado(e);
    }
    resto = resto.subspan(n);
    desde += n;
  }
  if (entero) *entero = true;
  // Written: the next frames go after these, also when the flush fails (the
  // frames may be read back after a restart).
  poner_fin(base, fin, tamano);
  // The one flush that makes the frame durable: contents (and size, when
  // the file grew).
  if (const int e = sis->sincronizar_datos(fd); e != 0) {
    sis->cerrar(fd);
    return no_anotado(e);
  }
  // Flushed: durable, whatever the close says.
  (void)sis->cerrar(fd);
  if (donde.tamano == 0) {
    if (const int e = sis->sincronizar_carpeta(carpeta); e != 0) return no_anotado(e);
  }
  return {};
}

/// Cuts the journal to `tamano` bytes and flushes it.
Resultado<void> cortar(const fs::path& base, const fs::path& carpeta, std::uint64_t tamano) {
  auto sis = archivos::sistema_archivos();
  auto no_cortado = [](int e) { return falla("No se pudo vaciar el diario del índice local, " + descripcion(e)); };
  poner_fin(base, std::nullopt, 0);
  int fd = -1;
  if (const int e = sis->abrir_anexo(carpeta / std::string(NOMBRE), fd); e != 0) return no_cortado(e);
  int e = sis->truncar(fd, tamano);
  if (e == 0) e = sis->sincronizar_datos(fd);
  const int c = sis->cerrar(fd);
  if (e == 0) e = c;
  if (e != 0) return no_cortado(e);
  poner_fin(base, tamano, tamano);
  return {};
}

/// The size of a file of the index folder; absent: 0.
Resultado<std::uint64_t> tamano_de(const fs::path& carpeta, std::string_view nombre) {
  archivos::Estado est;
  const int e = archivos::sistema_archivos()->estado(carpeta / std::string(nombre), est);
  if (e == ENOENT) return std::uint64_t{0};
  if (e != 0) return falla("No se pudo anotar el índice local, " + descripcion(e));
  return est.tamano;
}

}  // namespace

void pendiente(const fs::path& base, std::string_view clave) {
  auto& r = registro();
  std::lock_guard<std::mutex> g(r.m);
  auto& p = r.por_carpeta[base.string()].pendientes;
  for (const auto& k : p)
    if (k == clave) return;
  p.emplace_back(clave);
}

void recordar(const fs::path& base, const sistema::Parte<IndiceLocal>& indice) {
  auto& r = registro();
  std::lock_guard<std::mutex> g(r.m);
  auto& e = r.por_carpeta[base.string()];
  if (e.indice.lock() != indice) e.indice = indice;
}

namespace detalle {
void poner_limite(std::optional<std::uint64_t> bytes) {
  auto& r = registro();
  std::lock_guard<std::mutex> g(r.m);
  r.limite = bytes;
}
}  // namespace detalle

namespace {

/// Makes durable every record file whose bytes the journal of `base` holds:
/// the files renamed into place since it began are flushed, with their
/// folders, and the bytes still waiting are written (flushed). For the
/// moment before the journal is emptied.
Resultado<void> consolidar_registros(const fs::path& base) {
  for (auto& [ruta, bytes] : archivos::en_espera_bajo(base)) {
    if (auto w = archivos::escribir_archivo_atomico(ruta, *bytes); !w) return w;
    archivos::quitar_en_espera(ruta, bytes);
  }
  std::set<std::string> rutas;
  {
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    if (auto it = r.por_carpeta.find(base.string()); it != r.por_carpeta.end()) rutas.swap(it->second.sin_consolidar);
  }
  if (rutas.empty()) return {};
  auto sis = archivos::sistema_archivos();
  auto devolver = [&](int e) {
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    r.por_carpeta[base.string()].sin_consolidar.merge(rutas);
    return falla("No se pudo consolidar el archivo, " + descripcion(e));
  };
  std::set<fs::path> carpetas;
  for (const std::string& ruta : rutas) {
    int fd = -1;
    if (const int e = sis->abrir_lectura(ruta, fd); e != 0) {
      if (e == ENOENT) continue;  // gone since (the backup deletes files)
      return devolver(e);
    }
    const int e = sis->sincronizar(fd);
    sis->cerrar(fd);
    if (e != 0) return devolver(e);
    carpetas.insert(fs::path(ruta).parent_path());
  }
  for (const fs::path& c : carpetas)
    if (const int e = sis->sincronizar_carpeta(c); e != 0) return devolver(e);
  return {};
}

}  // namespace

Resultado<void> reemplazar_trn(const fs::path& base, std::string bytes) {
  auto carpeta = carpeta_indices(base);
  if (!carpeta) return falla(std::move(carpeta.error()));
  if (auto c = consolidar_registros(base); !c) return c;
  // The flushes of "trn" (its file, then its folder, for the rename) come
  // before the journal is emptied: a crash between leaves a journal whose
  // base is the old "trn", which the load recognises and sets aside.
  if (auto w = archivos::escribir_archivo(base, CARPETA_INDICES, "trn", std::move(bytes)); !w) return w;
  {
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    if (auto it = r.por_carpeta.find(base.string()); it != r.por_carpeta.end()) {
      it->second.pendientes.clear();
      it->second.bytes_registros = 0;
      it->second.al_dia.clear();
    }
  }
  auto tam = tamano_de(*carpeta, NOMBRE);
  if (!tam) return falla(std::move(tam.error()));
  if (*tam == 0) return {};
  return cortar(base, *carpeta, 0);
}

Resultado<void> escribir_entero(const fs::path& base, const IndiceLocal& indice) {
  auto bytes = bytes_de_registro("trn", indice, true);
  if (!bytes) return falla(std::move(bytes.error()));
  return reemplazar_trn(base, std::move(*bytes));
}

Resultado<void> anotar(const fs::path& base, const IndiceLocal& indice, std::initializer_list<std::string_view> claves) {
  auto carpeta = carpeta_indices(base);
  if (!carpeta) return falla(std::move(carpeta.error()));
  std::vector<std::string> pendientes;
  std::optional<std::uint64_t> limite;
  std::uint64_t registros = 0;
  {
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    limite = r.limite;
    if (auto it = r.por_carpeta.find(base.string()); it != r.por_carpeta.end()) {
      pendientes.swap(it->second.pendientes);
      registros = it->second.bytes_registros;
    }
  }
  auto devolver = [&] {
    // Not written: they go with the next append.
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    auto& p = r.por_carpeta[base.string()].pendientes;
    for (auto& k : pendientes) p.push_back(std::move(k));
  };

  auto donde = fin_diario(base, *carpeta);
  if (!donde) {
    devolver();
    return falla(std::move(donde.error()));
  }
  std::string marcos;
  if (donde->fin == 0) {
    if (auto c = archivos::crear_carpeta(base, CARPETA_INDICES); !c) {
      devolver();
      return falla(std::move(c.error()));
    }
    // The first frame names the "trn" the others apply to.
    auto trn = archivos::leer_archivo_local(base, CARPETA_INDICES, "trn", archivos::Vacio::ausente);
    if (!trn) {
      devolver();
      return falla(std::move(trn.error()));
    }
    if (auto m = poner_marco(marcos, cuerpo_base(base_de(*trn))); !m) {
      devolver();
      return m;
    }
  }
  std::string cuerpo;
  bool grande = false;
  auto uno = [&](std::string_view clave) -> Resultado<void> {
    cuerpo.clear();
    if (const IndiceArchivoLocal* e = indice.buscar(std::string(clave))) detalle::cuerpo_entrada(cuerpo, clave, *e);
    else cuerpo = cuerpo_quitada(clave);
    if (cuerpo.size() > MARCO_MAX - 64) {
      grande = true;
      return {};
    }
    return poner_marco(marcos, cuerpo);
  };
  for (const auto& k : pendientes)
    if (auto m = uno(k); !m) {
      devolver();
      return m;
    }
  for (std::string_view k : claves)
    if (auto m = uno(k); !m) {
      devolver();
      return m;
    }

  auto tam_trn = tamano_de(*carpeta, "trn");
  if (!tam_trn) {
    devolver();
    return falla(std::move(tam_trn.error()));
  }
  const std::uint64_t cota = limite.value_or(std::max<std::uint64_t>(*tam_trn / 4, LIMITE_MIN));
  if (grande || donde->fin + marcos.size() - std::min(registros, donde->fin) > cota)
    return escribir_entero(base, indice);
  if (auto a = anexar(base, *carpeta, *donde, marcos); !a) {
    devolver();
    return a;
  }
  return {};
}

namespace {

/// The bytes at `ruta` as the disk has them (no bytes in waiting): absent
/// when there is no file or it cannot be read.
std::optional<std::string> en_disco(const fs::path& ruta) {
  auto sis = archivos::sistema_archivos();
  int fd = -1;
  if (sis->abrir_lectura(ruta, fd) != 0) return std::nullopt;
  std::string bytes;
  char bloque[1 << 14];
  for (;;) {
    std::size_t n = 0;
    if (sis->leer(fd, std::span<char>(bloque, sizeof bloque), n) != 0) {
      sis->cerrar(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(bloque, n);
  }
  sis->cerrar(fd);
  return bytes;
}

/// What a key's frame says its file held before: the previous frame's
/// bytes when this process put them there, otherwise what the disk has.
std::uint64_t previo_de(const fs::path& base, std::string_view clave, const fs::path& ruta) {
  {
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    if (auto it = r.por_carpeta.find(base.string()); it != r.por_carpeta.end() && it->second.al_dia.contains(std::string(clave)))
      return PREVIO_MARCO;
  }
  const auto antes = en_disco(ruta);
  return antes ? PREVIO_CRC + detalle::crc32c(*antes) : PREVIO_NINGUNO;
}

void al_dia(const fs::path& base, std::string_view clave, bool si) {
  auto& r = registro();
  std::lock_guard<std::mutex> g(r.m);
  auto& a = r.por_carpeta[base.string()].al_dia;
  if (si) a.emplace(clave);
  else a.erase(std::string(clave));
}

}  // namespace

Resultado<void> anotar_registro(const fs::path& base, const IndiceLocal& indice, std::string_view clave,
                                const fs::path& ruta, std::shared_ptr<const std::string> bytes,
                                archivos::Reemplazo& archivo) {
  auto carpeta = carpeta_indices(base);
  if (!carpeta) return falla(std::move(carpeta.error()));
  const IndiceArchivoLocal* entrada = indice.buscar(std::string(clave));
  if (!entrada) return falla(fmt::format("La clave \"{}\" no está en el índice", clave));
  std::vector<std::string> pendientes;
  std::optional<std::uint64_t> limite;
  {
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    limite = r.limite;
    if (auto it = r.por_carpeta.find(base.string()); it != r.por_carpeta.end())
      pendientes.swap(it->second.pendientes);
  }
  bool entero = false;  // the frames were all written and may be read back
  auto no_anotado = [&](std::string texto) -> Resultado<void> {
    {
      // Not written: they go with the next append.
      auto& r = registro();
      std::lock_guard<std::mutex> g(r.m);
      auto& p = r.por_carpeta[base.string()].pendientes;
      for (auto& k : pendientes) p.push_back(std::move(k));
    }
    // As when the index cannot be written: the record file is written all
    // the same, flushed, since no frame may hold it (a restart keeps it:
    // it is not what the file held before any frame). When it cannot be and
    // the frame may have stayed, readers get the frame's bytes.
    al_dia(base, clave, false);
    if (auto c = archivo.consolidar(); c) archivos::quitar_en_espera(ruta);
    else if (entero) archivos::poner_en_espera(ruta, bytes);
    return falla(std::move(texto));
  };

  auto donde = fin_diario(base, *carpeta);
  if (!donde) return no_anotado(std::move(donde.error()));
  std::string marcos;
  if (donde->fin == 0) {
    if (auto c = archivos::crear_carpeta(base, CARPETA_INDICES); !c) return no_anotado(std::move(c.error()));
    // The first frame names the "trn" the others apply to.
    auto trn = archivos::leer_archivo_local(base, CARPETA_INDICES, "trn", archivos::Vacio::ausente);
    if (!trn) return no_anotado(std::move(trn.error()));
    if (auto m = poner_marco(marcos, cuerpo_base(base_de(*trn))); !m) return no_anotado(std::move(m.error()));
  }
  std::string cuerpo;
  for (const auto& k : pendientes) {
    cuerpo.clear();
    if (const IndiceArchivoLocal* e = indice.buscar(k)) detalle::cuerpo_entrada(cuerpo, k, *e);
    else cuerpo = cuerpo_quitada(k);
    if (auto m = poner_marco(marcos, cuerpo); !m) return no_anotado(std::move(m.error()));
  }
  cuerpo.clear();
  cuerpo.reserve(bytes->size() + clave.size() + 64);
  detalle::cuerpo_entrada(cuerpo, clave, *entrada);
  cuerpo[0] = REGISTRO;
  poner_varint(cuerpo, previo_de(base, clave, ruta));
  poner_texto(cuerpo, *bytes);
  if (auto m = poner_marco(marcos, cuerpo); !m) return no_anotado(std::move(m.error()));

  auto tam_trn = tamano_de(*carpeta, "trn");
  if (!tam_trn) return no_anotado(std::move(tam_trn.error()));
  // The save's one flush.
  if (auto a = anexar(base, *carpeta, *donde, marcos, &entero); !a) return no_anotado(std::move(a.error()));

  // Durable now. The file is put in place unflushed; a compaction flushes it
  // before the journal that holds its bytes is emptied.
  auto renombrado = archivo.renombrar();
  const bool puesto = renombrado.has_value();
  if (puesto) archivos::quitar_en_espera(ruta);
  else archivos::poner_en_espera(ruta, bytes);
  al_dia(base, clave, puesto);
  std::uint64_t registros = 0;
  {
    auto& reg = registro();
    std::lock_guard<std::mutex> g(reg.m);
    Estado& e = reg.por_carpeta[base.string()];
    if (puesto) e.sin_consolidar.insert(ruta.string());
    e.bytes_registros += bytes->size();
    registros = e.bytes_registros;
  }
  // The bound weighs the index's frames, as before records travelled in
  // them; the records' bytes have a bound of their own.
  const std::uint64_t cota = limite.value_or(std::max<std::uint64_t>(*tam_trn / 4, LIMITE_MIN));
  const std::uint64_t total = donde->fin + marcos.size();
  if (total - std::min(registros, total) > cota || registros > REGISTROS_LIMITE) {
    if (auto w = escribir_entero(base, indice); !w)
      linea(fmt::format("No se pudo compactar el índice local (el guardado ya está en su diario): {}", w.error()));
  }
  // The file could not be put in place: the save says so, as when the
  // record file cannot be written, though its frame keeps it.
  if (!puesto) return falla(std::move(renombrado.error()));
  return {};
}

// =============================================================================
// Replay
// =============================================================================

namespace {

enum class Fin { completo, cola, medio, otra_base };

struct Recorrido {
  Fin fin = Fin::completo;
  std::size_t bueno = 0;   // bytes up to the end of the last good frame
  std::size_t marcos = 0;  // entry and removal frames applied
};

/// The body of a good frame at `pos` (its length in `n`), or nothing: a
/// bad length, a frame past the end, a bad padding or checksum.
std::optional<std::string_view> cuerpo_en(std::string_view j, std::size_t pos, cifrado::Descifrador& d,
                                          std::string& claro, std::uint32_t& n) {
  if (j.size() - pos < 4) return std::nullopt;
  n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(j[pos + i])) << (8 * i);
  if (n == 0 || n % 16 != 0 || n > MARCO_LEIDO_MAX || n > j.size() - pos - 4) return std::nullopt;
  if (!d.descifrar(j.substr(pos + 4, n), claro) || claro.size() < 5) return std::nullopt;
  std::uint32_t crc = 0;
  for (int i = 0; i < 4; ++i) crc |= static_cast<std::uint32_t>(static_cast<unsigned char>(claro[i])) << (8 * i);
  const std::string_view cuerpo = std::string_view(claro).substr(4);
  if (detalle::crc32c(cuerpo) != crc) return std::nullopt;
  return cuerpo;
}

/// Walks the journal's frames, applying each to `indice`, and tells where
/// and how it ended. The last bytes of each record the frames carry go to
/// `registros` when given.
Recorrido recorrer(std::string_view j, const Base& base, IndiceLocal& indice,
                   std::map<std::string, RegistroDiario>* registros = nullptr) {
  Recorrido r;
  cifrado::Descifrador descifrador;
  std::string claro;
  std::string clave;
  IndiceArchivoLocal entrada;
  std::size_t pos = 0;
  bool primero = true;
  auto malo = [&] {
    // The tail when no good frame follows anywhere after it (a torn or
    // damaged last write); otherwise good frames come after the damage.
    std::string otro;
    std::uint32_t n = 0;
    r.fin = Fin::cola;
    for (std::size_t q = pos + 1; q + 4 < j.size(); ++q)
      if (cuerpo_en(j, q, descifrador, otro, n)) {
        r.fin = Fin::medio;
        break;
      }
    return r;
  };
  while (pos < j.size()) {
    // The room written ahead of the frames: zeros to the end.
    if (j.size() - pos >= 4 && j.find_first_not_of('\0', pos) == std::string_view::npos) break;
    std::uint32_t n = 0;
    const auto cuerpo = cuerpo_en(j, pos, descifrador, claro, n);
    if (!cuerpo || cuerpo->empty()) return malo();
    Lector l(cuerpo->substr(1));
    const char clase = (*cuerpo)[0];
    if (primero) {
      Base b;
      std::uint64_t c;
      if (clase != BASE || !l.varint(b.tamano) || !l.varint(c) || c > UINT32_MAX || !l.fin()) return malo();
      b.crc = static_cast<std::uint32_t>(c);
      if (!(b == base)) {
        r.fin = Fin::otra_base;
        return r;
      }
      primero = false;
    } else if (clase == ENTRADA || clase == REGISTRO) {
      std::string_view k;
      std::string_view bytes;
      std::uint64_t previo = 0;
      if (clase == ENTRADA ? !leer_entrada(l, k, entrada) : !leer_registro(l, k, entrada, previo, bytes))
        return malo();
      clave.assign(k);
      if (registros && clase == REGISTRO) {
        auto [it, nuevo] = registros->try_emplace(clave);
        RegistroDiario& r = it->second;
        if (!nuevo) r.anteriores.insert(detalle::crc32c(r.bytes));
        if (previo >= PREVIO_CRC) r.anteriores.insert(static_cast<std::uint32_t>(previo - PREVIO_CRC));
        r.carpeta = entrada.carp;
        r.bytes.assign(bytes);
      }
      if (IndiceArchivoLocal* actual = indice.buscar(clave)) {
        const std::uint64_t guardados = actual->guardados;
        *actual = entrada;
        actual->guardados = guardados;
      } else {
        indice.insertar(clave, entrada);
      }
      ++r.marcos;
    } else if (clase == QUITADA) {
      std::string_view k;
      if (!l.texto(k) || !l.fin()) return malo();
      clave.assign(k);
      indice.quitar(clave);
      if (registros) registros->erase(clave);
      ++r.marcos;
    } else {
      return malo();
    }
    pos += 4 + n;
    r.bueno = pos;
  }
  return r;
}

}  // namespace

HuellaTrn huella_trn(const std::optional<std::string>& trn) {
  if (!trn) return {};
  return {trn->size(), detalle::crc32c(*trn)};
}

Resultado<Reproduccion> reproducir(const fs::path& base, const HuellaTrn& trn, IndiceLocal& indice,
                                   const librerias::Reloj& reloj) {
  Reproduccion rep;
  auto carpeta = carpeta_indices(base);
  if (!carpeta) return falla(std::move(carpeta.error()));
  const std::string donde = fmt::format("{}{}", CARPETA_INDICES, NOMBRE);
  // What this process held in waiting or unflushed has its frame in the
  // journal: the journal's records are written below.
  archivos::olvidar_en_espera_bajo(base);
  {
    auto& reg = registro();
    std::lock_guard<std::mutex> g(reg.m);
    if (auto it = reg.por_carpeta.find(base.string()); it != reg.por_carpeta.end()) {
      it->second.sin_consolidar.clear();
      it->second.bytes_registros = 0;  // the load compacts
      it->second.al_dia.clear();
    }
  }
  // A link in the journal's place is never read: it is set aside like a
  // journal that cannot be trusted, and the index comes from "trn" and the
  // folders.
  if (archivos::Estado est; archivos::sistema_archivos()->estado(*carpeta / std::string(NOMBRE), est) == 0 &&
                            est.enlace) {
    auto aparte = apartar_ilegible(base, CARPETA_INDICES, NOMBRE, reloj);
    if (!aparte) return falla(std::move(aparte.error()));
    rep.apartado = *aparte;
    linea(fmt::format("Diario del índice \"{}\": es un enlace simbólico, no se lee; se apartó como \"{}\" sin aplicarlo",
                      donde, *aparte));
    return rep;
  }
  auto j = archivos::leer_archivo_local(base, CARPETA_INDICES, NOMBRE, archivos::Vacio::ausente);
  if (!j) return falla(std::move(j.error()));
  if (!*j) return rep;
  std::map<std::string, RegistroDiario> registros;
  const Recorrido r = recorrer(**j, trn, indice, &registros);
  rep.marcos = r.marcos;
  // The records of the frames applied, into their files. (A journal over
  // another "trn" applies none: its records were in their files, flushed,
  // before that "trn" was written.)
  // A file is written where it is missing, or holds what it held before one
  // of the frames (its rename never reached the disk), or is empty: a
  // replacement never leaves an empty file, but a power cut can, when the
  // rename reached the disk before the file's bytes (they are flushed only
  // at a compaction; the frame holds them). A file that holds anything else
  // was written after the last frame (the save whose append failed writes
  // it) or damaged, and is kept as it is: its reader says so.
  for (auto& [clave, reg] : registros) {
    auto ruta = archivos::unir_carpeta(base, reg.carpeta);
    if (!ruta) return falla(std::move(ruta.error()));
    if (auto v = archivos::validar_nombre(clave); !v) return falla(std::move(v.error()));
    const auto actual = en_disco(*ruta / clave);
    if (actual && !actual->empty() &&
        (*actual == reg.bytes || !reg.anteriores.contains(detalle::crc32c(*actual))))
      continue;
    if (auto w = archivos::escribir_archivo(base, reg.carpeta, clave, std::move(reg.bytes)); !w)
      return falla(std::move(w.error()));
    ++rep.registros;
  }
  switch (r.fin) {
    case Fin::completo: break;
    case Fin::cola: {
      rep.cortados = (*j)->size() - r.bueno;
      if (auto c = cortar(base, *carpeta, r.bueno); !c) return falla(std::move(c.error()));
      linea(fmt::format("Diario del índice \"{}\": se cortó el último marco, incompleto o dañado ({} bytes desde el "
                        "byte {}); el guardado que lo escribía no había terminado",
                        donde, rep.cortados, r.bueno));
      break;
    }
    case Fin::medio:
    case Fin::otra_base: {
      auto aparte = apartar_ilegible(base, CARPETA_INDICES, NOMBRE, reloj);
      if (!aparte) return falla(std::move(aparte.error()));
      rep.apartado = *aparte;
      if (r.fin == Fin::medio)
        linea(fmt::format("Diario del índice \"{}\": marco dañado en el byte {} con marcos después; no es de fiar: "
                          "se apartó como \"{}\", se conservan los {} marcos anteriores y el índice se reconcilia "
                          "con las carpetas",
                          donde, r.bueno, *aparte, r.marcos));
      else
        linea(fmt::format("Diario del índice \"{}\": no corresponde al \"trn\" actual (compactación interrumpida o "
                          "\"trn\" reemplazado); se apartó como \"{}\" sin aplicarlo",
                          donde, *aparte));
      break;
    }
  }
  return rep;
}

Resultado<IndiceLocal> leer_indice(const fs::path& base) {
  auto trn = archivos::leer_archivo_local(base, CARPETA_INDICES, "trn", archivos::Vacio::ausente);
  if (!trn) return falla(std::move(trn.error()));
  IndiceLocal indice;
  if (*trn) {
    auto v = deserializar_bytes<IndiceLocal>(**trn, true);
    if (!v) return falla(std::move(v.error()));
    indice = std::move(*v);
  }
  auto j = archivos::leer_archivo_local(base, CARPETA_INDICES, NOMBRE, archivos::Vacio::ausente);
  if (!j) return falla(std::move(j.error()));
  if (*j) (void)recorrer(**j, base_de(*trn), indice);
  return indice;
}

void compactar_al_cerrar() {
  std::vector<std::pair<std::string, sistema::Parte<IndiceLocal>>> vivos;
  {
    auto& r = registro();
    std::lock_guard<std::mutex> g(r.m);
    for (auto& [carpeta, e] : r.por_carpeta)
      if (auto i = e.indice.lock()) vivos.emplace_back(carpeta, std::move(i));
  }
  for (auto& [carpeta, parte] : vivos) {
    auto indice = parte->bloquear();
    if (auto w = escribir_entero(carpeta, *indice); !w)
      linea(fmt::format("No se pudo escribir el índice local al cerrar: {}", w.error()));
  }
}

}  // namespace basedatos::diario
