// Sections:
//   the pure steps (selection, select all, applying a choice)
//   saving the rules
//   drawing: destination of an origin, terminal cells, table map, the
//   category column, the top bar, the destination dialog, the frame
#include "paneles/funciones/direccion_ord.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_etiquetas.hpp"
#include "controles_ui/widgets.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/colores.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/pantallas_kds.hpp"
#include "modelo/pisos.hpp"
#include "modelo/terminales.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/modo_restaurante/pisos.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::funciones::direccion_ord {

namespace dsp = controles_ui::disposicion;
namespace reg = controles_ui::registro;
using basedatos::ordenes::DireccionOrden;
using controles_ui::Color;
using controles_ui::rgb;

namespace {

// Shared by refusals and failed saves, the two kinds of notice this screen posts itself.
constexpr float kVidaAviso = 6000.0f;
constexpr Color kGrisClaro = rgb(0xC8, 0xC8, 0xC8);

void rechazo(const ::sistema::Contexto& ctx, std::uint32_t texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::string(::sistema::texto(ctx, texto)), kVidaAviso, *ctx.reloj);
}

// Origin, category and device kind together form a rule's key; the destination's id is left out.
// One origin can therefore hold a printer rule and a video rule under the same category number
// without one hiding the other.
bool coincide(const DireccionOrden& r, const Origen& o, std::int32_t categoria, Dispositivo::Tipo tipo) {
  return r.origen == o && r.categoria == categoria && r.destino.tipo == tipo;
}

}  // namespace

// =============================================================================
// The pure steps
// =============================================================================

DireccionOrd nueva(std::uint8_t tipo_origen, std::uint8_t tipo_destino) {
  // Just the two kinds are set here; the other fields keep the defaults of the type.
  DireccionOrd d;
  d.tipo_origen = tipo_origen;
  d.tipo_destino = tipo_destino;
  return d;
}

// 0 means printers and any other value means videos. The category column and the destination
// dialog make the same test on `tipo_destino` to pick their tables, so the three must change
// together.
Dispositivo::Tipo tipo_de_destino(const DireccionOrd& d) {
  return d.tipo_destino == 0 ? Dispositivo::Tipo::Imp : Dispositivo::Tipo::Vid;
}

bool seleccionado(const std::vector<Origen>& seleccion, const Origen& origen) {
  return std::find(seleccion.begin(), seleccion.end(), origen) != seleccion.end();
}

// Adds an origin only when it is absent, so toggling leaves no duplicates. `origen` must not refer
// to an element of `seleccion`: the erase moves elements while still comparing against it. The
// callers pass a local `Origen`.
void alternar(std::vector<Origen>& seleccion, const Origen& origen) {
  if (seleccionado(seleccion, origen))
    std::erase(seleccion, origen);
  else
    seleccion.push_back(origen);
}

void seleccionar_todo(const ::sistema::Contexto& ctx, DireccionOrd& d) {
  // The old count is taken before the clear because the choice between selecting and deselecting
  // rests on it. On a floor of 12 tables, 5 selected become all 12, while 12 selected become none.
  const std::size_t n = d.seleccion.size();
  d.seleccion.clear();
  if (d.tipo_origen == 0) {
    auto terminales = ctx.sistema.terminales->bloquear();
    if (n == terminales->size()) return;
    for (const auto& [id, t] : *terminales)
      if (t.activo) d.seleccion.push_back(Origen::term(t.id));
    return;
  }
  // The lock lasts to the end of the function because `p` points into the locked map.
  auto pisos = ctx.sistema.pisos->bloquear();
  const modelo::pisos::Piso* p = pisos->buscar(d.piso);
  // An unknown floor also ends here, with the selection already emptied above.
  if (!p || n == p->mesas.size()) return;
  for (const auto& [id, m] : p->mesas) d.seleccion.push_back(Origen::mesa(m.id));
}

// Gives the first match, or null. The pointer goes into `reglas`, so it is good only until the
// vector changes; with the shared rules, the caller must hold their lock while using it.
const DireccionOrden* regla_de(const std::vector<DireccionOrden>& reglas, const Origen& origen,
                               std::int32_t categoria, Dispositivo::Tipo tipo) {
  for (const auto& r : reglas)
    if (coincide(r, origen, categoria, tipo)) return &r;
  return nullptr;
}

