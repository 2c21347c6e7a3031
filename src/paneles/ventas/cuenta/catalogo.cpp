/*
 * Draws the article catalogue: a search row at the bottom and, above it, either the search results
 * or the category tabs beside a grid of tiles. The screen state carries the search text, the
 * selected tab and the path of opened subcategories from frame to frame. The grid runs with the
 * article table locked, so it merely notes what was tapped, and the tap is applied once the scroll
 * area has closed. A category tap extends the path; an article tap adds a line to the account or
 * opens the modifiers dialog. The tile drawing itself stands at the end, in the shared controls'
 * namespace.
 */
#include "paneles/ventas/cuenta/catalogo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_etiquetas.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/recetas.hpp"
#include "sistema/ids.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::ventas::cuenta {

namespace dsp = controles_ui::disposicion;
using controles_ui::Color;
using modelo::menus::ArticuloElemento;
using modelo::menus::Categoria;
using modelo::menus::Elemento;

namespace {

bool arrastre_catalogo(const sistema::Contexto& ctx) {
  // Dragging the content to scroll is turned off on resistive screens.
  return !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
}

// What a tile tap asks for, applied after the grid released the tables.
struct ToqueCatalogo {
  // A step holds its own copy of the name and colours, so the path bar can be drawn without the
  // menu.
  std::optional<PasoRuta> categoria;
  std::optional<ArticuloElemento> articulo;
};

// The tile grid over `elementos`; the tap, if any, in `toque`.
void rejilla_elementos(CuentaEnPantalla& c, const sistema::Contexto& ctx,
                       const sistema::PorId<modelo::menus::Articulo>& articulos,
                       const std::vector<Elemento>& elementos, ToqueCatalogo& toque) {
  // The columns are counted by the width left with the diner and course
  // columns shown and a scroll bar beside the grid: a count that stays when
  // either column comes or goes or the grid comes to scroll, so that a tile
  // never moves under a finger to another place.
  const float disponible = ImGui::GetContentRegionAvail().x;
  // When the scroll bar shows, the available width already leaves it out; otherwise its size is
  // taken off here. With a bar of 14, both 600 without it and 586 with it count columns from 586.
  const float sin_barra = ImGui::GetCurrentWindow()->ScrollbarY ? 0.0f : ImGui::GetStyle().ScrollbarSize;
  const Rejilla r = medidas_rejilla(disponible, disponible - c.reserva_catalogo - sin_barra);
  const ImVec2 origen = ImGui::GetCursorScreenPos();
  float y = origen.y, alto_fila = 0;
  // A copy, so the index is not locked while the tiles are drawn.
  const auto indice = c.indice_articulos.copia();
  // Rows outside the visible area are skipped by the height they had when
  // last drawn (a long list stays cheap and within one draw list's limits).
  ImGuiStorage* mem = ImGui::GetStateStorage();
  // Heights are remembered by position in the list, not by article, so after a change of category
  // a tile may start from another tile's height until it is drawn. The added 1 keeps the first key
  // from being a null pointer.
  auto clave_alto = [&](std::size_t i) { return ImGui::GetID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i + 1))); };
  bool fila_visible = true;
  for (std::size_t i = 0; i < elementos.size(); ++i) {
    const int col = static_cast<int>(i % static_cast<std::size_t>(r.columnas));
    if (col == 0) {
      // A row starts below the tallest tile of the row before it.
      if (i > 0) y += alto_fila;
      alto_fila = 0;
      float estimado = 0;
      // The row's height is guessed as the largest height remembered for its tiles, with 100 for
      // one that was never drawn.
      for (std::size_t k = i; k < std::min(elementos.size(), i + static_cast<std::size_t>(r.columnas)); ++k)
        estimado = std::max(estimado, mem->GetFloat(clave_alto(k), 100.0f));
      fila_visible = ImGui::IsRectVisible(ImVec2(origen.x, y), ImVec2(origen.x + r.ancho * static_cast<float>(r.columnas), y + estimado));
      // A skipped row still takes up its guessed height, so the rows below and the scroll range
      // stay in place.
      if (!fila_visible) alto_fila = estimado;
    }
    if (!fila_visible) continue;
    const ImVec2 celda(origen.x + static_cast<float>(col) * r.ancho, y);
    const ImGuiID id_alto = clave_alto(i);
    controles_ui::registro::Ambito a(static_cast<int>(i));
    ImGui::SetCursorScreenPos(celda);
    std::string etiqueta;
    // The tile is drawn first, as a group, to learn its height; the button that takes the tap is
    // then laid over it.
    ImGui::BeginGroup();
    if (const auto* cat = std::get_if<Categoria>(&elementos[i])) {
      etiqueta = cat->nom;
      const Color fnd = color_menu(cat->color_fnd), txt = color_menu(cat->color_txt);
      controles_ui::marco_mosaico(dsp::Margen{10, 10, 16, 16}, fnd, r.ancho,
                    [&] { controles_ui::etiqueta_envuelta(cat->nom, 0, txt); });
    } else {
      const auto& art = std::get<ArticuloElemento>(elementos[i]);
      librerias::Decimal enviadas, sin_enviar;
      // An article without an entry in the index keeps the default counts.
      if (const auto* s = indice.buscar(art.id)) {
        enviadas = s->enviadas;
        sin_enviar = s->sin_enviar;
      }
      const auto* a_art = articulos.buscar(art.id);
      etiqueta = a_art ? a_art->nom_art : "???";
      controles_ui::boton_elemento(ctx, articulos, art.id, art.pu, enviadas, sin_enviar, color_menu(art.color_txt),
                                   color_menu(art.color_fnd), r.ancho);
    }
    ImGui::EndGroup();
    // The width comes from the cell and not from what was drawn, so the touch area fills the
    // column; the height is that of the contents.
    const ImVec2 max(celda.x + r.ancho, ImGui::GetItemRectMax().y);
    // Remembered for the visibility guess of later frames.
    mem->SetFloat(id_alto, max.y - celda.y);
    alto_fila = std::max(alto_fila, max.y - celda.y);
    ImGui::SetCursorScreenPos(celda);
    // ImGui asserts on an invisible button with a zero side, hence the minimum of 1.
    const bool clic = ImGui::InvisibleButton("##mosaico", ImVec2(std::max(1.0f, r.ancho), std::max(1.0f, max.y - celda.y)));
    controles_ui::registro::anotar(etiqueta, "mosaico", clic);
    if (ImGui::IsItemActive()) {
      // Darkens the tile while it is pressed, inset by the same 4 points that marco_mosaico leaves
      // around its frame.
      ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(celda.x + 4, celda.y + 4), ImVec2(max.x - 4, max.y - 4),
                                                IM_COL32(0, 0, 0, 100), 5);
    }
    // The tap is noted and nothing else: the article table is still locked, and the path must not
    // change while its category is being drawn.
    if (!clic) continue;
    if (const auto* cat = std::get_if<Categoria>(&elementos[i])) {
      toque.categoria = PasoRuta{cat->id, cat->nom, color_menu(cat->color_fnd), color_menu(cat->color_txt)};
    } else {
      toque.articulo = std::get<ArticuloElemento>(elementos[i]);
    }
  }
  // The tiles were placed at absolute positions, so one item of the full height tells the scroll
  // area how long the content is. Three rows of 100 put y at 200 below the origin, and the last
  // row brings it to 300.
  ImGui::SetCursorScreenPos(origen);
  ImGui::Dummy(ImVec2(1, std::max(1.0f, y + alto_fila - origen.y)));
}

