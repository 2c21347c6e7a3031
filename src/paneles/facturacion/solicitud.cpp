/*
 * Carries out the cloud side of invoicing as jobs for the single worker slot. The starters hand
 * over a closure holding shared handles or copies; the job then reads what it needs under a short
 * lock, makes its request unlocked and locks again only to store the reply. The window sees the
 * outcome through shared parts: the pending modal, the form that lookups fill and the `facturado`
 * flag that an invoice reply sets. A failed request ends its job with a red message before any of
 * these is changed.
 */
#include "paneles/facturacion/solicitud.hpp"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "basedatos/peticion_ws.hpp"
#include "librerias/impresion_escpos/plantilla.hpp"
#include "librerias/subhilo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::facturacion {

// The bodies of the status request (and of the ticket template) and of the
// lookups.
struct CuerpoIdCuentaFactura {
  std::string id_c;
};
// The pointer is unnamed and unread: its type alone selects the overload.
inline auto descriptor_json(const CuerpoIdCuentaFactura*) {
  return modelo::registro<CuerpoIdCuentaFactura>("CuerpoIdCuentaFactura",
                                                 modelo::requerido("id_c", &CuerpoIdCuentaFactura::id_c));
}
struct CuerpoConsultaFiscal {
  std::string rfc;
};
inline auto descriptor_json(const CuerpoConsultaFiscal*) {
  return modelo::registro<CuerpoConsultaFiscal>("CuerpoConsultaFiscal",
                                                modelo::requerido("rfc", &CuerpoConsultaFiscal::rfc));
}

namespace {

using sincronizador::PuntoNube;
namespace mf = modelo::facturacion;

void rojo_factura(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), std::nullopt, *ctx.reloj);
}

// Function-local statics are built on first use and their initialisation is thread-safe, so the
// mutex and the stored job exist whenever they are first asked for, even during another unit's
// static initialisation.
std::mutex& cerrojo_lanzar_factura() {
  static std::mutex m;
  return m;
}
// Returns a bare reference without locking; callers must hold `cerrojo_lanzar_factura` while they
// read or replace the function.
LanzarFactura& lanzar_factura_puesta() {
  static LanzarFactura f;
  return f;
}

Resultado<CatalogoFiscal> pedir_catalogo_fiscal(const sistema::Contexto& ctx, PuntoNube rol) {
  return basedatos::peticion_ws<CatalogoFiscal>(ctx, rol, sincronizador::SinCuerpo{});
}

}  // namespace

// The qualified name is needed: inside this class a plain `facturar` finds the member and hides
// the free function. The discarded result means a busy worker slot leaves no trace here.
void DialogoFacturaMex::facturar(const sistema::Contexto& ctx, sistema::Parte<bool> facturado) {
  (void)paneles::facturacion::facturar(*this, ctx, std::move(facturado));
}

void DialogoFacturaGtm::facturar(const sistema::Contexto& ctx, sistema::Parte<bool> facturado) {
  (void)facturar_gtm(*this, ctx, std::move(facturado));
}

// Everything the modal needs is built before the shared state is touched, so a failed request or a
// refused country returns with the pending modal as it was. An account that is already invoiced
// takes the same path, form included; the status only decides which view the window shows.
void lanzar_factura(const CuentaCompartida& cuenta, const sistema::Contexto& ctx) {
  // Copies the id and releases the account at the end of the statement, so it is not locked during
  // the requests.
  const std::string id_c = cuenta->bloquear()->id;
  auto estado = basedatos::peticion_ws<bool>(ctx, PuntoNube::puede_facturar, CuerpoIdCuentaFactura{id_c});
  // Tests whether the request succeeded, not what it answered: a successful reply of false goes
  // on, and `*estado` carries it into the modal.
  if (!estado) {
    rojo_factura(ctx, std::move(estado.error()));
    return;
  }
  const modelo::Pais pais = ctx.pandora->bloquear()->pais;
  std::unique_ptr<DialogoFactura> dialogo;
  // There is no default case: a value without a case would leave `dialogo` null and still store
  // the modal, which is why the window checks the pointer before using it.
  switch (pais) {
    case modelo::Pais::MEX: {
      auto mex = obtener_catalogos(ctx, id_c);
      if (!mex) {
        rojo_factura(ctx, std::move(mex.error()));
        return;
      }
      dialogo = std::move(*mex);
      break;
    }
    case modelo::Pais::GTM: {
      auto gtm = std::make_unique<DialogoFacturaGtm>();
      gtm->formulario = nuevo_formulario(id_c);
      dialogo = std::move(gtm);
      break;
    }
    case modelo::Pais::CRI:
    case modelo::Pais::SLV:
      rojo_factura(ctx, std::string(sistema::texto(ctx, 362)));
      return;
  }
  // Each modal gets a flag of its own, so a job that still holds the flag of a replaced modal
  // cannot mark this one as invoiced.
  ModalFacturacion m{cuenta, sistema::nueva_parte<bool>(*estado), std::move(dialogo), false};
  std::optional<ModalFacturacion> vieja;
  {
    auto g = ctx.modal_factura->bloquear();
    vieja = std::move(*g);
    *g = std::move(m);
  }
  // The replaced modal (its form and catalogues) is dropped outside the lock.
}

