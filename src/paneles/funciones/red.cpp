/*
 * Shows the terminal's sync identity, scans the local network and draws the server's status
 * dialog. A scan runs in a worker that shares only the host list with the scanner window: escanear
 * writes it and ventana_escaner reads it on each frame, both under its lock. The dialog bodies
 * never remove themselves; they set a flag or a state that their caller acts on after the frame.
 */
#include "paneles/funciones/red.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/estado.hpp"
#include "librerias/vireon/vista_servidor.hpp"
#include "paneles/funciones/regla.hpp"
#include "paneles/funciones/sistema.hpp"
#include "paneles/funciones/sistema_vireon.hpp"
#include "sistema/contadores.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::red {

namespace dsp = controles_ui::disposicion;
using librerias::formateos::ultimos_ocho;

Escaner Escaner::nuevo(const ::sistema::Contexto& ctx) {
  Escaner e;
  e.hosts = ::sistema::nueva_parte<std::vector<::red::HostRed>>();
  // Due at once, so the first frame fills the address, which starts empty.
  e.proxima = ctx.reloj->ahora();
  return e;
}

std::string linea_identidad(const ::sistema::Contexto& ctx) {
  if (::sistema::es_servidor_local(ctx))
    return "Vireon 🖥:    " + ultimos_ocho(librerias::vireon::id_red_propio(ctx));
  return "Vireon 📡:    " + ultimos_ocho(librerias::vireon::id_red_esperado(ctx));
}

std::string linea_host(const ::red::HostRed& h) {
  std::string t = fmt::format("{}    ->    {}", h.ip, h.mac.value_or("------"));
  // A host without an id simply loses the third part, while a missing MAC keeps its place with
  // dashes. A host with no MAC and the id "ABCD12345678" ends in "------    ->    12345678".
  if (h.id) t += "    ->    " + ultimos_ocho(*h.id);
  return t;
}

void seccion(std::string_view titulo, const ::sistema::Contexto& ctx, std::optional<Escaner>& escaner,
             EstadoVentana& ventana_servidor) {
  controles_ui::registro::Ambito a("red");
  controles_ui::etiqueta(titulo, 20);
  controles_ui::espacio(15);
  controles_ui::etiqueta(linea_identidad(ctx));
  // A click while a scanner is open replaces it with an empty one. A scan still running then
  // writes to the old list, which this window no longer shows.
  if (controles_ui::boton(fmt::format("{}###escaner", ::sistema::texto(ctx, 251)))) escaner = Escaner::nuevo(ctx);
  if (::sistema::es_servidor_local(ctx)) {
    ImGui::SameLine();
    if (controles_ui::boton(fmt::format("{}###estado_vireon", ::sistema::texto(ctx, 256))))
      ventana_servidor = EstadoVentana::Abierta;
  }
}

void escanear(const ::sistema::Contexto& ctx, const Hosts& hosts) {
  // Emptied first, so rows of the previous scan are not taken for new results while this one runs.
  hosts->bloquear()->clear();
  // The result is gathered in a local, so the window can lock the list and keep drawing during the
  // scan. The list then goes from empty to complete in one step.
  auto encontrados = ::red::escanear_red_local(::red::entorno_de(ctx));
  *hosts->bloquear() = std::move(encontrados);
}

bool iniciar_escaneo(const ::sistema::Contexto& ctx, const Escaner& e) {
  // The job holds its own handle to the list, not a reference to the scanner, because the window
  // can be closed and its state dropped before the scan ends.
  return ctx.subhilo.iniciar(ctx, ::sistema::texto(ctx, 142),
                             [hosts = e.hosts](const ::sistema::Contexto& c, ::sistema::Parte<std::string>) {
                               escanear(c, hosts);
                             });
}

