#pragma once
// The products-sold report: how much of each article the closed accounts of
// one business date sold, active and cancelled lines apart, counting only
// the articles of the categories the operator selected. The selection lives
// in the shared category table (`seleccionada`), so it is the same on every
// opening and in the print job, until the catalogue is loaded again.
#include <cstdint>
#include <string>
#include <utility>

#include "interface/pantalla.hpp"
#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "paneles/reportes/marco.hpp"

namespace paneles::reportes::productos_vendidos {

using librerias::Decimal;

inline constexpr std::string_view NOMBRE = "productos vendidos";

/// One row: an article's active (or cancelled) lines and sub-lines.
struct FilaProducto {
  std::string categoria;  // the article's category name
  std::string articulo;   // the article's name; "???" when not in the catalogue
  Decimal cantidad;       // sum of the quantities, exact
  Decimal monto;          // sum of the totals, exact
};

/// The key of a row: the article id and the line's active flag, packed.
constexpr std::int64_t clave_producto(std::int32_t id_art, bool activo) {
  return static_cast<std::int64_t>(id_art) * 2 + (activo ? 1 : 0);
}
constexpr bool activo_de(std::int64_t clave) { return (clave & 1) != 0; }

/// The rows in first-appearance order.
using Filas = librerias::MapaOrdenado<std::int64_t, FilaProducto>;

/// Sets `seleccionada` of every category (inactive ones too) under the
/// table's lock, then starts the refresh of a client terminal.
void marcar_categorias(const sistema::Contexto& ctx, bool seleccion);

/// The rows of `fecha`: locks the category table, then the account map, one
/// account at a time, for the whole walk.
Filas agregar(const sistema::Contexto& ctx, Fecha fecha);

/// The printout on the default printer (on its own thread).
void imprimir(const sistema::Contexto& ctx, Fecha fecha);

/// The table's rows, aggregated in this frame.
void filas(const sistema::Contexto& ctx, const EstadoReporte& e, const float (&c)[5]);

EstadoReporte nuevo(const sistema::Contexto& ctx);

class ProductosVendidos final : public interface::Pantalla {
 public:
  explicit ProductosVendidos(EstadoReporte e) : estado(std::move(e)) {}
  void mostrar(sistema::Contexto& ctx) override;
  EstadoReporte estado;
};

}  // namespace paneles::reportes::productos_vendidos
