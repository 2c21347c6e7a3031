// The order cards of the kitchen display: the card flow (top to bottom in
// columns of the card width, continuing at the top of the next column when
// one is full), one card, its lines with their notes and sub-lines, and the
// column-break decoration (a band and a row of triangles under the last row
// of the old column and over the first row of the new one).
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/videos.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "kds/principal.hpp"
#include "kds/tarjetas.hpp"
#include "modelo/colores.hpp"
#include "modelo/menus.hpp"
#include "modelo/modos_orden.hpp"
#include "modelo/usuarios.hpp"
#include "sistema/texturas.hpp"

namespace kds::principal {

namespace reg = controles_ui::registro;
using basedatos::ordenes::ArtGrup;
using basedatos::ordenes::Orden;
using basedatos::ordenes::SubArtGrup;
using controles_ui::Color;
using controles_ui::rgb;
using modelo::pantallas_kds::NivelAlerta;

namespace {

constexpr float kTamTarjeta = 19.0f;
/// Where an item row's text starts: 6 pixels right of the 16-pixel waiting bar.
constexpr float kSangriaLinea = 22.0f;
constexpr Color kAzulDetalle = rgb(0x1B, 0x3D, 0xB7);
constexpr Color kBanda = rgb(0xD5, 0xDC, 0xE7);

/// The font of the cards, at 19 points.
struct FuenteTarjeta {
  ImFont* fuente = nullptr;
  float tam = kTamTarjeta;
};

// The size is the one really drawn, the font's own size times its scale. Without a font for the
// family, the current font and its size are used together, so the measures still match the
// drawing.
FuenteTarjeta fuente_tarjeta() {
  const auto f = controles_ui::fuentes::fuente(controles_ui::fuentes::Familia::proporcional, kTamTarjeta);
  FuenteTarjeta r;
  r.fuente = f.fuente ? f.fuente : ImGui::GetFont();
  r.tam = f.fuente ? f.fuente->FontSize * f.escala : ImGui::GetFontSize();
  return r;
}

// FLT_MAX sets no limit on the line width, so the text breaks at `envoltura` alone.
ImVec2 medir(const FuenteTarjeta& f, const std::string& t, float envoltura) {
  return f.fuente->CalcTextSizeA(f.tam, FLT_MAX, envoltura, t.c_str(), t.c_str() + t.size());
}

/// The widest advance of the font at its own size (a bound for every glyph).
float avance_maximo(const ImFont* fuente) {
  // One font is remembered with its result, and the table is scanned again when the pointer
  // changes. These statics have no lock, so calls must stay on the drawing thread.
  static const ImFont* de = nullptr;
  static float maximo = 0;
  if (de != fuente) {
    // Starts from the fallback advance, which ImGui uses for characters the font lacks, so those
    // are covered by the bound too.
    maximo = fuente->FallbackAdvanceX;
    for (float a : fuente->IndexAdvanceX) maximo = std::max(maximo, a);
    de = fuente;
  }
  return maximo;
}

/// The height of `texto` wrapped at `envoltura`: one line, without
/// measuring, when even its bytes at the widest advance fit.
float alto_texto(const FuenteTarjeta& f, const std::string& texto, float envoltura) {
  const float escala = f.tam / f.fuente->FontSize;
  // UTF-8 uses at least one byte per character, so the byte count never falls short of the
  // characters. With 10 bytes, a widest advance of 12 and scale 1 the bound is 120, and a wrap
  // width of 300 skips the measuring.
  if (static_cast<float>(texto.size()) * avance_maximo(f.fuente) * escala <= envoltura) return f.tam;
  return medir(f, controles_ui::texto_imgui(texto), envoltura).y;
}

/// The hidden id of a row's button: "##" and its name.
std::string id_boton(std::string_view id) {
  std::string b;
  b.reserve(id.size() + 2);
  b += "##";
  b += id;
  return b;
}

/// A row out of sight is not drawn; the widget record still notes it, so
/// the tests see every row where it lies.
void fuera_de_vista(std::string_view id, const std::string& texto, ImVec2 min, ImVec2 max) {
  // Leaves before any string is built, which keeps hidden rows cheap when nothing is being
  // recorded.
  if (!reg::activo()) return;
  reg::Entrada e;
  e.ruta = reg::ruta_actual() + "/" + std::string(id);
  e.etiqueta = texto;
  e.clase = "boton";
  e.min = min;
  e.max = max;
  e.ventana = ImGui::GetCurrentWindow()->Name;  // the cards' area, which scrolls to it
  reg::anotar_entrada(std::move(e));
}

std::string nombre_articulo(const sistema::PorId<modelo::menus::Articulo>& articulos, std::int32_t id) {
  if (const auto* a = articulos.buscar(id)) return a->nom_art;
  return "???";
}

}  // namespace

// =============================================================================
// The flow
// =============================================================================

ImVec2 AreaFlujo::colocar(float alto) {
  // With y_inicio 100, y_fin 700 and y 680, a row of 30 would end at 710, so it goes to the next
  // column at y 100. The second test keeps a row taller than the column where it is when it
  // already stands at the top; otherwise it would leave an empty column behind. The caller moves
  // `y` on after drawing.
  if (y + alto > y_fin && y > y_inicio) {
    x += ancho + modelo::pantallas_kds::SEPARACION_COLUMNAS;
    y = y_inicio;
  }
  return ImVec2(x, y);
}

void borde_columna(const sistema::Contexto& ctx, sistema::Compartido<AreaTarjetas>& area, const AreaFlujo& flujo,
                   bool dibujar, Color color) {
  // Called after a row has moved the flow. A change of x since the last call means that the row
  // opened a new column, and the break is drawn at both ends; otherwise the position is just
  // remembered.
  auto a = area.bloquear();
  const std::pair<float, float> actual{flujo.x, flujo.y};
  if (!dibujar || flujo.x == a->ultima_pos.first) {
    a->ultima_pos = actual;
    return;
  }
  const float w = flujo.ancho;
  // A column 400 wide takes floor(26.67) = 26 triangles of 15.38 each, so they fill it exactly.
  // The minimum of 1 keeps a column narrower than 15 from dividing by zero.
  const float n = std::max(1.0f, std::floor(w / 15.0f));
  const float g = w / n;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 col = controles_ui::imgui(color);
  const ImVec2 viejo(a->ultima_pos.first, a->ultima_pos.second);
  // The band goes under the last row of the old column, and its partner below goes just above the
  // first row of the new one, so neither covers a row.
  dl->AddRectFilled(viejo, ImVec2(viejo.x + w, viejo.y + 4), col);
  const float x = flujo.x;
  dl->AddRectFilled(ImVec2(x, a->alto_inicio - 4), ImVec2(x + w, a->alto_inicio), col);
  {
    auto t = ctx.texturas->bloquear();
    // The icons are looked up on every break. While one is missing or has no handle its triangles
    // are left out and the bands still mark the break.
    const auto* abajo = t->texturas.buscar("sistema/ico_triangulo_abajo.svg");
    const auto* arriba = t->texturas.buscar("sistema/ico_triangulo_arriba.svg");
    const int cuantos = static_cast<int>(n);
    for (int i = 0; i < cuantos; ++i) {
      const float dx = static_cast<float>(i) * g;
      if (abajo && abajo->manejador) {
        const ImVec2 p0(viejo.x + dx, viejo.y + 4);
        dl->AddImage(sistema::texturas::id_textura(abajo->manejador), p0, ImVec2(p0.x + g, p0.y + 8), ImVec2(0, 0),
                     ImVec2(1, 1), col);
      }
      if (arriba && arriba->manejador) {
        const ImVec2 p0(x + dx, a->alto_inicio - 12);
        dl->AddImage(sistema::texturas::id_textura(arriba->manejador), p0, ImVec2(p0.x + g, p0.y + 8), ImVec2(0, 0),
                     ImVec2(1, 1), col);
      }
    }
  }
  reg::Entrada e;
  e.ruta = reg::ruta_actual() + "/salto_columna";
  e.clase = "salto";
  e.min = viejo;
  e.max = ImVec2(x, a->alto_inicio);
  reg::anotar_entrada(std::move(e));
  // Updated last, because the drawing above needs the old column's position.
  a->ultima_pos = actual;
}

// =============================================================================
// Rows
// =============================================================================

namespace {

/// One row of a card: a frameless button across the column, its text
/// indented and wrapped, the waiting bar over its left edge, the decoration.
bool fila(const ContextoTarjeta& t, std::string_view id, const std::string& texto, float sangria, float envoltura,
          Color color_texto, bool tachado) {
  const FuenteTarjeta f = fuente_tarjeta();
  const float pad_y = ImGui::GetStyle().FramePadding.y;
  // ImGui takes a wrap width of 0 as no wrapping, so a very narrow column is held at 1.
  const float ancho_texto = std::max(1.0f, envoltura);
  // The height has to be known before the row is placed, because colocar picks the column by it.
  const float alto = alto_texto(f, texto, ancho_texto) + 2 * pad_y;
  const ImVec2 p = t.flujo.colocar(alto);
  if (!ImGui::IsRectVisible(p, ImVec2(p.x + t.flujo.ancho, p.y + alto))) {
    // Out of sight (a column scrolled away): only the flow moves on.
    fuera_de_vista(id, texto, p, ImVec2(p.x + t.flujo.ancho, p.y + alto));
    // The flow advances by the same height as for a drawn row; otherwise the cards would shift as
    // they scroll into view.
    t.flujo.y = p.y + alto;
    borde_columna(t.ctx, t.area, t.flujo, true, rgb(255, 255, 255));
    return false;
  }
  const std::string visible = controles_ui::texto_imgui(texto);
  const ImVec2 tam_texto = medir(f, visible, ancho_texto);
  ImGui::SetCursorScreenPos(p);
  // The invisible button supplies the click and hover, and the look is painted by hand over its
  // area, since the text needs its own indent and wrapping.
  const bool clic = ImGui::InvisibleButton(id_boton(id).c_str(), ImVec2(t.flujo.ancho, alto));
  reg::anotar_ultimo(id, texto, "boton", clic);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (ImGui::IsItemHovered())
    dl->AddRectFilled(p, ImVec2(p.x + t.flujo.ancho, p.y + alto), IM_COL32(0, 0, 0, ImGui::IsItemActive() ? 40 : 20));
  const ImVec2 pt(p.x + sangria, p.y + pad_y);
  dl->AddText(f.fuente, f.tam, pt, controles_ui::imgui(color_texto), visible.c_str(), visible.c_str() + visible.size(),
              ancho_texto);
  if (tachado) {
    const float linea = f.tam;
    // The wrapped height gives the number of lines: 38 at size 19 is 2. Each line is struck at
    // 0.55 of its height, 10.45 below its top. A single line is struck along its text, several
    // along the full wrap width.
    const int lineas = std::max(1, static_cast<int>(std::lround(tam_texto.y / linea)));
    for (int i = 0; i < lineas; ++i) {
      const float y = pt.y + linea * (static_cast<float>(i) + 0.55f);
      const float x2 = pt.x + (lineas == 1 ? tam_texto.x : ancho_texto);
      dl->AddRectFilled(ImVec2(pt.x, y - 0.75f), ImVec2(x2, y + 0.75f), controles_ui::imgui(color_texto));
    }
  }
  // One pixel more above and below makes the bars of neighbouring rows overlap, so they read as
  // one unbroken bar.
  if (t.color_espera)
    dl->AddRectFilled(ImVec2(p.x, p.y - 1), ImVec2(p.x + 16, p.y + alto + 1), controles_ui::imgui(*t.color_espera));
  t.flujo.y = p.y + alto;
  borde_columna(t.ctx, t.area, t.flujo, true, rgb(255, 255, 255));
  return clic;
}

}  // namespace

bool fila_detalle(const ContextoTarjeta& t, std::string_view id, const std::string& texto, float sangria, bool activo) {
  // In a column of 400 with an indent of 20, the text starts at 32 and wraps after 328, leaving 40
  // free at the right. Details of an inactive line are struck through.
  return fila(t, id, texto, sangria + 12, t.flujo.ancho - sangria - 52, kAzulDetalle, !activo);
}

bool detalle_partida(const ContextoTarjeta& t, const std::vector<std::string>& notas,
                     const std::vector<SubArtGrup>& subs, float sangria, bool activo) {
  bool clic = false;
  // The row call stands before `|| clic` on purpose: the other way round, a click on one row would
  // short-circuit the rest and they would not be drawn in that frame.
  for (std::size_t i = 0; i < notas.size(); ++i)
    clic = fila_detalle(t, fmt::format("nota{}", i), "✏ " + notas[i], sangria, activo) || clic;
  for (std::size_t i = 0; i < subs.size(); ++i) {
    // The rows below share the id "fila", so the index in the scope tells them apart.
    reg::Ambito a(fmt::format("sub{}", i));
    clic = fila_detalle(t, "fila", "🔵 " + nombre_articulo(t.articulos, subs[i].id_art), sangria, activo) || clic;
    // Sub-lines nest to any depth, each level 15 further in (20, 35, 50), and all take the active
    // state of the card line they belong to.
    clic = detalle_partida(t, subs[i].notas, subs[i].sub_partidas, sangria + 15, activo) || clic;
  }
  return clic;
}

// =============================================================================
// One card
// =============================================================================

namespace {

/// A header-like button of the card: text at 19 points in the mode's text
/// colour over its background, outlined in the background colour.
bool banda_tarjeta(const ContextoTarjeta& t, std::string_view id, const std::string& texto, Color fondo,
                   Color color_texto, bool redondeada) {
  const FuenteTarjeta f = fuente_tarjeta();
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  // The padding is taken off both sides, so the wrapped text keeps the same gap at the right as at
  // the left.
  const float envoltura = std::max(1.0f, t.flujo.ancho - 2 * pad.x);
  const float alto = alto_texto(f, texto, envoltura) + 2 * pad.y;
  const ImVec2 p = t.flujo.colocar(alto);
  const ImVec2 q(p.x + t.flujo.ancho, p.y + alto);
  // Unlike an item row, a band does not call borde_columna here; tarjeta_orden does so after it,
  // because the two bands need different treatment.
  if (!ImGui::IsRectVisible(p, q)) {
    fuera_de_vista(id, texto, p, q);
    t.flujo.y = q.y;
    return false;
  }
  const std::string visible = controles_ui::texto_imgui(texto);
  ImGui::SetCursorScreenPos(p);
  const bool clic = ImGui::InvisibleButton(id_boton(id).c_str(), ImVec2(t.flujo.ancho, alto));
  reg::anotar_ultimo(id, texto, "boton", clic);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImDrawFlags esquinas = redondeada ? ImDrawFlags_RoundCornersTop : ImDrawFlags_RoundCornersNone;
  dl->AddRectFilled(p, q, controles_ui::imgui(fondo), redondeada ? 6.0f : 0.0f, esquinas);
  dl->AddRect(p, q, controles_ui::imgui(fondo), redondeada ? 6.0f : 0.0f, esquinas, 1.0f);
  dl->AddText(f.fuente, f.tam, ImVec2(p.x + pad.x, p.y + pad.y), controles_ui::imgui(color_texto), visible.c_str(),
              visible.c_str() + visible.size(), envoltura);
  t.flujo.y = q.y;
  return clic;
}

}  // namespace

// Draws one card: two bands, then a row per line with its notes and sub-lines. A `numero` of 0
// marks a finished order, and another value is the number shown and typed. Clicks on any part are
// gathered in `terminar`, so the whole card acts as one button.
void tarjeta_orden(const ContextoTarjeta& t, const std::string& clave, const Orden& o, std::uint32_t numero) {
  reg::Ambito ambito(clave);
  const bool pendiente = numero != 0;
  const librerias::tiempo::FechaHora desde{o.registro.fecha, o.registro.hora};
  // A pending order ages against the server clock of this frame. A finished one stops at its
  // `cierre`, so its time no longer grows.
  const librerias::tiempo::FechaHora hasta = (!pendiente && o.cierre) ? *o.cierre : t.pantalla.reloj;
  const auto d = librerias::tiempo::duracion_entre(desde, hasta);
  const std::int64_t s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  // Whole minutes, with the rest dropped: 119 seconds counts as 1 when the alert level is chosen.
  const std::int64_t m = s / 60;
  const std::string espera = texto_espera(s);

  const modelo::ambitos::ModoOrden modo = modelo::modos_orden::modo_kds(t.modos, o.mod_ord);
  const Color fondo = modelo::modos_orden::color_fondo(modo);
  const Color texto = modelo::modos_orden::color_texto(modo);
  const std::string usuario = modelo::usuarios::nombre_usuario_corto(t.usuarios, o.registro.usu);

  bool terminar = false;
  const std::string encabezado =
      pendiente ? fmt::format("＃ {}   ⏳ {}   👤 {}", numero, espera, usuario)
                : fmt::format("✅ 🕑 {}   ⏳ {}   👤 {}", librerias::tiempo::hora_hm(o.registro.hora), espera, usuario);
  terminar = banda_tarjeta(t, "encabezado", encabezado, fondo, texto, true) || terminar;
  // A header that opens a new column starts a new card, so nothing is drawn and its position is
  // just remembered. The next call, after the second band, does draw: a break there splits the
  // card.
  borde_columna(t.ctx, t.area, t.flujo, false, fondo);
  const std::string segunda = o.ms != 0 ? fmt::format("{}  ▓ {} ⏵ {}", modo.nom, o.nom_ms, o.nom_c)
                                        : fmt::format("{} ⏵ {}", modo.nom, o.nom_c);
  terminar = banda_tarjeta(t, "modo", segunda, fondo, texto, false) || terminar;
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(t.flujo.x, t.flujo.y - 1.6f),
                                            ImVec2(t.flujo.x + t.flujo.ancho, t.flujo.y + 0.4f),
                                            controles_ui::imgui(kBanda));
  borde_columna(t.ctx, t.area, t.flujo, true, fondo);

