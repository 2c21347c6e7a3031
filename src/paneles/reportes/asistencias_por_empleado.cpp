/*
 * Shows the report frame around an empty card and prints a header and footer with nothing between.
 * When the top bar returns true, the printout is launched with the state's date, which imprimir
 * ignores.
 */
#include "paneles/reportes/asistencias_por_empleado.hpp"

#include <string>

#include "librerias/impresion_escpos/documentos.hpp"
#include "sistema/contexto.hpp"

namespace paneles::reportes::asistencias_por_empleado {

EstadoReporte nuevo(const sistema::Contexto& ctx) { return nuevo_estado(ctx, std::string(NOMBRE)); }

void imprimir(const sistema::Contexto& ctx, Fecha) {
  auto doc = librerias::impresion_escpos::encabezado_reporte(ctx);
  // Without a header document there is nothing to close, so no footer is sent.
  if (!doc) return;
  (void)librerias::impresion_escpos::pie_reporte(ctx, std::move(*doc), true);
}

void AsistenciasPorEmpleado::mostrar(sistema::Contexto& ctx) {
  if (barra_superior(ctx, estado, Marco{"titulo reportes asistencias por empleado", 278, 27, true}))
    lanzar_impresion(ctx, estado.fecha(), &imprimir);
  panel_central("reporte asistencias por empleado", [&] { tarjeta("vacia", std::nullopt, std::nullopt, [] {}); });
}

}  // namespace paneles::reportes::asistencias_por_empleado
