/*
 * Draws the cards of the app orders menu panel anew each frame from the shared lists.
 * `PanelApps::mostrar` takes one clock reading, locks the prepayment list and then the pre-account
 * list, and passes each row to `fila_tarjetas`, which sizes the cells and has `tarjeta` draw them
 * around a text callback. A click on a pre-account fills the panel's viewer through
 * `pedir_ordenes`, whose worker later stores the order's detail in the viewer's locked cell. The
 * viewer is drawn last, once both lists are unlocked. Cards ask for their own next frame, so
 * blinking and ages advance without input.
 */
#include "paneles/ventas/modo_appex/panel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/widgets.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "librerias/formateos.hpp"
#include "librerias/subhilo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "paneles/ventas/cuenta/ranuras.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::modo_appex {

namespace {

namespace dsp = controles_ui::disposicion;
namespace fuentes = controles_ui::fuentes;
using controles_ui::rgb;
using controles_ui::TextoRico;

// Space outside the card's box and between the box and its contents, applied on both sides: a
// 250-wide cell keeps 250 − 2 × 22 = 206 for glyph and text.
constexpr float kFueraTarjeta = 10, kDentroTarjeta = 12;
constexpr auto kParpadeo = std::chrono::milliseconds(30);

/// A line of the text block, centred in the block's width.
void linea_centrada_appex(const TextoRico& t, float ancho) {
  // The width has to be measured in the font the label will use, so the font scope covers just the
  // measurement and closes before the label is drawn. Text wider than the block gets offset 0 and
  // starts at the left edge instead of moving out of it.
  float w = 0;
  {
    fuentes::AmbitoFuente f(t.tam, t.familia);
    w = ImGui::CalcTextSize(controles_ui::texto_imgui(t.texto).c_str()).x;
  }
  const float x = ImGui::GetCursorPosX();
  ImGui::SetCursorPosX(x + std::max((ancho - w) * 0.5f, 0.0f));
  controles_ui::etiqueta_rica(t);
}

/// The cells of a row, left to right, wrapping every `por_linea` cards.
template <class Lista, class Dibujar>
void fila_tarjetas(const Lista& lista, float ancho_tarjeta, Dibujar dibujar) {
  // Zero spacing makes the cells of a line add up to exactly the width that `rejilla_apps`
  // divided. It stays in force while `dibujar` runs, so card texts set their own gaps with
  // `espacio`.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  const RejillaApps r = rejilla_apps(ImGui::GetContentRegionAvail().x, ancho_tarjeta);
  std::size_t i = 0;
  for (const auto& elemento : lista) {
    // Cards whose index is a multiple of `por_linea` start a new line: with 3 per line, cards 0, 3
    // and 6 do, and the others continue to the right of the previous one.
    if (i % r.por_linea != 0) ImGui::SameLine(0, 0);
    controles_ui::registro::Ambito a(static_cast<int>(i++));
    dibujar(elemento, r.ancho);
  }
  ImGui::PopStyleVar();
}

}  // namespace

// Drawing the viewer may empty `estado.visor`, and that is how closing is detected. The state is
// therefore copied beforehand, and the copy is returned just in the frame where the viewer went
// from open to empty; with no viewer, or one still open, the result is empty.
std::optional<VisorPrecuenta> mostrar_modal_visor_precuenta(EstadoApps& estado, const sistema::Contexto& ctx) {
  if (!estado.visor) return std::nullopt;
  if (!estado.contexto) estado.contexto = std::make_shared<sistema::Contexto>(sistema::clonar_contexto(ctx));
  std::optional<VisorPrecuenta> abierto = estado.visor;
  paneles::ventas::mostrar_modal_visor_precuenta(estado.visor, *estado.contexto);
  if (estado.visor) return std::nullopt;
  return abierto;
}

