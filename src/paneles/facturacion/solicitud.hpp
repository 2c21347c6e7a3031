#pragma once
// Electronic invoicing of a closed account through the cloud: the invoicing
// job that asks whether the account is invoiced and prepares the country's
// form, the two forms (Mexico: CFDI data with three fiscal catalogues;
// Guatemala: NIT, name and address), the fiscal-data lookups that fill a
// form from the customer's tax id, and the invoice requests.
//
// Every job here runs in the application's worker slot (one at a time; a
// start while a worker runs is dropped without a message) and posts a
// failed request as a red toast without lifetime with the request's text.
// Locks are taken one at a time and never across a request: the account
// (its id), the installation record (the country), the pending-invoice
// part (to store the modal), a form (copied before a request, filled
// after a lookup), the `facturado` flag.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "librerias/mapa_ordenado.hpp"
#include "librerias/resultado.hpp"
#include "modelo/facturacion.hpp"
#include "paneles/facturacion.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::facturacion {

/// A fiscal catalogue: code → description, in the order the cloud sent.
using CatalogoFiscal = librerias::MapaOrdenado<std::string, std::string>;
using CuentaCompartida = sistema::Parte<basedatos::cuentas::Cuenta>;
using FormularioMex = sistema::Parte<modelo::facturacion::DatosFacturaMex>;
using FormularioGtm = sistema::Parte<modelo::facturacion::DatosFacturaGtm>;

/// The Mexican form with its three catalogues (fixed while it lives).
class DialogoFacturaMex final : public DialogoFactura {
 public:
  CatalogoFiscal regimenes;    // fiscal regimes
  CatalogoFiscal formas_pago;  // payment forms
  CatalogoFiscal usos_cfdi;    // uses of the invoice
  FormularioMex formulario;    // shared with the lookup and invoice jobs

  void mostrar(sistema::Contexto& ctx) override;
  void facturar(const sistema::Contexto& ctx, sistema::Parte<bool> facturado) override;
};

/// The Guatemalan form.
class DialogoFacturaGtm final : public DialogoFactura {
 public:
  FormularioGtm formulario;  // shared with the lookup and invoice jobs

  void mostrar(sistema::Contexto& ctx) override;
  void facturar(const sistema::Contexto& ctx, sistema::Parte<bool> facturado) override;
};

/// The invoicing job (run inside a worker its caller started with status
/// text 311 "Cargando"): the status request {"id_c"}; then by the
/// installation's country: CRI and SLV are refused with text 362 "No
/// habilitado para facturar"; MEX fetches the three catalogues; GTM makes a
/// fresh form. On success the pending-invoice part holds the new modal
/// (replacing any), in the state the status reply gave.
void lanzar_factura(const CuentaCompartida& cuenta, const sistema::Contexto& ctx);

/// The invoicing job that "Facturar" starts (the payments dialog's at
/// closing, the closed-accounts viewer's). The application sets it to
/// `lanzar_factura`; tests put recording doubles in. None set, the job only
/// posts "Facturación no disponible" (red, without lifetime).
using LanzarFactura = std::function<void(const sistema::Contexto&, CuentaCompartida)>;
void poner_lanzar_factura(LanzarFactura f);
inline constexpr std::string_view SIN_FACTURACION = "Facturación no disponible";

/// Starts the invoicing job set with `poner_lanzar_factura` in the worker
/// slot with status text 311 "Cargando": what the payments dialog's
/// "Facturar" at closing and the closed-accounts viewer call. False when
/// another worker runs.
bool iniciar_factura(const sistema::Contexto& ctx, CuentaCompartida cuenta);

/// The three Mexican catalogues, one request after the other (regimes,
/// payment forms, CFDI uses, each with the body null), and a fresh form for
/// `id_c`; the first failing request's text ends it.
Resultado<std::unique_ptr<DialogoFacturaMex>> obtener_catalogos(const sistema::Contexto& ctx, std::string id_c);

/// A fresh Guatemalan form: `id_c`, `nit` "CF", every other field empty.
FormularioGtm nuevo_formulario(std::string id_c);

/// The dialogs' "Facturar": starts the invoice request of the form in the
/// worker slot with status text 226 "Consultando". The form is sent as it
/// stands, unchecked. False when another worker runs.
bool facturar(const DialogoFacturaMex& dialogo, const sistema::Contexto& ctx, sistema::Parte<bool> facturado);
bool facturar_gtm(const DialogoFacturaGtm& dialogo, const sistema::Contexto& ctx, sistema::Parte<bool> facturado);

/// The invoice request jobs: the form copied and sent whole; the reply's
/// `es_facturado` goes into `facturado`. A failure leaves flag and form.
void enviar_factura(const FormularioMex& formulario, const sistema::Parte<bool>& facturado,
                    const sistema::Contexto& ctx);
void enviar_factura_gtm(const FormularioGtm& formulario, const sistema::Parte<bool>& facturado,
                        const sistema::Contexto& ctx);

/// The fiscal-data lookups, {"rfc": tax id} for both countries. Mexico
/// replaces `razon`, `cp`, `reg_fiscal` and `correo`; Guatemala `nombre`,
/// the whole `direccion` and `correo`. What the operator typed there is
/// overwritten; the tax id and the other fields keep their values.
void consultar_rfc(const FormularioMex& formulario, const sistema::Contexto& ctx);
void consultar_nit(const FormularioGtm& formulario, const sistema::Contexto& ctx);

/// Starts a lookup in the worker slot with status text 226 "Consultando";
/// false (nothing started) while another worker runs.
bool iniciar_consulta_rfc(const FormularioMex& formulario, const sistema::Contexto& ctx);
bool iniciar_consulta_nit(const FormularioGtm& formulario, const sistema::Contexto& ctx);

/// The invoice-ticket print job: asks the cloud for the account's ticket
/// template with {"id_c"} and prints the returned array on this terminal's
/// default printer, logo first; a failure of either step is a red toast.
void imprimir_plantilla(const sistema::Contexto& ctx, const std::string& id_c);

/// Starts `imprimir_plantilla` in the worker slot with status text 226
/// "Consultando"; false while another worker runs.
bool iniciar_imprimir_plantilla(const sistema::Contexto& ctx, std::string id_c);

}  // namespace paneles::facturacion
