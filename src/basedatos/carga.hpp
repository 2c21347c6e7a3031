#pragma once
// The local catalogue load: at start a terminal reads back the catalogue
// tables that the cloud download left in "data\a\", as the catalogue index
// "cat" in "data\b\" lists them, into the in-memory tables, showing its
// progress in the start-up status text ("🌔   25.00%").
//
// A table whose file is missing, empty, unreadable, not decipherable or not
// parseable keeps its content and its entry's `version` becomes empty, so
// the next cloud download fetches it again; the load goes on. A table file
// that is there but cannot be used (empty included: a replace never leaves
// one) is set aside as "{name}.roto.{date and time}", named on stderr and in
// the load's report. The index (with the emptied versions) is written back
// to "cat" on every run that read it. An unreadable "cat" (empty included)
// ends the load at once with its error: it is set aside, no table and no
// version changes and "cat" is not rewritten.
//
// Locks: `indice_catalogo` for the whole load; inside it, one at a time, a
// table (only to swap in a value parsed beforehand), `version_imagenes`, or
// the status text.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <type_traits>

#include "modelo/pantallas_kds.hpp"
#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/archivos.hpp"
#include "modelo/articulos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/clientes.hpp"
#include "modelo/config.hpp"
#include "modelo/descuentos.hpp"
#include "modelo/empleados.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/menus.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/pisos.hpp"
#include "modelo/recetas.hpp"
#include "modelo/servicios.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "sistema/compartido.hpp"

namespace basedatos {

using modelo::archivos::IndiceCatalogo;
using modelo::archivos::TipoArchivoNube;

/// The 26 installed table kinds, in the kinds' declared order: the kind, the
/// value stored in its file and held in memory, and the cloud endpoint role
/// that delivers it (five kinds share one, told apart by the body). The
/// download, the install step and the local load are all driven from here.
#define QUOVI_TABLAS_CATALOGO(FILA)                                              \
  FILA(identidad, modelo::pandora::Identidad, tabla_identidad)                   \
  FILA(configuracion, modelo::config::Configuracion, tabla_configuracion)        \
  FILA(terminales, modelo::terminales::Terminales, tabla_terminales)             \
  FILA(impresoras, modelo::impresoras::Impresoras, tabla_impresoras)             \
  FILA(videos, ::basedatos::TablaVideos, tabla_videos)                           \
  FILA(arbol_imagenes, modelo::archivos::ArbolImagenes, tabla_arbol_imagenes)    \
  FILA(articulos_cat, modelo::articulos::TablaCategorias, tabla_articulos_cat)   \
  FILA(articulos, modelo::menus::TablaArticulos, tabla_articulos)                \
  FILA(medidas, modelo::articulos::TablaMedidas, tabla_compartida)               \
  FILA(pisos, modelo::pisos::Pisos, tabla_pisos)                                 \
  FILA(menus, modelo::menus::TablaMenus, tabla_menus)                            \
  FILA(ambitos, modelo::ambitos::TablaAmbitos, tabla_ambitos)                    \
  FILA(recetas, modelo::recetas::Receta, tabla_recetas)                          \
  FILA(modos_orden, modelo::ambitos::TablaModosOrden, tabla_modos_orden)         \
  FILA(tipos_pago, modelo::catalogo::TablaTiposPago, tabla_tipos_pago)           \
  FILA(tipo_anulacion_art, modelo::anulaciones::TiposAnulacion, tabla_compartida) \
  FILA(tipo_impresoras, modelo::catalogo::TablaCatImpr, tabla_compartida)        \
  FILA(tipo_videos, modelo::catalogo::TablaCatVid, tabla_compartida)             \
  FILA(permisos, modelo::permisos::Permisos, tabla_permisos)                     \
  FILA(usuarios, modelo::usuarios::Usuarios, tabla_compartida)                   \
  FILA(usuarios_hll, modelo::usuarios::UsuariosHll, tabla_usuarios_hll)          \
  FILA(clientes, modelo::clientes::Clientes, tabla_clientes)                     \
  FILA(descuentos, modelo::descuentos::TablaDescuentos, tabla_descuentos)        \
  FILA(servicios_extras, modelo::servicios::TablaServExtras, tabla_servicios_extras) \
  FILA(empleados, modelo::empleados::Empleados, tabla_empleados)                 \
  FILA(empleados_hll, modelo::empleados::EmpleadosHll, tabla_empleados_hll)

using TablaVideos = librerias::MapaOrdenado<std::int32_t, modelo::pantallas_kds::Video>;

/// The catalogue tables of the shared state, one part per kind, named after
/// the kind (the same parts as in `Sistema`).
struct TablasCatalogo {
#define QUOVI_CAMPO_TABLA(nombre, Tipo, rol) sistema::Parte<Tipo> nombre;
  QUOVI_TABLAS_CATALOGO(QUOVI_CAMPO_TABLA)
#undef QUOVI_CAMPO_TABLA