  const NivelAlerta nivel = modelo::pantallas_kds::nivel_alerta(t.video.tiempos_alertas, m);
  // The rows get a copy of the context so that the waiting colour applies to them and not to the
  // bands. The flow is still shared: rows drawn through the copy move the same position that is
  // read at the end of the card.
  ContextoTarjeta tl = t;
  tl.color_espera.reset();
  if (nivel != NivelAlerta::ninguna) tl.color_espera = modelo::pantallas_kds::color_tarjeta(nivel);

  for (std::size_t i = 0; i < o.partidas.size(); ++i) {
    const ArtGrup& l = o.partidas[i];
    // The line number scopes the ids, since the rows of a card reuse "linea" and the same detail
    // names.
    reg::Ambito a(static_cast<int>(i));
    const std::string marca = l.activo ? "" : "❎ ";
    const std::string linea = marca + texto_cantidad(l.mult) + "  " + nombre_articulo(t.articulos, l.id_art);
    // The waiting bar covers the row's first 16 pixels: the text starts
    // clear of it (at 12 its first digit was half hidden), in every state
    // so that the rows of a card keep one margin.
    terminar = fila(tl, "linea", linea, kSangriaLinea, tl.flujo.ancho - 52, rgb(0, 0, 0), false) || terminar;
    terminar = detalle_partida(tl, l.notas, l.sub_partidas, 20, l.activo) || terminar;
  }
  // A click on a finished card does nothing. The finish runs as a separate job because it needs
  // the order state's lock, which dibujar_tarjetas holds while the cards are drawn.
  if (terminar && pendiente) lanzar_terminar_orden(t.ctx, t.pantalla.estado_kds, clave);
  // The gap is added only where it fits: with y_fin at 700, a card ending at 670 moves the flow to
  // 690, while one ending at 685 leaves it there and the next header finds its own column.
  if (t.flujo.y_fin - t.flujo.y > 20) t.flujo.y += 20;
}