// True means there was a selection to work on, even if no rule ended up different; the caller
// saves and clears the selection on that answer. Example: terminals 1 and 2 are selected, terminal
// 1 already has a rule to printer 4, and printer 7 is chosen. Terminal 1's rule is changed in
// place to 7 and a new rule to 7 is appended for terminal 2.
bool aplicar(std::vector<DireccionOrden>& reglas, const std::vector<Origen>& seleccion, std::int32_t categoria,
             Dispositivo::Tipo tipo, const Eleccion& eleccion) {
  if (seleccion.empty()) return false;
  for (const Origen& o : seleccion) {
    // A choice without a device means "no destination": the rule is removed rather than stored
    // empty, which is why `mostrar_destino` reads a missing rule as none.
    if (!eleccion.destino) {
      std::erase_if(reglas, [&](const DireccionOrden& r) { return coincide(r, o, categoria, tipo); });
      continue;
    }
    // The kind comes from `tipo`, not from the choice, so the stored rule still matches the key it
    // was looked up by.
    const Dispositivo destino{tipo, eleccion.destino->id};
    // Updating the found rule instead of appending another keeps one rule per key, which
    // `regla_de` needs as it stops at the first match.
    auto it = std::find_if(reglas.begin(), reglas.end(),
                           [&](const DireccionOrden& r) { return coincide(r, o, categoria, tipo); });
    if (it != reglas.end())
      it->destino = destino;
    else
      reglas.push_back(DireccionOrden{o, categoria, destino});
  }
  return true;
}

// =============================================================================
// Saving the rules
// =============================================================================

void aplicar_eleccion(const ::sistema::Contexto& ctx, DireccionOrd& d, const Eleccion& eleccion) {
  // Carries a failure out of the locked block, so the notice is posted after the rules have been
  // released.
  std::optional<std::string> error;
  {
    // Held over both the change and the save, so that the text written is the state just produced
    // and no other thread alters the rules in between.
    auto reglas = ctx.sistema.dir_ordenes->bloquear();
    const auto categoria = static_cast<std::int32_t>(d.categoria);
    if (aplicar(*reglas, d.seleccion, categoria, tipo_de_destino(d), eleccion)) {
      auto r = ::sistema::guardar_registro(ctx, modelo::TipoArchivoLocal::DirOrdenes, "dirord", std::nullopt,
                                         [&]() -> Resultado<std::string> {
                                           // The lambda reads `*reglas` without locking, relying
                                           // on the lock taken above. An exception while
                                           // serializing becomes an ordinary failure and reaches
                                           // the user the same way as a failed write.
                                           try {
                                             return modelo::serializar(*reglas);
                                           } catch (const std::exception& e) {
                                             return falla(std::string(e.what()));
                                           }
                                         });
      // A failed save does not undo the change: the rules in memory keep it, and the selection is
      // cleared either way.
      if (!r) error = std::move(r.error());
      d.seleccion.clear();
    }
  }
  if (error) mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(*error), kVidaAviso, *ctx.reloj);
  // The dialog closes whether the save worked, failed or was not attempted.
  d.modal_abierto = false;
}

// =============================================================================
// Drawing
// =============================================================================

namespace {

/// A device's look: name and colours; none when it no longer exists.
struct Aspecto {
  std::string nom;
  // These defaults are what `mostrar_destino` paints when a rule points to a device that is gone.
  Color fondo = modelo::colores::BLANCO;
  Color texto = modelo::colores::NEGRO;
};

// Works on printers and videos alike, as both have `nom`, `color_fnd` and `color_txt`. The result
// owns its name, so it can be used after the device's table is unlocked.
template <class T>
Aspecto aspecto_de(const T& d) {
  return Aspecto{d.nom, modelo::colores::color_o(d.color_fnd, modelo::colores::BLANCO),
                 modelo::colores::color_o(d.color_txt, modelo::colores::NEGRO)};
}

// Locks only the table of the device's kind and returns a copy, so no pointer into the table
// outlives the lock. Empty when the id is not found.
std::optional<Aspecto> aspecto_dispositivo(const ::sistema::Contexto& ctx, const Dispositivo& d) {
  if (d.tipo == Dispositivo::Tipo::Imp) {
    auto t = ctx.sistema.impresoras->bloquear();
    if (const auto* i = t->buscar(d.id)) return aspecto_de(*i);
    return std::nullopt;
  }
  auto t = ctx.sistema.videos->bloquear();
  if (const auto* v = t->buscar(d.id)) return aspecto_de(*v);
  return std::nullopt;
}

// Halves a channel, rounding .5 up: 200 gives 100 and 255 gives 128. The caller applies it to
// alpha too, so the border of an opaque text colour is half transparent as well as darker.
std::uint8_t mitad(std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c / 2.0)); }

