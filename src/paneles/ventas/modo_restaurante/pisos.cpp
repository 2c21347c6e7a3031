/*
 * Draws the floor selector row and the tables of a restaurant plan. A caller turns a table's model
 * into a screen rectangle with rect_mesa, fills a DibujoMesa, whose icon comes from icono_de_mesa,
 * and passes both to dibujar_mesa every frame. Text, icons and badges go straight to the window's
 * draw list, so anotar_pieza records their rectangles by hand; only the floor buttons and a
 * table's tap area are real widgets. No state is kept here: the chosen floor is the caller's
 * variable, and floors and textures are read under their locks.
 */
#include "paneles/ventas/modo_restaurante/pisos.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "controles_ui/colores.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "sistema/texturas.hpp"

namespace paneles::ventas::modo_restaurante {

void mostrar_pisos(const sistema::Contexto& ctx, std::int32_t& piso) {
  namespace reg = controles_ui::registro;
  reg::Ambito ambito("pisos");
  auto pisos = ctx.sistema.pisos->bloquear();
  std::size_t i = 0;
  for (const auto& [id, p] : *pisos) {
    if (i > 0) ImGui::SameLine();
    reg::Ambito a(static_cast<int>(i++));
    // Only the part from "###" on forms the widget id, so a renamed floor keeps its button. That
    // part is the same for every floor, which leaves the index scope above as the only thing that
    // differs between them.
    const std::string t = controles_ui::texto_imgui(p.nom) + "###piso";
    const ImVec2 tam = ImGui::CalcTextSize(t.c_str(), nullptr, true);
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    // The width follows the visible text plus padding but never drops below the touch height: with
    // a padding of 4, a text 60 wide asks for 68, while a one-letter name gets a square button.
    const bool clic =
        ImGui::Selectable(t.c_str(), id == piso, 0, ImVec2(std::max(controles_ui::kAltoToque, tam.x + 2 * pad.x), controles_ui::kAltoToque));
    ImGui::PopStyleVar();
    reg::anotar_ultimo("piso", p.nom, "opcion", clic);
    // Buttons already drawn in this frame were compared with the old value, so the highlight is
    // fully right from the next frame on.
    if (clic) piso = id;
  }
}

void con_holgura_selectables(const std::function<void()>& cuerpo) {
  const ImVec2 sp = ImGui::GetStyle().ItemSpacing;
  // A selectable grows its box by the rounded-down half of the spacing to the left and top and by
  // the rest to the right and bottom. The same split is used here: a spacing of 5 gives 2 before
  // and 3 after.
  const ImVec2 antes(std::floor(sp.x * 0.5f), std::floor(sp.y * 0.5f));
  const ImVec2 c = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(c.x + antes.x, c.y + antes.y));
  ImGui::BeginGroup();
  cuerpo();
  ImGui::EndGroup();
  // The group has become the last item, so its lower right corner is where the trailing space
  // starts. The Dummy is needed because moving the cursor alone does not enlarge the content area.
  ImGui::SetCursorScreenPos(ImGui::GetItemRectMax());
  ImGui::Dummy(ImVec2(sp.x - antes.x, sp.y - antes.y));
}

float holgura_derecha_selectables() {
  const float sp = ImGui::GetStyle().ItemSpacing.x;
  return sp - std::floor(sp * 0.5f);
}

RectMesa rect_mesa(const modelo::pisos::Mesa& mesa, ImVec2 min, float ancho, float alto) {
  const modelo::pisos::Rect r = modelo::pisos::rect_mesa(mesa, {min.x, min.y, ancho, alto});
  // From origin and size to two corners: x 200, y 150, ancho 40, alto 30 become (200, 150) and
  // (240, 180).
  return RectMesa{ImVec2(r.x, r.y), ImVec2(r.x + r.ancho, r.y + r.alto)};
}

std::string icono_mesa(const modelo::pisos::Mesa& mesa) { return modelo::pisos::textura_mesa(mesa); }

