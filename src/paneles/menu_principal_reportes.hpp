#pragma once
// The reports menu shown in the main menu's body: one section of report
// buttons per report family the operator may use. A button opens its report
// as a screen of its own, which returns to the main menu with the reports
// option still selected.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paneles/menu_principal.hpp"

namespace paneles::menu_principal {

/// The reports the menu opens.
enum class Reporte : std::uint8_t {
  VentasGenerales,
  ProductosVendidos,
  CuentasPorUsuario,
  AsistenciasPorEmpleado,
};

/// One button of a section: its permission, its text row and its report.
struct BotonReporte {
  std::string_view permiso;
  std::uint32_t texto;
  Reporte reporte;
};

/// A section the operator sees, with the buttons he may use.
struct SeccionReporte {
  std::uint32_t titulo;  // text row of the heading
  std::vector<BotonReporte> botones;
};

/// The sections and buttons of the logged-in operator, in drawing order. A
/// section whose key is missing is left out whatever its buttons' keys.
std::vector<SeccionReporte> secciones_visibles(const sistema::Contexto& ctx);

/// Opens a report screen on the current business date (through the screen
/// switch: it is installed on the next frame).
void abrir_reporte(const sistema::Contexto& ctx, Reporte reporte);

/// The reports menu sub-panel; it carries no data.
class MenuReportes final : public PanelMenu {
 public:
  void mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) override;
  std::string_view titulo() const override { return OPCION_REPORTES; }

 private:
  void secciones(const sistema::Contexto& ctx);
};

}  // namespace paneles::menu_principal