// =============================================================================
// All cards
// =============================================================================

void dibujar_tarjetas(const sistema::Contexto& ctx, PantallaKds& pantalla, float ancho_tarjeta,
                      std::uint8_t& seleccion) {
  std::optional<modelo::pantallas_kds::Video> video;
  {
    const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
    auto videos = ctx.sistema.videos->bloquear();
    if (const auto* v = videos->buscar(id_disp)) video = *v;
  }
  // Leaves before the locks and the style pushes, so there is nothing to undo.
  if (!video) return;
  // These four locks are held until the function returns, so the lists cannot change while cards
  // are drawn from them. Code called from here should not wait for a thread that needs one of
  // them.
  auto usuarios = ctx.sistema.usuarios->bloquear();
  auto articulos = ctx.sistema.articulos->bloquear();
  auto modos = ctx.sistema.modos_orden->bloquear();
  auto kds = pantalla.estado_kds->bloquear();

  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  AreaFlujo flujo;
  flujo.x = inicio.x;
  flujo.y = inicio.y;
  flujo.y_inicio = inicio.y;
  flujo.ancho = ancho_tarjeta;
  // The columns end 12 pixels above the bottom of the area; the minimum of 0 keeps the end from
  // rising above the start in a very low window.
  flujo.y_fin = inicio.y + std::max(0.0f, ImGui::GetContentRegionAvail().y - 12);
  {
    // Set anew in each frame because the start moves with scrolling. The last position begins at
    // the flow's own x, so no break is drawn from the previous frame's columns.
    auto a = pantalla.area->bloquear();
    a->alto_inicio = inicio.y;
    a->ultima_pos = {inicio.x, inicio.y};
  }
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(20, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
  ContextoTarjeta t{ctx, pantalla, *pantalla.area, flujo, *usuarios, *articulos, *modos, *video, std::nullopt};
  std::vector<std::string> terminar;
  if (pantalla.pendientes) {
    // Numbers count the pending orders alone, in list order from 1, so they match what the cook
    // sees and can type.
    std::uint32_t i = 1;
    for (const auto& [clave, ov] : kds->ordenes) {
      if (ov.o.cierre) continue;
      // The chosen card is skipped without raising `i`, so the next one takes its number. With A,
      // B, C and a selection of 2, A is 1, B is finished and C is drawn as 2; clearing the
      // selection keeps C from being finished as well.
      if (seleccion != 0 && i == seleccion) {
        terminar.push_back(clave);
        seleccion = 0;
        continue;
      }
      tarjeta_orden(t, clave, ov.o, i);
      ++i;
    }
  } else {
    // Finished orders run from the last position to the first. The test comes before the
    // decrement, so an empty list never enters the loop and the unsigned index does not wrap.
    for (std::size_t n = kds->ordenes.size(); n-- > 0;) {
      const auto& [clave, ov] = kds->ordenes.en(n);
      if (!ov.o.cierre) continue;
      tarjeta_orden(t, clave, ov.o, 0);
    }
  }
  ImGui::PopStyleVar(3);
  // The content reaches the last column's right edge, so it scrolls.
  ImGui::SetCursorScreenPos(ImVec2(flujo.x + flujo.ancho, flujo.y_inicio));
  // An item of no size is placed there because ImGui measures the content by its items.
  ImGui::Dummy(ImVec2(0, 0));
  // Started after the loop and the drawing. The jobs need the order lock still held here, so they
  // take effect once this function has returned.
  for (auto& clave : terminar) lanzar_terminar_orden(ctx, pantalla.estado_kds, std::move(clave));
}

}  // namespace kds::principal
