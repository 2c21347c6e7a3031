/*
 * Answers questions about cloud lists already held in memory and builds an account's origin stamp;
 * the functions share no state and change none of their arguments.
 */
#include "basedatos/precuentas.hpp"

#include "basedatos/cuentas.hpp"

namespace basedatos::precuentas {

bool version_al_dia(const Precuentas& lista, std::string_view version) {
  // Versions are compared as exact text with no order between them: a held "10" against an
  // announced "9" is simply not current.
  return lista.obtenida && lista.version == version;
}

bool version_al_dia(const Prepagos& lista, std::string_view version) {
  return lista.obtenida && lista.version == version;
}

std::vector<apps::Precuenta> por_aceptar_solas(const Precuentas& lista, std::int32_t id_disp) {
  // Holds copies, so the result stays usable after a new fetch replaces `lista`.
  std::vector<apps::Precuenta> r;
  for (const auto& [clave, app] : lista.apps) {
    // Both tests must pass: for terminal 7, a pending entry naming 7 is taken, while a pending one
    // naming 3 is skipped.
    for (const auto& p : app.precuentas)
      if (p.status_prc == EstadoPrecuenta::P && p.trm_autoacept == id_disp) r.push_back(p);
  }
  return r;
}

// `detalle.id_prc` is not compared with the entry's id, so the caller must pass the detail of that
// same pre-account.
cuentas::Precuenta precuenta_de(const apps::Precuenta& entrada, const DetallePrecuenta& detalle) {
  cuentas::Precuenta p;
  p.id_prc = entrada.id_prc;
  p.nom_appex = entrada.nom_appex_prc;
  p.nom_c = entrada.nom_c_prc;
  p.nom_cli = entrada.nom_cli_prc;
  p.fecha_creado = entrada.fecha_creado_prc;
  p.tipo_pago = detalle.tipo_pago;
  p.dir_entrega = detalle.dir_entrega;
  p.notas = detalle.notas;
  return p;
}

}  // namespace basedatos::precuentas

// The JSON reader and writer of the records of precuentas.hpp.
QUOVI_JSON_INSTANCIA(basedatos::precuentas::SubArticulo)
QUOVI_JSON_INSTANCIA(basedatos::precuentas::Articulo)
QUOVI_JSON_INSTANCIA(basedatos::precuentas::DetallePrecuenta)
QUOVI_JSON_INSTANCIA(basedatos::precuentas::Prepago)
QUOVI_JSON_INSTANCIA(basedatos::precuentas::Prepagos)
QUOVI_JSON_INSTANCIA(basedatos::precuentas::apps::Precuenta)
QUOVI_JSON_INSTANCIA(basedatos::precuentas::InfoApp)
QUOVI_JSON_INSTANCIA(basedatos::precuentas::Precuentas)
