/*
 * Turns the sync server's shared state into texts and an ImGui table that is redrawn on each call.
 * The header titles and each connection's cells pass through the same row drawer with the same
 * widths and alignments, which keeps titles and values in line. Drawing the rows takes the locks
 * in the order sync state, connection table, single record, so code called from inside that loop
 * must not take them in another order.
 */
#include "librerias/vireon/vista_servidor.hpp"

#include <imgui.h>

#include <chrono>

#include <fmt/format.h>

#include "controles_ui/piezas.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "librerias/vireon/estado.hpp"
#include "sistema/textos.hpp"

namespace librerias::vireon::servidor {

std::string linea_estado(const sistema::Contexto& ctx) {
  EstadoServicio e;
  {
    // The status is copied inside this block, so the text lookup and formatting below run with the
    // sync state already unlocked.
    auto v = ctx.vireon->bloquear();
    e = v->servidor->copia();
  }
  if (!e.con_error) return std::string(sistema::texto(ctx, 254));
  return fmt::format("{}: {}", sistema::texto(ctx, 255), e.error);
}

CeldasCliente encabezado_clientes() { return {"", "Cli", "Tiempo", "Ult Act", "Rec", "Env", "Err"}; }


CeldasCliente celdas_cliente(const ClienteServidor& r, const tiempo::FechaHora& ahora) {
  // A closed connection's times stand still: one opened at 10:00 and closed at 10:05 still shows
  // five minutes when drawn at 10:30, while an open one keeps counting.
  const tiempo::FechaHora ref = r.desconectado_en.value_or(ahora);
  return {r.conectado ? "🔃" : "⚪",
          r.dir,
          tiempo::duracion_hms(tiempo::duracion_entre(r.conectado_en, ref)),
          tiempo::duracion_hms(tiempo::duracion_entre(r.ult_act, ref)),
          std::to_string(r.bytes_rec),
          std::to_string(r.bytes_env),
          r.log.empty() ? std::string() : "Error: " + r.log.back().second};
}

std::array<float, 7> anchos_clientes(float disponible) {
  // The shares add up to 1, so the columns fill w exactly: 850 available gives w = 800 and columns
  // of 40, 216, 96, 96, 112, 112 and 128.
  constexpr std::array<float, 7> partes{0.05f, 0.27f, 0.12f, 0.12f, 0.14f, 0.14f, 0.16f};
  const float w = disponible - 50.0f;
  std::array<float, 7> a{};
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = w * partes[i];
  return a;
}

namespace {
// Column 1 centred, columns 3 to 6 right-aligned, the others at the left.
constexpr std::array<controles_ui::Alineacion, 7> kAlineacionesClientes{
    controles_ui::Alineacion::centro,  controles_ui::Alineacion::izquierda, controles_ui::Alineacion::derecha,
    controles_ui::Alineacion::derecha, controles_ui::Alineacion::derecha,   controles_ui::Alineacion::derecha,
    controles_ui::Alineacion::izquierda};

void fila_de(const CeldasCliente& celdas, const std::array<float, 7>& anchos) {
  // Cells abut, each its column's width, in the rows as in the header band.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, ImGui::GetStyle().ItemSpacing.y));
  controles_ui::tabla::fila([&] {
    for (std::size_t i = 0; i < celdas.size(); ++i) controles_ui::tabla::celda(anchos[i], alineacion_cliente(i), celdas[i]);
  });
  // Balances the push above; left out, the zero horizontal spacing would leak into whatever is
  // drawn next.
  ImGui::PopStyleVar();
}
}  // namespace

controles_ui::Alineacion alineacion_cliente(std::size_t columna) {
  // A column past the last falls back to the left instead of reading beyond the array.
  return columna < kAlineacionesClientes.size() ? kAlineacionesClientes[columna] : controles_ui::Alineacion::izquierda;
}

void fila_cliente(const ClienteServidor& registro, const tiempo::FechaHora& ahora,
                  const std::array<float, 7>& anchos) {
  fila_de(celdas_cliente(registro, ahora), anchos);
}

void encabezado_tabla_clientes(const std::array<float, 7>& anchos) {
  controles_ui::tabla::encabezado(kIdTablaClientes, controles_ui::tabla::kRellenoEncabezado,
                                  [&] { controles_ui::piezas::encabezado_estatus([&] { fila_de(encabezado_clientes(), anchos); }); });
}

void filas_clientes(const sistema::Contexto& ctx, const std::array<float, 7>& anchos) {
  const tiempo::FechaHora ahora = tiempo::ahora_local(*ctx.reloj);
  ImGui::PushID(kIdTablaClientes);
  ImGui::PushStyleColor(ImGuiCol_Separator, IM_COL32(220, 220, 220, 255));
  {
    auto v = ctx.vireon->bloquear();
    auto tabla = v->clientes->bloquear();
    for (const auto& [id, registro] : *tabla) {
      // The record's key scopes the ImGui ids of its row, so equal widgets in two rows stay
      // distinct.
      ImGui::PushID(id.c_str());
      {
        auto r = registro->bloquear();
        fila_cliente(*r, ahora, anchos);
      }
      ImGui::Separator();
      ImGui::PopID();
    }
  }
  ImGui::PopStyleColor();
  ImGui::PopID();
}

void tabla_clientes(const sistema::Contexto& ctx, float disponible) {
  const auto anchos = anchos_clientes(disponible);
  encabezado_tabla_clientes(anchos);
  filas_clientes(ctx, anchos);
}

}  // namespace librerias::vireon::servidor