// A falling ramp that restarts each second: 250,000,000 ns is 25 hundredths and gives 0.75, and
// 990,000,000 ns gives 0.01 before the jump back to 1.
float nivel_parpadeo(const FechaHora& ahora) {
  const float centesimas = static_cast<float>(ahora.hora.nano / 10'000'000u);
  return std::clamp(1.0f - centesimas / 100.0f, 0.0f, 1.0f);
}

// Cells stretch to fill the line: 803 available gives W = 800, 800 / 250 = 3.2, so 3 cells of
// about 266.7. With 203 available the quotient rounds to 0, is raised to 1, and the single cell is
// 200 wide, narrower than the target. The floor of 1 also keeps the division and the modulo in
// `fila_tarjetas` off zero.
RejillaApps rejilla_apps(float disponible, float ancho_tarjeta) {
  const float w = std::max(1.0f, disponible - 3);
  const auto n = std::max<std::size_t>(static_cast<std::size_t>(std::floor(w / ancho_tarjeta)), 1);
  return RejillaApps{n, w / static_cast<float>(n)};
}

TextoRico edad_precuenta(const FechaHora& desde, const FechaHora& ahora, bool app_con_nombre) {
  const std::int64_t s =
      librerias::tiempo::segundos_desde_epoca(ahora) - librerias::tiempo::segundos_desde_epoca(desde);
  if (app_con_nombre) return TextoRico(librerias::tiempo::duracion_corta(std::chrono::seconds(s)), 15);
  return TextoRico(librerias::tiempo::duracion_hms(std::chrono::seconds(s)), 18);
}

// Only the pending state uses `nivel`, which scales its colour, and only it sets `anima`. A value
// outside the four cases falls through to the pending glyph in a steady colour.
AspectoEstado aspecto_estado(modelo::EstadoPrecuenta estado, float nivel) {
  switch (estado) {
    case modelo::EstadoPrecuenta::P: return {kGlifoPendiente, controles_ui::multiplicar(rgb(245, 156, 0), nivel), true};
    case modelo::EstadoPrecuenta::A: return {"✔", rgb(70, 163, 51), false};
    case modelo::EstadoPrecuenta::R: return {"🚫", rgb(218, 14, 14), false};
    case modelo::EstadoPrecuenta::C: return {"✖", rgb(170, 8, 8), false};
  }
  return {kGlifoPendiente, rgb(245, 156, 0), false};
}

std::string linea_cuenta_prepago(const sistema::Contexto& ctx, const std::string& c_prp) {
  // The map's lock is held while the account is locked, because `parte` points into the map. The
  // order is map first, then account; a prepayment card gets here with the prepayment list already
  // locked, so that list comes before both.
  auto mapa = ctx.sistema.cuentas->bloquear();
  const auto* parte = mapa->buscar(c_prp);
  if (!parte) return "???";
  auto c = (*parte)->bloquear();
  // A nonzero `ms` means the account is on a table, and the table's name goes in front.
  if (c->ms != 0) return fmt::format("▓ {} ⏵ {}", c->nom_ms, c->nom);
  return c->nom;
}

std::string monto_prepago(const sistema::Contexto& ctx, const bpre::Prepago& p) {
  // The currency is copied out in one statement, so the identity lock is released before the
  // amounts are worked on.
  const std::string moneda = ctx.sistema.identidad->bloquear()->moneda;
  // A sum that cannot be formed shows dashes in place of an amount. Otherwise 100 and a gratuity
  // of 15.50 give "115.5" followed by the currency.
  auto suma = p.monto_prp.sumar(p.grat_prp);
  if (!suma) return fmt::format("--- {}", moneda);
  return fmt::format("{} {}", librerias::formateos::monto_con_miles(suma->redondear(2).normalizado()), moneda);
}

