#pragma once
// The production panel of the main menu: the open production orders by
// category as cards that show how long each has run, the "Nueva Orden"
// button, and the order viewer and new-order dialog drawn over it. The
// orders are loaded when the panel is built and after every order read.
#include <cstddef>
#include <string>
#include <string_view>

#include "controles_ui/ui_tablas.hpp"
#include "paneles/inventario/produccion/estado.hpp"
#include "paneles/menu_principal.hpp"

namespace paneles::inventario::produccion {

/// The card grid of one line: how many cards and how wide each, for an
/// available width (250 the target card width).
struct RejillaTarjetas {
  std::size_t por_linea;
  float ancho;
};
RejillaTarjetas rejilla_tarjetas(float disponible);

/// The time since an order opened, as a clock ("1:05:09", "-0:30" ahead of now).
std::string tiempo_orden(const librerias::tiempo::FechaHora& desde, const librerias::tiempo::FechaHora& ahora);
/// "x" and the batches, 2 decimals at most, grouped ("x2.5", "x1,234").
std::string texto_lotes_tarjeta(const librerias::Decimal& num_lotes);
/// The card's batches label: that text at 14 points, #828282, in the bold
/// "Ubuntu-Bold" face.
controles_ui::TextoRico etiqueta_lotes_tarjeta(const librerias::Decimal& num_lotes);

class PanelProduccion final : public menu_principal::PanelMenu, public RanurasProduccion {
 public:
  /// A fresh panel; starts the first load of the orders when the worker
  /// slot is free.
  static std::unique_ptr<PanelProduccion> nuevo(const sistema::Contexto& ctx);
  /// Drops the dialogs, which hold the slots themselves.
  ~PanelProduccion() override;

  void mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) override;
  std::string_view titulo() const override { return menu_principal::OPCION_PRODUCCION; }

  RanurasProduccion ranuras() const { return *this; }

 private:
  explicit PanelProduccion(RanurasProduccion r) : RanurasProduccion(std::move(r)) {}
};

}  // namespace paneles::inventario::produccion
