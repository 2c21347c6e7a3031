#pragma once
// The reports menu shown in the main menu's body: one section of report
// buttons per report family the operator may use. A button opens its report
// as a screen of its own, which returns to the main menu with the reports
// option still selected.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/tiempo.hpp"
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

/// The state the accounts-by-user report starts from.
struct EstadoCuentasPorUsuario {
  std::string nombre = "cuentas por usuario";
  librerias::tiempo::Fecha fecha;  // the business date of the report
  std::int32_t anio_desde = 0;     // the date's fields, as the report's
  std::int32_t anio_hasta = 0;     // date fields take them
  std::uint8_t mes = 0;
  std::uint8_t dia = 0;
  bool sincronizar = true;  // bring this terminal's data up to date on the first frame
};

/// Built from the business date of the day counters (read under their lock).
EstadoCuentasPorUsuario estado_cuentas_por_usuario(const sistema::Contexto& ctx);

/// Opens a report screen (through the screen switch).
void abrir_reporte(const sistema::Contexto& ctx, Reporte reporte);

/// The reports menu sub-panel; it carries no data.
class MenuReportes final : public PanelMenu {
 public:
  void mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) override;
  std::string_view titulo() const override { return OPCION_REPORTES; }

 private:
  void secciones(const sistema::Contexto& ctx);
};

/// The screen a report button opens until the report screens exist: the
/// report's title and a button back to the main menu.
class PantallaReporte final : public interface::Pantalla {
 public:
  PantallaReporte(sistema::Contexto ctx, Reporte reporte) : ctx_(std::move(ctx)), reporte(reporte) {}
  void mostrar(sistema::Contexto& ctx) override;
  void mostrar(const sistema::Contexto& ctx);

 private:
  sistema::Contexto ctx_;

 public:
  Reporte reporte;
  std::optional<EstadoCuentasPorUsuario> cuentas_por_usuario;  // set for that report
};

}  // namespace paneles::menu_principal