bool tarjeta(std::string_view id, float ancho, controles_ui::Color relleno, std::string_view glifo,
             controles_ui::Color color_glifo, const std::function<void()>& texto) {
  controles_ui::registro::Ambito a(id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origen = ImGui::GetCursorScreenPos();
  const float interior = std::max(1.0f, ancho - 2 * (kFueraTarjeta + kDentroTarjeta));
  const ImVec2 inicio(origen.x + kFueraTarjeta + kDentroTarjeta, origen.y + kFueraTarjeta + kDentroTarjeta);
  // The box's height depends on the text, which has to be laid out first. Contents therefore go to
  // channel 1, the shadow and fill go to channel 0 afterwards, and the merge puts channel 0
  // underneath.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  // The glyph's width decides where the text block starts; both are
  // centred on the taller of the two.
  const TextoRico g(std::string(glifo), 34, color_glifo);
  ImVec2 tam_glifo;
  {
    fuentes::AmbitoFuente f(34);
    tam_glifo = ImGui::CalcTextSize(controles_ui::texto_imgui(g.texto).c_str());
  }
  const float x_texto = inicio.x + tam_glifo.x + 12;
  const float ancho_texto = std::max(1.0f, interior - tam_glifo.x - 12);
  // Centring needs the text's height before the text is drawn, so the height from the previous
  // frame is used, or the glyph's height the first time.
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID clave = ImGui::GetID("alto_texto");
  const float alto_previo = mem->GetFloat(clave, tam_glifo.y);
  const float alto_fila = std::max(alto_previo, tam_glifo.y);
  ImGui::SetCursorScreenPos(ImVec2(x_texto, inicio.y + (alto_fila - alto_previo) * 0.5f));
  ImGui::BeginGroup();
  ImGui::PushItemWidth(ancho_texto);
  // An empty item of full width makes the group as wide as the text block even when its lines are
  // shorter.
  ImGui::Dummy(ImVec2(ancho_texto, 0));
  // The text's available width ends at the card's inner edge, so that a
  // row's right-aligned text stays on its own card.
  const float fin_disponible = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  controles_ui::disposicion::marco(
      controles_ui::disposicion::Margen{0, std::max(0.0f, fin_disponible - (x_texto + ancho_texto)), 0, 0},
      std::nullopt, texto);
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  // Has to be read right after `EndGroup`, while the group is still the last item. A height that
  // differs from the stored one is saved and a frame is requested at once, so a wrong centring
  // lasts a single frame and a stable height asks for nothing.
  const float alto_texto = ImGui::GetItemRectSize().y;
  if (alto_texto != alto_previo) {
    mem->SetFloat(clave, alto_texto);
    controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
  }
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, inicio.y + (alto_fila - tam_glifo.y) * 0.5f));
  controles_ui::etiqueta_rica(g);
  const ImVec2 min(origen.x + kFueraTarjeta, origen.y + kFueraTarjeta);
  // With a text height of 60 and a smaller glyph, the box is 60 + 2 × 12 = 84 high and the cell,
  // outer margin included, is 104.
  const ImVec2 max(origen.x + ancho - kFueraTarjeta, inicio.y + alto_fila + kDentroTarjeta);
  dl->ChannelsSetCurrent(0);
  controles_ui::dibujo::sombra(dl, min, max, 0,
                               controles_ui::dibujo::Sombra{ImVec2(2, 2), 8, 2, controles_ui::Color{0, 0, 0, 60}});
  dl->AddRectFilled(min, max, controles_ui::imgui(relleno));
  dl->ChannelsMerge();
  // The click area covers the whole cell and is submitted last, which leaves the cell as the item
  // that `SameLine` continues from and that the hover test refers to. The hover shade is added
  // after the merge and so lies over text and glyph.
  ImGui::SetCursorScreenPos(origen);
  const bool clic = controles_ui::area_clic("tarjeta", ImVec2(ancho, max.y + kFueraTarjeta - origen.y));
  if (ImGui::IsItemHovered()) dl->AddRectFilled(min, max, IM_COL32(0, 0, 0, 100));
  return clic;
}

