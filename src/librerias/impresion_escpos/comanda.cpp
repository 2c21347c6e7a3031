/*
 * Turns stored kitchen orders into cut tickets and marks them as printed. For each key the order
 * is copied out of the shared table, given its number, laid out row by row, sent, and only then
 * looked up again to be flagged and saved. The layout walks the order's lines by course and
 * descends into nested sub-lines by recursion. The orders table is locked for the copy and again
 * for the marking, but not while the ticket is drawn and sent.
 */
#include "librerias/impresion_escpos/comanda.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "basedatos/ordenes.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/subhilo.hpp"
#include "librerias/tiempo.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/impresoras.hpp"
#include "sistema/contadores.hpp"
#include "sistema/contexto.hpp"
#include "sistema/nombres.hpp"

namespace librerias::impresion_escpos {

namespace {

void anotar_log(const sistema::Contexto& ctx, std::string texto) {
  auto estado = ctx.vireon->bloquear();
  subhilo::anotar(estado->log, std::move(texto), *ctx.reloj);
}

// The name is copied into the returned string while the table is still locked, because the found
// pointer refers to an entry of that table. An unknown id gives an empty name, so the ticket's
// first text would start with the colon.
std::string nombre_categoria(const sistema::Contexto& ctx, std::int32_t id) {
  auto tabla = ctx.sistema.tipo_impresoras->bloquear();
  const auto* c = tabla->buscar(id);
  return c ? c->nom_tip_impr : std::string();
}

std::string nombre_modo(const sistema::Contexto& ctx, std::int32_t id) {
  auto tabla = ctx.sistema.modos_orden->bloquear();
  const auto* m = tabla->buscar(id);
  return m ? m->nom : std::string("???");
}

}  // namespace

void componer_comanda(const sistema::Contexto& ctx, ImpresionEscpos& doc, const basedatos::ordenes::Orden& orden,
                      std::uint64_t numero) {
  const std::string categoria = nombre_categoria(ctx, orden.tip_disp_cat.id);
  const std::string modo = nombre_modo(ctx, orden.mod_ord);
  doc.linea_horizontal();
  doc.parrafo({fmt::format("{}:  {}", categoria, numero), 20, 0, 0});
  if (!orden.titulo.empty()) doc.parrafo({orden.titulo, 28, 0, 1});
  if (!orden.subtitulo.empty()) doc.parrafo({orden.subtitulo, 20, 0, 0});
  // An order with a table id shows its table; with id 0 the right-hand cell names the terminal
  // that registered the order. Both variants split the row 53 to 47.
  if (orden.ms != 0)
    doc.columnas(fila({celda(53, modo, 23, 0, 1), celda(47, "Mesa: " + orden.nom_ms, 22, 2, 1)}));
  else
    doc.columnas(fila({celda(53, modo, 23, 0, 1),
                       celda(47, sistema::nombre_terminal(ctx, orden.registro.trm), 20, 2, 0)}));
  doc.linea_horizontal();
  // The weights here add up to 9 (2 + 4 + 3), as do the 2 + 7 of the next two rows, so the labels
  // share one column width and the values start at the same place.
  doc.columnas(fila({celda(2, "Cuenta:", 14), celda(4, orden.nom_c, 16), celda(3, orden.id_c, 9, 2)}));
  doc.columnas(fila({celda(2, "Usuario:", 14),
                     celda(7, sistema::nombre_usuario_corto(ctx, static_cast<std::uint32_t>(orden.registro.usu)), 16)}));
  doc.columnas(fila({celda(2, "Fecha:", 14),
                     celda(7, tiempo::fecha_corta(orden.registro.fecha) + "  " + tiempo::hora_12h(orden.registro.hora),
                           16)}));
  doc.linea_horizontal();
  // Sorting pointers leaves the caller's order untouched and avoids copying the lines with their
  // nested notes. They stay valid because the order is not modified during the call.
  std::vector<const basedatos::ordenes::ArtGrup*> lineas;
  for (const auto& p : orden.partidas) lineas.push_back(&p);
  // The sort must be stable: lines of the same course keep the sequence they have in the order.
  std::stable_sort(lineas.begin(), lineas.end(), [](const auto* a, const auto* b) { return a->tiempo < b->tiempo; });
  // Starting at 0 means that lines of course 0, when they come first, get no heading. Courses 2,
  // 0, 1, 1 sort to 0, 1, 1, 2 and print "Tiempo 1" once and "Tiempo 2" once.
  std::int32_t ultimo = 0;
  for (const auto* p : lineas) {
    if (p->tiempo != ultimo) {
      doc.parrafo({fmt::format("Tiempo {}", p->tiempo), 22, 0, 1});
      ultimo = p->tiempo;
    }
    doc.columnas(fila({celda(14, numero_corto(p->mult, 3), 22, 2, 1),
                       celda(86, nombre_con_cantidad(ctx, p->id_art, p->cant, p->med), 20, 0, 0)}));
    imprimir_notas_y_subpartidas(ctx, doc, p->notas, p->sub_partidas, 0);
    doc.espacio(0.2f);
  }
  doc.linea_horizontal();
}

std::string nombre_con_cantidad(const sistema::Contexto& ctx, std::int32_t id_art, const Decimal& cant,
                                std::int32_t med) {
  std::string nombre = sistema::nombre_articulo(ctx, id_art);
  // The test uses the unrounded quantity, while the text is rounded to 7 decimals: 1.00000001
  // differs from 1 and so prints as 1 in the parentheses.
  if (cant != Decimal(1)) nombre += " (" + numero_corto(cant, 7) + sistema::texto_por_id(ctx, med) + ")";
  return nombre;
}

void imprimir_notas_y_subpartidas(const sistema::Contexto& ctx, ImpresionEscpos& doc,
                                  const std::vector<std::string>& notas,
                                  const std::vector<basedatos::ordenes::SubArtGrup>& sub_partidas,
                                  std::uint32_t profundidad) {
  // The indent moves width from the text cell to the marker cell, so the two always total 100.
  // Depth 2 gives 32 and 68; from depth 12 on the cap holds them at 82 and 18, which keeps the
  // subtraction from 78 above zero.
  const std::uint32_t sangria = std::min<std::uint64_t>(5ull * profundidad, 60);
  const auto renglon = [&](std::string a, std::string b) {
    doc.columnas(fila({celda(22 + sangria, std::move(a), 18, 2, 0), celda(78 - sangria, std::move(b), 18, 0, 0)}));
  };
  for (const auto& n : notas) renglon("*", n);
  for (const auto& s : sub_partidas) {
    const std::string nombre = sistema::nombre_articulo(ctx, s.id_art);
    renglon("•", s.cant.signo() ? "SIN " + nombre : nombre);
    imprimir_notas_y_subpartidas(ctx, doc, s.notas, s.sub_partidas, profundidad + 1);
  }
}

Resultado<void> imprimir_comanda(const sistema::Contexto& ctx, const modelo::impresoras::Impresora& impresora,
                                 const std::vector<std::string>& claves) {
  const std::string metodo = sistema::metodo_impresion_a_texto(impresora.metodo_com);
  for (const auto& clave : claves) {
    anotar_log(ctx, fmt::format("{}: {}: Imprimiendo Comanda...", metodo, clave));
    // The copy lets the ticket be composed and sent without holding the table lock through slow
    // printer work.
    std::optional<basedatos::ordenes::Orden> orden;
    {
      auto tabla = ctx.sistema.ordenes->bloquear();
      if (const auto* o = tabla->buscar(clave)) orden = *o;
    }
    // A key no longer in the table is not an error: it takes no number, prints nothing, and the
    // loop goes on.
    if (!orden) {
      anotar_log(ctx, fmt::format("{}: {}: OK", metodo, clave));
      continue;
    }
    auto doc = ImpresionEscpos::nueva(impresora.metodo_com, impresora.direccion, impresora.ancho_puntos, 1);
    doc.observar(ctx);
    const std::uint64_t numero = sistema::siguiente_folio_clave(ctx, impresora.id, orden->tip_disp_cat.id);
    componer_comanda(ctx, doc, *orden, numero);
    // Returning here also leaves the remaining keys unprinted.
    if (auto r = doc.cortar_y_enviar(ctx, false); !r) return r;
    std::optional<std::string> falla_guardado;
    {
      auto tabla = ctx.sistema.ordenes->bloquear();
      // The table was unlocked during the send, so the entry may have changed or gone. The mark
      // goes on the current entry, not on the earlier copy, which would overwrite newer changes.
      if (auto* o = tabla->buscar(clave)) {
        // This takes the log's lock while the orders table is locked. Code holding the log's state
        // must therefore not wait for the orders table, or the two threads could block each other.
        anotar_log(ctx, fmt::format("{}: {}: Marcando", metodo, clave));
        o->fue_impreso = true;
        // The error is set aside and reported after the block, once the table is unlocked. A
        // failed save neither clears the mark in memory nor stops the remaining orders, since the
        // paper is already out.
        if (auto g = basedatos::ordenes::guardar_orden(ctx, clave, *o); !g) falla_guardado = std::move(g.error());
      }
    }
    if (falla_guardado) avisar_falla_almacen(ctx, *falla_guardado);
    anotar_log(ctx, fmt::format("{}: {}: OK", metodo, clave));
  }
  return {};
}

}  // namespace librerias::impresion_escpos
