/*
 * Keeps an accepted date and the three parts on show in one record, and brings them back into
 * agreement. `selector_fecha` runs `revisar` on entry, draws the lists, which write just the
 * parts, and runs `revisar` again, so edits from outside and a choice of this frame pass the same
 * test. `revisar` then either copies the parts into `fecha` or restores them from it.
 */
#include "controles_ui/ui_selector_fecha.hpp"

#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace controles_ui::ui_selector_fecha {

namespace {

using librerias::tiempo::Fecha;

bool misma(const SelectorFecha& s) {
  return s.ano == s.fecha.anio && s.mes == s.fecha.mes && s.dia == s.fecha.dia;
}

void mostrar_fecha(SelectorFecha& s) {
  s.ano = s.fecha.anio;
  s.mes = s.fecha.mes;
  s.dia = s.fecha.dia;
}

// A drop-down list whose closed box shows `vista`; the entry at `elegido`
// shows selected. The index of the entry chosen this frame, if any.
std::optional<std::size_t> lista(const std::string& id, const std::string& vista,
                                 std::span<const std::string> entradas, std::optional<std::size_t> elegido) {
  // Dear ImGui takes what follows ### as identity and doesn't display it, so the box has no
  // caption and its id stays the same when `vista` changes.
  const std::string etiqueta = "###" + id;
  std::optional<std::size_t> elegida;
  const bool abierta = comenzar_combo(etiqueta.c_str(), vista.c_str());
  registro::anotar(etiqueta, "combo", false);
  // A closed box returns before the segment is pushed, so `terminar_combo` and `sacar_segmento`
  // run just for an open one.
  if (!abierta) return elegida;
  registro::empujar_segmento(id);
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    // With `elegido` empty no entry is marked, as for a year outside the list.
    const bool sel = elegido && *elegido == i;
    const bool clic = opcion_lista(entradas[i].c_str(), sel);
    registro::anotar_ultimo(std::to_string(i), entradas[i], "opcion", clic);
    if (clic) elegida = i;
    if (sel) ImGui::SetItemDefaultFocus();
    ImGui::PopID();
  }
  registro::sacar_segmento();
  terminar_combo();
  return elegida;
}

}  // namespace

SelectorFecha SelectorFecha::nuevo(std::string id, Fecha fecha, std::int32_t ano_max, bool cambiado) {
  SelectorFecha s;
  s.id = std::move(id);
  s.fecha = fecha;
  s.ano_max = ano_max;
  s.cambiado = cambiado;
  // Filling the parts here makes the first `revisar` return `igual`, which leaves `cambiado` as
  // the caller passed it.
  mostrar_fecha(s);
  return s;
}

Revision revisar(SelectorFecha& s) {
  if (misma(s)) return Revision::igual;
  // The month range is tested before the cast: 257 would otherwise narrow to 1 and pass as
  // January. Going from 31 March to April gives 31 > 30, so the lists return to 31 March and
  // `fecha` isn't touched.
  const bool posible = s.mes >= 1 && s.mes <= 12 && s.dia >= 1 &&
                       s.dia <= librerias::tiempo::dias_del_mes(s.ano, static_cast<std::uint8_t>(s.mes));
  if (!posible) {
    mostrar_fecha(s);
    return Revision::invalida;
  }
  s.fecha = Fecha{s.ano, static_cast<std::uint8_t>(s.mes), static_cast<std::uint8_t>(s.dia)};
  s.cambiado = true;
  return Revision::cambiada;
}

std::vector<std::string> lista_dias() {
  std::vector<std::string> v;
  for (int d = 1; d <= 31; ++d) v.push_back(std::to_string(d));
  return v;
}

std::vector<std::string> lista_meses() {
  return std::vector<std::string>(librerias::tiempo::MESES.begin(), librerias::tiempo::MESES.end());
}

std::vector<std::string> lista_anios(std::int32_t ano_max) {
  std::vector<std::string> v;
  // The 64-bit counter can step past the largest 32-bit `ano_max`, so the loop still ends.
  for (std::int64_t a = kPrimerAnio; a <= ano_max; ++a) v.push_back(std::to_string(a));
  return v;
}

void selector_fecha(SelectorFecha& s, sistema::Contexto& ctx) {
  auto comprobar = [&] {
    if (revisar(s) == Revision::invalida)
      mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, sistema::texto(ctx, 261), mensajes::kVidaCorta,
                            *ctx.reloj);
  };
  // Parts changed since the last frame by someone else, then what the lists
  // chose in this one: a chosen date is the date for whatever the screen
  // draws after the selector in this same frame.
  comprobar();

  static const std::vector<std::string> dias = lista_dias();
  static const std::vector<std::string> meses = lista_meses();
  // Rebuilt on each call because `ano_max` belongs to the record, while days and months are the
  // same for all selectors.
  const std::vector<std::string> anios = lista_anios(s.ano_max);

  ImGui::BeginGroup();
  // Room for four digits, the square arrow button and the padding on both sides.
  ImGui::PushItemWidth(ImGui::CalcTextSize("0000").x + ImGui::GetFrameHeight() +
                       ImGui::GetStyle().FramePadding.x * 2.0f);
  // Turns a value into a list position: with 2015 first, 2017 gives 2 and 2014 gives none. 64 bits
  // hold both the unsigned day and month and the signed year.
  auto indice = [](std::int64_t v, std::int64_t primero, std::size_t n) -> std::optional<std::size_t> {
    if (v < primero || v - primero >= static_cast<std::int64_t>(n)) return std::nullopt;
    return static_cast<std::size_t>(v - primero);
  };
  if (auto d = lista(fmt::format("selector fecha combo dia {}", s.id), std::to_string(s.dia), dias,
                     indice(s.dia, 1, dias.size())))
    s.dia = static_cast<std::uint32_t>(*d + 1);
  ImGui::SameLine();
  // The range test guards the array: `mes - 1` is unsigned and would wrap at 0.
  const std::string vista_mes =
      s.mes >= 1 && s.mes <= 12 ? std::string(librerias::tiempo::MESES[s.mes - 1]) : std::to_string(s.mes);
  if (auto m = lista(fmt::format("selector fecha combo mes {}", s.id), vista_mes, meses,
                     indice(s.mes, 1, meses.size())))
    s.mes = static_cast<std::uint32_t>(*m + 1);
  ImGui::SameLine();
  if (auto a = lista(fmt::format("selector fecha combo ano {}", s.id), std::to_string(s.ano), anios,
                     indice(s.ano, kPrimerAnio, anios.size())))
    s.ano = kPrimerAnio + static_cast<std::int32_t>(*a);
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  comprobar();
}

}  // namespace controles_ui::ui_selector_fecha
