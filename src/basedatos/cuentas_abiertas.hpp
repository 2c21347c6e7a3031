#pragma once
// The open accounts: the shared map `CuentasAbiertas` of the context, the
// creation of a new empty account, the registration of an account built
// elsewhere (received from another terminal, made from a pre-account), the
// lookup of a table's open account, the two operations that add or replace
// a line, the per-article unit counts, and the save of one account.
//
// Lock order: the map before any account; an account's lock is never held
// while waiting for the map. Inside an account's lock only small parts are
// taken, one at a time and briefly: the id generator, the day counters, the
// installation record, the session user, the catalogue tables.
//
// Every operation that changes an account works on a copy and commits it
// only when the whole change, recomputation included, has succeeded: an
// amount that does not fit the decimal type leaves the account as it was and
// comes back as an error text. A failed save keeps the change in memory and
// is returned to the caller, which shows it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "basedatos/cuentas.hpp"
#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

/// Deepest nesting of sub-lines that a line built or accepted here may have.
/// The JSON reader reads about 60 levels of sub-lines inside a saved account;
/// this keeps a wide margin, so no saved account becomes unreadable.
inline constexpr std::size_t MAX_NIVELES_SUB_PARTIDAS = 32;

/// Error text of a line whose sub-lines nest deeper than allowed.
inline constexpr const char* ERROR_ANIDAMIENTO = "La partida anida sub-partidas a más de 32 niveles";

/// An account's entry in the open-accounts map.
struct CuentaRegistrada {
  std::string id;                 // the account's id, also its key
  sistema::Parte<Cuenta> cuenta;  // the shared handle; stays valid after the map is released
};

/// A new account: its entry, and the outcome of its first save. A failed
/// save leaves the account registered and in use.
struct CuentaNueva {
  std::string id;
  sistema::Parte<Cuenta> cuenta;
  Resultado<void> guardado;  // the first save's result
};

/// What the floor map shows of a table's open account.
struct CuentaMesa {
  std::string id;
  librerias::tiempo::Fecha fecha;  // of its opening stamp
  librerias::tiempo::Hora hora;    // of its opening stamp
  std::int32_t usu = 0;            // user of its opening stamp
  std::uint32_t num_impr = 0;      // tickets printed
};

// =============================================================================
// Small services of the sales logic
// =============================================================================

/// A new who-and-when stamp: now on the context's clock, the logged-in user
/// and this terminal. Takes the session user, then the installation record,
/// each briefly.
Responsable nuevo_sello(const sistema::Contexto& ctx);

/// The current business date (`dob` of the day counters), read under its lock.
librerias::tiempo::Fecha fecha_negocio(const sistema::Contexto& ctx);

/// Depth of the deepest sub-line below a list (0 for an empty list, 1 when
/// no sub-line has sub-lines of its own). Stops counting past `tope`.
std::size_t niveles_sub_partidas(const std::vector<SubPartida>& sub_partidas, std::size_t tope = SIZE_MAX);

/// Saves the account: kind `Cuentas`, its id as the file key; a closed
/// account expires 5 days after the business date, an open one never.
Resultado<void> guardar_cuenta(const sistema::Contexto& ctx, const Cuenta& cuenta);

/// Orders the lines by diner, then course, stably, when the account keeps
/// either separation; otherwise leaves them as they are.
void ordenar_partidas(Cuenta& cuenta);

// =============================================================================
// The open-accounts map
// =============================================================================

/// Creates, saves and registers a new empty account for the table (0 for
/// counter sales) and diner count. Fails, creating nothing, only when no id
/// can be issued; a failed save is in the result's `guardado`.
Resultado<CuentaNueva> nueva_cuenta(const sistema::Contexto& ctx, std::int32_t mesa, std::uint32_t comensales);

/// Puts an account into the map. A known id keeps its entry, its place and
/// its handle, and takes the given content (every holder of the handle sees
/// it) but for its printing mark; the entry's article counts are rebuilt
/// for it. An unknown id is appended.
CuentaRegistrada registrar_cuenta_abierta(const sistema::Contexto& ctx, Cuenta cuenta);
/// The same when `admitir`, asked with the map locked (and, for a known id,
/// the account too), says yes; none and nothing changed otherwise.
std::optional<CuentaRegistrada> registrar_cuenta_abierta(const sistema::Contexto& ctx, Cuenta cuenta,
                                                         const std::function<bool()>& admitir);
/// A held account takes new content (the caller holds its lock): its
/// article counts and its printing mark stay the ones its holders see, the
/// counts rebuilt for the new lines.
void reemplazar_cuenta_abierta(const sistema::Contexto& ctx, Cuenta& actual, Cuenta nueva);

/// The first account of the table in map order that is not closed.
std::optional<CuentaMesa> obt_cuenta_abierta_mesa(const sistema::Contexto& ctx, std::int32_t mesa);

/// Rebuilds the account's article counts: for each active line, its `mult`
/// on the unsent or the sent side of its article.
void reindexar_partidas(const Cuenta& cuenta);

// =============================================================================
// Adding and replacing lines (the caller holds the account's lock)
// =============================================================================

/// Appends a new selected line for the article (the only selected one),
/// orders the lines when the account separates them, and recomputes.
/// Saves nothing.
Resultado<void> agregar_partida(Cuenta& cuenta, const sistema::Contexto& ctx,
                                const sistema::PorId<modelo::menus::Articulo>& articulos, std::int32_t id_art,
                                const librerias::Decimal& pu, std::int32_t mod_ord, std::uint32_t comensal,
                                std::int32_t tiempo);

/// Replaces the first line with the same id in its place, or appends the
/// line; it becomes the only selected line. Orders and recomputes; saves
/// nothing. A line whose sub-lines nest deeper than allowed is refused.
Resultado<void> insertar_partida(Cuenta& cuenta, const sistema::Contexto& ctx, Partida partida);

}  // namespace basedatos::cuentas
