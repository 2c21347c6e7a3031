/*
 * Draws small reusable parts of the screens: centred columns, bars, sliders, titled blocks and the
 * category filter. Contents arrive as callbacks that run at once inside a group, row or column.
 * Centring needs a size known only after drawing, so the measure is kept in Dear ImGui's window
 * storage, used in the next frame, and another frame is requested whenever it changes. Results go
 * straight into the caller's references or, for categories, into the shared catalogue.
 */
#include "controles_ui/piezas.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui_internal.h>

#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/registro_disposicion.hpp"
#include "controles_ui/widgets.hpp"
#include "modelo/articulos.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace controles_ui::piezas {

namespace {

constexpr Color kGris = rgb(100, 100, 100);

// Closing the group turns everything drawn by `contenido` into one item, so `GetItemRectSize` then
// gives the size of the whole.
void grupo(const std::function<void()>& contenido) {
  ImGui::BeginGroup();
  contenido();
  ImGui::EndGroup();
}

}  // namespace

// --- layout wrappers ---------------------------------------------------

ColumnaCentrada::ColumnaCentrada(std::string_view id)
    : id_(ImGui::GetID(id.data(), id.data() + id.size())),
      izquierda_(ImGui::GetCursorScreenPos().x),
      ancho_(std::max(0.0f, ImGui::GetContentRegionAvail().x)) {
  // The left edge and width were read before the group opens, so all items centre against the same
  // region whatever the earlier ones did to the cursor. The destructor closes the group.
  ImGui::BeginGroup();
}

ColumnaCentrada::~ColumnaCentrada() { ImGui::EndGroup(); }

// Centres by the width stored when this item was last drawn: in a column 400 wide, a stored 100
// puts it (400 - 100) / 2 = 150 from the left. An item wider than the column starts at the left
// edge.
void ColumnaCentrada::item(const std::function<void()>& cuerpo) {
  ImGuiStorage* mem = ImGui::GetStateStorage();
  // Items are told apart by their position in the column. If one appears or disappears, those
  // after it read a neighbour's width for one frame and then correct themselves.
  const ImGuiID clave = ImHashData(&indice_, sizeof(indice_), id_);
  // An item never measured is drawn unseen this frame, as a row's is.
  const bool medido = mem->GetFloat(clave, -1.0f) >= 0;
  const float previo = std::max(0.0f, mem->GetFloat(clave, 0.0f));
  ImGui::SetCursorScreenPos(ImVec2(izquierda_ + std::max(0.0f, (ancho_ - previo) * 0.5f),
                                   ImGui::GetCursorScreenPos().y));
  ImGui::PushID(indice_);
  {
    std::optional<registro::AmbitoMedida> medida;
    if (!medido) medida.emplace();
    grupo(cuerpo);
  }
  ImGui::PopID();
  // Reads the group that `grupo` has just closed, so no other item may be drawn in between.
  const float ancho = ImGui::GetItemRectSize().x;
  // Storing and asking for a redraw only on a change lets the column settle instead of redrawing
  // forever.
  if (!medido || ancho != previo) {
    mem->SetFloat(clave, ancho);
    redibujo::pedir(std::chrono::milliseconds(0));
  }
  ++indice_;
}

void lista_categorias(const std::function<void()>& contenido) { grupo(contenido); }
void saldos_corte(const std::function<void()>& contenido) { grupo(contenido); }
void movimientos_corte(const std::function<void()>& contenido) { grupo(contenido); }

void barra_cortes(const std::function<void()>& fila) {
  espacio(10);
  grupo(fila);
  espacio(8);
}

void barra_asistencias(const std::function<void(Fila&)>& contenido) {
  Fila fila("barra_asistencias", disposicion::Direccion::derecha_izquierda);
  contenido(fila);
}

void barra_actualizacion(const std::function<void(ColumnaCentrada&)>& contenido) {
  ColumnaCentrada c("barra_actualizacion");
  contenido(c);
}

