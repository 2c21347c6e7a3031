/*
 * Groups one date's closed accounts by user, for the table on screen and for the printout. Each of
 * the two calls agrupar for itself: the table regroups on every frame, and the print job groups
 * when it runs. The job receives only the context and the date, never the rows on screen, so its
 * figures can differ from them if accounts close in between.
 */
#include "paneles/reportes/cuentas_por_usuario.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "sistema/contexto.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace paneles::reportes::cuentas_por_usuario {

namespace tabla = controles_ui::tabla;
namespace dsp = controles_ui::disposicion;
using librerias::formateos::monto_o_guiones;

Filas agrupar(const sistema::Contexto& ctx, Fecha fecha) {
  Filas filas;
  basedatos::cuentas::recorrer_cerradas_de(ctx, fecha, [&](const std::string&, const auto&,
                                                           const basedatos::cuentas::Cuenta& cuenta) {
    const auto* c = &cuenta;
    const std::int32_t u = c->registro.usu;
    // Looked up afresh for each account, and again after an insertion, so the pointer refers to
    // the row stored in the map and not to the moved-from local. Accounts of users 7, 3 and 7 give
    // two rows, 7 then 3, the first with two accounts.
    auto* fila = filas.buscar(u);
    if (!fila) {
      FilaUsuario nueva;
      nueva.usuario = sistema::nombre_usuario(ctx, static_cast<std::uint32_t>(u));
      filas.insertar(u, std::move(nueva));
      fila = filas.buscar(u);
    }
    // The counters and sums grow together with the list, so num_cuentas ends equal to
    // cuentas.size() and the table and the printed subtotal need no second walk.
    ++fila->num_cuentas;
    fila->comensales += c->num_comensales;
    sumar(fila->venta, c->total);
    sumar(fila->propina, c->monto_prop);
    fila->cuentas.push_back(CuentaDeUsuario{c->id, c->total, c->monto_prop});
  });
  return filas;
}

void imprimir(const sistema::Contexto& ctx, Fecha fecha) {
  namespace ie = librerias::impresion_escpos;
  using ie::celda;
  using ie::fila;
  using ie::monto_fijo;
  auto doc = ie::encabezado_reporte(ctx);
  // Checked before grouping, so without a document the accounts are not walked at all.
  if (!doc) return;
  const auto tx = [&](std::uint32_t f) { return std::string(sistema::texto(ctx, f)); };
  doc->parrafo({tx(276), 22, 1, 1});
  doc->parrafo({librerias::tiempo::fecha_corta(fecha), 14, 1, 0});
  const Filas filas = agrupar(ctx, fecha);
  for (const auto& [u, f] : filas) {
    doc->espacio(1.0f);
    doc->parrafo({f.usuario, 16, 0, 1});
    doc->linea_horizontal();
    // The widths 58, 20 and 22 add up to 100 and are repeated in the account lines and the
    // subtotal; change all three places together or the columns stop lining up.
    doc->columnas(fila({celda(58, tx(104), 11, 0), celda(20, tx(205), 11, 2), celda(22, tx(108), 11, 2)}));
    doc->linea_horizontal();
    // An account without a tip leaves its tip cell blank, while the subtotal below prints its
    // amount even when it is zero.
    for (const CuentaDeUsuario& c : f.cuentas)
      doc->columnas(fila({celda(58, c.id, 14, 0), celda(20, c.propina.es_cero() ? std::string() : monto_fijo(c.propina), 14, 2),
                          celda(22, monto_fijo(c.total), 14, 2)}));
    doc->linea_horizontal();
    doc->columnas(fila({celda(58, fmt::format("{} ({})", tx(80), f.num_cuentas), 14, 0),
                        celda(20, monto_fijo(f.propina), 14, 2), celda(22, monto_fijo(f.venta), 14, 2)}));
    doc->espacio(1.0f);
  }
  // Stands outside the loop, so it is printed once, and also on a date with no closed accounts.
  doc->parrafo({fmt::format("** {} **", tx(285)), 10, 0, 2});
  (void)ie::pie_reporte(ctx, std::move(*doc), true);
}

void lanzar_impresion(const EstadoReporte& e, const sistema::Contexto& ctx) {
  // The prefix is needed to reach the shared launcher, because this function's own name hides it
  // here.
  reportes::lanzar_impresion(ctx, e.fecha(), &imprimir);
}

void filas(const sistema::Contexto& ctx, const EstadoReporte& e, const float (&c)[5]) {
  const Filas filas = agrupar(ctx, e.fecha());
  EstiloFilas estilo;
  int i = 0;
  for (const auto& [u, f] : filas) {
    controles_ui::registro::Ambito a(i++);
    tabla::fila([&] {
      celda(c[0], 0, f.usuario);
      celda(c[1], 2, std::to_string(f.num_cuentas));
      celda(c[2], 2, std::to_string(f.comensales));
      celda(c[3], 2, monto_o_guiones(f.venta, 2));
      celda(c[4], 2, monto_o_guiones(f.propina, 2));
    });
  }
}

EstadoReporte nuevo(const sistema::Contexto& ctx) { return nuevo_estado(ctx, std::string(NOMBRE)); }

void CuentasPorUsuario::mostrar(sistema::Contexto& ctx) {
  if (barra_superior(ctx, estado, Marco{"titulo reportes cuentas por usuario", 276, 83}))
    lanzar_impresion(estado, ctx);
  // The note lines up with the card above it, clear of the window's edges,
  // on the report's grey.
  dsp::panel_inferior("nota cuentas por usuario", dsp::opciones_panel(kGrisPanel, dsp::Margen{15, 15, 2, 8}), [&] {
    controles_ui::espacio(4);
    controles_ui::etiqueta(fmt::format("** {} **", sistema::texto(ctx, 285)), 12);
  });
  panel_central("reporte cuentas por usuario", [&] {
    tarjeta("tabla", std::nullopt, std::nullopt, [&] {
      const float w = ImGui::GetContentRegionAvail().x - 80;
      // One set of widths serves both the titles and the rows, which keeps the cells under their
      // headings. The shares add up to 1: with 1080 available, w is 1000 and the columns are 360
      // and four times 160.
      const float c[5] = {w * 0.36f, w * 0.16f, w * 0.16f, w * 0.16f, w * 0.16f};
      tabla::encabezado("tabla enca cuentas por usuario", std::nullopt, [&] {
        celda_titulo(c[0], 0, sistema::texto(ctx, 89));
        celda_titulo(c[1], 2, sistema::texto(ctx, 279));
        celda_titulo(c[2], 2, sistema::texto(ctx, 160));
        celda_titulo(c[3], 2, sistema::texto(ctx, 108));
        celda_titulo(c[4], 2, sistema::texto(ctx, 79));
      });
      tabla::cuerpo_desplazable(ctx, "cuerpo cuentas por usuario", [&] { filas(ctx, estado, c); });
    });
  });
}

}  // namespace paneles::reportes::cuentas_por_usuario
