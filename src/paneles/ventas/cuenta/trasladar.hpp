#pragma once
// Moving the selected lines of an account to another open account: the
// move dialog "modal trasladar partidas" (a floor plan on which a table is
// chosen), the account selector "modal selector cuenta mesa" of the chosen
// table (one of its open accounts, or a new one made with the new-account
// dialog), and the three background account actions: choosing the table,
// moving, and keeping only the source's table.
//
// The move goes by the ids of the lines selected when "Trasladar" is
// pressed: the change selects the source's active sent lines with those
// ids, so a newer copy of the source pulled by a client's job still moves
// the same lines, and lines cancelled meanwhile move nothing.
//
// Locks: the selector slot on its own; the open-accounts map, then the
// source account, then the destination; the sessions and the session user
// on their own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "modelo/pisos.hpp"
#include "paneles/ventas/cuenta/nueva_cuenta.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

/// The account selector of a chosen table.
struct SelectorCuentaMesa {
  modelo::pisos::Mesa mesa;                       // the chosen table
  std::optional<std::string> cuenta_destino;      // the chosen account
  std::optional<ModalNuevaCuenta> nueva_cuenta;   // the new-account dialog over it
  bool terminado = false;                         // "Regresar" or "Trasladar" pressed
};

using RanuraSelector = sistema::Parte<std::optional<SelectorCuentaMesa>>;

/// The move dialog's state.
struct ModalTrasladar {
  sistema::Parte<basedatos::cuentas::Cuenta> cuenta;  // the source account
  RanuraSelector selector = sistema::nueva_parte<std::optional<SelectorCuentaMesa>>();  // filled by the table choice
  std::int32_t piso = 0;   // floor shown
  bool regresar = false;   // "Regresar" pressed: the owner drops the dialog
};

/// A move dialog for the account: the first floor of the floor table (0
/// when there is none), no selector.
ModalTrasladar nuevo_modal_trasladar(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> cuenta);

/// One frame of the move dialog with its selector and new-account dialog,
/// acting on their results.
void modal_trasladar_partidas(sistema::Contexto& ctx, ModalTrasladar& m);

/// The pieces.
void encabezado_trasladar(sistema::Contexto& ctx, ModalTrasladar& m);
void plano_destino(sistema::Contexto& ctx, ModalTrasladar& m);
void cuerpo_trasladar(sistema::Contexto& ctx, ModalTrasladar& m);
void cuerpo_selector_cuenta_mesa(sistema::Contexto& ctx, SelectorCuentaMesa& s);
void lista_cuentas_mesa(sistema::Contexto& ctx, SelectorCuentaMesa& s);
void botones_selector_cuenta_mesa(sistema::Contexto& ctx, SelectorCuentaMesa& s);

/// What the plan draws of one table: the table that stands for it (its
/// group's main table on the same floor), that table's open account's
/// user, and whether another user's session holds it.
struct MesaPlano {
  modelo::pisos::Mesa dibujada;   // the floor's own table (its place and shape)
  modelo::pisos::Mesa elegida;    // the table it stands for
  std::optional<std::int32_t> usuario_cuenta;  // user of its open account
  bool candado = false;           // held by another user's session
};
/// The tables of a floor as the plan draws them, with one pass over the
/// open accounts and one over the sessions.
std::vector<MesaPlano> mesas_plano(const sistema::Contexto& ctx, std::int32_t piso);

struct ArgsElegirMesa {
  modelo::pisos::Mesa mesa;   // the standing table
  RanuraSelector selector;
  sistema::Parte<basedatos::cuentas::Cuenta> origen;
};
/// The table choice: the table taken (a refusal shown), then the selector
/// opened, or the table given back (301 for another user's account with
/// "v.mesa_excl"; silently for a free table without "v.abr").
void lanzar_elegir_mesa_destino(const sistema::Contexto& ctx, ArgsElegirMesa args);

struct ArgsTrasladar {
  modelo::pisos::Mesa mesa;            // the destination's table
  std::string id_destino;
  sistema::Parte<basedatos::cuentas::Cuenta> origen;
  sistema::Parte<basedatos::cuentas::Cuenta> destino;
  std::vector<std::string> ids;        // the lines selected at launch
};
/// The move: the source's active sent lines with those ids moved; the
/// session keeps only the destination's table and the destination's screen
/// comes next. None of them left: nothing moved or saved, the session keeps
/// only the source's table, text 222.
void lanzar_trasladar(const sistema::Contexto& ctx, ArgsTrasladar args);

/// The session keeps only the source's table.
void lanzar_retener_mesa(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> origen);

}  // namespace paneles::ventas::cuenta