// Same scheme as `ColumnaCentrada::item`, applied to the height: 300 available and 120 stored
// start the content 90 down.
void centro_actualizacion(const std::function<void(ColumnaCentrada&)>& contenido) {
  // The whole region, the content centred in it by its height last frame.
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave = ImGui::GetID("##alto_centro_actualizacion");
  const bool medido = mem->GetFloat(clave, -1.0f) >= 0;
  const float previo = std::max(0.0f, mem->GetFloat(clave, 0.0f));
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  const ImVec2 disp = ImGui::GetContentRegionAvail();
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, inicio.y + std::max(0.0f, (disp.y - previo) * 0.5f)));
  float alto = 0;
  {
    // Never measured: drawn unseen this frame, placed from the next.
    std::optional<registro::AmbitoMedida> medida;
    if (!medido) medida.emplace();
    ImGui::BeginGroup();
    {
      ColumnaCentrada c("centro_actualizacion");
      contenido(c);
    }
    ImGui::EndGroup();
    alto = ImGui::GetItemRectSize().y;
  }
  if (!medido || alto != previo) {
    mem->SetFloat(clave, alto);
    redibujo::pedir(std::chrono::milliseconds(0));
  }
  // Goes back to the start and claims the region as one item, so what follows is placed below it
  // regardless of the centring offset. Content taller than the region wins: 300 available and 420
  // drawn claim 420.
  ImGui::SetCursorScreenPos(inicio);
  ImGui::Dummy(ImVec2(std::max(1.0f, disp.x), std::max(1.0f, std::max(disp.y, alto))));
}

void fila_mesas_perdidas(const std::function<void(Fila&)>& botones) {
  Fila fila("mesas_perdidas", disposicion::Direccion::envolvente);
  botones(fila);
}

// --- functions panel ---------------------------------------------------

void boton_entrada(bool& clic, const sistema::Contexto& ctx, std::uint32_t id_texto) {
  // Set before the caption is wrapped, so that wrapping and drawing happen under the same font.
  fuentes::AmbitoFuente f(16);
  const float ancho = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const std::string leyenda =
      partir_a_ancho(sistema::texto(ctx, id_texto), ancho - 2 * ImGui::GetStyle().FramePadding.x);
  // Only the part from `###` on makes the id, so the button stays the same one when the language
  // or the line breaks change.
  clic = boton(leyenda + "###entrada" + std::to_string(id_texto), ImVec2(ancho, 0));
}

void region_entrada(bool& clic, const sistema::Contexto& ctx, std::uint32_t id_texto) {
  grupo([&] { boton_entrada(clic, ctx, id_texto); });
}

void bloque_impresora_predet(std::string_view titulo, const std::function<void()>& controles) {
  etiqueta(titulo, 20);
  espacio(15);
  desplazamiento::FilaHorizontal fila;
  fila.item(controles);
}

// Two fifths of the space within 80 to 300: 500 gives 200, 100 gives 80 and 1000 gives 300.
float ancho_deslizadores(float disponible) { return std::clamp(0.4f * disponible, 80.0f, 300.0f); }

// Reads and writes through one function: a given value is stored first, and the setting is
// returned either way. Storage is `float`, so a written `double` may come back slightly rounded.
double adaptador_valor(float& ajuste, std::optional<double> valor) {
  if (valor) ajuste = static_cast<float>(*valor);
  return static_cast<double>(ajuste);
}

// Steps count from `minimo`, not from zero: with 2, 30 and step 5, 13.4 is 2.28 steps, rounds to 2
// and gives 12. The clamp keeps `maximo` reachable off the grid: 30 rounds to 32 and comes back to
// 30. `paso` must not be zero.
double en_pasos(double valor, double minimo, double maximo, double paso) {
  const double pasos = std::round((valor - minimo) / paso);
  return std::clamp(minimo + pasos * paso, minimo, maximo);
}