std::string marca(bool sel, const std::string& nom) { return (sel ? "⬛  " : "⬜  ") + nom; }

}  // namespace

void mostrar_destino(const ::sistema::Contexto& ctx, const DireccionOrd& d, const Origen& origen) {
  controles_ui::espacio(10);
  // Copied out so that the rules are unlocked before `aspecto_dispositivo` locks a device table;
  // the two locks are not held together here.
  std::optional<Dispositivo> destino;
  {
    auto reglas = ctx.sistema.dir_ordenes->bloquear();
    if (const auto* r = regla_de(*reglas, origen, static_cast<std::int32_t>(d.categoria), tipo_de_destino(d)))
      destino = r->destino;
  }
  if (!destino) {
    controles_ui::etiqueta_coloreada(" 🚫  -----", kGrisClaro);
    return;
  }
  const std::optional<Aspecto> a = aspecto_dispositivo(ctx, *destino);
  controles_ui::etiqueta(" ⮩");
  ImGui::SameLine(0, 4);
  // `v` always has colours for the frame, while `a` decides whether there is a name to write. A
  // rule to a vanished device thus shows as an empty white frame, distinct from the "-----" of an
  // origin with no rule.
  const Aspecto v = a.value_or(Aspecto{});
  const Color borde{mitad(v.texto.r), mitad(v.texto.g), mitad(v.texto.b), mitad(v.texto.a)};
  controles_ui::dibujo::marco_con_borde(dsp::Margen{12, 12, 5, 5}, v.fondo, 1.0f, borde, 5.0f, [&] {
    if (a) controles_ui::etiqueta(a->nom, 14, a->texto);
    else controles_ui::espacio(1);
  });
}