namespace {

namespace fnt = controles_ui::fuentes;
namespace reg = controles_ui::registro;

constexpr float kTamBadge = 24;
constexpr float kTamTextoMesa = 15;
constexpr std::string_view kIconoRespaldo = "mesas/a-1.svg";
constexpr std::string_view kIconoCandado = "sistema/ico_candado.svg";
constexpr std::string_view kIconoCorona = "sistema/ico_corona.svg";
constexpr std::string_view kIconoVinculo = "sistema/ico_vinculo.svg";

std::shared_ptr<void> textura_plano(const sistema::Contexto& ctx, std::string_view nombre) {
  auto t = ctx.texturas->bloquear();
  const auto* e = t->texturas.buscar(std::string(nombre));
  // The handle is returned as a shared pointer, so it stays valid after the lock on the texture
  // table is released. An unknown name gives null, which imagen_plano accepts.
  return e ? e->manejador : nullptr;
}

void imagen_plano(ImDrawList* dl, const std::shared_ptr<void>& textura, ImVec2 min, ImVec2 max,
                  std::optional<controles_ui::Color> tinte) {
  if (!textura) return;
  // The tint multiplies the texture's colours, so white leaves them as they are.
  dl->AddImage(sistema::texturas::id_textura(textura), min, max, ImVec2(0, 0), ImVec2(1, 1),
               tinte ? controles_ui::imgui(*tinte) : IM_COL32_WHITE);
}

/// A text in a font at a size; its size is measured with the same font.
struct TextoPlano {
  fnt::FuenteEscalada f;
  float tam = 0;
  std::string s;
  ImVec2 medida() const {
    // Without a font the size is zero and dibujar draws nothing, so callers can lay out and record
    // the piece without a check of their own.
    if (!f.fuente) return ImVec2(0, 0);
    return f.fuente->CalcTextSizeA(tam, FLT_MAX, 0, s.c_str());
  }
  void dibujar(ImDrawList* dl, ImVec2 pos, ImU32 color) const {
    if (f.fuente) dl->AddText(f.fuente, tam, pos, color, s.c_str());
  }
};

TextoPlano texto_plano(fnt::Familia familia, float tam, std::string_view s) {
  TextoPlano t;
  t.f = fnt::fuente(familia, tam);
  t.tam = tam;
  // Converted once here, so that measuring and drawing use the very same string.
  t.s = controles_ui::texto_imgui(s);
  return t;
}

}  // namespace

void anotar_pieza(std::string_view segmento, std::string_view etiqueta, ImVec2 min, ImVec2 max) {
  if (!reg::activo()) return;
  reg::Entrada e;
  const std::string ruta = reg::ruta_actual();
  // With the current path "mapa", the segment "icono" is recorded as "mapa/icono"; at the root it
  // stands alone.
  e.ruta = ruta.empty() ? std::string(segmento) : fmt::format("{}/{}", ruta, segmento);
  e.etiqueta = std::string(etiqueta);
  e.clase = "pieza";
  e.min = min;
  e.max = max;
  reg::anotar_entrada(std::move(e));
}

void icono_de_mesa(const sistema::Contexto& ctx, const modelo::pisos::Mesa& forma, DibujoMesa& d) {
  d.textura = icono_mesa(forma);
  d.icono = textura_plano(ctx, d.textura);
  if (!d.icono) {
    // The name is replaced together with the handle, since dibujar_mesa records d.textura as the
    // icon drawn. If the fallback is not loaded either, the handle stays null and no image
    // appears.
    d.textura = std::string(kIconoRespaldo);
    d.icono = textura_plano(ctx, d.textura);
  }
}

