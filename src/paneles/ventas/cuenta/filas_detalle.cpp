/*
 * Draws the detail rows under an account line and the choices of the cancellation-type list.
 * filas_partida walks the line's notes, discounts and nested sub-lines and builds one FilaDetalle
 * per row at the current cursor. Items are placed from the right edge inwards, each one shrinking
 * the space left, and the row's destructor moves the cursor below its tallest item. A row must
 * therefore be destroyed before the next one is built.
 */
#include "paneles/ventas/cuenta/filas_detalle.hpp"

#include <algorithm>

#include <imgui_internal.h>

#include "controles_ui/dibujo.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"

namespace paneles::ventas::cuenta {

namespace {

using basedatos::cuentas::Descuento;
using basedatos::cuentas::DescuentoPartida;
using basedatos::cuentas::Nota;
using basedatos::cuentas::SubPartida;

constexpr float kEscalaFila = 0.8f;  // detail rows are drawn at 80 % of the body text
constexpr float kSangria = 12;       // per level of nesting
constexpr float kPasoNota = 7;       // notes and sub-line names start this far in

// Depth 1 gives 0, depth 2 gives 12 and depth 3 gives 24. A depth below 1 is treated as 1, so the
// indent is never negative.
float sangria(int profundidad) { return kSangria * static_cast<float>(std::max(1, profundidad) - 1); }

// Row colours arrive premultiplied, while the label style takes straight alpha, hence the
// conversion. Wrapping is on by default here, and FilaDetalle::etiqueta turns it off for its
// one-line texts.
controles_ui::dibujo::EstiloEtiqueta estilo(Color premultiplicado, bool tachado) {
  controles_ui::dibujo::EstiloEtiqueta e;
  e.color = controles_ui::a_recta(premultiplicado);
  e.tachado = tachado;
  e.envuelto = true;
  return e;
}

// The rows' smaller body text, for the row's lifetime.
struct TextoFila {
  // Must exist before any text of the row is measured or drawn, because the widths that place the
  // amounts come from the current font.
  controles_ui::fuentes::AmbitoFuente f{controles_ui::fuentes::kCuerpo * kEscalaFila};
};

}  // namespace

// Alpha is scaled with the colour because the channels are premultiplied; this lowers the opacity
// and keeps the hue. For example 255 becomes 204, 180 becomes 144 and 6 becomes 5 (4.8 rounded).
Color desvanecido(Color c) {
  auto canal = [](std::uint8_t v) {
    // floor(v × 0.8 + 0.5) in whole numbers.
    return static_cast<std::uint8_t>(std::min(255u, (static_cast<unsigned>(v) * 8u + 5u) / 10u));
  };
  return Color{canal(c.r), canal(c.g), canal(c.b), canal(c.a)};
}

std::string texto_monto(const librerias::Decimal& monto) {
  // Rounding comes before the zero test: -0.00000004 is not zero itself, but is at 7 places, and
  // is then shown as "0".
  const librerias::Decimal r = monto.redondear(7).normalizado();
  // An amount that rounds to nothing is "0", never "-0".
  return librerias::formateos::monto_con_miles(r.es_cero() ? librerias::Decimal(0) : r);
}

std::string texto_nota(const Nota& nota) { return "📝 " + nota.texto; }

std::string texto_descuento(const Descuento& descuento) { return "➖ " + descuento.nom; }

std::string texto_subpartida(const TablaArticulos& articulos, const SubPartida& sub) {
  const modelo::menus::Articulo* a = articulos.buscar(sub.id_art);
  const std::string prefijo = sub.cant.es_negativo() ? "SIN " : "";
  return "⚪ " + prefijo + (a ? a->nom_art : std::string("???"));
}

// --- the row -----------------------------------------------------------

FilaDetalle::FilaDetalle() {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  izquierda_ = p.x;
  arriba_ = p.y;
  derecha_ = p.x + std::max(0.0f, ImGui::GetContentRegionAvail().x);
}

FilaDetalle::~FilaDetalle() {
  // The items left the cursor wherever the last one ended, so it goes back to the row's origin and
  // one blank item as tall as the row carries it below. A row without items takes no height of its
  // own.
  ImGui::SetCursorScreenPos(ImVec2(izquierda_, arriba_));
  ImGui::Dummy(ImVec2(std::max(1.0f, derecha_ - izquierda_), alto_));
}

float FilaDetalle::restante() const { return std::max(0.0f, derecha_ - izquierda_); }

void FilaDetalle::etiqueta(std::string_view texto, Color color, bool tachado) {
  const std::string t = controles_ui::texto_imgui(texto);
  const float ancho = ImGui::CalcTextSize(t.c_str()).x;
  // With the row from 0 to 300, a text 40 wide and a spacing of 8, the label starts at 260 and the
  // next item must end at 252. A text wider than the space left starts at the left edge and leaves
  // nothing for later items.
  const float x = std::max(izquierda_, derecha_ - ancho);
  ImGui::SetCursorScreenPos(ImVec2(x, arriba_));
  auto e = estilo(color, tachado);
  e.envuelto = false;
  controles_ui::dibujo::etiqueta(texto, e);
  alto_ = std::max(alto_, ImGui::GetItemRectSize().y);
  derecha_ = x - ImGui::GetStyle().ItemSpacing.x;
}

void FilaDetalle::bloque(float ancho, const std::function<void()>& cuerpo) {
  // A deep indent on a narrow row can make the requested width negative, so it is clamped to
  // between 0 and what is left.
  ancho = std::clamp(ancho, 0.0f, restante());
  const float x = derecha_ - ancho;
  ImGui::SetCursorScreenPos(ImVec2(x, arriba_));
  {
    controles_ui::dibujo::Estrechar e(x + ancho, FLT_MAX);
    // The group turns everything `cuerpo` draws into one item, so the size read below covers the
    // whole block, including wrapped lines, and the row grows to fit it.
    ImGui::BeginGroup();
    cuerpo();
    ImGui::EndGroup();
  }
  alto_ = std::max(alto_, ImGui::GetItemRectSize().y);
  derecha_ = x - ImGui::GetStyle().ItemSpacing.x;
}

// --- labels ------------------------------------------------------------

void etiqueta_nota(const Nota& nota, Color color, bool activo) {
  controles_ui::dibujo::etiqueta(texto_nota(nota), estilo(desvanecido(color), !activo));
}

void etiqueta_descuento_partida(const Descuento& descuento) {
  controles_ui::dibujo::etiqueta(texto_descuento(descuento), estilo(kRojoDescuento, false));
}

void etiqueta_subpartida(const TablaArticulos& articulos, const SubPartida& sub, Color color, bool activo) {
  controles_ui::dibujo::etiqueta(texto_subpartida(articulos, sub), estilo(desvanecido(color), !activo));
}

// --- rows --------------------------------------------------------------

void fila_nota(FilaDetalle& fila, int profundidad, const Nota& nota, Color color, bool activo) {
  TextoFila t;
  // The indent is the space this block leaves free at its left. With 252 left at depth 2 the width
  // is 252 - (12 + 7) = 233, so the text starts 19 from the row's edge.
  fila.bloque(fila.restante() - (sangria(profundidad) + kPasoNota),
              [&] { etiqueta_nota(nota, color, activo); });
}

void fila_descuento_partida(FilaDetalle& fila, const DescuentoPartida& dp, int profundidad,
                            const Descuento& descuento) {
  TextoFila t;
  // The amount goes first because items fill from the right; the name then wraps in what remains.
  fila.etiqueta("-" + texto_monto(dp.monto), kRojoDescuento, false);
  fila.bloque(fila.restante() - sangria(profundidad), [&] { etiqueta_descuento_partida(descuento); });
}

void fila_subpartida(FilaDetalle& fila, int profundidad, const TablaArticulos& articulos,
                     const SubPartida& sub, Color color, bool activo) {
  TextoFila t;
  // A zero subtotal places no amount, which leaves the name the full width. The amount keeps the
  // row's full colour while the name is faded.
  if (!sub.montos.subtotal.es_cero()) fila.etiqueta(texto_monto(sub.montos.subtotal), color, !activo);
  fila.bloque(fila.restante() - (sangria(profundidad) + kPasoNota),
              [&] { etiqueta_subpartida(articulos, sub, color, activo); });
}

namespace {

void filas_notas(const std::vector<Nota>& notas, int profundidad, Color color, bool activo) {
  for (std::size_t i = 0; i < notas.size(); ++i) {
    controles_ui::registro::Ambito a("nota " + std::to_string(i));
    FilaDetalle fila;
    fila_nota(fila, profundidad, notas[i], color, activo);
  }
}

void filas_subpartidas(const TablaArticulos& articulos, const std::vector<SubPartida>& subs, int profundidad,
                       Color color, bool activo) {
  for (std::size_t i = 0; i < subs.size(); ++i) {
    // This scope stays open for the sub-line's notes and children, so that "nota 0" under one
    // sub-line differs from "nota 0" under the next.
    controles_ui::registro::Ambito a("sub " + std::to_string(i));
    {
      // The inner block ends the row here. Otherwise the notes below would start before the cursor
      // had moved past it.
      FilaDetalle fila;
      fila_subpartida(fila, profundidad, articulos, subs[i], color, activo);
    }
    filas_notas(subs[i].notas, profundidad + 1, color, activo);
    // The recursion stops at a sub-line without children. Cancelled or not, nested rows take the
    // colour and strike of the whole line.
    filas_subpartidas(articulos, subs[i].sub_partidas, profundidad + 1, color, activo);
  }
}

}  // namespace

void filas_partida(const TablaArticulos& articulos, const basedatos::cuentas::Partida& partida,
                   const librerias::MapaOrdenado<std::string, Descuento>& descuentos, Color color, bool activo,
                   bool con_descuentos) {
  filas_notas(partida.notas, 1, color, activo);
  if (con_descuentos) {
    for (std::size_t i = 0; i < partida.descuentos.size(); ++i) {
      const DescuentoPartida& dp = partida.descuentos[i];
      const Descuento* d = descuentos.buscar(dp.id_trans);
      // Skipped shares still use up their index, so the ids of the other rows do not depend on
      // which ones are shown.
      if (!d || !(dp.afectado > librerias::Decimal(0))) continue;
      controles_ui::registro::Ambito a("descuento " + std::to_string(i));
      FilaDetalle fila;
      fila_descuento_partida(fila, dp, 1, *d);
    }
  }
  filas_subpartidas(articulos, partida.sub_partidas, 1, color, activo);
}

// --- cancellation types ------------------------------------------------

void opciones_tipo_anulacion(const modelo::anulaciones::TiposAnulacion& tipos, std::int32_t& elegido) {
  for (const auto& [id, nombre] : modelo::anulaciones::razones_ofrecidas(tipos)) {
    // The reason's id keeps two entries with the same name apart.
    ImGui::PushID(id);
    const std::string t = controles_ui::texto_imgui(nombre);
    // Taken before the click is handled, so a new choice is highlighted from the next frame. If
    // `elegido` matches no entry, none is highlighted and the value stays until a click.
    const bool sel = elegido == id;
    const bool clic = controles_ui::opcion_lista(t.c_str(), sel);
    if (controles_ui::registro::activo())
      controles_ui::registro::anotar_ultimo("tipo " + std::to_string(id), nombre, "opcion", clic);
    if (clic && !sel) elegido = id;
    ImGui::PopID();
  }
}

}  // namespace paneles::ventas::cuenta
