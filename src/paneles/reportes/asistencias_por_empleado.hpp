#pragma once
// The attendance report: the report frame with an empty card. The terminal
// keeps no attendance marks (they go to the cloud as they are taken), so
// its printout is the report header and footer alone.
#include "interface/pantalla.hpp"
#include "paneles/reportes/marco.hpp"

namespace paneles::reportes::asistencias_por_empleado {

inline constexpr std::string_view NOMBRE = "asustencias por empleado";

EstadoReporte nuevo(const sistema::Contexto& ctx);

/// The printout: header, then footer and cut. `fecha` is not used.
void imprimir(const sistema::Contexto& ctx, Fecha fecha);

class AsistenciasPorEmpleado final : public interface::Pantalla {
 public:
  explicit AsistenciasPorEmpleado(EstadoReporte e) : estado(std::move(e)) {}
  void mostrar(sistema::Contexto& ctx) override;
  EstadoReporte estado;
};

}  // namespace paneles::reportes::asistencias_por_empleado