namespace {

/// The terminal cells, in rows of at least 190 points.
void celdas_terminales(const ::sistema::Contexto& ctx, DireccionOrd& d) {
  // Copies, so that the terminals are unlocked before drawing, during which each cell locks the
  // rules and possibly a device table.
  std::vector<modelo::terminales::Terminal> activas;
  {
    auto t = ctx.sistema.terminales->bloquear();
    for (const auto& [id, term] : *t)
      if (term.activo) activas.push_back(term);
  }
  controles_ui::desplazamiento::hijo("terminales", ImVec2(0, 0), false, 0, [&] {
    reg::empujar_segmento("terminales");
    const float w = ImGui::GetContentRegionAvail().x;
    // As many columns as fit at 190 points, then widened to share the row: 1005 points give 1000 /
    // 190 = 5 columns of 200. A very narrow area still gets one column, which may then be under
    // 190.
    const int columnas = std::max(1, static_cast<int>(std::floor((w - 5) / 190)));
    const float ancho = (w - 5) / static_cast<float>(columnas);
    const ImVec2 origen = ImGui::GetCursorScreenPos();
    float y_fila = origen.y;   // top of the current row
    float fondo_fila = origen.y;  // bottom of the tallest cell of the row
    for (std::size_t i = 0; i < activas.size(); ++i) {
      const auto& t = activas[i];
      // The cells all name their button "celda"; the scope by terminal id tells them apart.
      reg::Ambito a(static_cast<int>(t.id));
      const std::size_t columna = i % static_cast<std::size_t>(columnas);
      // A new row starts below the tallest cell so far, since cells differ in height with their
      // destination. `fondo_fila` needs no reset, as later rows only lie lower.
      if (columna == 0 && i > 0) y_fila = fondo_fila;
      const Origen o = Origen::term(t.id);
      const bool sel = seleccionado(d.seleccion, o);
      // The cell less its outer margin of 5.
      const ImVec2 min(origen.x + static_cast<float>(columna) * ancho + 5, y_fila + 5);
      // The contents are drawn first as a group, because their measured size is needed for the
      // button. The cursor then goes back to `min` to lay the button over them.
      ImGui::SetCursorScreenPos(min);
      ImGui::BeginGroup();
      controles_ui::dibujo::marco_con_borde(dsp::Margen::igual(16), std::nullopt, 1.0f, rgb(0xBE, 0xBE, 0xBE), 4.0f,
                                            [&] {
                                              // The column width less the outer margins (10) and
                                              // the frame's padding of 16 on each side (32): a
                                              // column of 200 leaves 158.
                                              dsp::ancho_minimo(std::max(1.0f, ancho - 10 - 32));
                                              controles_ui::etiqueta(marca(sel, t.nom));
                                              mostrar_destino(ctx, d, o);
                                            });
      ImGui::EndGroup();
      // At least the column less its margins, 190 for a column of 200, and wider when the contents
      // are.
      const ImVec2 fin(std::max(ImGui::GetItemRectMax().x, min.x + ancho - 10), ImGui::GetItemRectMax().y);
      ImGui::SetCursorScreenPos(min);
      // ImGui does not accept an invisible button with a zero side, hence the minimum of 1.
      const bool clic = ImGui::InvisibleButton("celda", ImVec2(std::max(1.0f, fin.x - min.x), std::max(1.0f, fin.y - min.y)));
      reg::anotar_ultimo("celda", t.nom, "boton", clic);
      const bool encima = ImGui::IsItemHovered();
      // Painted after the contents, so it darkens them: strongly under the pointer, faintly when
      // merely selected. Hovering wins when both hold.
      if (encima || sel)
        ImGui::GetWindowDrawList()->AddRectFilled(min, fin, IM_COL32(0, 0, 0, encima ? 100 : 20), 4.0f);
      // `sel` was read before this, so the new mark appears on the next frame.
      if (clic) alternar(d.seleccion, o);
      fondo_fila = std::max(fondo_fila, fin.y + 5);
    }
    // Moving the cursor alone does not reliably extend a window's contents; the empty item
    // submitted there makes the child's scroll range reach below the last row.
    ImGui::SetCursorScreenPos(ImVec2(origen.x, fondo_fila));
    ImGui::Dummy(ImVec2(0, 0));
    reg::sacar_segmento();
  });
}

/// A table's icon filling its rectangle, tinted #C8C8C8 when selected; an
/// unknown shape falls back to "mesas/a-1.svg".
void imagen_mesa(const ::sistema::Contexto& ctx, const modelo::pisos::Mesa& m, ImVec2 min, ImVec2 tam, bool sel) {
  // The handle is copied under the lock so that the texture table is free again before drawing.
  std::shared_ptr<void> textura;
  {
    auto t = ctx.texturas->bloquear();
    const auto* e = t->texturas.buscar(ventas::modo_restaurante::icono_mesa(m));
    if (!e) e = t->texturas.buscar("mesas/a-1.svg");
    if (e) textura = e->manejador;
  }
  // With neither the table's icon nor the fallback loaded nothing is painted, yet the table stays
  // usable: its label and button are drawn by `mapa_tablas`.
  if (!textura) return;
  const ImU32 tinte = sel ? controles_ui::imgui(kGrisClaro) : IM_COL32_WHITE;
  ImGui::GetWindowDrawList()->AddImage(::sistema::texturas::id_textura(textura), min, ImVec2(min.x + tam.x, min.y + tam.y),
                                       ImVec2(0, 0), ImVec2(1, 1), tinte);
}

/// The floor buttons and the map of floor `piso`'s tables.
void mapa_tablas(const ::sistema::Contexto& ctx, DireccionOrd& d) {
  // The floor strip runs before `d.piso` is looked up, so a change it makes to the floor shows on
  // the map in the same frame.
  ImGui::BeginChild("pisos_ruta", ImVec2(0, ImGui::GetFrameHeightWithSpacing() + 14), false,
                    ImGuiWindowFlags_HorizontalScrollbar);
  reg::empujar_segmento("pisos_ruta");
  ventas::modo_restaurante::con_holgura_selectables([&] { ventas::modo_restaurante::mostrar_pisos(ctx, d.piso); });
  reg::sacar_segmento();
  ImGui::EndChild();
  // A copy of the whole floor, so the floors are not locked while the tables are drawn and their
  // destinations looked up. If the floor is unknown the map area is still drawn, but empty.
  std::optional<modelo::pisos::Piso> piso;
  {
    auto pisos = ctx.sistema.pisos->bloquear();
    if (const auto* p = pisos->buscar(d.piso)) piso = *p;
  }
  // The child's background is painted by `BeginChild`, so the colour has to be pushed before it.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, controles_ui::imgui(rgb(0xF0, 0xF0, 0xF0)));
  ImGui::BeginChild("mapa", ImVec2(0, 0), false);
  reg::empujar_segmento("mapa");
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 tam = ImGui::GetContentRegionAvail();
  if (piso) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(5, 0));
    for (const auto& [id, m] : piso->mesas) {
      reg::Ambito a(static_cast<int>(m.id));
      const auto r = ventas::modo_restaurante::rect_mesa(m, min, tam.x, tam.y);
      const Origen o = Origen::mesa(m.id);
      const bool sel = seleccionado(d.seleccion, o);
      // Kept at 1 or more because this is also the size of the invisible button below.
      const ImVec2 tr(std::max(1.0f, r.max.x - r.min.x), std::max(1.0f, r.max.y - r.min.y));
      // Order matters: the icon goes first so that the name and destination are painted over it,
      // and the button comes last, back at the table's corner. Unlike a terminal cell, the
      // clickable area is the table's rectangle, whatever the size of its text.
      imagen_mesa(ctx, m, r.min, tr, sel);
      ImGui::SetCursorScreenPos(r.min);
      ImGui::BeginGroup();
      controles_ui::etiqueta(marca(sel, m.nom));
      mostrar_destino(ctx, d, o);
      ImGui::EndGroup();
      ImGui::SetCursorScreenPos(r.min);
      const bool clic = ImGui::InvisibleButton("mesa", tr);
      reg::anotar_ultimo("mesa", m.nom, "boton", clic);
      if (clic) alternar(d.seleccion, o);
    }
    ImGui::PopStyleVar();
  }
  ImGui::SetCursorScreenPos(min);
  ImGui::Dummy(ImVec2(0, 0));
  reg::sacar_segmento();
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