void ventana_escaner(Escaner& e, const ::sistema::Contexto& ctx) {
  controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
    controles_ui::registro::Ambito a("escaner");
    ImGui::Dummy(ImVec2(560, 0));
    controles_ui::etiqueta(::sistema::texto(ctx, 251), controles_ui::fuentes::kTitulo2);
    controles_ui::espacio(5);
    const auto ahora = ctx.reloj->ahora();
    if (ahora >= e.proxima) {
      // Moved on before the redraw delay is worked out, so that delay is above zero. It is rounded
      // up to whole milliseconds: with 350.4 ms left it asks for 351, as 350 would wake a frame
      // before the address is due.
      e.proxima = ahora + std::chrono::seconds(2);
      // The function that gives the address may itself be unset, so it is tested before the call.
      // An unset function and an address not found both show as "----".
      const auto ip = ::red::entorno_de(ctx).ip_local ? ::red::entorno_de(ctx).ip_local() : std::nullopt;
      e.ip = ip.value_or("----");
    }
    // The address is looked at again every 2 s while the window is open.
    controles_ui::redibujo::pedir(std::chrono::ceil<std::chrono::milliseconds>(e.proxima - ahora));
    controles_ui::etiqueta("IP: " + e.ip);
    controles_ui::espacio(5);
    regla(560);
    // The lines are formatted under the lock and drawn after it is released, so a finishing scan
    // waits only for the copying.
    std::vector<std::string> lineas;
    {
      auto h = e.hosts->bloquear();
      for (const auto& host : *h) lineas.push_back(linea_host(host));
    }
    // The fixed height keeps the buttons below in place whatever the number of hosts.
    ImGui::BeginChild("##hosts", ImVec2(0, 300));
    controles_ui::area_desplazable(ctx, "hosts", [&] {
      for (std::size_t i = 0; i < lineas.size(); ++i) {
        controles_ui::registro::Ambito al(static_cast<int>(i));
        controles_ui::etiqueta(lineas[i]);
        ImGui::Separator();
      }
    });
    ImGui::EndChild();
    regla(560);
    controles_ui::espacio(5);
    // Only a flag, because the scanner is still used further down in this same frame.
    if (controles_ui::boton(fmt::format("{}###regresar", ::sistema::texto(ctx, 6)))) e.cerrar = true;
    ImGui::SameLine();
    // The result is ignored: while another worker holds the slot, the click starts nothing.
    if (controles_ui::boton(fmt::format("{}###escanear", ::sistema::texto(ctx, 252)))) (void)iniciar_escaneo(ctx, e);
  });
}

namespace {
/// The gap the server-status dialog leaves above and below it.
constexpr float kHolguraEstado = 10;
}  // namespace

void ventana_estado_servidor(EstadoVentana& ventana, const ::sistema::Contexto& ctx) {
  namespace srv = librerias::vireon::servidor;
  controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
    controles_ui::registro::Ambito a("estado_vireon");
    sistema::columna_estado_vireon([&] {
      // Three quarters of the screen, but at least 700: a width of 1920 gives 1440, while 800
      // would give 600 and is raised to 700.
      const float ancho = std::max(700.0f, 0.75f * dsp::pantalla().ancho());
      ImGui::Dummy(ImVec2(ancho, 0));
      // The dialog is still drawn to its end in this frame; cerrar_tras_cuadro later turns this
      // state into the closed one.
      if (sistema::titulo_estado_vireon(ctx, ancho)) ventana = EstadoVentana::Cerrar;
      controles_ui::espacio(5);
      controles_ui::etiqueta(srv::linea_estado(ctx));
      controles_ui::espacio(5);
      regla(ancho);
      // The table takes what the screen leaves below the lines above: the
      // dialog then reaches to 10 points from the top and bottom of the
      // area it is centred in (the screen less the menu's bars).
      const ImGuiStyle& st = ImGui::GetStyle();
      // Height already taken by the title, the status line and the rule, measured from the top of
      // the window.
      const float usado = ImGui::GetCursorScreenPos().y - ImGui::GetWindowPos().y;
      // With 800 available and 200 used, 800 - 20 - 200 leaves 580, less the dialog margin and the
      // window padding. The floor of 64 also keeps the height positive, since Dear ImGui gives
      // zero and negative child sizes a different meaning.
      const float alto = std::max(64.0f, dsp::disponible().alto() - 2 * kHolguraEstado - usado -
                                              controles_ui::kMargenDialogo30 - st.WindowPadding.y);
      ImGui::BeginChild("##clientes", ImVec2(ancho, alto), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
      // Measured inside the child, so the widths fit its content area. The heading and the rows
      // share them, which keeps the columns aligned.
      const auto anchos = srv::anchos_clientes(ImGui::GetContentRegionAvail().x);
      srv::encabezado_tabla_clientes(anchos);
      sistema::area_clientes_vireon(ctx, [&] { srv::filas_clientes(ctx, anchos); });
      ImGui::EndChild();
    });
  });
}

}  // namespace paneles::funciones::red