// Must run after the grid's lock on the article table is gone, because tocar_articulo locks the
// account first and then that table.
void aplicar_toque(CuentaEnPantalla& c, const sistema::Contexto& ctx, ToqueCatalogo& toque) {
  if (toque.categoria) c.ruta.push_back(std::move(*toque.categoria));
  if (toque.articulo) tocar_articulo(c, ctx, *toque.articulo);
}

void mostrar_resultados(CuentaEnPantalla& c, sistema::Contexto& ctx) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  controles_ui::desplazamiento::Opciones op;
  op.arrastre = arrastre_catalogo(ctx);
  ToqueCatalogo toque;
  controles_ui::desplazamiento::area("resultados", op, [&] {
    // A changed search starts again from the top; campo_busqueda sets the flag earlier in the same
    // frame.
    if (c.busqueda_cambio) ImGui::SetScrollY(0);
    auto articulos = ctx.sistema.articulos->bloquear();
    auto res = c.resultados->bloquear();
    int n = 0;
    for (const auto& [ruta, lista] : *res) {
      controles_ui::registro::Ambito a(n++);
      controles_ui::espacio(6);
      controles_ui::etiqueta_rica(controles_ui::TextoRico(ruta, 18, controles_ui::rgb(0x96, 0x96, 0x96),
                                                          controles_ui::fuentes::Familia::ubuntu_bold));
      controles_ui::espacio(10);
      // The grid takes menu elements, so the articles found are copied into that type each frame.
      // Results hold no categories, so a tap here can just add an article.
      std::vector<Elemento> elementos(lista.begin(), lista.end());
      rejilla_elementos(c, ctx, *articulos, elementos, toque);
      controles_ui::espacio(15);
    }
  });
  ImGui::PopStyleVar();
  aplicar_toque(c, ctx, toque);
}

