#pragma once
// The electronic-invoice exchange and the start of an integrated-payment
// session, as they travel to and from the cloud.
//
//   DatosFacturaMex       body of the invoice request, Mexican form (RFC)
//   DatosFacturaGtm       body of the invoice request, Guatemalan form (NIT)
//   mex::Resp             reply of the fiscal-data lookup, Mexican form
//   gtm::Resp             reply of the fiscal-data lookup, Guatemalan form
//   FacturarResp          reply of both invoice requests
//   WSRespSesionIniciar   reply that opens an integrated-payment session
//
// Bodies are written with every key always present, in declared order
// (empty texts as ""). Replies arrive as the `contenido` of the envelope; all
// their members are required, and null is refused wherever a text or a
// boolean stands. Both `Resp` records name themselves "struct Resp" in
// messages. The address `ParmsFacturacionDireccion` (modelo/archivos.hpp) has
// every member defaulted to the empty text. No member is checked for form:
// taxpayer ids, postal codes and addresses travel as typed or received.
#include <string>

#include "modelo/archivos.hpp"
#include "modelo/registro.hpp"

namespace modelo::facturacion {

using archivos::ParmsFacturacionDireccion;

/// The Mexican invoice request; written only.
struct DatosFacturaMex {
  std::string id_c;        // id of the account being invoiced
  std::string rfc;         // the customer's taxpayer id
  std::string razon;       // business name
  std::string cp;          // postal code of the fiscal domicile
  std::string reg_fiscal;  // key of the chosen fiscal regime
  std::string forma_pago;  // key of the chosen payment form
  std::string uso_cfdi;    // key of the chosen use of the invoice
  std::string correo;      // the customer's e-mail address
  friend bool operator==(const DatosFacturaMex&, const DatosFacturaMex&) = default;
};
inline auto descriptor_json(const DatosFacturaMex*) {
  using D = DatosFacturaMex;
  return modelo::registro<D>("DatosFacturaMex",
      modelo::requerido("id_c", &D::id_c), modelo::requerido("rfc", &D::rfc),
      modelo::requerido("razon", &D::razon), modelo::requerido("cp", &D::cp),
      modelo::requerido("reg_fiscal", &D::reg_fiscal), modelo::requerido("forma_pago", &D::forma_pago),
      modelo::requerido("uso_cfdi", &D::uso_cfdi), modelo::requerido("correo", &D::correo));
}

/// The Guatemalan invoice request; written only.
struct DatosFacturaGtm {
  std::string id_c;                     // id of the account being invoiced
  std::string nit;                      // the customer's tax id
  std::string nombre;                   // the customer's name
  ParmsFacturacionDireccion direccion;  // the customer's address
  std::string correo;                   // the customer's e-mail address
  friend bool operator==(const DatosFacturaGtm&, const DatosFacturaGtm&) = default;
};
inline auto descriptor_json(const DatosFacturaGtm*) {
  using D = DatosFacturaGtm;
  return modelo::registro<D>("DatosFacturaGtm",
      modelo::requerido("id_c", &D::id_c), modelo::requerido("nit", &D::nit),
      modelo::requerido("nombre", &D::nombre), modelo::requerido("direccion", &D::direccion),
      modelo::requerido("correo", &D::correo));
}

namespace mex {
/// The Mexican fiscal-data lookup: every member goes into the invoice form.
struct Resp {
  std::string razon;       // business name
  std::string cp;          // postal code of the fiscal domicile
  std::string reg_fiscal;  // fiscal regime, a key of the list of regimes
  std::string correo;      // e-mail address
  friend bool operator==(const Resp&, const Resp&) = default;
};
inline auto descriptor_json(const Resp*) {
  return modelo::registro<Resp>("Resp",
      modelo::requerido("razon", &Resp::razon), modelo::requerido("cp", &Resp::cp),
      modelo::requerido("reg_fiscal", &Resp::reg_fiscal), modelo::requerido("correo", &Resp::correo));
}
}  // namespace mex

namespace gtm {
/// The Guatemalan fiscal-data lookup: every member goes into the invoice form.
struct Resp {
  std::string nombre;                   // the customer's name
  ParmsFacturacionDireccion direccion;  // required as an object (or array); its members default
  std::string correo;                   // e-mail address
  friend bool operator==(const Resp&, const Resp&) = default;
};
inline auto descriptor_json(const Resp*) {
  return modelo::registro<Resp>("Resp",
      modelo::requerido("nombre", &Resp::nombre), modelo::requerido("direccion", &Resp::direccion),
      modelo::requerido("correo", &Resp::correo));
}
}  // namespace gtm

/// The reply of both invoice requests.
struct FacturarResp {
  bool es_facturado = false;  // whether the account was invoiced
  std::string mensaje;        // the service's message; required, then unused
  friend bool operator==(const FacturarResp&, const FacturarResp&) = default;
};
inline auto descriptor_json(const FacturarResp*) {
  return modelo::registro<FacturarResp>("FacturarResp",
      modelo::requerido("es_facturado", &FacturarResp::es_facturado),
      modelo::requerido("mensaje", &FacturarResp::mensaje));
}

/// The reply that opens an integrated-payment session; the payment job only
/// needs it to arrive well formed.
struct WSRespSesionIniciar {
  std::string id_sesion;  // id of the opened session
  friend bool operator==(const WSRespSesionIniciar&, const WSRespSesionIniciar&) = default;
};
inline auto descriptor_json(const WSRespSesionIniciar*) {
  return modelo::registro<WSRespSesionIniciar>("WSRespSesionIniciar",
      modelo::requerido("id_sesion", &WSRespSesionIniciar::id_sesion));
}

}  // namespace modelo::facturacion

// Their JSON reader and writer are compiled once, in facturacion.cpp.
QUOVI_JSON_EXTERNO(modelo::facturacion::DatosFacturaMex)
QUOVI_JSON_EXTERNO(modelo::facturacion::DatosFacturaGtm)
QUOVI_JSON_EXTERNO(modelo::facturacion::mex::Resp)
QUOVI_JSON_EXTERNO(modelo::facturacion::gtm::Resp)
QUOVI_JSON_EXTERNO(modelo::facturacion::FacturarResp)
QUOVI_JSON_EXTERNO(modelo::facturacion::WSRespSesionIniciar)