// `ajuste` is written only when the slider moves; a value out of range is shown clamped but stays
// as it was until then.
bool deslizador(std::string_view id, float ancho, float& ajuste, double minimo, double maximo, double paso) {
  const double leido = adaptador_valor(ajuste, std::nullopt);
  // `std::clamp` would let a NaN through, since its comparisons are all false.
  double v = std::isnan(leido) ? minimo : std::clamp(leido, minimo, maximo);
  // As many decimals as the step has.
  int decimales = 0;
  // Multiplies by ten until the step is whole: 0.25, 2.5, 25 gives 2 decimals, and a step of 1
  // gives none. The tolerance absorbs binary rounding, and six is the limit.
  for (double p = paso; decimales < 6 && std::fabs(p - std::round(p)) > 1e-9; p *= 10) ++decimales;
  const std::string formato = "%." + std::to_string(decimales) + "f";
  const std::string etiqueta = "###" + std::string(id);
  ImGui::SetNextItemWidth(std::max(1.0f, ancho));
  const bool movido = ImGui::SliderScalar(etiqueta.c_str(), ImGuiDataType_Double, &v, &minimo, &maximo,
                                          formato.c_str(), ImGuiSliderFlags_AlwaysClamp);
  registro::anotar(etiqueta, "deslizador", movido);
  if (!movido) return false;
  adaptador_valor(ajuste, en_pasos(v, minimo, maximo, paso));
  return true;
}

// Without a resistive screen nothing is drawn and the width keeps its value.
void fila_ancho_barra(bool pantalla_resistiva, float ancho_deslizador, float& ancho_barra_scroll) {
  if (!pantalla_resistiva) return;
  deslizador("ancho_barra_scroll", ancho_deslizador, ancho_barra_scroll, 2, 30, 1);
}

void encabezado_estatus(const std::function<void()>& titulos) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  desplazamiento::FilaHorizontal fila;
  fila.item(titulos);
  ImGui::PopStyleVar();
}

// --- closed accounts, reports, production ------------------------------

void encabezado_cuentas_cerradas(sistema::Contexto& ctx, SelectorFecha& fecha) {
  ImGui::BeginGroup();
  etiqueta(sistema::texto(ctx, 57), fuentes::kTitulo);
  // Without this permission the date picker is not drawn and `fecha` is left untouched.
  if (sistema::tiene_permiso(ctx, "fn.gen.cntcr.reimp.otros_dias")) {
    ImGui::SameLine(0, ImGui::GetStyle().ItemSpacing.x + 10);
    ui_selector_fecha::selector_fecha(fecha, ctx);
  }
  ImGui::EndGroup();
}

void filas_categorias(sistema::Contexto& ctx) {
  // The handle is held through the loop because each checkbox works directly on `seleccionada` in
  // the shared catalogue.
  auto categorias = ctx.sistema.articulos_cat->bloquear();
  for (auto& [id, c] : *categorias) {
    if (!c.activo) continue;
    // Every row uses the same `###categoria` suffix, so the scope by category id is what tells the
    // rows apart.
    registro::Ambito a(static_cast<int>(id));
    casilla(c.nom + "###categoria", c.seleccionada);
  }
}

void filtro_categorias(sistema::Contexto& ctx) {
  // The temporary handle ends with this statement, so the configuration is no longer held when
  // `filas_categorias` locks the catalogue.
  const bool resistiva = ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
  desplazamiento::Opciones op;
  op.vertical = true;
  op.encoger_ancho = true;
  op.encoger_alto = true;
  op.arrastre = !resistiva;
  desplazamiento::area("filtro_categorias", op, [&] { filas_categorias(ctx); });
}

void bloque_titulado(std::string_view titulo, std::string_view valor) {
  ImGui::BeginGroup();
  etiqueta(titulo, fuentes::kCuerpo, kGris);
  etiqueta(valor);
  ImGui::EndGroup();
}

void bloque_id_orden(std::string_view id) { bloque_titulado("Id", id); }

}  // namespace controles_ui::piezas