void pestanas_categorias(CuentaEnPantalla& c, sistema::Contexto& ctx, const modelo::menus::Menu* menu) {
  controles_ui::desplazamiento::Opciones op;
  op.arrastre = arrastre_catalogo(ctx);
  ImGui::BeginGroup();
  controles_ui::desplazamiento::area("categorias", op, [&] {
    if (!menu) return;
    dsp::ancho_minimo(130);
    const float w = std::max(130.0f, ImGui::GetContentRegionAvail().x);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 12));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
    int n = 0;
    for (const Elemento& e : menu->elementos) {
      const auto* cat = std::get_if<Categoria>(&e);
      if (!cat) continue;
      // With nothing selected yet, the first category is taken. This happens before the mark is
      // drawn and before the contents are drawn, so the grid is filled in the same frame.
      if (c.categoria_sel.empty()) c.categoria_sel = cat->id;
      controles_ui::registro::Ambito a(n++);
      const Color fnd = color_menu(cat->color_fnd), txt = color_menu(cat->color_txt);
      // Half of each text colour channel, rounded up, at half opacity: 255 becomes 128 and 0 stays
      // 0.
      const Color borde{static_cast<std::uint8_t>((txt.r + 1) / 2), static_cast<std::uint8_t>((txt.g + 1) / 2),
                        static_cast<std::uint8_t>((txt.b + 1) / 2), 128};
      ImGui::PushStyleColor(ImGuiCol_Border, controles_ui::imgui(borde));
      bool clic = false;
      {
        controles_ui::fuentes::AmbitoFuente f(16);
        clic = boton_colores_catalogo(cat->nom + "###categoria", fnd, txt, ImVec2(w, 0));
      }
      ImGui::PopStyleColor();
      if (cat->id == c.categoria_sel) {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        // The selected tab is marked by a thin bar at its left edge, in its text colour.
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x + 3, min.y + 4), ImVec2(min.x + 6, max.y - 4),
                                                  controles_ui::imgui(txt), 5);
      }
      if (clic) {
        c.categoria_sel = cat->id;
        // The path belongs to the tab that was open, so choosing a tab, even the current one,
        // returns to the category's first level.
        c.ruta.clear();
      }
    }
    ImGui::PopStyleVar(3);
  });
  ImGui::EndGroup();
}