void texto_precuenta(const bpre::apps::Precuenta& e, const FechaHora& ahora, const bpre::InfoApp& app) {
  const float ancho = ImGui::GetContentRegionAvail().x;
  // Under an unnamed app the panel draws no heading, so the card itself carries the app's name in
  // bold.
  const bool con_nombre = !app.nom.empty();
  controles_ui::fila_etiqueta(TextoRico(e.nom_c_prc, 16), edad_precuenta(e.fecha_creado_prc, ahora, con_nombre));
  const auto edad = librerias::tiempo::duracion_entre(e.fecha_creado_prc, ahora);
  // The redraw step follows the text shown: the short form changes at the pace given by
  // `paso_duracion_corta`, the full clock every second.
  controles_ui::redibujo::pedir_al_paso(
      edad, con_nombre ? librerias::tiempo::paso_duracion_corta(edad) : std::chrono::seconds(1));
  controles_ui::espacio(6);
  linea_centrada_appex(TextoRico(e.nom_cli_prc, 15, rgb(70, 70, 70)), ancho);
  if (!con_nombre) {
    controles_ui::espacio(8);
    linea_centrada_appex(TextoRico(e.nom_appex_prc, 16, std::nullopt, fuentes::Familia::ubuntu_bold), ancho);
  }
}

void texto_prepago(const bpre::Prepago& p, const FechaHora& ahora, const sistema::Contexto& ctx) {
  const float ancho = ImGui::GetContentRegionAvail().x;
  const std::int64_t s =
      librerias::tiempo::segundos_desde_epoca(ahora) - librerias::tiempo::segundos_desde_epoca(p.fecha_hora);
  controles_ui::fila_etiqueta(TextoRico(p.nom_app, 16, std::nullopt, fuentes::Familia::ubuntu_bold),
                              TextoRico(librerias::tiempo::duracion_hms(std::chrono::seconds(s)), 18));
  controles_ui::redibujo::pedir_al_paso(librerias::tiempo::duracion_entre(p.fecha_hora, ahora),
                                        std::chrono::seconds(1));  // its age in seconds
  controles_ui::espacio(6);
  linea_centrada_appex(TextoRico(linea_cuenta_prepago(ctx, p.c_prp)), ancho);
  controles_ui::espacio(6);
  linea_centrada_appex(TextoRico(monto_prepago(ctx, p), 15, rgb(70, 70, 70)), ancho);
}

// Runs with the caller's lock on the pre-account list held. Each pending card asks for the blink
// frame itself, so a row without pending entries causes no fast redraws.
void fila_precuentas(const bpre::InfoApp& app, const FechaHora& ahora, float nivel, const sistema::Contexto& ctx,
                     std::optional<VisorPrecuenta>& visor, float ancho_tarjeta) {
  fila_tarjetas(app.precuentas, ancho_tarjeta, [&](const bpre::apps::Precuenta& e, float ancho) {
    const AspectoEstado a = aspecto_estado(e.status_prc, nivel);
    if (a.anima) controles_ui::redibujo::pedir(kParpadeo);
    if (tarjeta("precuenta", ancho, rgb(255, 255, 255), a.glifo, a.color, [&] { texto_precuenta(e, ahora, app); }))
      visor = pedir_ordenes(ctx, e);
  });
}

// Prepayments are always drawn as pending. The row does not request blink frames; `mostrar` does
// so once when the list is not empty.
void fila_prepagos(const bpre::Prepagos& prepagos, const FechaHora& ahora, float nivel, const sistema::Contexto& ctx,
                   std::optional<bool>& solicitud, float ancho_tarjeta) {
  fila_tarjetas(prepagos.listado, ancho_tarjeta, [&](const auto& par, float ancho) {
    const auto& [id, p] = par;
    const AspectoEstado a = aspecto_estado(modelo::EstadoPrecuenta::P, nivel);
    if (tarjeta("prepago", ancho, rgb(255, 255, 255), a.glifo, a.color, [&] { texto_prepago(p, ahora, ctx); }))
      solicitud = false;
  });
}

