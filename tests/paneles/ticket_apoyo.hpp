/*
 * Builds account data for the ticket tests and prints it in one step. Amounts are passed as text
 * and turned into decimals by D, so tests state exact figures. A test starts from the base
 * account, alters its lines, payments or closing data, and hands a copy to the print step, which
 * returns the outcome together with the last trace on the terminal. Nothing here recomputes
 * totals: whoever changes lines or payments also sets the account's sums.
 */
#pragma once
// Accounts for the ticket tests: lines, sub-lines, discounts and payments
// built in one call each, and a ticket laid out on the test terminal.
#include <string>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "comun/impresion_prueba.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"

namespace ticket_prueba {

using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Descuento;
using basedatos::cuentas::DescuentoPartida;
using basedatos::cuentas::Nota;
using basedatos::cuentas::Pago;
using basedatos::cuentas::Partida;
using basedatos::cuentas::SubPartida;
using prueba_impresion::D;
using prueba_impresion::Terminal;
using V = std::vector<std::string>;
namespace imp = paneles::ventas::cuenta::impresion;

inline std::vector<Nota> notas(std::vector<std::string> textos) {
  std::vector<Nota> r;
  for (auto& t : textos) r.push_back(Nota{modelo::TipoNota::Manual, "", std::move(t)});
  return r;
}

inline SubPartida sub(std::int32_t art, std::string_view cant, std::string_view subtotal,
                      std::vector<std::string> n = {}, std::vector<SubPartida> subs = {}) {
  SubPartida s;
  s.id_art = art;
  s.cant = D(cant);
  s.montos.subtotal = D(subtotal);
  s.notas = notas(std::move(n));
  s.sub_partidas = std::move(subs);
  return s;
}

// The subtotal is stored as passed, not worked out from the other amounts. Half a unit at 180 is
// therefore written with pu "180", cant "0.5" and subtotal "90".
inline Partida linea(std::int32_t art, std::string_view mult, std::string_view pu, std::string_view subtotal,
                     std::int32_t usu = 7, std::vector<std::string> n = {}, std::vector<SubPartida> subs = {},
                     std::string_view cant = "1", std::int32_t med = 1) {
  Partida p;
  p.activo = true;
  p.id_art = art;
  p.mult = D(mult);
  p.cant = D(cant);
  p.med = med;
  p.pu = D(pu);
  p.montos.subtotal = D(subtotal);
  p.registro.usu = usu;
  p.notas = notas(std::move(n));
  p.sub_partidas = std::move(subs);
  return p;
}

inline DescuentoPartida parte_descuento(std::string id_trans, std::string_view monto, bool activo = true,
                                        std::string_view afectado = "1") {
  DescuentoPartida d;
  d.activo = activo;
  d.id_trans = std::move(id_trans);
  d.afectado = D(afectado);
  d.monto = D(monto);
  return d;
}

inline Descuento descuento(std::string id_trans, std::int32_t id_dsc, std::string nom, std::string descr,
                           modelo::TipoDescuento tipo, std::string_view monto, bool activo = true) {
  Descuento d;
  d.activo = activo;
  d.id_trans = std::move(id_trans);
  d.id_dsc = id_dsc;
  d.nom = std::move(nom);
  d.descr = std::move(descr);
  d.tipo = tipo;
  d.monto = D(monto);
  return d;
}

// Sale, tip and change are separate amounts, none contained in another. The state starts as A; a
// test that needs a cancelled payment changes it afterwards.
inline Pago pago(std::int32_t tipo, std::string_view venta, std::string moneda = "MXN", std::string_view tc = "1",
                 modelo::ClasePago nat = modelo::ClasePago::F, std::string_view prop = "0",
                 std::string_view cambio = "0") {
  Pago p;
  p.estado = modelo::EstadoPago::A;
  p.tipo = tipo;
  p.nat = nat;
  p.venta = D(venta);
  p.prop = D(prop);
  p.cambio = D(cambio);
  p.moneda = std::move(moneda);
  p.tipo_cambio = D(tc);
  return p;
}

/// An open account "C-001" ("C12"), opened by user 7 on 12 Aug 2025 at
/// 12:30 on terminal 1, with one line of two tacos at 25.
inline Cuenta cuenta() {
  Cuenta c;
  c.id = "C-001";
  c.nom = "C12";
  c.num_impr = 1;
  c.registro = {{2025, 8, 12}, {12, 30, 0, 0}, 7, 1};
  c.partidas = {linea(10, "2", "25", "50")};
  c.subtotal = D("50");
  c.total = D("50");
  return c;
}

/// Closes it: folio 5, stamp 13:15 by `usu` on terminal 1.
inline void cerrar(Cuenta& c, std::int32_t usu = 7) {
  c.cerrado = true;
  c.folio = 5;
  // The closing day is one after the opening day, so a ticket that mixes up the two stamps is
  // caught.
  c.respon_cierre = basedatos::responsable::Responsable{{2025, 8, 13}, {13, 15, 0, 0}, usu, 1};
}

/// Lays the account's ticket out on the terminal's default printer as the
/// print job would; the result and the trace of what was built.
struct Impreso {
  Resultado<imp::Entrega> resultado;
  V elementos;
};
inline Impreso imprimir(Terminal& t, Cuenta c, modelo::config::ConfiguracionTicket cfg = {},
                        modelo::Pais pais = modelo::Pais::MEX) {
  auto doc = librerias::impresion_escpos::nueva_impresion_predet(t.ctx(), true);
  if (!doc) return {falla(std::string("sin documento")), {}};
  // The count is taken before printing so that the wait below is for this ticket's trace;
  // otherwise ultima() could return the one before.
  const auto antes = t.trazas().size();
  imp::TicketCuenta tk{std::move(*doc), std::move(c), sistema::clonar_contexto(t.ctx()),
                       t.ctx().sistema.identidad->copia(), std::move(cfg), {}, {}, pais};
  auto r = imp::imprimir_cuenta(std::move(tk));
  // A trace is awaited even when the result is an error, because tests then check that it is
  // marked as not sent. EXPECT lets the function go on and return; ASSERT cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(t.esperar_trazas(antes + 1));
  return {std::move(r), t.ultima()};
}

}  // namespace ticket_prueba