void barra_ruta(CuentaEnPantalla& c, sistema::Contexto& ctx) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(5, 0));
  // The tapped step is kept aside and the path cut after the loop, since the loop and its items
  // are still reading it.
  std::optional<std::size_t> corte;
  {
    dsp::Fila fila("ruta", dsp::Direccion::envolvente);
    fila.item([&] {
      const ImVec2 p = ImGui::GetCursorScreenPos();
      const bool clic = ImGui::InvisibleButton("##regresar", ImVec2(70, 60));
      // An icon, not a label: the id names the button and draws no text.
      controles_ui::registro::anotar_ultimo("regresar", "", "boton", clic);
      // The icon is drawn over the button, so the cursor goes back to where the button began.
      ImGui::SetCursorScreenPos(p);
      sistema::imagen_textura_opc(ctx, "sistema/ico_regresar.svg", ImVec2(70, 60), controles_ui::rgb(0x45, 0x5d, 0x7e));
      if (clic) c.ruta.clear();
    });
    for (std::size_t i = 0; i < c.ruta.size(); ++i) {
      if (i > 0)
        fila.item([&] {
          sistema::imagen_textura_opc(ctx, "sistema/ico_diagonal.svg", ImVec2(50, 40), controles_ui::rgb(100, 100, 100));
        });
      fila.item([&] {
        const PasoRuta& paso = c.ruta[i];
        controles_ui::registro::Ambito a(static_cast<int>(i));
        ImGui::PushStyleColor(ImGuiCol_Text, controles_ui::imgui(paso.color_txt));
        ImGui::PushStyleColor(ImGuiCol_Header, controles_ui::imgui(paso.color_fnd));
        ImGui::PushStyleColor(ImGuiCol_HeaderHovered, controles_ui::imgui(paso.color_fnd));
        ImGui::PushStyleColor(ImGuiCol_HeaderActive, controles_ui::imgui(paso.color_fnd));
        const std::string t = controles_ui::texto_imgui(paso.nom);
        // Every step on its category's fill, which its text colour is made
        // for (on the bar's own background a white text would not read);
        // the current one outlined in that text colour.
        const bool clic = ImGui::Selectable((t + "##paso").c_str(), true, 0,
                                            ImVec2(ImGui::CalcTextSize(t.c_str()).x, 0));
        ImGui::PopStyleColor(4);
        if (i + 1 == c.ruta.size())
          ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                              controles_ui::imgui(paso.color_txt), 0, 0, 1.5f);
        controles_ui::registro::anotar(paso.nom, "opcion", clic);
        if (clic) corte = i;
      });
    }
  }
  ImGui::PopStyleVar();
  // The tapped step becomes the last one: tapping index 1 of three steps leaves two. Tapping the
  // current step changes nothing.
  if (corte) c.ruta.resize(*corte + 1);
}

void contenido_categoria(CuentaEnPantalla& c, sistema::Contexto& ctx, const modelo::menus::Menu* menu) {
  if (!menu) return;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ToqueCatalogo toque;
  controles_ui::desplazamiento::Opciones op;
  op.arrastre = arrastre_catalogo(ctx);
  // With no path, the selected tab's own category is shown; a selection that the menu does not
  // contain draws an empty area.
  if (c.ruta.empty()) {
    controles_ui::desplazamiento::area("contenido", op, [&] {
      auto articulos = ctx.sistema.articulos->bloquear();
      for (const Elemento& e : menu->elementos) {
        const auto* cat = std::get_if<Categoria>(&e);
        if (cat && cat->id == c.categoria_sel) {
          rejilla_elementos(c, ctx, *articulos, cat->elementos, toque);
          break;
        }
      }
    });
  } else {
    ImGui::BeginGroup();
    barra_ruta(c, ctx);
    ImGui::EndGroup();
    ImGui::Separator();
    // Asked again because the back button in the bar may have just emptied the path, and back() on
    // an empty vector is undefined. The first level then appears in the next frame.
    if (!c.ruta.empty()) {
      controles_ui::desplazamiento::area("contenido ruta", op, [&] {
        auto articulos = ctx.sistema.articulos->bloquear();
        // The path stores ids and not pointers, so each frame finds the category afresh; one that
        // has left the menu draws nothing.
        if (const Categoria* cat = buscar_categoria(menu->elementos, c.ruta.back().id))
          rejilla_elementos(c, ctx, *articulos, cat->elementos, toque);
      });
    }
  }
  ImGui::PopStyleVar();
  aplicar_toque(c, ctx, toque);
}

