#pragma once
// The account screen: its value (`PantallaCuenta`), the working state of the
// loaded account (`CuentaEnPantalla`) with one slot per dialog, and the
// frame's pieces.
//
// One frame (`panel`): the bottom strip (table label, "Crear cuenta", one
// tab per open account that belongs with the screen), the new-account
// dialog, the pending load, then, while an account is loaded, the body
// (`cuerpo`): account view at the left, action bar along the top with the
// exit button at its right end, line-editing toolbar, diner and course
// columns, and the catalogue; then the open dialogs, in slot order.
//
// The screen is installed for a table (the floor map, moved lines, jobs
// that open an account) or held by the main menu's counter-sales view,
// which draws it with `panel` for this terminal's accounts without a table.
//
// Dialog slots: see ranuras.hpp for the ones whose dialogs are not built
// yet and how a dialog is plugged in.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/ui_teclado_completo.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "interface/pantalla.hpp"
#include "modelo/menus.hpp"
#include "modelo/pisos.hpp"
#include "paneles/ventas/cuenta/ranuras.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

/// The account view's state (the account screen's and the closed-accounts
/// screen's).
struct EstadoVistaCuenta {
  controles_ui::ModalEntrada entrada;   // the name dialog "editar nombre de la cuenta"
  CuentaCompartida cuenta;              // the account drawn
  bool desplazar_al_final = false;      // one-shot: scroll the list to its end after the next draw
  std::uint8_t modo_vista = 0;          // right-hand text of the lines: 0 amount, 1 user, 2 mode, 3 time
};

/// A category entered below the chosen top-level one.
struct PasoRuta {
  std::string id, nom;
  controles_ui::Color color_fnd, color_txt;
  friend bool operator==(const PasoRuta&, const PasoRuta&) = default;
};

/// Search results: category path → matching menu entries, in walk order.
using Resultados = librerias::MapaOrdenado<std::string, std::vector<modelo::menus::ArticuloElemento>>;

/// The working state of the loaded account.
struct CuentaEnPantalla {
  controles_ui::ModalEntradaNumerica entrada_valor;  // quantity, multiplier, unit price
  std::optional<ModalInfoCuenta> modales_datos;
  EstadoVistaCuenta vista;
  controles_ui::ModalEntrada entrada_nota;           // the selected line's note
  std::optional<ModalDescuentoNuevo> modal_descuento_nuevo;
  std::optional<ModalDescuentos> modal_descuentos;
  std::optional<ModalTrasladar> modal_trasladar;
  std::string id_cuenta;                             // key of the account in the open-accounts map
  std::string categoria_sel;                         // chosen top-level category; empty: the first
  std::vector<PasoRuta> ruta;                        // categories entered below it
  std::string busqueda;                              // the "Buscar" text
  std::optional<ModalPagos> modal_pagos;
  std::optional<ModalAnularPartidas> modal_anular;
  std::optional<ModalServiciosExtras> modal_servicios_extras;
  CuentaCompartida cuenta;                           // the account, as held in the map
  std::unique_ptr<Prepartida> modal_modificadores;   // the modifiers dialog's line
  sistema::Parte<Resultados> resultados = sistema::nueva_parte<Resultados>();
  basedatos::cuentas::IndiceArticulos indice_articulos;  // the account's per-article sums
  std::uint32_t mod_ord_actual = 0;                  // order mode of lines added from now on
  std::uint32_t comensal_actual = 0;                 // diner of new lines (0: none)
  std::uint32_t tiempo_actual = 0;                   // course of new lines (0: none)
  bool con_mesa = false;                             // opened for a table
  bool busqueda_cambio = false;                      // the search text changed in this frame
  float reserva_catalogo = 0;                        // width of the diner and course columns not shown now
  bool prepartida_del_cuadro = false;                // `modal_modificadores` came from a tap of this frame
  bool barra_al_inicio = true;                       // the edit bar not drawn yet: it opens at its start
};

/// The account screen.
struct PantallaCuenta : interface::Pantalla {
  std::optional<CuentaEnPantalla> cargada;          // the loaded account; none until a load
  std::optional<modelo::pisos::Mesa> mesa;          // the table it was opened for; none: counter sales
  std::optional<ModalNuevaCuenta> modal_nueva_cuenta;
  std::optional<std::string> id_por_cargar;         // account to load at the next opportunity
  bool puede_crear = false;                         // "Crear cuenta" is offered
  std::string id_cuenta;                            // the account shown; empty until one is loaded
  bool crear_pedido = false;                        // "Crear cuenta" was pressed and not yet served

  /// The whole window: a central panel whose content is the screen.
  void mostrar(sistema::Contexto& ctx) override;
};

/// A new screen: for the given account, else for the first open account
/// that belongs with it (map order); "Crear cuenta" offered when `ofrecer`
/// and the user holds "v.abr".
PantallaCuenta nueva_pantalla(const sistema::Contexto& ctx, std::optional<std::string> id_cuenta,
                              std::optional<modelo::pisos::Mesa> mesa, bool ofrecer);

/// Whether an open account belongs with a screen: not closed, and on the
/// screen's table; with no table, on no table, not from an ordering app and
/// opened on this terminal (`id_disp`).
bool pertenece(const basedatos::cuentas::Cuenta& cuenta, const std::optional<modelo::pisos::Mesa>& mesa,
               std::int32_t id_disp);

/// One frame of the screen in the current window's content region.
void panel(PantallaCuenta& pantalla, sistema::Contexto& ctx);

/// The working state of a newly loaded account (under its lock: the
/// article index rebuilt, the order mode, diner and course derived).
CuentaEnPantalla cargar_cuenta(const sistema::Contexto& ctx, CuentaCompartida cuenta, bool con_mesa);

/// The body of a loaded account: the panels, then the open dialogs.
void cuerpo(CuentaEnPantalla& c, sistema::Contexto& ctx);

/// Puts the line of an accepted modifiers dialog into the account: built
/// under the article table with the current diner and course, then
/// inserted under the account's lock (refused on a closed account); the
/// list then shows its end.
void agregar_prepartida(const sistema::Contexto& ctx, CuentaEnPantalla& c, const Prepartida& pp);

/// The content of the bar's right panel: the button text 19 "Crear cuenta".
void panel_crear_cuenta(sistema::Contexto& ctx, PantallaCuenta& pantalla);

/// The row of the strip: for each open account that belongs with the
/// screen, in the map's order, a selectable label with its `nom`, selected
/// for the account shown; a click makes it the account to load.
void fila_cuentas(sistema::Contexto& ctx, PantallaCuenta& pantalla,
                  controles_ui::desplazamiento::FilaHorizontal& fila);

/// The exit button (tables only): refused with text 102 while a line is
/// unsent, else back to the main menu.
void boton_salir(sistema::Contexto& ctx, CuentaEnPantalla& c);
/// The diner column: "👤" and one button per diner.
void selector_comensal(sistema::Contexto& ctx, CuentaEnPantalla& c);
/// The course column: "🕐" and "T1" … "T4".
void selector_tiempo(CuentaEnPantalla& c);

/// Ruling of every change the screen makes: a closed account is not
/// edited. True (and the red toast text 369 "Cuenta cerrada") when
/// `cuenta` is closed; the caller holds its lock.
bool refusar_cerrada(const sistema::Contexto& ctx, const basedatos::cuentas::Cuenta& cuenta);

/// A red toast of text `id_texto` (or of `texto`) for 6000 ms.
void aviso(const sistema::Contexto& ctx, std::uint32_t id_texto);
void aviso_texto(const sistema::Contexto& ctx, std::string_view texto);

}  // namespace paneles::ventas::cuenta