/// The category column: the active categories of the destination kind.
void columna_categorias(const ::sistema::Contexto& ctx, DireccionOrd& d) {
  struct Cat {
    std::int32_t id;
    std::string nom;
  };
  // Ids and names are copied so the category table is unlocked before the rows are drawn.
  std::vector<Cat> cats;
  if (d.tipo_destino == 0) {
    auto t = ctx.sistema.tipo_impresoras->bloquear();
    for (const auto& [id, c] : *t)
      if (c.stat_tip_impr == 1) cats.push_back({c.id_tip_impr, c.nom_tip_impr});
  } else {
    auto t = ctx.sistema.tipo_videos->bloquear();
    for (const auto& [id, c] : *t)
      if (c.stat_tip_vid == 1) cats.push_back({c.id_tip_vid, c.nom_tip_vid});
  }
  ImGui::BeginGroup();
  controles_ui::etiqueta(::sistema::texto(ctx, 241));
  controles_ui::espacio(4);
  ImGui::BeginChild("categorias", ImVec2(140, 0), false);
  reg::empujar_segmento("categorias");
  ventas::modo_restaurante::con_holgura_selectables([&] {
    const float ancho = std::max(1.0f, ImGui::GetContentRegionAvail().x - ventas::modo_restaurante::holgura_derecha_selectables());
    for (std::size_t i = 0; i < cats.size(); ++i) {
      reg::Ambito a(static_cast<int>(cats[i].id));
      // ImGui takes the id from "###" onwards, so the row's identity does not depend on the
      // category's name; the scope by id keeps the rows apart.
      const std::string t = controles_ui::texto_imgui(cats[i].nom) + "###cat";
      // Widened to 64 bits because the category's id is signed and the chosen one unsigned:
      // compared as 32-bit values, -1 would equal 4294967295.
      const bool clic = ImGui::Selectable(t.c_str(), static_cast<std::int64_t>(cats[i].id) == d.categoria, 0,
                                          ImVec2(ancho, 0));
      reg::anotar_ultimo("cat", cats[i].nom, "opcion", clic);
      if (clic) {
        d.categoria = static_cast<std::uint32_t>(cats[i].id);
        // The selection belongs to the category it was made for; any click here drops it, even one
        // on the category already chosen.
        d.seleccion.clear();
      }
    }
  });
  reg::sacar_segmento();
  ImGui::EndChild();
  ImGui::EndGroup();
}