// The tabs must come before the contents, since they choose the first category and clear the path.
// Of a width of 900 the tabs take 146, the grid starts at 150 and gets the remaining 750.
void vista_menu(CuentaEnPantalla& c, sistema::Contexto& ctx, const modelo::menus::Menu* menu) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  ImGui::BeginChild("columna categorias", ImVec2(std::min(disp.x, 130.0f + 16), std::max(1.0f, disp.y)), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  pestanas_categorias(c, ctx, menu);
  ImGui::EndChild();
  ImGui::SetCursorScreenPos(ImVec2(p.x + std::min(disp.x, 130.0f + 16) + 4, p.y));
  ImGui::BeginChild("categoria", ImVec2(std::max(1.0f, disp.x - 130 - 20), std::max(1.0f, disp.y)), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  contenido_categoria(c, ctx, menu);
  ImGui::EndChild();
}

}  // namespace

Rejilla medidas_rejilla(float ancho_disponible) { return medidas_rejilla(ancho_disponible, ancho_disponible); }

// The second width decides how many columns there are, at 151 or more each; the first is what they
// share. With 620 and 470, 465 / 151 gives 3 columns, each 615 / 3 = 205 wide. With 620 for both
// there are 4 columns of 153.75.
Rejilla medidas_rejilla(float ancho_disponible, float ancho_columnas) {
  Rejilla r;
  const float util = std::max(0.0f, ancho_disponible - 5);
  // At least one column, because the width is divided by this count here and the grid takes its
  // remainder.
  r.columnas = std::max(1, static_cast<int>(std::floor(std::max(0.0f, ancho_columnas - 5) / 151.0f)));
  r.ancho = util / static_cast<float>(r.columnas);
  return r;
}

Color color_menu(std::string_view texto) {
  Color c = modelo::colores::color_o(texto, modelo::colores::BLANCO);
  // Forced opaque, whatever alpha the menu's colour text gives.
  c.a = 255;
  return c;
}

bool boton_colores_catalogo(std::string_view etiqueta, Color fondo, Color texto, ImVec2 tam) {
  // One fill for all three states, so the catalogue's colour does not shift under the pointer or
  // while pressed.
  ImGui::PushStyleColor(ImGuiCol_Button, controles_ui::imgui(fondo));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, controles_ui::imgui(fondo));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, controles_ui::imgui(fondo));
  ImGui::PushStyleColor(ImGuiCol_Text, controles_ui::imgui(texto));
  const bool clic = controles_ui::boton(etiqueta, tam);
  ImGui::PopStyleColor(4);
  // The colours come from catalogue data and may read badly together; the registry is told that
  // this is the data's choice.
  if (!controles_ui::legibles(texto, fondo)) controles_ui::registro::excepcion("colours the catalogue gives this button");
  return clic;
}

void catalogo(CuentaEnPantalla& c, sistema::Contexto& ctx, const modelo::menus::Menu* menu) {
  controles_ui::registro::Ambito ambito("catalogo");
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  // The search row along the bottom, by the height it takes.
  const float alto_busqueda = ImGui::GetFrameHeight() + 24;
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + std::max(0.0f, disp.y - alto_busqueda)));
  // The flag lives for one frame: cleared here, set by campo_busqueda when the text changes, read
  // by mostrar_resultados. The search row is therefore drawn first, although it sits at the
  // bottom.
  c.busqueda_cambio = false;
  campo_busqueda(c, ctx, menu);
  ImGui::SetCursorScreenPos(p);
  // Kept at 1 or more, since ImGui reads a zero or negative child size as relative to the space
  // left.
  const float alto = std::max(1.0f, disp.y - alto_busqueda - 5);
  ImGui::BeginChild("vista catalogo", ImVec2(std::max(1.0f, disp.x), alto), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // The raw text decides, so a search of spaces alone shows an empty result list and not the menu.
  if (!c.busqueda.empty()) {
    mostrar_resultados(c, ctx);
  } else {
    vista_menu(c, ctx, menu);
  }
  ImGui::EndChild();
}

