/*
 * Answers invoicing requests for the local test server from data held in memory. instalar sends
 * seven roles to one responder, which first applies scripted refusals and then picks the reply by
 * role. Catalogues, taxpayers and the ticket template come from setters, while accepted invoices
 * are recorded and change what later requests are told. One mutex covers the setters, the
 * responder and the accessor, and the handlers capture the object, so it must outlive their use.
 */
#include "nube_local/facturacion.hpp"

#include <utility>

#include <fmt/format.h>

#include "nube_local/catalogo.hpp"
#include "nube_local/roles.hpp"

namespace nube_local {

using sincronizador::PuntoNube;

void FacturacionLocal::instalar(NubeLocal& nube) {
  for (PuntoNube rol : {PuntoNube::puede_facturar, PuntoNube::cat_regimenes_fiscales, PuntoNube::cat_formas_pago,
                        PuntoNube::cat_usos_cfdi, PuntoNube::datos_fiscales_cliente, PuntoNube::facturar,
                        PuntoNube::plantilla_ticket})
    nube.rol(ruta_punto(rol), [this, rol](const Peticion& p) { return responder(rol, p); });
}

Respuesta FacturacionLocal::responder(PuntoNube rol, const Peticion& p) {
  std::lock_guard<std::mutex> g(mutex_);
  Respuesta r;
  // A scripted refusal comes before the role's own logic, so a refused invoice request is neither
  // marked nor listed.
  if (auto it = guion_.rechazos.find(rol); it != guion_.rechazos.end()) {
    r = sobre(false, it->second, "\"\"", 400);
  } else {
    switch (rol) {
      case PuntoNube::puede_facturar:
        r = sobre(true, "", ya_facturadas_.contains(texto_en(p.cuerpo, "id_c").value_or("")) ? "true" : "false");
        break;
      case PuntoNube::cat_regimenes_fiscales:
      case PuntoNube::cat_formas_pago:
      case PuntoNube::cat_usos_cfdi: {
        auto it = catalogos_.find(rol);
        // A catalogue that was not set answers an empty object and not an error.
        r = sobre(true, "", it == catalogos_.end() ? "{}" : it->second);
        break;
      }
      case PuntoNube::datos_fiscales_cliente: {
        auto it = contribuyentes_.find(texto_en(p.cuerpo, "rfc").value_or(""));
        r = it == contribuyentes_.end() ? sobre(false, "Contribuyente no encontrado", "\"\"", 400)
                                        : sobre(true, "", it->second);
        break;
      }
      case PuntoNube::facturar: {
        const std::string id_c = texto_en(p.cuerpo, "id_c").value_or("");
        // Both records change together: ya_facturadas_ makes later puede_facturar requests for the
        // id answer true, and facturadas_ keeps the accepted ids in order, repeats included.
        if (guion_.facturar_acepta) {
          ya_facturadas_.insert(id_c);
          facturadas_.push_back(id_c);
        }
        // Declining through facturar_acepta still sends a successful envelope, with es_facturado
        // false and a message inside; a failed envelope takes an entry in rechazos.
        r = sobre(true, "",
                  fmt::format(R"({{"es_facturado":{},"mensaje":{}}})", guion_.facturar_acepta ? "true" : "false",
                              cadena_json(guion_.facturar_acepta ? "Factura emitida" : "Datos incompletos")));
        break;
      }
      case PuntoNube::plantilla_ticket:
        r = sobre(true, "", plantilla_);
        break;
      // instalar registers only roles handled above; this covers the rest of the enum.
      default:
        r = cruda(404, "");
        break;
    }
  }
  // Set after the branches so that refusals wait as well.
  r.demora = guion_.demora;
  return r;
}

void FacturacionLocal::poner_catalogo(PuntoNube rol, std::string json) {
  std::lock_guard<std::mutex> g(mutex_);
  catalogos_[rol] = std::move(json);
}

void FacturacionLocal::poner_contribuyente(std::string id_fiscal, std::string resp_json) {
  std::lock_guard<std::mutex> g(mutex_);
  contribuyentes_[std::move(id_fiscal)] = std::move(resp_json);
}

void FacturacionLocal::poner_plantilla(std::string json) {
  std::lock_guard<std::mutex> g(mutex_);
  plantilla_ = std::move(json);
}

void FacturacionLocal::marcar_facturada(std::string id_c) {
  std::lock_guard<std::mutex> g(mutex_);
  // Leaves facturadas_ alone, so an id marked this way does not look like one invoiced through a
  // request.
  ya_facturadas_.insert(std::move(id_c));
}

std::vector<std::string> FacturacionLocal::facturadas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return facturadas_;
}

void FacturacionLocal::cargar_demo() {
  // Each setter locks on its own, so this must not be called with mutex_ held. Entries under other
  // keys stay as they were.
  poner_catalogo(PuntoNube::cat_regimenes_fiscales,
                 R"({"601":"General de Ley Personas Morales","605":"Sueldos y Salarios","612":"Personas Físicas con Actividades Empresariales"})");
  poner_catalogo(PuntoNube::cat_formas_pago,
                 R"({"01":"Efectivo","04":"Tarjeta de crédito","28":"Tarjeta de débito"})");
  poner_catalogo(PuntoNube::cat_usos_cfdi,
                 R"({"G01":"Adquisición de mercancías","G03":"Gastos en general","S01":"Sin efectos fiscales"})");
  poner_contribuyente("EKU9003173C9",
                      R"({"razon":"Escuela Kemper Urgate","cp":"42501","reg_fiscal":"601","correo":"facturas@example.com"})");
  // Gives a second reply shape to test with: nombre and a nested direccion where the first has
  // flat razon, cp and reg_fiscal.
  poner_contribuyente("1234567K", R"({"nombre":"Comercial Demo","direccion":{"calle":"6a Avenida","ne":"12-34","ni":"",)"
                                  R"("col":"Zona 1","mun":"Guatemala","edo":"Guatemala","cp":"01001"},"correo":"demo@example.com"})");
  poner_plantilla(R"([{"tipo":"parrafo","txt":"Factura electrónica","tam":22,"al":1,"est":1},{"tipo":"linhor"},)"
                  R"({"tipo":"cols","txt_ar":["Total","$100.00"],"w_ar":[1,1],"al_ar":[0,2]},{"tipo":"sl"},)"
                  R"({"tipo":"qr","txt":"https://facturas.quovi.example/demo","escala":0.5}])");
}

}  // namespace nube_local
