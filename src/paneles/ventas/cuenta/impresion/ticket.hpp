#pragma once
// The account ticket: the customer's receipt of one account, open or
// closed, and the print job that counts, saves and audits every copy.
//
//   imprimir_cuenta           lays one ticket out on its document, cuts and sends it
//   lanzar_impresion_cuenta   starts the copies on a thread of its own
//   hilo_impresion_cuenta     that thread's body: limit, count, print, save, audit
//   lista_* / sumar_* / filas_*   the detail rows under each printed line
//
// Identical active lines print as one row whose multiplier and amount are
// the sums; their discounts and modifiers merge with them. An amount that
// cannot be computed prints "???" and the ticket goes on.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "librerias/decimal.hpp"
#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/resultado.hpp"
#include "modelo/config.hpp"
#include "modelo/enums.hpp"
#include "modelo/pandora.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::cuenta::impresion {

using librerias::Decimal;
using librerias::impresion_escpos::ImpresionEscpos;

/// An amount of the detail rows; none when it could not be computed.
using Monto = std::optional<Decimal>;

/// One discount row under a printed line.
struct FilaDescuento {
  std::string nom;           // the account discount's name
  std::string descr;         // its description
  std::int32_t id_dsc = 0;   // the catalogue discount
  Monto monto;               // its amount on the line (merged lines add theirs)
  friend bool operator==(const FilaDescuento&, const FilaDescuento&) = default;
};

/// One modifier row under a printed line, nested to any depth.
struct FilaSubPartida {
  std::vector<std::string> notas;          // note texts, sorted
  std::vector<FilaDescuento> descuentos;
  std::vector<FilaSubPartida> sub_partidas;
  Monto cant;                              // negative: an ingredient taken out
  std::int32_t id_art = 0;
  std::int32_t med = 0;                    // carried, not printed
  Monto subtotal;
  friend bool operator==(const FilaSubPartida&, const FilaSubPartida&) = default;
};

/// One printed line standing for one or more identical active lines.
struct PartidaAgrupada {
  std::vector<std::string> notas;          // note texts, sorted
  std::vector<FilaDescuento> descuentos;
  std::vector<FilaSubPartida> sub_partidas;
  Monto mult;                              // summed multiplier
  Decimal cant;                            // quantity per unit
  std::int32_t id_art = 0;
  std::int32_t med = 0;
  Decimal pu;                              // unit price
  Monto subtotal;                          // summed line subtotals
};

/// What one ticket is made from; taken by `imprimir_cuenta`.
struct TicketCuenta {
  ImpresionEscpos impresion;                  // for the default printer
  basedatos::cuentas::Cuenta cuenta;          // a copy; `num_impr` counts this print
  sistema::Contexto contexto;                 // a clone
  modelo::pandora::Identidad identidad;       // a copy
  modelo::config::ConfiguracionTicket config; // a copy of the ticket options
  std::vector<PartidaAgrupada> grupos;        // work list, empty on entry
  std::vector<std::int32_t> usuarios;         // users of the active lines, first-seen order
  modelo::Pais pais = modelo::Pais::MEX;
};

/// How a laid-out ticket left: handed to the printer, or its send failed
/// (the transport has shown why).
enum class Entrega : std::uint8_t { Enviado, EnvioFallido };

/// Lays the ticket out, cuts and sends it. An error text means nothing was
/// sent: the logo's folder or picture, "La cuenta no tiene artículos", or
/// the invoicing QR code.
Resultado<Entrega> imprimir_cuenta(TicketCuenta t);

/// Prints `copias` tickets of the account on a thread of its own; nothing
/// for 0 or fewer, nor while a copy of the same account is being printed.
void lanzar_impresion_cuenta(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> cuenta,
                             std::int32_t copias);

/// The print thread's body. The caller has set `imprimiendo` on the held
/// account; it is cleared however this ends. Per copy: the print limit,
/// the count raised, the ticket, then the save and the audit entry, or the
/// count lowered again when the copy failed or its send did.
void hilo_impresion_cuenta(const sistema::Contexto& ctx, const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta,
                           std::int32_t copias);

// ---------------------------------------------------------------------------
// Detail rows
// ---------------------------------------------------------------------------

/// The discount rows of a line's or sub-line's discount shares: active
/// shares with `afectado` above 0 of an active account discount not of
/// kind "C".
std::vector<FilaDescuento> lista_descuentos(const std::vector<basedatos::cuentas::DescuentoPartida>& descuentos,
                                            const basedatos::cuentas::Cuenta& cuenta);
/// The rows of the sub-lines, stably sorted by article.
std::vector<FilaSubPartida> lista_subpartidas(const std::vector<basedatos::cuentas::SubPartida>& sub_partidas,
                                              const basedatos::cuentas::Cuenta& cuenta);
/// Same article, same notes, and pairwise equal nested rows.
bool subpartidas_iguales(const FilaSubPartida& a, const FilaSubPartida& b);
bool subpartidas_iguales(const std::vector<FilaSubPartida>& a, const std::vector<FilaSubPartida>& b);
/// Adds each incoming row to the group's first row of the same discount,
/// or appends it.
void sumar_descuentos(std::vector<FilaDescuento> entrantes, std::vector<FilaDescuento>& grupo);
/// Adds the incoming rows position by position (quantity, subtotal,
/// discounts and nested rows); rows beyond the group's are dropped.
void sumar_subpartidas(std::vector<FilaSubPartida> entrantes, std::vector<FilaSubPartida>& grupo);

/// The weights of a detail row at depth `profundidad`: 15 + i, 62 − i and
/// 23 with i = min(5 × depth, 56).
std::array<std::uint32_t, 3> pesos_detalle(std::uint32_t profundidad);
void filas_notas(ImpresionEscpos& doc, const std::vector<std::string>& notas, std::uint32_t profundidad);
void filas_descuentos(ImpresionEscpos& doc, const std::vector<FilaDescuento>& filas, std::uint32_t profundidad);
void filas_subpartidas(const sistema::Contexto& ctx, ImpresionEscpos& doc, const std::vector<FilaSubPartida>& filas,
                       std::uint32_t profundidad);

/// The printed name of a discount: its description for ids below 3, its
/// name otherwise.
const std::string& nombre_descuento(std::int32_t id_dsc, const std::string& nom, const std::string& descr);

}  // namespace paneles::ventas::cuenta::impresion
