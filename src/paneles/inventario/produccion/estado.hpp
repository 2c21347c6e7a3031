#pragma once
// Production orders: the state the production panel, its order viewer and
// its new-order dialog share, and the cloud jobs behind them.
//
// Nothing of production is kept on disk: every change is a request, and
// after every accepted change the order and the order list are read again,
// so the screens show what the cloud reports. Every job runs through the
// application's worker slot (status "Cargando"); a start while any worker
// runs is dropped without a message. Jobs lock one thing at a time, only to
// copy or to store, never across a request.
#include <optional>
#include <string>
#include <vector>

#include "basedatos/produccion.hpp"
#include "paneles/inventario/produccion/actualizar.hpp"
#include "librerias/resultado.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::inventario::produccion {

namespace bp = basedatos::produccion;

struct VisorOrden;
struct NuevaOrden;

/// The three shared slots of the production panel.
struct RanurasProduccion {
  sistema::Parte<std::vector<bp::InfCategorias>> ordenes;  // the order list, as the cloud sent it
  sistema::Parte<std::optional<VisorOrden>> visor;         // the open order viewer
  sistema::Parte<std::optional<NuevaOrden>> nueva;         // the open new-order dialog
  /// Three fresh slots: an empty list, no viewer, no dialog.
  static RanurasProduccion crear();
};

using Bandera = sistema::Parte<bool>;

/// One open order viewer.
struct VisorOrden {
  std::string id;                                         // the order id
  Bandera cerrar;                                         // true: dropped on the next frame
  RanurasProduccion ranuras;                              // so its jobs refresh the list and the viewer
  sistema::Parte<std::optional<bp::DetalleOrden>> detalle;  // filled by `cargar_detalle`; edited in place
};

/// One open new-order dialog.
struct NuevaOrden {
  std::string cantidad = "1";  // number of batches, as typed
  std::string id_grupo;        // chosen group's key
  std::string id_lote;         // chosen batch's key
  std::optional<bp::Lote> lote;  // copy of the chosen batch, for the preview
  Bandera cerrar;              // true: closed on the next frame
  RanurasProduccion ranuras;
  sistema::Parte<bp::Grupos> grupos;  // the groups reply, in its order
};

/// The fixed id of the cancel confirmation.
inline constexpr std::string_view kIdConfirmarCancelar = "e0018734-18c3-4d59-a95f-76af48ab053f";

}  // namespace paneles::inventario::produccion

namespace paneles::inventario::produccion {

// ---- the cloud steps (background threads) ----

/// Reads the viewer's order, then the list; stores the detail only when both
/// succeeded. The first failure is returned and nothing is stored.
Resultado<void> cargar_detalle(const VisorOrden& visor, const sistema::Contexto& ctx);
/// A fresh viewer for `id`, loaded; installed in `visor` (replacing any)
/// only when its load succeeded.
Resultado<void> consultar_orden(const sistema::Contexto& ctx, const RanurasProduccion& r, const std::string& id);

// ---- the jobs (each posts its outcome) ----

/// Sends the viewer's ingredient (or result) lines, line id → used quantity
/// (a later line with the same id wins), then reloads: green reply text only
/// when the reload succeeded, else the reload's red text.
void confirmar_ingredientes(const sistema::Contexto& ctx, const VisorOrden& visor);
void confirmar_resultados(const sistema::Contexto& ctx, const VisorOrden& visor);
void cancelar_orden(const sistema::Contexto& ctx, const VisorOrden& visor);
/// Reads the groups and installs a fresh new-order dialog in `nueva`.
void cargar_grupos(const sistema::Contexto& ctx, const RanurasProduccion& r);
/// Creates the order from the typed texts as they are, opens its viewer
/// and closes the dialog; a failure keeps the dialog open.
void crear_orden(const sistema::Contexto& ctx, std::string cantidad, std::string id_grupo, std::string id_lote,
                 Bandera cerrar, const RanurasProduccion& r);

// ---- launchers (interface thread; false when the worker slot refused) ----

bool lanzar_confirmar_ingredientes(const VisorOrden& visor, const sistema::Contexto& ctx);
bool lanzar_confirmar_resultados(const VisorOrden& visor, const sistema::Contexto& ctx);
/// Every frame while an open order is shown: once the cancel confirmation
/// is accepted, closes it and then launches the cancellation.
bool lanzar_cancelar_orden(const VisorOrden& visor, const sistema::Contexto& ctx);
bool lanzar_crear_orden(const NuevaOrden& nueva, const sistema::Contexto& ctx);
/// The "Nueva Orden" button's launcher.
bool lanzar_cargar_grupos(const RanurasProduccion& r, const sistema::Contexto& ctx);
/// A card's launcher: opens the order's viewer.
bool lanzar_consultar_orden(const RanurasProduccion& r, const sistema::Contexto& ctx, std::string id);
/// The panel's opening load of the order list: `tarea_actualizar_ordenes`
/// in the worker slot; nothing (and no message) while another worker runs.
bool lanzar_actualizar_ordenes(const RanurasProduccion& r, const sistema::Contexto& ctx);

}  // namespace paneles::inventario::produccion