void poner_lanzar_factura(LanzarFactura f) {
  std::lock_guard g(cerrojo_lanzar_factura());
  lanzar_factura_puesta() = std::move(f);
}

bool iniciar_factura(const sistema::Contexto& ctx, CuentaCompartida cuenta) {
  LanzarFactura f;
  {
    std::lock_guard g(cerrojo_lanzar_factura());
    // The job runs from a copy taken under the lock. A later `poner_lanzar_factura` therefore
    // neither waits for a running job nor changes one already started.
    f = lanzar_factura_puesta();
  }
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 311),
                             [f = std::move(f), cuenta = std::move(cuenta)](const sistema::Contexto& c,
                                                                            sistema::Parte<std::string>) {
                               // Calling an empty std::function would throw, so the check stands
                               // in the job itself, on the copy it is about to call.
                               if (f)
                                 f(c, cuenta);
                               else
                                 rojo_factura(c, std::string(SIN_FACTURACION));
                             });
}

// The dialog is built only once all three replies are in, so no caller gets one with a catalogue
// missing. If the payment forms fail, for example, the CFDI uses are not requested and the regimes
// already received are dropped.
Resultado<std::unique_ptr<DialogoFacturaMex>> obtener_catalogos(const sistema::Contexto& ctx, std::string id_c) {
  auto regimenes = pedir_catalogo_fiscal(ctx, PuntoNube::cat_regimenes_fiscales);
  if (!regimenes) return falla(std::move(regimenes.error()));
  auto formas = pedir_catalogo_fiscal(ctx, PuntoNube::cat_formas_pago);
  if (!formas) return falla(std::move(formas.error()));
  auto usos = pedir_catalogo_fiscal(ctx, PuntoNube::cat_usos_cfdi);
  if (!usos) return falla(std::move(usos.error()));
  auto d = std::make_unique<DialogoFacturaMex>();
  d->regimenes = std::move(*regimenes);
  d->formas_pago = std::move(*formas);
  d->usos_cfdi = std::move(*usos);
  mf::DatosFacturaMex f;
  f.id_c = std::move(id_c);
  d->formulario = sistema::nueva_parte<mf::DatosFacturaMex>(std::move(f));
  // Returning the local by name moves the unique_ptr into the result; ownership passes to the
  // caller.
  return d;
}

FormularioGtm nuevo_formulario(std::string id_c) {
  mf::DatosFacturaGtm f;
  f.id_c = std::move(id_c);
  // At 2 bytes this starting value is below `kMinimoNit` (6), and drawing it unedited is no
  // change, so a fresh form starts no lookup.
  f.nit = "CF";
  return sistema::nueva_parte<mf::DatosFacturaGtm>(std::move(f));
}

bool facturar(const DialogoFacturaMex& dialogo, const sistema::Contexto& ctx, sistema::Parte<bool> facturado) {
  // The closure holds the form and the flag, not the dialog: the modal owns the dialog and can be
  // dropped while the job is still running.
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 226),
                             [f = dialogo.formulario, facturado = std::move(facturado)](
                                 const sistema::Contexto& c, sistema::Parte<std::string>) {
                               enviar_factura(f, facturado, c);
                             });
}

bool facturar_gtm(const DialogoFacturaGtm& dialogo, const sistema::Contexto& ctx, sistema::Parte<bool> facturado) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 226),
                             [f = dialogo.formulario, facturado = std::move(facturado)](
                                 const sistema::Contexto& c, sistema::Parte<std::string>) {
                               enviar_factura_gtm(f, facturado, c);
                             });
}

