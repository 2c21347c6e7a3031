#pragma once
// The accounts-by-user report: the closed accounts of one business date
// grouped by the user who opened each one (not the one who closed it), with
// the accounts, diners, sales and tips of each user; its printout lists
// every account of every user with its tip and total.
#include <cstdint>
#include <string>
#include <vector>

#include "interface/pantalla.hpp"
#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "paneles/reportes/marco.hpp"

namespace paneles::reportes::cuentas_por_usuario {

using librerias::Decimal;

inline constexpr std::string_view NOMBRE = "cuentas por usuario";

struct CuentaDeUsuario {
  std::string id;
  Decimal total;
  Decimal propina;  // the account's monto_prop
};

struct FilaUsuario {
  std::string usuario;                   // "SISTEMA" for user 0, "???" when unknown
  std::vector<CuentaDeUsuario> cuentas;  // in the order met
  std::uint32_t num_cuentas = 0;
  std::uint32_t comensales = 0;
  Decimal venta;
  Decimal propina;
};

/// By the opening user's id, first appearance first.
using Filas = librerias::MapaOrdenado<std::int32_t, FilaUsuario>;

/// The rows of `fecha`: the account map locked for the walk, one account at
/// a time, the user table only to name a new row.
Filas agrupar(const sistema::Contexto& ctx, Fecha fecha);

/// The printout "Imprimir Detalle" (on its own thread).
void imprimir(const sistema::Contexto& ctx, Fecha fecha);
/// Starts `imprimir` on a thread of its own with the state's date.
void lanzar_impresion(const EstadoReporte& e, const sistema::Contexto& ctx);

/// The table's rows, grouped in this frame.
void filas(const sistema::Contexto& ctx, const EstadoReporte& e, const float (&c)[5]);

EstadoReporte nuevo(const sistema::Contexto& ctx);

class CuentasPorUsuario final : public interface::Pantalla {
 public:
  explicit CuentasPorUsuario(EstadoReporte e) : estado(std::move(e)) {}
  void mostrar(sistema::Contexto& ctx) override;
  EstadoReporte estado;
};

}  // namespace paneles::reportes::cuentas_por_usuario
