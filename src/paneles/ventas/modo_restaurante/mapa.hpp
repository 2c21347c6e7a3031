#pragma once
// The restaurant view of the main menu: one floor at a time with its tables
// where they stand, the account open on each (who opened it, for how long,
// how many tickets were printed), who holds it and how tables are grouped;
// or, in place of a floor, the lost tables (tables that open accounts still
// name but that no floor holds any more).
//
// One frame (`pantalla`): the time, the per-frame lists (lost tables and the
// first open account of each table), the toolbar (the floor selector and the
// join and separate toggles), the lost-table list or the map, then the
// new-account dialog and the print-ticket question. A click on a table goes
// to `abrir_mesa` (abrir_mesa.hpp). Nothing drawn is kept between frames.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cuentas_abiertas.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/pisos.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/modo_restaurante/pisos.hpp"
#include "paneles/ventas/cuenta/ranuras.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::modo_restaurante {

/// Fills of the map frame, icon tints and badge colours.
inline constexpr controles_ui::Color kFondoMapa = controles_ui::rgb(0xF0, 0xF0, 0xF0);
inline constexpr controles_ui::Color kFondoMapaJunsep = controles_ui::rgb(0xFA, 0xE1, 0xE1);
inline constexpr controles_ui::Color kTintePropia = kTinteMesaPropia;
inline constexpr controles_ui::Color kTinteAjena = kTinteMesaAjena;
inline constexpr controles_ui::Color kFondoImpresiones = kFondoImpresionesMesa;
inline constexpr controles_ui::Color kFondoCandado = kFondoCandadoMesa;
inline constexpr controles_ui::Color kTinteGrupo = kTinteGrupoMesa;

/// The view's state, created by the main menu when the restaurant view is
/// chosen and dropped with it.
struct ModoRestaurante {
  /// The new-account dialog; a client job may fill it.
  sistema::Parte<std::optional<ModalNuevaCuenta>> modal_nueva_cuenta =
      sistema::nueva_parte<std::optional<ModalNuevaCuenta>>();
  librerias::tiempo::FechaHora ahora;  // taken at the start of every frame
  /// The main table chosen in join mode; a client job may fill it.
  sistema::Parte<std::optional<modelo::pisos::Mesa>> mesa_principal =
      sistema::nueva_parte<std::optional<modelo::pisos::Mesa>>();
  std::int32_t piso = 0;  // floor shown; -1: the lost tables
  std::uint8_t modo = 0;  // 0 normal, 1 join, 2 separate

  // Rebuilt every frame.
  std::vector<modelo::pisos::Mesa> mesas_perdidas;  // one per table id no floor holds
  /// The first open account of each table, in the open-accounts map's order.
  librerias::MapaOrdenado<std::int32_t, basedatos::cuentas::CuentaMesa> cuentas_mesa;
};

/// A fresh state: the first floor of the list (0 when there is none),
/// mode 0, empty slots.
ModoRestaurante nuevo_modo_restaurante(const sistema::Contexto& ctx);

/// The restaurant view as the main menu's sub-panel. Building it releases
/// the operator's tables.
std::unique_ptr<menu_principal::PanelMenu> nuevo_panel(const sistema::Contexto& ctx);

/// One frame of the whole view in `area`.
void pantalla(ModoRestaurante& estado, const sistema::Contexto& ctx, controles_ui::disposicion::Rect area);

/// Rebuilds the state's per-frame lists: with the open-accounts map and
/// then the floor list locked, each account that is not closed and names a
/// table (`ms` not 0) gives its table's first account and, when no floor
/// holds the table, one lost table (its id and a copy of the account's
/// `nom_ms`) the first time the id is seen.
void preparar_cuadro(ModoRestaurante& estado, const sistema::Contexto& ctx);

/// The floor selector block of the toolbar: nothing while `modo` is not 0;
/// else the floor buttons in a sideways scrolling row and, below it when
/// there are lost tables, "⚠  " and text 384 "Mesas Perdidas", selected
/// while `piso` is -1, whose click sets `piso` to -1.
void entrada_mesas_perdidas(const sistema::Contexto& ctx, std::uint8_t modo, std::int32_t& piso,
                            const std::vector<modelo::pisos::Mesa>& mesas_perdidas);

/// What the map shows for table `mesa` of `piso`.
struct VistaMesa {
  modelo::pisos::Mesa mostrada;  // the group's main table, or the table itself
  bool agrupada = false;         // the table belongs to a group on this floor
  bool principal = false;        // ... as its main table
  std::optional<basedatos::cuentas::CuentaMesa> cuenta;  // the shown table's open account
  bool retenida = false;         // a session holds the shown table
  std::string textura;           // the icon's texture (the fallback when the shape has none)
  std::shared_ptr<void> icono;   // that texture's handle; null when not even the fallback exists
  std::optional<controles_ui::Color> tinte;  // none: untinted
  std::string usuario;           // with an account: the opener's short name
  std::string tiempo;            // with an account: time since it was opened ("5 m")
};
VistaMesa vista_mesa(const ModoRestaurante& estado, const sistema::Contexto& ctx, const modelo::pisos::Piso& piso,
                     const modelo::pisos::Mesa& mesa);

/// The tables of floor `piso` in the area left (nothing when no floor has
/// that id). Each table is recorded as "mapa/<id>/mesa" with its badges
/// "nombre", "usuario", "tiempo", "impresiones", "candado", "grupo" and its
/// "icono" (label: the texture drawn) beside it.
void mapa_mesas(const sistema::Contexto& ctx, std::int32_t piso, ModoRestaurante& estado);

}  // namespace paneles::ventas::modo_restaurante