void campo_busqueda(CuentaEnPantalla& c, sistema::Contexto& ctx, const modelo::menus::Menu* menu) {
  const std::string antes = c.busqueda;
  {
    controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kCuerpo * 0.8f);
    ImGui::PushItemWidth(std::max(100.0f, ImGui::GetContentRegionAvail().x - 10));
    controles_ui::campo_texto(ctx, sistema::texto(ctx, 4), std::nullopt, std::nullopt, c.busqueda);
    ImGui::PopItemWidth();
  }
  // The menu is searched when the text changes, not each frame. Without a menu the earlier results
  // stay as they were.
  if (c.busqueda == antes || !menu) return;
  auto res = c.resultados->bloquear();
  res->clear();
  const auto palabras = palabras_busqueda(c.busqueda);
  // An empty word list would match each article, so the results are left empty instead.
  if (!palabras.empty()) {
    auto articulos = ctx.sistema.articulos->bloquear();
    buscar_en_menu(menu->elementos, "", palabras, *articulos, *res);
  }
  c.busqueda_cambio = true;
}

void tocar_articulo(CuentaEnPantalla& c, const sistema::Contexto& ctx, const ArticuloElemento& art) {
  // Set before any check, so the view mode goes back to 0 even when the article is then refused.
  c.vista.modo_vista = 0;
  std::optional<modelo::recetas::PropArticulo> receta;
  {
    auto recetas = ctx.sistema.recetas->bloquear();
    // The recipe is copied out, so its table is unlocked before the dialog is prepared or the
    // account is locked.
    if (const auto* r = recetas->articulos.buscar(art.id)) receta = *r;
  }
  if (receta) {
    // The modifiers dialog prepares the line; the line is added when it
    // is accepted (diner and course then).
    auto id = sistema::nuevo_id(ctx);
    // Without a new id no line can be prepared; the error is shown and the account stays
    // untouched.
    if (!id) {
      aviso_texto(ctx, id.error());
      return;
    }
    modificadores::DatosLinea d{std::move(*id), "", 1, art.id, librerias::Decimal(1), librerias::Decimal(1), art.pu,
                                static_cast<std::int32_t>(c.mod_ord_actual)};
    // A line with nothing to choose comes back accepted: added next frame.
    if (auto pp = modificadores::para_articulo(ctx, std::move(d), std::nullopt)) {
      c.modal_modificadores = std::move(pp);
      c.prepartida_del_cuadro = true;
    }
    // An article with a recipe never reaches the direct path below, even when preparing its dialog
    // gave nothing.
    return;
  }
  // The account before the article table (the operation takes it inside).
  auto g = c.cuenta->bloquear();
  // Tested under the same lock that adds the line, so the account cannot be closed in between by
  // another holder of that lock.
  if (refusar_cerrada(ctx, *g)) return;
  auto articulos = ctx.sistema.articulos->bloquear();
  auto r = basedatos::cuentas::agregar_partida(*g, ctx, *articulos, art.id, art.pu,
                                               static_cast<std::int32_t>(c.mod_ord_actual), c.comensal_actual,
                                               static_cast<std::int32_t>(c.tiempo_actual));
  if (!r) {
    aviso_texto(ctx, r.error());
    return;
  }
  // Reached after a successful addition alone, so a refused tap does not move the list.
  c.vista.desplazar_al_final = true;
}

}  // namespace paneles::ventas::cuenta

