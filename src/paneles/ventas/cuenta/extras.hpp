#pragma once
// The service-extras dialog "modal servicios extras": the account's
// service extras with their total, cancelling one after a confirmation, the
// catalogue's active service extras as buttons; an editable one first
// opens "modal servicio extra nuevo" for its modality and value. Adding
// runs as a background account action, cancelling on the interface thread;
// a closed account is refused with "Cuenta cerrada", and an extra already
// active on the account with "Servicio extra ya registrado", at the tap
// and again inside the change.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "modelo/servicios.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

using CuentaCompartida = sistema::Parte<basedatos::cuentas::Cuenta>;

/// The confirmation that asks whether to cancel a service extra.
inline constexpr std::string_view ID_CONFIRMAR_ANULAR_SERVICIO = "2710f351-e0d2-48a1-9b26-a860f207c31c";

/// The entry dialog of an editable service extra.
struct ModalServicioExtraNuevo {
  std::string valor;                   // typed value, from the definition's
  modelo::servicios::ServExtra servicio;  // copy of the definition; the modality buttons change it
  sistema::Parte<bool> cerrar = sistema::nueva_parte<bool>(false);  // shared with the adding action
  CuentaCompartida cuenta;
  std::int32_t id_srvex = 0;           // its key in the catalogue
};

/// The service-extras dialog.
struct ModalServiciosExtras {
  std::string seleccionado;            // key of the extra whose cancellation is asked
  std::optional<ModalServicioExtraNuevo> nuevo;
  CuentaCompartida cuenta;
  bool regresar = false;               // "Regresar": the screen drops the state
};

ModalServiciosExtras nuevo_modal_servicios_extras(CuentaCompartida cuenta);

/// Whether the account holds an active service extra of that catalogue id
/// (the caller holds its lock).
bool servicio_registrado(const basedatos::cuentas::Cuenta& cuenta, std::int32_t id_srvex);

void mostrar_modal_servicios_extras(ModalServiciosExtras& m, sistema::Contexto& ctx);
void cuerpo_servicios_extras(ModalServiciosExtras& m, sistema::Contexto& ctx);
void tabla_servicios_extras(ModalServiciosExtras& m, sistema::Contexto& ctx);
/// The catalogue's active service extras, in the catalogue's order.
std::vector<std::pair<std::int32_t, modelo::servicios::ServExtra>> servicios_ofrecidos(const sistema::Contexto& ctx);
void servicios_extras_catalogo(ModalServiciosExtras& m, sistema::Contexto& ctx,
                               const std::vector<std::pair<std::int32_t, modelo::servicios::ServExtra>>& ofrecidos);

/// A catalogue tap: refused when already active; an editable one opens the
/// entry dialog; a fixed one is added at once (background account action).
void lanzar_agregar_servicio_extra_catalogo(ModalServiciosExtras& m, const sistema::Contexto& ctx,
                                            std::int32_t id_srvex, modelo::servicios::ServExtra definicion);

void mostrar_modal_servicio_extra_nuevo(ModalServiciosExtras& m, sistema::Contexto& ctx);
void cuerpo_servicio_extra_nuevo(ModalServicioExtraNuevo& n, sistema::Contexto& ctx);
void botones_servicio_extra_nuevo(ModalServicioExtraNuevo& n, sistema::Contexto& ctx);
/// "Aceptar": the value's checks (217, 223 / 112; no upper limit), then the
/// adding action, which sets `cerrar` once it has run.
void lanzar_agregar_servicio_extra(ModalServicioExtraNuevo& n, const sistema::Contexto& ctx);

}  // namespace paneles::ventas::cuenta