// Pieces are painted in call order, so the icon must come first and the badges after the texts, or
// they would be covered.
bool dibujar_mesa(const sistema::Contexto& ctx, const DibujoMesa& d, const RectMesa& r, std::string_view segmento) {
  const float w = r.max.x - r.min.x;
  const float h = r.max.y - r.min.y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 color_texto = ImGui::GetColorU32(ImGuiCol_Text);

  // Icon filling the rectangle.
  imagen_plano(dl, d.icono, r.min, r.max, d.tinte);
  anotar_pieza("icono", d.textura, r.min, r.max);

  // Name, centred.
  {
    const TextoPlano n = texto_plano(fnt::Familia::ubuntu_bold, ImGui::GetFontSize(), d.nombre);
    const ImVec2 m = n.medida();
    // A name wider than the table gives a negative offset and sticks out equally on both sides:
    // 140 in a table of 100 starts 20 to the left.
    const ImVec2 p(r.min.x + (w - m.x) * 0.5f, r.min.y + (h - m.y) * 0.5f);
    n.dibujar(dl, p, color_texto);
    anotar_pieza("nombre", d.nombre, p, ImVec2(p.x + m.x, p.y + m.y));
  }

  if (d.con_cuenta) {
    // Opener just above the 38 % line, time just below the 62 % line.
    const TextoPlano u = texto_plano(fnt::Familia::proporcional, kTamTextoMesa, d.usuario);
    const ImVec2 mu = u.medida();
    // The text's height is subtracted so that its bottom edge rests on the line. In a table 100
    // high, a text of 15 spans 23 to 38 and the time starts at 62, leaving 24 for the name.
    const ImVec2 pu(r.min.x + (w - mu.x) * 0.5f, r.min.y + h * 0.38f - mu.y);
    u.dibujar(dl, pu, color_texto);
    anotar_pieza("usuario", d.usuario, pu, ImVec2(pu.x + mu.x, pu.y + mu.y));
    const TextoPlano t = texto_plano(fnt::Familia::proporcional, kTamTextoMesa, d.tiempo);
    const ImVec2 mt = t.medida();
    const ImVec2 pt(r.min.x + (w - mt.x) * 0.5f, r.min.y + h * 0.62f);
    t.dibujar(dl, pt, color_texto);
    anotar_pieza("tiempo", d.tiempo, pt, ImVec2(pt.x + mt.x, pt.y + mt.y));

    if (d.impresiones != 0) {
      // Print count in the top right corner.
      const std::string n = std::to_string(d.impresiones);
      const TextoPlano c = texto_plano(fnt::Familia::proporcional, kTamTextoMesa, n);
      const ImVec2 mc = c.medida();
      const ImVec2 max(r.max.x, r.min.y + mc.y + 8);
      // The badge grows leftwards from the corner with the digits, 10 of padding at each side and
      // 4 above and below: a number of 8 × 15 gets a box of 28 × 23.
      const ImVec2 min(r.max.x - mc.x - 20, r.min.y);
      dl->AddRectFilled(min, max, controles_ui::imgui(kFondoImpresionesMesa), 10);
      c.dibujar(dl, ImVec2(min.x + 10, min.y + 4), IM_COL32_WHITE);
      anotar_pieza("impresiones", n, min, max);
    }
  }

  if (d.retenida) {
    // Lock in the bottom right corner.
    const ImVec2 min(r.max.x - kTamBadge - 4, r.max.y - kTamBadge - 4);
    dl->AddRectFilled(min, r.max, controles_ui::imgui(kFondoCandadoMesa), 10);
    imagen_plano(dl, textura_plano(ctx, kIconoCandado), ImVec2(min.x + 2, min.y + 2),
                 ImVec2(min.x + 2 + kTamBadge, min.y + 2 + kTamBadge), std::nullopt);
    anotar_pieza("candado", kIconoCandado, min, r.max);
  }

  if (d.principal) {
    // Crown or link in the top left corner.
    const std::string_view icono = *d.principal ? kIconoCorona : kIconoVinculo;
    const ImVec2 max(r.min.x + kTamBadge, r.min.y + kTamBadge);
    imagen_plano(dl, textura_plano(ctx, icono), r.min, max, kTinteGrupoMesa);
    anotar_pieza("grupo", icono, r.min, max);
  }

  ImGui::SetCursorScreenPos(r.min);
  const std::string id(segmento);
  // Draw list calls do not move the cursor, so it was set back to the corner first. ImGui does not
  // accept a button of zero size, hence the minimum of 1. The id is segmento, so it must differ
  // between tables drawn in the same id scope.
  const bool clic = ImGui::InvisibleButton(id.c_str(), ImVec2(std::max(1.0f, w), std::max(1.0f, h)));
  reg::anotar_ultimo(segmento, d.nombre, "boton", clic);
  return clic;
}

}  // namespace paneles::ventas::modo_restaurante