// The entry is taken by value because the viewer outlives the lock on the list it came from. The
// viewer is returned without waiting for the worker, which keeps its own copy and reports a failed
// fetch as a red message.
VisorPrecuenta pedir_ordenes(const sistema::Contexto& ctx, bpre::apps::Precuenta entrada) {
  VisorPrecuenta v;
  v.entrada = std::move(entrada);
  (void)ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 226),
                            [v](const sistema::Contexto& c, sistema::Parte<std::string>) {
                              if (auto r = actualizar_ordenes(v, c); !r)
                                mensajes::agregar(*c.mensajes, mensajes::kRojo, std::move(r.error()), std::nullopt,
                                                  *c.reloj);
                            });
  return v;
}

// The fetch runs before the cell is locked, so drawing is not held up meanwhile, and a failure
// leaves the previous detail in place.
Resultado<void> actualizar_ordenes(const VisorPrecuenta& visor, const sistema::Contexto& ctx) {
  auto d = basedatos::precuentas::obt_detalle_precuenta(ctx, visor.entrada.id_prc);
  if (!d) return falla(std::move(d.error()));
  // Declared outside the locked block so that the replaced detail is destroyed after the lock is
  // released.
  std::optional<bpre::DetallePrecuenta> vieja;
  {
    auto g = visor.detalle->bloquear();
    vieja = std::exchange(*g, std::move(*d));
  }
  return {};
}

void PanelApps::mostrar(controles_ui::disposicion::Rect, const sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("apps");
  // One reading serves the whole frame, so the cards blink in step and their ages agree.
  const FechaHora ahora = librerias::tiempo::ahora_local(*ctx.reloj);
  const float nivel = nivel_parpadeo(ahora);
  dsp::marco(dsp::Margen::igual(10), std::nullopt, [&] {
    ImGui::BeginGroup();
    controles_ui::etiqueta(sistema::texto(ctx, 225), fuentes::kTitulo2);
    ImGui::EndGroup();
  });
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  controles_ui::area_desplazable(ctx, "lista_apps", [&] {
    ImGui::BeginGroup();
    {
      auto pre = ctx.sistema.prepagos->bloquear();
      if (!pre->listado.empty()) {
        controles_ui::redibujo::pedir(kParpadeo);
        controles_ui::registro::Ambito ap("prepagos");
        fila_prepagos(*pre, ahora, nivel, ctx, solicitud);
        controles_ui::espacio(10);
      }
    }
    {
      auto lista = ctx.sistema.precuentas->bloquear();
      // Every row numbers its cards from 0, so the app's index is needed to keep the ids of
      // different rows apart.
      int i = 0;
      for (const auto& [clave, app] : lista->apps) {
        controles_ui::registro::Ambito aa(i++);
        if (!app.nom.empty())
          dsp::marco(dsp::Margen::igual(10), std::nullopt, [&] {
            controles_ui::etiqueta_rica(TextoRico(app.nom, 26, std::nullopt, fuentes::Familia::ubuntu_bold));
          });
        fila_precuentas(app, ahora, nivel, ctx, visor);
        controles_ui::espacio(10);
      }
    }
    ImGui::EndGroup();
  });
  ImGui::PopStyleVar();
  // An empty flag does not compare equal to true, so just a set true is cleared; the false left by
  // a prepayment click remains.
  if (solicitud == true) solicitud.reset();
  // Drawn after the list so that a card clicked in this frame opens its viewer in the same frame,
  // and with neither list lock held.
  std::optional<VisorPrecuenta> fuera = mostrar_modal_visor_precuenta(*this, ctx);
  basedatos::cuentas::atender_modal_impr_ticket(ctx, paneles::ventas::cuenta::pagos::acciones(ctx));
}

}  // namespace paneles::ventas::modo_appex
