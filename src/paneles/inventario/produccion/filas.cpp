#include "paneles/inventario/produccion/filas.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "paneles/reportes/marco.hpp"
#include "sistema/contexto.hpp"

namespace paneles::inventario::produccion {

using basedatos::produccion::Partida;

AnchosPartidas AnchosPartidas::de(float ancho) {
  const float w = std::max(0.0f, ancho - 50);
  // The "Usado" cell holds a keypad field of fixed width; the other three
  // share what it leaves in their own proportions, the recipe quantity
  // kept readable.
  const float usado = std::max(w * 0.2f, kAnchoCeldaUsado);
  const float resto = std::max(0.0f, w - usado);
  const float receta = std::max(resto * 0.225f, std::min(70.0f, resto * 0.4f));
  const float medida = resto * 0.1875f;
  return AnchosPartidas{receta, usado, medida, std::max(0.0f, resto - receta - medida)};
}

std::string texto_receta(const librerias::Decimal& cant_r) {
  return librerias::impresion_escpos::numero_corto(cant_r, 6);
}

std::string titulo_usado(const Partida& p) { return fmt::format("{} ({})", p.nom, p.med); }

void celda_usado(const sistema::Contexto& ctx, float ancho, Partida& p) {
  controles_ui::disposicion::celda(ancho, [&] {
    controles_ui::campo_numerico(ctx, titulo_usado(p), p.cant_u, controles_ui::ModoTeclado::decimal(6));
  });
}

void filas_partidas(const sistema::Contexto& ctx, const AnchosPartidas& w, std::vector<Partida>& partidas, bool editable) {
  namespace rep = paneles::reportes;
  rep::EstiloFilas estilo;
  int i = 0;
  for (Partida& p : partidas) {
    controles_ui::registro::Ambito a(i++);
    controles_ui::tabla::fila([&] {
      rep::celda(w.receta, 2, texto_receta(p.cant_r));
      if (editable) {
        ImGui::SameLine();
        celda_usado(ctx, w.usado, p);
      } else {
        rep::celda(w.usado, 2, p.cant_u);
      }
      rep::celda(w.medida, 0, p.med);
      rep::celda(w.titulo, 0, p.nom);
    });
  }
}

void columna_partidas(const sistema::Contexto& ctx, const AnchosPartidas& w, std::vector<Partida>& partidas,
                      bool editable) {
  ImGui::BeginGroup();
  filas_partidas(ctx, w, partidas, editable);
  ImGui::EndGroup();
}

}  // namespace paneles::inventario::produccion