// Computes a button's width before it is drawn, which placing from the right edge requires. The
// `true` leaves out the "###id" part; text of 90 points with a padding of 8 gives 106.
float ancho_boton(std::string_view etiqueta) {
  const std::string t = controles_ui::texto_imgui(etiqueta);
  return ImGui::CalcTextSize(t.c_str(), nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

/// The top bar: from the right edge "Regresar", 10 points, "Cambiar
/// Destino" and "Seleccionar Todo"; the heading in the rest of the row.
void barra_superior(const ::sistema::Contexto& ctx, DireccionOrd& d) {
  // Inside the same 20-point margins as the panel below, so that neither
  // the heading nor "Regresar" touches the window's edge.
  dsp::panel_superior("ruta_superior", dsp::opciones_panel(std::nullopt, dsp::Margen{20, 20, 0, 0}), [&] {
    const float x0 = ImGui::GetCursorPosX();
    controles_ui::espacio(10);
    const std::string regresar = fmt::format("{}###regresar", ::sistema::texto(ctx, 6));
    const std::string cambiar = fmt::format("{}###cambiar_destino", ::sistema::texto(ctx, 247));
    const std::string todo = fmt::format("{}###seleccionar_todo", ::sistema::texto(ctx, 246));
    // With both kinds at 0 or 1 this picks one of four headings: 60 terminals to printers, 61
    // tables to printers, 62 terminals to videos, 63 tables to videos.
    const std::string titulo(::sistema::texto(ctx, 60 + d.tipo_origen + 2u * d.tipo_destino));
    const float sep = ImGui::GetStyle().ItemSpacing.x;
    const float y = ImGui::GetCursorPosY();
    float alto_titulo = 0;
    {
      // The larger font is active only inside this block, so the frame height read next is that of
      // the normal buttons.
      controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kTitulo2);
      alto_titulo = ImGui::GetTextLineHeight();
    }
    const float alto = std::max(alto_titulo, ImGui::GetFrameHeight());
    // Buttons and heading are each centred in the taller of the two: a heading of 40 and buttons
    // of 30 put the buttons 5 points lower.
    const float y_boton = y + (alto - ImGui::GetFrameHeight()) / 2;
    // `x` walks leftwards, each button taking off its own width and the gap. With the edge at
    // 1000, widths of 100 and 140 and a spacing of 8, "Regresar" starts at 900 and the next button
    // at 900 - 158 = 742.
    float x = ImGui::GetWindowContentRegionMax().x;
    x -= ancho_boton(regresar);
    ImGui::SetCursorPos(ImVec2(x, y_boton));
    if (controles_ui::boton(regresar)) interface::cambiar_pantalla(ctx, menu_principal::PantallaMenu::nueva(ctx, false));
    x -= 10 + sep + ancho_boton(cambiar);
    ImGui::SetCursorPos(ImVec2(x, y_boton));
    ImGui::PushStyleColor(ImGuiCol_Button, controles_ui::imgui(rgb(0xFA, 0xEE, 0x97)));
    ImGui::PushStyleColor(ImGuiCol_Text, controles_ui::imgui(rgb(0, 0, 0)));
    const bool clic_cambiar = controles_ui::boton(cambiar);
    ImGui::PopStyleColor(2);
    if (clic_cambiar) {
      // Category 0 means none chosen yet, and it is refused before an empty selection. The dialog
      // thus opens only with both, which is what `aplicar` needs to have something to change.
      if (d.categoria == 0) rechazo(ctx, 321);
      else if (d.seleccion.empty()) rechazo(ctx, 248);
      else d.modal_abierto = true;
    }
    x -= sep + ancho_boton(todo);
    ImGui::SetCursorPos(ImVec2(x, y_boton));
    if (controles_ui::boton(todo)) {
      if (d.categoria == 0) rechazo(ctx, 321);
      else seleccionar_todo(ctx, d);
    }
    // The heading is drawn last but at the left margin saved in `x0`; the cursor is then set below
    // the row, as the buttons left it at varying places.
    ImGui::SetCursorPos(ImVec2(x0, y + (alto - alto_titulo) / 2));
    controles_ui::etiqueta(titulo, controles_ui::fuentes::kTitulo2);
    ImGui::SetCursorPosY(y + alto);
    controles_ui::espacio(8);
  });
}

}  // namespace