namespace {

// Both countries use the same endpoint and reply type, so only the form's type varies.
template <class Datos>
void enviar_formulario_factura(const sistema::Parte<Datos>& formulario, const sistema::Parte<bool>& facturado,
                       const sistema::Contexto& ctx) {
  // The request works on a snapshot, leaving the form free to be drawn and edited meanwhile. Edits
  // made after this point are not part of this invoice.
  Datos copia = formulario->copia();
  auto r = basedatos::peticion_ws<mf::FacturarResp>(ctx, PuntoNube::facturar, std::move(copia));
  if (!r) {
    rojo_factura(ctx, std::move(r.error()));
    return;
  }
  // The reply's value is stored even when it is false, in which case the window keeps showing the
  // form; true switches it to the finished view on a later frame.
  facturado->poner(r->es_facturado);
}

}  // namespace

void enviar_factura(const FormularioMex& formulario, const sistema::Parte<bool>& facturado,
                    const sistema::Contexto& ctx) {
  enviar_formulario_factura(formulario, facturado, ctx);
}

void enviar_factura_gtm(const FormularioGtm& formulario, const sistema::Parte<bool>& facturado,
                        const sistema::Contexto& ctx) {
  enviar_formulario_factura(formulario, facturado, ctx);
}

void consultar_rfc(const FormularioMex& formulario, const sistema::Contexto& ctx) {
  // Only the tax id is copied out; the guard ends with the statement, because the interface needs
  // this lock to draw the form.
  const std::string rfc = formulario->bloquear()->rfc;
  auto r = basedatos::peticion_ws<mf::mex::Resp>(ctx, PuntoNube::datos_fiscales_cliente, CuerpoConsultaFiscal{rfc});
  if (!r) {
    rojo_factura(ctx, std::move(r.error()));
    return;
  }
  // The four fields change under one lock, so no frame shows a mixture of old and new customer
  // data.
  auto f = formulario->bloquear();
  f->razon = std::move(r->razon);
  f->cp = std::move(r->cp);
  f->reg_fiscal = std::move(r->reg_fiscal);
  f->correo = std::move(r->correo);
}

// Follows the same course as `consultar_rfc` through the same endpoint; the reply type differs,
// bringing a whole address instead of a postal code and a regime.
void consultar_nit(const FormularioGtm& formulario, const sistema::Contexto& ctx) {
  const std::string nit = formulario->bloquear()->nit;
  auto r = basedatos::peticion_ws<mf::gtm::Resp>(ctx, PuntoNube::datos_fiscales_cliente, CuerpoConsultaFiscal{nit});
  if (!r) {
    rojo_factura(ctx, std::move(r.error()));
    return;
  }
  auto f = formulario->bloquear();
  f->nombre = std::move(r->nombre);
  f->direccion = std::move(r->direccion);
  f->correo = std::move(r->correo);
}

// The drawing code calls this with the form locked, so it must not lock the form itself; the job
// does that in `consultar_rfc`.
bool iniciar_consulta_rfc(const FormularioMex& formulario, const sistema::Contexto& ctx) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 226),
                             [formulario](const sistema::Contexto& c, sistema::Parte<std::string>) {
                               consultar_rfc(formulario, c);
                             });
}

bool iniciar_consulta_nit(const FormularioGtm& formulario, const sistema::Contexto& ctx) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 226),
                             [formulario](const sistema::Contexto& c, sistema::Parte<std::string>) {
                               consultar_nit(formulario, c);
                             });
}

void imprimir_plantilla(const sistema::Contexto& ctx, const std::string& id_c) {
  auto p = basedatos::peticion_ws<std::vector<modelo::ValorJson>>(ctx, PuntoNube::plantilla_ticket,
                                                                   CuerpoIdCuentaFactura{id_c});
  if (!p) {
    rojo_factura(ctx, std::move(p.error()));
    return;
  }
  // The template is handled as plain JSON values and turned back into text, so its elements are
  // not interpreted here; that is left to the printing routine.
  const std::string bytes = modelo::serializar(*p);
  if (auto r = librerias::impresion_escpos::imprimir_plantilla(ctx, bytes, true); !r)
    rojo_factura(ctx, std::move(r.error()));
}

// The job owns its copy of the id and so depends on neither the account nor the modal staying
// alive.
bool iniciar_imprimir_plantilla(const sistema::Contexto& ctx, std::string id_c) {
  return ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 226),
                             [id_c = std::move(id_c)](const sistema::Contexto& c, sistema::Parte<std::string>) {
                               imprimir_plantilla(c, id_c);
                             });
}

}  // namespace paneles::facturacion
