#pragma once
// The general sales report: the closed accounts of one business date summed
// up (accounts, diners, discounts, cancelled lines), what came in by payment
// type, and what each user sold; the screen and its printout compute the
// same aggregation (`agregar`) from the accounts held in memory.
#include <cstdint>
#include <string>

#include "interface/pantalla.hpp"
#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "paneles/reportes/marco.hpp"

namespace basedatos::cuentas {
struct Partida;
}

namespace paneles::reportes::ventas_generales {

using librerias::Decimal;
using librerias::MapaOrdenado;

inline constexpr std::string_view NOMBRE = "ventas generales";

struct VentaTipoPago {
  std::string nombre;
  Decimal venta;    // sum of the payments' venta
  Decimal propina;  // sum of their tips
  Decimal entrada;  // sum of venta plus tip
  std::uint32_t transacciones = 0;
};

struct VentaUsuario {
  std::string nombre;
  Decimal cuentas;    // totals of the counted accounts the user opened
  Decimal articulos;  // amounts of the active lines the user entered
};

struct MontoConcepto {
  std::string nombre;
  Decimal monto;
};

/// The figures of one date. Rows keep the order their keys were first met;
/// sums are exact.
struct ResumenVentasGenerales {
  std::uint32_t num_cuentas = 0;
  std::uint32_t num_comensales = 0;
  Decimal monto_descuentos;   // the accounts' desc_indv plus desc_glob
  Decimal monto_anulaciones;  // every cancelled line's amount
  MapaOrdenado<std::int32_t, VentaTipoPago> tipos_pago;  // by payment type
  VentaTipoPago total_pagos;                             // its name empty
  MapaOrdenado<std::int32_t, VentaUsuario> usuarios;     // by user id
  MapaOrdenado<std::int32_t, MontoConcepto> descuentos;  // by catalogue discount
  MapaOrdenado<std::int32_t, MontoConcepto> anulaciones; // by cancellation type
};

/// A line's amount: its total plus the total of its sub-lines as
/// `basedatos::cuentas::sumar_montos_cuentas` sums them (the priced ones, at
/// every depth; an unpriced sub-line adds nothing, nor do those below it).
Decimal monto_partida(const basedatos::cuentas::Partida& p);

/// The figures of `fecha` from the closed accounts of that business date.
/// Holds the account map's lock for the whole walk, one account's at a time.
/// What each account adds is kept between calls (for a few dates) by the
/// account's stamp in the closed-accounts index, so only accounts changed
/// since the last call are read again; the result is the one of
/// `agregar_sin_cache`, row for row and figure for figure.
ResumenVentasGenerales agregar(const sistema::Contexto& ctx, Fecha fecha);

/// The same figures from a walk that reads every closed account of the date
/// and keeps nothing.
ResumenVentasGenerales agregar_sin_cache(const sistema::Contexto& ctx, Fecha fecha);

/// The printout on the default printer (run on a thread of its own): header,
/// title, date, summary, payment types, users, discounts, cancellations,
/// footer. Nothing without a default printer (its message shown).
void imprimir(const sistema::Contexto& ctx, Fecha fecha);

/// The rows of the screen's tables.
void filas_resumen(const sistema::Contexto& ctx, const ResumenVentasGenerales& r, float c1, float c2);
void filas_usuarios(const ResumenVentasGenerales& r, float c1, float c2, float c3);
void filas_pagos(const ResumenVentasGenerales& r, const float (&c)[5]);
/// The layout wrappers: the rows in a top-down, left-aligned column.
void columna_resumen(const sistema::Contexto& ctx, const ResumenVentasGenerales& r, float c1, float c2);
void columna_usuarios(const ResumenVentasGenerales& r, float c1, float c2, float c3);
void columna_pagos(const ResumenVentasGenerales& r, const float (&c)[5]);

EstadoReporte nuevo(const sistema::Contexto& ctx);

class VentasGenerales final : public interface::Pantalla {
 public:
  explicit VentasGenerales(EstadoReporte e) : estado(std::move(e)) {}
  void mostrar(sistema::Contexto& ctx) override;
  EstadoReporte estado;
};

}  // namespace paneles::reportes::ventas_generales
