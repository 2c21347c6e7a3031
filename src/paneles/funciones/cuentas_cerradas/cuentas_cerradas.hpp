#pragma once
// The closed-accounts screen: the accounts closed on one business date, each
// with a button that opens its viewer (the account, "Imprimir" with its print
// count, "Facturar", "Reabrir cuenta", "Regresar"); and the reopening of a
// closed account once the cloud has accepted it.
//
// On a terminal that is not the local server the screen refreshes its
// records from the local server when it opens and after each accepted date,
// the viewer opens after a pull (showing the server's copy), and a reopening
// runs between a pull and a push under the sync layer's turn.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "basedatos/cuentas.hpp"
#include "interface/pantalla.hpp"
#include "paneles/reportes/marco.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/compartido.hpp"

namespace paneles::funciones::cuentas_cerradas {

using basedatos::cuentas::Cuenta;
using CuentaCompartida = ::sistema::Parte<Cuenta>;
using Bandera = ::sistema::Parte<bool>;

inline constexpr std::string_view NOMBRE = "cuentas cerradas";

/// A reopening in flight: held by every step of it (launcher, worker, the
/// change); when the last copy goes, the dialog's `ocupado` is lowered.
using EnCurso = std::shared_ptr<void>;

/// The reopen dialog's state.
struct DialogoReabrir {
  std::string motivo;      // the reason typed, empty at first
  Bandera cerrar_visor;    // the viewer's close flag
  CuentaCompartida cuenta;
  bool cerrar = false;     // set by the dialog's "Regresar"
  Bandera ocupado = ::sistema::nueva_parte<bool>(false);  // a reopening of this dialog runs
};

/// The viewer of one account.
struct VisorCuentaCerrada {
  CuentaCompartida cuenta;  // the same object as in the account map
  Bandera cerrar;           // set to close the viewer on the next frame
  std::optional<DialogoReabrir> reabrir;
  paneles::ventas::cuenta::EstadoVistaCuenta vista;  // the account view's own state, on `cuenta`
};

/// A fresh viewer of `cuenta`: its close flag clear, no reopen dialog, the
/// view on the first mode and none of the account's lines selected.
VisorCuentaCerrada nuevo_visor(CuentaCompartida cuenta);

using Modales = ::sistema::Parte<std::optional<VisorCuentaCerrada>>;

class CuentasCerradas final : public interface::Pantalla {
 public:
  explicit CuentasCerradas(reportes::EstadoReporte e);
  void mostrar(::sistema::Contexto& ctx) override;

  reportes::EstadoReporte estado;  // the date and the selector ("cuentas cerradas")
  Modales modales;                 // the open viewer, shared with the client job
};

/// The screen on the current business date, with the refresh due and no viewer.
CuentasCerradas nueva(const ::sistema::Contexto& ctx);
/// Installs the screen (the functions panel's "Cuentas Cerradas" entry).
void abrir(const ::sistema::Contexto& ctx);

/// One frame of the screen.
void lista(::sistema::Contexto& ctx, CuentasCerradas& pantalla);

/// The list's walk: under the map's lock, `visitar` for each closed account
/// of `fecha` in map order, with that account locked (one at a time).
void recorrer_cerradas(const ::sistema::Contexto& ctx, reportes::Fecha fecha,
                       const std::function<void(const CuentaCompartida&, const Cuenta&)>& visitar);

/// The rows: under the map's lock, each closed account of `fecha` in map
/// order, one account locked at a time.
void filas(::sistema::Contexto& ctx, CuentasCerradas& pantalla, const float (&c)[7]);

/// The document button's action: on the local server the viewer at once;
/// elsewhere a job that pulls, opens the viewer on the pulled account and
/// pushes.
void abrir_visor(const Modales& modales, const ::sistema::Contexto& ctx, CuentaCompartida cuenta);
void abrir_visor_cliente(const ::sistema::Contexto& ctx, Modales modales, CuentaCompartida cuenta);

/// Draws the viewer and the reopen dialog; true when the viewer must go.
bool mostrar_modales(::sistema::Contexto& ctx, VisorCuentaCerrada& visor);

/// The viewer's action bar. Its "Facturar" starts the invoicing job in the
/// background-worker slot (`paneles::facturacion::iniciar_factura`, status
/// "Cargando").
void acciones_cuenta(VisorCuentaCerrada& visor, ::sistema::Contexto& ctx);

// --- reopening --------------------------------------------------------

/// What `reabrir` is handed once the cloud accepted the reopening.
struct SolicitudReapertura {
  std::string motivo;   // as typed, possibly empty
  std::string mensaje;  // the cloud's reply, shown in green
  Bandera cerrar;       // the viewer's close flag
  CuentaCompartida cuenta;
  EnCurso en_curso;     // the dialog's in-flight mark, released with the change
};

/// Reopens the account: on the local server at once (on the caller's
/// thread); elsewhere in a job between a pull and a push. The account is
/// locked once: `cerrado` false, a `Reapertura` (reason, now, user,
/// terminal) appended, saved without expiry. A failed save is posted in red
/// (6 s) and the change stays in memory. Then the log entry (event Cuenta,
/// "<id>, Reapertura, <reason>"), `mensaje` in green (10 s) and the viewer's
/// close flag.
void reabrir(const ::sistema::Contexto& ctx, SolicitudReapertura s);
void reabrir_cliente(const ::sistema::Contexto& ctx, SolicitudReapertura s);

/// The reopen dialog's body: a refusal for an account from an ordering app's
/// pre-account; otherwise "Motivo", "Regresar" and "Aceptar".
void dialogo_reabrir(::sistema::Contexto& ctx, DialogoReabrir& d);
/// "Aceptar": the request body {"id_c", "motivo"} and the launcher. Does
/// nothing while an earlier press of the same dialog is still in flight
/// (`ocupado`, raised here and lowered when its last step ends).
void solicitar_reapertura(DialogoReabrir& d, const ::sistema::Contexto& ctx);
/// The launcher: on the local server, a closed account starts the worker
/// (status "Reabriendo"), an open one is refused with "La cuenta ya se
/// encuentra abierta"; elsewhere the same check and start between a pull and
/// a push.
void lanzar_reabrir(const ::sistema::Contexto& ctx, std::string motivo, Bandera cerrar, CuentaCompartida cuenta,
                    EnCurso en_curso = {});
/// The worker: asks the cloud; its refusal is posted in red without
/// lifetime and nothing changes; its acceptance reopens the account.
void tarea_reabrir(const ::sistema::Contexto& ctx, const std::string& id_c, std::string motivo, Bandera cerrar,
                   CuentaCompartida cuenta, EnCurso en_curso = {});

}  // namespace paneles::funciones::cuentas_cerradas
