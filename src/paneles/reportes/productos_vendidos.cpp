/*
 * Adds up the closed accounts' lines into one row per article and active state, and shows the rows
 * as a table or prints them. Both outputs call `agregar`, which walks the accounts and passes each
 * line and, recursively, its sub-lines to `fila_de`, where the category selection is applied. That
 * selection is shared state under the category table's lock: the filter buttons write it and the
 * next aggregation reads it, so no result is kept between frames.
 */
#include "paneles/reportes/productos_vendidos.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "controles_ui/ancho_celdas.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/articulos.hpp"
#include "modelo/menus.hpp"
#include "sistema/contexto.hpp"
#include "sistema/nombres.hpp"
#include "sistema/sincronizar.hpp"
#include "sistema/textos.hpp"

namespace paneles::reportes::productos_vendidos {

namespace tabla = controles_ui::tabla;
using basedatos::cuentas::SubPartida;
using Categorias = sistema::PorId<modelo::articulos::Categoria>;

namespace {

/// The row of one article's line (or sub-line), when its category is
/// selected.
void fila_de(const sistema::Contexto& ctx, const Categorias& categorias, Filas& filas, std::int32_t id_art,
             bool activo, const Decimal& cant, const Decimal& total) {
  const modelo::menus::Articulo art = sistema::copia_articulo(ctx, id_art);
  const auto* cat = categorias.buscar(art.cat_art);
  // A line whose category is missing from the table is left out, just like one whose category is
  // not selected.
  if (!cat || !cat->seleccionada) return;
  // Article 57 gives key 115 for active lines and 114 for cancelled ones, so the two never share a
  // row.
  const std::int64_t clave = clave_producto(id_art, activo);
  auto* fila = filas.buscar(clave);
  if (!fila) {
    filas.insertar(clave, FilaProducto{cat->nom, art.nom_art, Decimal(), Decimal()});
    fila = filas.buscar(clave);
  }
  sumar(fila->cantidad, cant);
  sumar(fila->monto, total);
}

// Sub-lines at every depth count as articles of their own, under their own category, but take the
// active flag of the top line they hang from.
void agregar_sub_partidas(const sistema::Contexto& ctx, const Categorias& categorias, Filas& filas,
                          const std::vector<SubPartida>& subs, bool activo) {
  for (const SubPartida& sp : subs) {
    fila_de(ctx, categorias, filas, sp.id_art, activo, sp.cant, sp.montos.total);
    agregar_sub_partidas(ctx, categorias, filas, sp.sub_partidas, activo);
  }
}

}  // namespace

void marcar_categorias(const sistema::Contexto& ctx, bool seleccion) {
  {
    // The inner block releases the table before the refresh is launched; `agregar` takes this same
    // lock.
    auto categorias = ctx.sistema.articulos_cat->bloquear();
    for (auto& [id, c] : *categorias) c.seleccionada = seleccion;
  }
  sistema::lanzar_sincronizar(ctx);
}

Filas agregar(const sistema::Contexto& ctx, Fecha fecha) {
  // Held until the walk ends, so every line is judged by the same selection. `fila_de` gets the
  // table by reference and must not lock it again, and code holding the account map must not wait
  // for this table, or the two orders could deadlock.
  auto categorias = ctx.sistema.articulos_cat->bloquear();
  Filas filas;
  basedatos::cuentas::recorrer_cerradas_de(ctx, fecha, [&](const std::string&, const auto&,
                                                           const basedatos::cuentas::Cuenta& c) {
    for (const auto& p : c.partidas) {
      fila_de(ctx, *categorias, filas, p.id_art, p.activo, p.cant, p.montos.total);
      agregar_sub_partidas(ctx, *categorias, filas, p.sub_partidas, p.activo);
    }
  });
  return filas;
}

void imprimir(const sistema::Contexto& ctx, Fecha fecha) {
  namespace ie = librerias::impresion_escpos;
  using ie::celda;
  using ie::fila;
  auto doc = ie::encabezado_reporte(ctx);
  if (!doc) return;
  const auto tx = [&](std::uint32_t f) { return std::string(sistema::texto(ctx, f)); };
  doc->parrafo({tx(274), 22, 1, 1});
  doc->parrafo({fmt::format("{}: {}", tx(15), librerias::tiempo::fecha_corta(fecha)), 14, 1, 0});
  doc->linea_horizontal();
  doc->columnas(fila({celda(14, tx(284), 11, 2), celda(66, tx(337), 11, 0), celda(20, tx(11), 11, 2)}));
  doc->linea_horizontal();
  // Aggregated when the job reaches this point, not when the button was pressed: the date is the
  // one handed over, but the selection is whatever the table holds now.
  const Filas filas = agregar(ctx, fecha);
  for (const auto& [clave, f] : filas) {
    std::string articulo = f.articulo;
    // The printout has no status column, so cancelled rows carry the word after the article's
    // name.
    if (!activo_de(clave)) articulo += fmt::format(" ({})", tx(340));
    doc->columnas(fila({celda(14, ie::numero_corto(f.cantidad, 7), 14, 2), celda(66, std::move(articulo), 14, 0),
                        celda(20, ie::monto_fijo(f.monto), 14, 2)}));
  }
  (void)ie::pie_reporte(ctx, std::move(*doc), true);
}

void filas(const sistema::Contexto& ctx, const EstadoReporte& e, const float (&c)[5]) {
  // The rows are a finished copy and `agregar` has released its locks by the time drawing starts.
  const Filas filas = agregar(ctx, e.fecha());
  EstiloFilas estilo;
  int i = 0;
  for (const auto& [clave, f] : filas) {
    controles_ui::registro::Ambito a(i++);
    tabla::fila([&] {
      celda(c[0], 0, f.categoria);
      celda(c[1], 0, f.articulo);
      celda(c[2], 2, f.cantidad.a_texto());
      celda(c[3], 2, librerias::formateos::monto_o_guiones(f.monto, 2));
      celda(c[4], 1, sistema::texto(ctx, activo_de(clave) ? 254 : 340));
    });
  }
}

EstadoReporte nuevo(const sistema::Contexto& ctx) { return nuevo_estado(ctx, std::string(NOMBRE)); }

void ProductosVendidos::mostrar(sistema::Contexto& ctx) {
  if (barra_superior(ctx, estado, Marco{"titulo reportes productos vendidos", 274, 27}))
    lanzar_impresion(ctx, estado.fecha(), &imprimir);
  panel_central("reporte productos vendidos", [&] {
    // Measured before the buttons take their share, so the table card spans the full height while
    // the category card gets only what remains under them.
    const float alto = ImGui::GetContentRegionAvail().y;
    ImGui::BeginGroup();
    {
      controles_ui::registro::Ambito a("filtro");
      // No category lock may be held here, since `marcar_categorias` takes it. The table is drawn
      // later in this frame and already follows the new selection.
      if (controles_ui::boton(fmt::format("{}###todos", sistema::texto(ctx, 336)))) marcar_categorias(ctx, true);
      ImGui::SameLine();
      if (controles_ui::boton(fmt::format("{}###ninguno", sistema::texto(ctx, 244)))) marcar_categorias(ctx, false);
      tarjeta("categorias", 250.0f, std::max(1.0f, ImGui::GetContentRegionAvail().y), [&] {
        controles_ui::piezas::filtro_categorias(ctx);
      }, false);
    }
    ImGui::EndGroup();
    ImGui::SameLine(0, 15);
    tarjeta("tabla", std::nullopt, std::max(1.0f, alto), [&] {
      const float w = ImGui::GetContentRegionAvail().x - 80;
      float c[5] = {w * 0.25f, w * 0.35f, w * 0.16f, w * 0.16f, w * 0.08f};
      // The status column holds its heading and both its words in every
      // language; what it needs beyond its share comes from the article's.
      const float ancho_estado = std::max(controles_ui::tabla::ancho_celda_idiomas({339}, 16),
                                    controles_ui::tabla::ancho_celda_idiomas({254, 340}));
      // With `w` at 800 the status column starts at 64 and the article's at 280; if the words need
      // 100, 36 moves across, leaving 100 and 244. The article column gives up at most half its
      // width, and the sum of the columns does not change.
      const float falta = std::clamp(ancho_estado - c[4], 0.0f, 0.5f * c[1]);
      c[4] += falta;
      c[1] -= falta;
      tabla::encabezado("tabla enca productos vendidos", std::nullopt, [&] {
        celda_titulo(c[0], 0, sistema::texto(ctx, 241));
        celda_titulo(c[1], 0, sistema::texto(ctx, 337));
        celda_titulo(c[2], 2, sistema::texto(ctx, 338));
        celda_titulo(c[3], 2, sistema::texto(ctx, 11));
        celda_titulo(c[4], 1, sistema::texto(ctx, 339));
      });
      tabla::cuerpo_desplazable(ctx, "cuerpo productos vendidos", [&] { filas(ctx, estado, c); });
    });
  });
}

}  // namespace paneles::reportes::productos_vendidos
