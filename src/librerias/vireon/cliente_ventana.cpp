// The connection window: over every screen while the link to the local
// server is being opened again or a job keeps it busy.
#include <imgui.h>

#include <string>

#include <fmt/format.h>

#include "controles_ui/modal.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "sistema/contadores.hpp"
#include "sistema/textos.hpp"

namespace librerias::vireon::cliente {

namespace {

constexpr std::string_view ID_VENTANA = "d8f55277-7e5e-4854-8149-1ed7146e38c9";
constexpr std::uint32_t TEXTO_PROCESANDO = 260;
constexpr std::uint32_t TEXTO_CONECTANDO = 125;
constexpr std::uint32_t TEXTO_BUSCANDO = 365;

}  // namespace

std::uint32_t texto_estado_conexion(const EstadoConexion& e) {
  if (!e.reconectar) return TEXTO_PROCESANDO;
  return e.intentos < INTENTOS_SIN_CONEXION ? TEXTO_CONECTANDO : TEXTO_BUSCANDO;
}

void columna_estado_conexion(const sistema::Contexto& ctx, const EstadoConexion& estado) {
  constexpr float MINIMO = 400, MAXIMO = 450;
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + MAXIMO);
  ImGui::Dummy(ImVec2(MINIMO, 15));  // the minimum width and the space above
  controles_ui::etiqueta(sistema::texto(ctx, texto_estado_conexion(estado)));
  if (estado.error) controles_ui::etiqueta(fmt::format("\nError: {}", *estado.error));
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
}

void cuerpo_conexion(const sistema::Contexto& ctx, const EstadoConexion& estado) {
  controles_ui::spinner_de_fila(50, 20);
  columna_estado_conexion(ctx, estado);
}

void modal_conexion(const sistema::Contexto& ctx) {
  if (!ctx.sistema.arranque_completo->copia()) return;
  if (sistema::es_servidor_local(ctx)) return;
  // Both held while the window is drawn: the background threads wait at
  // most one frame's drawing to change the status.
  auto v = ctx.vireon->bloquear();
  auto e = v->conexion.estado->bloquear();
  if (!e->reconectar && e->ocupado == 0) return;
  const EstadoConexion& estado = *e;
  controles_ui::modal(*ctx.capas_modal, ID_VENTANA, [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo40, [&] { cuerpo_conexion(ctx, estado); });
  });
}

}  // namespace librerias::vireon::cliente