  sistema::Parte<IndiceCatalogo> indice_catalogo;
  /// Set while the configuration table cannot be read (from a load that
  /// found it, or "cat", unreadable, until one loads it or a download
  /// installs it): the terminal's role is not known. Null: not kept between
  /// loads.
  sistema::Parte<bool> configuracion_ilegible;
  sistema::Parte<std::string> version_imagenes;  // version of the picture list last stored
  /// Sets the start-up status text (under the sync state's lock, then the text's).
  std::function<void(const std::string&)> texto_arranque;
  std::shared_ptr<librerias::Reloj> reloj;  // dates the set-aside copies; null: the process clock
  std::filesystem::path carpeta;            // the data folder "cat" and the tables lie below
  /// This terminal's interface configuration: a new system configuration
  /// clears its `aplicada`, so the next frame applies it again.
  sistema::Parte<modelo::interfaz::Configuracion> config_interfaz;
  /// A new unique id, the file name of a table installed for the first time.
  std::function<Resultado<std::string>()> nuevo_id;
};

/// The part of `tablas` that holds kind `tipo`; null for a kind that is not
/// one of the 26 or whose value is not T.
template <class T>
const sistema::Parte<T>* parte_de(const TablasCatalogo& tablas, TipoArchivoNube tipo) {
  switch (tipo) {
#define QUOVI_PARTE_TABLA(nombre, Tipo, rol) \
  case TipoArchivoNube::nombre:              \
    if constexpr (std::is_same_v<T, Tipo>) return &tablas.nombre; else return nullptr;
    QUOVI_TABLAS_CATALOGO(QUOVI_PARTE_TABLA)
#undef QUOVI_PARTE_TABLA
    default: return nullptr;
  }
}

/// True for the 26 kinds stored under "data\a\" (not "precuentas" nor
/// "prepagos").
bool es_tabla_instalada(TipoArchivoNube tipo);

/// Makes a downloaded table the one in force: stamps its index entry with
/// `version` and this program's version (a new entry gets a new file name,
/// kept from then on), writes the table's file under "data\a\", then "cat",
/// and only then swaps the table in memory; "configuracion" clears
/// `aplicada` of this terminal's interface configuration and
/// "arbol_imagenes" records `version` as the picture list's version. A
/// failed write (or id) returns the writer's text: the index entry is put
/// back as it was (a new one is dropped), so the table is fetched again, and
/// memory keeps the previous table. Locks: the index, inside it the table
/// (only for the swap); the derived parts after the index is released.
template <class T>
Resultado<void> instalar_tabla(const TablasCatalogo& tablas, TipoArchivoNube tipo, std::string version, T valor);

/// What a load could not read.
struct InformeCarga {
  std::vector<std::string> ilegibles;   // "{folder}{file}: {cause}", one per file
  bool configuracion_ilegible = false;  // the configuration table could not be read, in this load or in
                                        // an earlier one, and none has loaded it since
};

/// The red toast of a report: "Catálogo: no se pudo leer {file}: {cause}" per
/// file, one per line, and a line saying that the terminal's role is not
/// known while the configuration cannot be read. Empty when all was read.
std::string texto_carga(const InformeCarga& informe);

/// Tables as a fresh `Sistema` holds them: empty tables and lists, single
/// records at their defaults; the status text goes nowhere (benchmarks, tests).
TablasCatalogo tablas_nuevas(std::filesystem::path carpeta = {});

/// A start-up progress text before the entry `i` of `n`: the phase's moon,
/// three spaces, i / n × 100 in single precision with one decimal, "%".
std::string texto_avance(std::string_view luna, std::size_t i, std::size_t n);
/// The catalogue's: "🌔   " and the percentage ("🌔   33.3%").
std::string texto_progreso(std::size_t i, std::size_t n);

/// The load; its result is that of writing "cat" back, or the error of
/// reading it. `informe`, when given, receives what could not be read.
Resultado<void> cargar_catalogo_local(const TablasCatalogo& tablas, InformeCarga* informe = nullptr);

}  // namespace basedatos
