/*
 * Builds accounts as plain values and then hands them to the terminal. `cuenta` gives the head,
 * the caller pushes in what `linea`, `sub` and `anulada` return, and `anulacion`, `pago` and
 * `descuento` write into the account's own maps. `poner` comes last because it copies the account
 * into a shared part; later changes go through the part it returns. Nothing is summed here, so
 * totals, lines and payments agree only if the test makes them agree.
 */
#pragma once
// Accounts for the report tests: closed or open accounts of a business date
// with lines, sub-lines, cancellations, discounts and payments, put into the
// test terminal's account map in one call each.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "comun/impresion_prueba.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/articulos.hpp"
#include "sistema/compartido.hpp"

namespace reportes_prueba {

using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Pago;
using basedatos::cuentas::Partida;
using basedatos::cuentas::SubPartida;
using librerias::tiempo::Fecha;
using prueba_impresion::D;
using V = std::vector<std::string>;

inline constexpr Fecha kHoy{2026, 1, 7};
inline constexpr Fecha kAyer{2026, 1, 6};

// `usu` is the user who opened the account, the one the reports group by. The total is taken as
// given and does not follow from the lines added later.
inline Cuenta cuenta(std::string id, bool cerrado, Fecha dob = kHoy, std::int32_t usu = 7,
                     std::string_view total = "0", std::uint32_t comensales = 1) {
  Cuenta c;
  c.id = std::move(id);
  c.cerrado = cerrado;
  c.dob = dob;
  c.registro.usu = usu;
  c.registro.trm = 1;
  c.total = D(total);
  c.num_comensales = comensales;
  return c;
}

inline SubPartida sub(std::int32_t art, std::string_view mu, std::string_view total, std::vector<SubPartida> subs = {},
                      std::string_view cant = "1") {
  SubPartida s;
  s.id_art = art;
  s.mu = D(mu);
  s.cant = D(cant);
  s.montos.total = D(total);
  s.sub_partidas = std::move(subs);
  return s;
}

// The line has its own date and user, apart from the account's, so a test can put yesterday's line
// in today's account.
inline Partida linea(std::int32_t art, std::string_view total, std::int32_t usu = 7, Fecha dob = kHoy,
                     std::vector<SubPartida> subs = {}, std::string_view cant = "1") {
  Partida p;
  p.activo = true;
  p.id_art = art;
  p.dob = dob;
  p.cant = D(cant);
  p.montos.total = D(total);
  p.registro.usu = usu;
  p.sub_partidas = std::move(subs);
  return p;
}

/// A cancelled line under the key `clave` (in the account's map or not).
inline Partida anulada(std::int32_t art, std::string_view total, std::string clave, std::string_view cant = "1") {
  // User 7 and today's date are fixed here; the cancelled line differs from a sold one in its flag
  // and its key.
  Partida p = linea(art, total, 7, kHoy, {}, cant);
  p.activo = false;
  p.anulacion = std::move(clave);
  return p;
}

// Adds the record that a cancelled line's key points to. `clave` is both the map key and the
// record's id, so it is copied and not moved.
inline void anulacion(Cuenta& c, std::string clave, std::int32_t tipo) {
  basedatos::cuentas::Anulacion a;
  a.id = clave;
  a.tipo = tipo;
  c.anulaciones.insertar(clave, a);
}

inline void pago(Cuenta& c, std::string id, std::int32_t tipo, std::string_view venta, std::string_view prop = "0",
                 modelo::EstadoPago estado = modelo::EstadoPago::A, Fecha dob = kHoy) {
  Pago p;
  p.id = id;
  p.dob = dob;
  p.estado = estado;
  p.tipo = tipo;
  p.venta = D(venta);
  p.prop = D(prop);
  c.pagos.insertar(id, p);
}

// Records are kept by transaction, so one account can hold several with the same `id_dsc`. The
// account's own discount sums are left untouched.
inline void descuento(Cuenta& c, std::string id_trans, std::int32_t id_dsc, std::string nom, std::string_view monto,
                      bool activo = true) {
  basedatos::cuentas::Descuento d;
  d.activo = activo;
  d.id_trans = id_trans;
  d.id_dsc = id_dsc;
  d.nom = std::move(nom);
  d.monto = D(monto);
  c.descuentos.insertar(id_trans, d);
}

inline sistema::Parte<Cuenta> poner(const sistema::Contexto& ctx, Cuenta c) {
  // The account is copied, not moved, because its id is still read on the next line.
  auto parte = sistema::nueva_parte<Cuenta>(c);
  ctx.sistema.cuentas->bloquear()->insertar(c.id, parte);
  return parte;
}

/// The article categories of the products tests: 1 "Comida" (articles 10
/// and 12), 2 "Bebidas" (article 40), 3 "Extras", inactive (article 30).
inline void categorias(const sistema::Contexto& ctx) {
  auto cat = ctx.sistema.articulos_cat->bloquear();
  cat->insertar(1, modelo::articulos::Categoria{true, 1, "Comida", false});
  cat->insertar(2, modelo::articulos::Categoria{true, 2, "Bebidas", false});
  cat->insertar(3, modelo::articulos::Categoria{false, 3, "Extras", false});
  auto art = ctx.sistema.articulos->bloquear();
  // The first pair names the type for the bare braces after it. The articles must already exist,
  // as the lookup result is used unchecked.
  for (auto [id, c] : {std::pair{10, 1}, {12, 1}, {40, 2}, {30, 3}}) art->buscar(id)->cat_art = c;
}

inline void seleccionar(const sistema::Contexto& ctx, std::int32_t id, bool si) {
  ctx.sistema.articulos_cat->bloquear()->buscar(id)->seleccionada = si;
}

}  // namespace reportes_prueba
