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

#include "basedatos/videos.hpp"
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

/// The catalogue tables of the shared state, one part per kind, named after
/// the kind (the same parts as in `Sistema`).
struct TablasCatalogo {
  sistema::Parte<modelo::pandora::Identidad> identidad;
  sistema::Parte<modelo::config::Configuracion> configuracion;
  sistema::Parte<modelo::terminales::Terminales> terminales;
  sistema::Parte<modelo::impresoras::Impresoras> impresoras;
  sistema::Parte<librerias::MapaOrdenado<std::int32_t, videos::Video>> videos;
  sistema::Parte<modelo::archivos::ArbolImagenes> arbol_imagenes;
  sistema::Parte<modelo::articulos::TablaCategorias> articulos_cat;
  sistema::Parte<modelo::menus::TablaArticulos> articulos;
  sistema::Parte<modelo::articulos::TablaMedidas> medidas;
  sistema::Parte<modelo::pisos::Pisos> pisos;
  sistema::Parte<modelo::menus::TablaMenus> menus;
  sistema::Parte<modelo::ambitos::TablaAmbitos> ambitos;
  sistema::Parte<modelo::recetas::Receta> recetas;
  sistema::Parte<modelo::ambitos::TablaModosOrden> modos_orden;
  sistema::Parte<modelo::catalogo::TablaTiposPago> tipos_pago;
  sistema::Parte<modelo::anulaciones::TiposAnulacion> tipo_anulacion_art;
  sistema::Parte<modelo::catalogo::TablaCatImpr> tipo_impresoras;
  sistema::Parte<modelo::catalogo::TablaCatVid> tipo_videos;
  sistema::Parte<modelo::permisos::Permisos> permisos;
  sistema::Parte<modelo::usuarios::Usuarios> usuarios;
  sistema::Parte<modelo::usuarios::UsuariosHll> usuarios_hll;
  sistema::Parte<modelo::clientes::Clientes> clientes;
  sistema::Parte<modelo::descuentos::TablaDescuentos> descuentos;
  sistema::Parte<modelo::servicios::TablaServExtras> servicios_extras;
  sistema::Parte<modelo::empleados::Empleados> empleados;
  sistema::Parte<modelo::empleados::EmpleadosHll> empleados_hll;

  sistema::Parte<IndiceCatalogo> indice_catalogo;
  /// Set while the configuration table cannot be read (from a load that
  /// found it, or "cat", unreadable, until one loads it): the terminal's
  /// role is not known. Null: not kept between loads.
  sistema::Parte<bool> configuracion_ilegible;
  sistema::Parte<std::string> version_imagenes;  // version of the picture list last stored
  /// Sets the start-up status text (under the sync state's lock, then the text's).
  std::function<void(const std::string&)> texto_arranque;
  std::shared_ptr<librerias::Reloj> reloj;  // dates the set-aside copies; null: the process clock
  std::filesystem::path carpeta;            // the data folder "cat" and the tables lie below
};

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
/// records at their defaults; the status text goes nowhere.
TablasCatalogo tablas_nuevas(std::filesystem::path carpeta = {});

/// The progress text before the entry `i` of `n`: "🌔   " and i / n × 100
/// in single precision with two decimals, then "%".
std::string texto_progreso(std::size_t i, std::size_t n);

/// The load; its result is that of writing "cat" back, or the error of
/// reading it. `informe`, when given, receives what could not be read.
Resultado<void> cargar_catalogo_local(const TablasCatalogo& tablas, InformeCarga* informe = nullptr);

}  // namespace basedatos