// Three outcomes: empty when no choice was pressed this frame, a choice without a device for the
// "none" button, and a choice with one for a device button. Nothing is applied here; `mostrar`
// does that afterwards.
std::optional<Eleccion> lista_destinos(const ::sistema::Contexto& ctx, DireccionOrd& d) {
  std::optional<Eleccion> eleccion;
  ImGui::BeginGroup();
  controles_ui::etiqueta(::sistema::texto(ctx, 243), controles_ui::fuentes::kTitulo2);
  ImGui::PushStyleColor(ImGuiCol_Text, controles_ui::imgui(rgb(0, 0, 0)));
  ImGui::PushStyleColor(ImGuiCol_Border, controles_ui::imgui(kGrisClaro));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  if (controles_ui::boton(fmt::format("---  {}  ---###ninguno", ::sistema::texto(ctx, 244)))) eleccion = Eleccion{};
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  struct Opcion {
    std::int32_t id;
    Aspecto a;
  };
  // Active devices only, copied so that their table is unlocked before the buttons are drawn.
  std::vector<Opcion> opciones;
  if (d.tipo_destino == 0) {
    auto t = ctx.sistema.impresoras->bloquear();
    for (const auto& [id, i] : *t)
      if (i.activo) opciones.push_back({i.id, aspecto_de(i)});
  } else {
    auto t = ctx.sistema.videos->bloquear();
    for (const auto& [id, v] : *t)
      if (v.activo) opciones.push_back({v.id, aspecto_de(v)});
  }
  for (const auto& o : opciones) {
    reg::Ambito a(static_cast<int>(o.id));
    // Light fills get an outline so the button stands out on a light background: (255, 255, 255)
    // has one, while (200, 200, 200) and pure yellow (255, 255, 0) do not.
    const bool claro = o.a.fondo.r >= 221 && o.a.fondo.g >= 221 && o.a.fondo.b != 0;
    // The device's own colours under the pointer and while pressed too, so
    // that its text stays readable on its fill.
    ImGui::PushStyleColor(ImGuiCol_Button, controles_ui::imgui(o.a.fondo));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, controles_ui::imgui(o.a.fondo));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, controles_ui::imgui(o.a.fondo));
    ImGui::PushStyleColor(ImGuiCol_Text, controles_ui::imgui(o.a.texto));
    ImGui::PushStyleColor(ImGuiCol_Border, controles_ui::imgui(kGrisClaro));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, claro ? 1.0f : 0.0f);
    if (controles_ui::boton(o.a.nom + "###dispositivo"))
      eleccion = Eleccion{Dispositivo{tipo_de_destino(d), o.id}};
    if (!controles_ui::legibles(o.a.texto, o.a.fondo)) reg::excepcion("the device's own text and fill colours, as the branch set them");
    // One style variable and five colours, matching the pushes above; a new push in this loop
    // needs its pop here.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(5);
  }
  // Leaves without a choice: the rules stay untouched and the selection is kept for another try.
  if (controles_ui::boton(fmt::format("{}###regresar_modal", ::sistema::texto(ctx, 6)))) d.modal_abierto = false;
  ImGui::EndGroup();
  return eleccion;
}

void DireccionOrd::mostrar(::sistema::Contexto& ctx) {
  reg::Ambito ambito("direccion_ord");
  // Drawn before the dialog test below, so pressing "Cambiar Destino" opens the dialog in the same
  // frame.
  barra_superior(ctx, *this);
  dsp::panel_central("ruta_central", dsp::opciones_panel(std::nullopt, dsp::Margen::igual(20)), [&] {
    columna_categorias(ctx, *this);
    ImGui::SameLine(0, 20);
    ImGui::BeginGroup();
    controles_ui::etiqueta(::sistema::texto(ctx, 242));
    controles_ui::espacio(4);
    if (tipo_origen == 0) celdas_terminales(ctx, *this);
    else mapa_tablas(ctx, *this);
    ImGui::EndGroup();
  });
  if (modal_abierto) {
    std::optional<Eleccion> eleccion;
    controles_ui::modal(*ctx.capas_modal, "modal selector destino", [&] {
      controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { eleccion = lista_destinos(ctx, *this); });
    });
    // Applied once the dialog has finished drawing, because it changes and saves the rules,
    // empties the selection and closes the dialog.
    if (eleccion) aplicar_eleccion(ctx, *this, *eleccion);
  }
}

}  // namespace paneles::funciones::direccion_ord
