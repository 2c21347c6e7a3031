#pragma once
// Pre-accounts and pre-payments through the cloud: fetching the two held
// lists and one pre-account's detail, turning a pre-account into an open
// account whose lines go to the kitchen at once (acceptance), and the job
// that closes such an account once it is paid.
//
// Every cloud step goes first; local records change only after a good reply.
// An acceptance reserves its `id_prc` in `Contexto.precuentas_aceptadas`
// before it tells the cloud, so the pre-account viewer and the day routine
// can never make two accounts of one pre-account (the cloud keeps listing it
// as pending until a refresh succeeds).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basedatos/acciones_ventas.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/precuentas.hpp"
#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace modelo::menus {
struct Articulo;
}

namespace basedatos::precuentas {

/// A top-level article with quantity 0 whose sub-articles cannot be priced
/// per unit: article id, pre-account id.
inline constexpr std::string_view ERROR_CANTIDAD_CERO = "Cantidad 0 en el artículo {} de la precuenta {}";
/// A pre-account this run has accepted already, or is accepting: its id.
inline constexpr std::string_view ERROR_YA_ACEPTADA = "La precuenta {} ya fue aceptada";
/// The lifetime of the green toast with a cloud reply, in ms.
inline constexpr float DURACION_RESPUESTA_MS = 10000.0f;
/// The lifetime of a red toast for an error the operation used to drop.
inline constexpr float DURACION_ERROR_MS = 6000.0f;

// ---------------------------------------------------------------------------
// The held lists and the detail
// ---------------------------------------------------------------------------

/// Fetches the pending pre-account list (body null) and replaces the held
/// one; a failure leaves it as it was.
Resultado<void> obt_precuentas(const sistema::Contexto& ctx);

/// Fetches the pre-payment list (body null) and replaces the held one; a
/// failure leaves it as it was.
Resultado<void> obt_prepagos(const sistema::Contexto& ctx);

/// Fetches the detail of one pre-account (body {"id_prc": id}).
Resultado<DetallePrecuenta> obt_detalle_precuenta(const sistema::Contexto& ctx, std::int32_t id_prc);

/// The refresh that the external-apps option starts: pre-payments, then,
/// only when they came, pre-accounts; the first error as a red toast
/// without lifetime.
void refrescar_listas(const sistema::Contexto& ctx);

// ---------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------

/// The sub-lines of a line from its sub-articles, in order: quantity as
/// given, unit amount = `monto` ÷ `cant_linea` (the top-level quantity at
/// every depth), measure and tax rates from the catalogue (0 when the
/// article is missing), one Manual note when it has notes.
Resultado<std::vector<cuentas::SubPartida>> subpartidas_de_subarticulos(
    const sistema::Contexto& ctx, const sistema::PorId<modelo::menus::Articulo>& articulos,
    std::vector<SubArticulo> subarts, const Decimal& cant_linea);

/// Fetches the pre-account's detail and builds its account: one line per
/// article (`mult` its quantity, `cant` 1), the order's discount as one
/// account discount, the origin record, amounts computed. Nothing is saved
/// or registered.
Resultado<cuentas::Cuenta> crear_cuenta(const sistema::Contexto& ctx, apps::Precuenta entrada);

// ---------------------------------------------------------------------------
// Acceptance and closing
// ---------------------------------------------------------------------------

/// Accepts the pre-account: reserves its id (refused when already taken),
/// converts it, tells the cloud {"id_prc", "id_c", "tiempo_preparacion"};
/// then saves, registers and sends the account to the kitchen, prints its
/// ticket when `impr_tick_acept_appex` is set (through `acciones`), and
/// refreshes the list. The result is the cloud's reply text, or the first
/// error; a failed conversion or reply frees the id and changes nothing. A
/// failed save is shown (red toast, stderr) and the acceptance goes on.
Resultado<std::string> aceptar_precuenta(const sistema::Contexto& ctx, apps::Precuenta entrada,
                                         std::uint32_t tiempo_preparacion, const AccionesVentas& acciones = {});

/// The job that closes the account of an accepted pre-account: registers
/// the app's payment when the account still lacks one of its payment type,
/// checks the logical payments, tells the cloud {"id_prc", "id_c"}, closes
/// the account (`paneles::ventas::cuenta::pagos::lanzar_cerrar_desde_precuenta`),
/// shows the reply and refreshes the list. Reports through toasts only: an
/// account found closed when the payment is registered is refused with text
/// 369 "Cuenta cerrada"; a failed save of the close, after the cloud was
/// told, is a red toast without lifetime.
void cerrar_cuenta_de_precuenta(const sistema::Contexto& ctx, const sistema::Parte<cuentas::Cuenta>& cuenta,
                                const AccionesVentas& acciones = {});

}  // namespace basedatos::precuentas