namespace controles_ui {

namespace {
constexpr Color kContornoClaroCatalogo = rgb(0xC8, 0xC8, 0xC8);
// Near-white fills get an outline. White (255, 255, 255) does, while pure yellow (255, 255, 0)
// does not, because its blue is zero.
bool claro_catalogo(Color c) { return c.r > 220 && c.g > 220 && c.b != 0; }
}  // namespace

// A frame with the tile's margins and fill; the outline of a light fill.
void marco_mosaico(const disposicion::Margen& m, Color relleno, float ancho, const std::function<void()>& cuerpo) {
  // The frame keeps 4 points clear on each side of its cell, so a cell of 153 holds a frame of
  // 145.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(p.x + 4, p.y + 4));
  ImGui::BeginGroup();
  ImGui::PushItemWidth(ancho - 8);
  disposicion::marco(m, relleno, [&] {
    disposicion::ancho_minimo(ancho - 8 - m.izquierda - m.derecha);
    ImGui::PushTextWrapPos(ImGui::GetCursorScreenPos().x + ancho - 8 - m.izquierda - m.derecha);
    cuerpo();
    ImGui::PopTextWrapPos();
  }, 5);
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  if (claro_catalogo(relleno))
    ImGui::GetWindowDrawList()->AddRect(min, max, imgui(kContornoClaroCatalogo), 5, 0, 1);
  // Leaves the cursor at the cell's left edge, with the same gap of 4 below the frame as above it.
  ImGui::SetCursorScreenPos(ImVec2(p.x, max.y + 4));
}


void boton_elemento(const sistema::Contexto& ctx, const sistema::PorId<modelo::menus::Articulo>& articulos,
                    std::int32_t id_art, const std::optional<librerias::Decimal>& precio,
                    const librerias::Decimal& enviadas, const librerias::Decimal& sin_enviar, Color texto,
                    Color relleno, float ancho) {
  const auto* a = articulos.buscar(id_art);
  const std::string nombre = a ? a->nom_art : "???";
  const disposicion::Margen margen = disposicion::Margen::igual(10);
  marco_mosaico(margen, relleno, ancho, [&] {
    // The tile's own inner width, never what is left of the row: the price
    // sits at the tile's right edge, and the tile ends where its cell does.
    const float w = std::max(1.0f, ancho - 8 - margen.izquierda - margen.derecha);
    {
      // The price at the right; the badge at its left.
      fuentes::AmbitoFuente f(fuentes::kCuerpo * 0.7f);
      // Without a price a single blank is drawn in its place.
      const std::string t_precio = precio ? "$ " + librerias::formateos::monto_con_miles(precio->redondear(2).normalizado()) : " ";
      const ImVec2 p = ImGui::GetCursorScreenPos();
      const float w_precio = ImGui::CalcTextSize(t_precio.c_str()).x;
      // Right-aligned by its measured width: with 125 inside and a price 40 wide, the text starts
      // at 85.
      ImGui::SetCursorScreenPos(ImVec2(p.x + w - w_precio, p.y));
      etiqueta_rica(TextoRico(t_precio, ImGui::GetFontSize(), texto, fuentes::Familia::ubuntu_bold));
      // The badge appears when either count is not zero, on the price's line but from the left
      // edge.
      if (!enviadas.es_cero() || !sin_enviar.es_cero()) {
        ImGui::SetCursorScreenPos(p);
        marco_precio(texto, enviadas, sin_enviar, relleno);
        registro::anotar_ultimo("insignia", texto_de_precio(enviadas, sin_enviar), "insignia", false);
      }
      // Goes one text line down from where the price began, with or without a badge, so names line
      // up across tiles.
      ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + ImGui::GetTextLineHeight()));
    }
    const std::string imagen = fmt::format("art/{}.jpg", id_art);
    // Articles whose picture is not among the textures get no gap for it. The texture lock ends
    // with the condition, before the image is drawn.
    if (ctx.texturas->bloquear()->texturas.buscar(imagen)) {
      espacio(7);
      sistema::imagen_articulo(ctx, imagen, ImVec2(w, 90));
      espacio(2);
    }
    espacio(8);
    etiqueta_envuelta(nombre, 0, texto);
  });
}

}  // namespace controles_ui
