/*
 * Draws the terminal settings as a stack of bordered blocks, with the dialogs they open over them.
 * Buttons in the blocks set state in Funciones, and further down in the same frame mostrar draws a
 * modal for each state that is set. A modal's body only asks to be closed, by a flag or by
 * EstadoVentana::Cerrar, and mostrar acts on it after the modal returns. In the printer table one
 * set of column widths is worked out per frame and given to heading and rows, so the two line up.
 */
#include "paneles/funciones/sistema.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/ancho_celdas.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/tiempo.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/enums.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/interfaz.hpp"
#include "paneles/funciones/config_sistema.hpp"
#include "paneles/funciones/funciones.hpp"
#include "paneles/funciones/red.hpp"
#include "paneles/funciones/selector_impresora.hpp"
#include "sistema/impresora_predet.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::sistema {

namespace dsp = controles_ui::disposicion;

namespace {
// The text size of the kitchen printers' rows.
constexpr float kTamFilasImpresoras = 15;
}  // namespace

// The entry's moment as year-month-day and 24-hour time, then its text unchanged; fila_log places
// them in this order.
std::array<std::string, 2> celdas_log(const librerias::subhilo::Anotacion& linea) {
  return {librerias::tiempo::con_formato(linea.first, "%F %T"), linea.second};
}

void fila_log(const librerias::subhilo::Anotacion& linea, float ancho_fecha, float ancho_texto) {
  const auto celdas = celdas_log(linea);
  controles_ui::tabla::fila([&] {
    controles_ui::tabla::celda(ancho_fecha, controles_ui::Alineacion::izquierda, celdas[0]);
    controles_ui::tabla::celda(ancho_texto, controles_ui::Alineacion::izquierda, celdas[1]);
  });
}

// Seven entries, in the column order of filas_impresoras_comandas. The first and last are empty
// because the symbol and error columns carry no heading; a column added to one list needs its
// place in the other.
std::vector<std::string> textos_encabezado_impresoras(const ::sistema::Contexto& ctx) {
  std::vector<std::string> t{""};
  for (std::uint32_t id : {158u, 318u, 317u, 319u, 320u}) t.emplace_back(::sistema::texto(ctx, id));
  t.emplace_back();
  return t;
}

void encabezado_impresoras(const ::sistema::Contexto& ctx, const std::vector<float>& anchos) {
  const auto textos = textos_encabezado_impresoras(ctx);
  controles_ui::tabla::fila([&] {
    for (std::size_t i = 0; i < textos.size(); ++i) {
      // A heading without a width of its own gets 0, so a short `anchos` is never read past its
      // end.
      const float ancho = i < anchos.size() ? anchos[i] : 0.0f;
      // A heading longer than its column is cut inside its cell.
      controles_ui::tabla::celda(ancho,
                                 i == 0 || i == 3 ? controles_ui::Alineacion::centro : controles_ui::Alineacion::izquierda,
                                 controles_ui::cortar_a_ancho(textos[i], ancho - 10));
    }
  });
}

// ---------------------------------------------------------------------------
// Default printer
// ---------------------------------------------------------------------------

std::string texto_impresora_predet(const ::sistema::Contexto& ctx) {
  // The method's label and the address of the stored printer, or text 310 in brackets when none is
  // set.
  if (auto p = ::sistema::obt_impresora_predet(ctx)) return fmt::format("{}: {}", modelo::etiqueta(p->metodo_com), p->direccion);
  return fmt::format("[{}]", ::sistema::texto(ctx, 310));
}

// Serves both this section and the printer selector. The job gets nothing but the context, so a
// choice made in the selector is not handed to it directly.
bool iniciar_prueba_impresion(const ::sistema::Contexto& ctx) {
  return ctx.subhilo.iniciar(ctx, ::sistema::texto(ctx, 267),
                             [](const ::sistema::Contexto& c, ::sistema::Parte<std::string>) {
                               librerias::impresion_escpos::imprimir_prueba(c);
                             });
}

void impresora_predeterminada(std::string_view titulo, const ::sistema::Contexto& ctx, Funciones& f) {
  controles_ui::registro::Ambito a("impresora_predet");
  controles_ui::piezas::bloque_impresora_predet(titulo, [&] {
    // The label follows the stored printer, so the fixed ###impresora is what keeps the button's
    // id steady. A press builds a fresh selector, which also starts its search.
    if (controles_ui::boton(texto_impresora_predet(ctx) + "###impresora"))
      f.selector_impresora = selector_impresora::mostrar(ctx);
    ImGui::SameLine();
    if (controles_ui::boton(fmt::format("{}###prueba", ::sistema::texto(ctx, 100)))) (void)iniciar_prueba_impresion(ctx);
  });
}

// ---------------------------------------------------------------------------
// Kitchen printers and the print log
// ---------------------------------------------------------------------------

std::vector<FilaImpresora> filas_impresoras_comandas(const ::sistema::Contexto& ctx) {
  std::vector<FilaImpresora> v;
  // Held while all the rows are built, so the set of printers cannot change midway. The rows are
  // copies and are drawn after it is released.
  auto lista = ctx.sistema.impresoras->bloquear();
  for (const auto& [id, imp] : *lista) {
    if (!imp.activo) continue;
    // Copied once, so the symbol, the word, the queue length and the error of a row come from the
    // same moment.
    const modelo::impresoras::EstadoImpresora e = imp.estado->copia();
    // Starts from the error case and is changed by the two tests below. Printing comes first: a
    // printer that is printing and also has an error shows the hourglass, while its error text
    // still fills the last column.
    std::string simbolo = "⚠";
    std::string palabra(::sistema::texto(ctx, 315));
    if (e.imprimiendo) {
      simbolo = "⏳";
      palabra = ::sistema::texto(ctx, 267);
    } else if (!e.error) {
      simbolo = "⚪";
      palabra = ::sistema::texto(ctx, 316);
    }
    v.push_back({simbolo, imp.nom, palabra, std::to_string(e.en_cola), std::string(modelo::etiqueta(imp.metodo_com)),
                 imp.direccion, e.error.value_or("")});
  }
  return v;
}

// The shares add up to 1 of what remains after 50 points. With 1050 available they are 50, 250,
// 120, 120, 100, 160 and 200; a status width of 150 moves 30 across, leaving 150 and 170. The
// clamp stops at the whole error column: a status of 400 gets 320 and the error 0. A status that
// already fits moves nothing.
std::array<float, 7> anchos_impresoras(float disponible, float estado) {
  const float w = disponible - 50;
  std::array<float, 7> a{0.05f * w, 0.25f * w, 0.12f * w, 0.12f * w, 0.10f * w, 0.16f * w, 0.20f * w};
  // The status column takes what its words need from the error column,
  // which cuts its long texts.
  const float falta = std::clamp(estado - a[2], 0.0f, a[6]);
  a[2] += falta;
  a[6] -= falta;
  return a;
}

// These are the three texts filas_impresoras_comandas can put in the status column. A new status
// word there has to be added here too, or it may be cut.
float ancho_estado_impresoras() {
  // At the rows' size.
  return controles_ui::tabla::ancho_celda_idiomas({267, 315, 316}, kTamFilasImpresoras);
}

bool fila_titulo(const ::sistema::Contexto& ctx, std::string_view titulo, float ancho) {
  // Right to left within `ancho`: "Regresar" at the right end, 8 points,
  // then the title; each placed by the width it measures now.
  const ImVec2 c = ImGui::GetCursorScreenPos();
  const float sep = ImGui::GetStyle().ItemSpacing.x;
  const std::string regresar = fmt::format("{}###regresar", ::sistema::texto(ctx, 6));
  // The button's width is its text, measured without the ### part, plus the padding on both sides.
  // With `ancho` 600, text of 80 and padding of 4 it starts at 600 - 88 = 512.
  float x = c.x + ancho -
            (ImGui::CalcTextSize(controles_ui::texto_imgui(regresar).c_str(), nullptr, true).x +
             2 * ImGui::GetStyle().FramePadding.x);
  // The group makes the row one item. Without it the layout would carry on from the title, which
  // is drawn last although it stands to the left of the button.
  ImGui::BeginGroup();
  ImGui::SetCursorScreenPos(ImVec2(x, c.y));
  const bool clic = controles_ui::boton(regresar);
  float ancho_titulo = 0;
  {
    // The title has to be measured in the font it is drawn with; the scope ends before anything
    // else is placed.
    controles_ui::fuentes::AmbitoFuente f(controles_ui::fuentes::kTitulo2);
    ancho_titulo = ImGui::CalcTextSize(controles_ui::texto_imgui(titulo).c_str()).x;
  }
  // The gap is what a spacer of 8 between two items on one line would leave. With a spacing of 8
  // and a title 200 wide, 512 becomes 512 - 24 - 200 = 288.
  x -= sep + 8 + sep + ancho_titulo;
  ImGui::SetCursorScreenPos(ImVec2(x, c.y));
  controles_ui::etiqueta(titulo, controles_ui::fuentes::kTitulo2);
  ImGui::EndGroup();
  return clic;
}

void lista_impresoras_comandas(const ::sistema::Contexto& ctx, const std::array<float, 7>& anchos) {
  controles_ui::area_desplazable(ctx, "lista_impresoras", [&] {
    controles_ui::fuentes::AmbitoFuente fuente(kTamFilasImpresoras);
    // Cells side by side, as in the header band: each starts where its
    // heading starts.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, ImGui::GetStyle().ItemSpacing.y));
    int i = 0;
    // Built anew every frame, so a change in a printer's state shows in the next one drawn.
    for (const FilaImpresora& f : filas_impresoras_comandas(ctx)) {
      controles_ui::registro::Ambito af(i++);
      controles_ui::tabla::fila([&] {
        // Columns 0 and 3 are centred and texts are cut 10 points short of the cell, as in
        // encabezado_impresoras; the two must change together.
        for (std::size_t k = 0; k < 7; ++k)
          controles_ui::tabla::celda(anchos[k], k == 0 || k == 3 ? controles_ui::Alineacion::centro
                                                                 : controles_ui::Alineacion::izquierda,
                                     controles_ui::cortar_a_ancho(f[k], anchos[k] - 10));
      });
    }
    ImGui::PopStyleVar();
  });
}

void cuerpo_impresoras_comandas(EstadoVentana& ventana, const ::sistema::Contexto& ctx) {
  controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
    controles_ui::registro::Ambito a("impresoras_comandas");
    // Every width follows the dialog's own, never the width the window had
    // last frame: the dialog fits its content and would chase it.
    const float ancho = std::max(600.0f, 0.7f * dsp::pantalla().ancho());
    ImGui::Dummy(ImVec2(ancho, 0));
    // Cerrar is a request, not the closed state: the modal is still being drawn, and mostrar
    // settles it with cerrar_tras_cuadro afterwards.
    if (fila_titulo(ctx, ::sistema::texto(ctx, 313), ancho)) ventana = EstadoVentana::Cerrar;
    const auto anchos = anchos_impresoras(ancho, ancho_estado_impresoras());
    controles_ui::tabla::encabezado("tabla impresoras de comandas", std::nullopt,
                                    [&] { encabezado_impresoras(ctx, std::vector<float>(anchos.begin(), anchos.end())); });
    // The rest of the dialog, 5 points kept above and below the list.
    dsp::marco(dsp::Margen{0, 0, 5, 5}, std::nullopt, [&] {
      const float alto = controles_ui::alto_restante_dialogo(controles_ui::kMargenDialogo30, 5);
      // For BeginChild a height of 0 means all the space left and a negative one is measured from
      // the bottom, so at least 1 point is asked for when nothing remains.
      ImGui::BeginChild("##cuerpo_impresoras", ImVec2(0, std::max(1.0f, alto)));
      lista_impresoras_comandas(ctx, anchos);
      ImGui::EndChild();
    });
  });
}

void cuerpo_logs(EstadoVentana& ventana, const ::sistema::Contexto& ctx) {
  controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
    controles_ui::registro::Ambito a("logs");
    const float ancho = std::max(600.0f, 0.7f * dsp::pantalla().ancho());
    ImGui::Dummy(ImVec2(ancho, 0));
    if (fila_titulo(ctx, ::sistema::texto(ctx, 325), ancho)) ventana = EstadoVentana::Cerrar;
    // Takes off the 140 of the date column and another 50 left free, the same 50 that
    // anchos_impresoras sets aside.
    const float ancho_texto = ancho - 190;
    // The log is copied under the lock and drawn from the copy, so whoever needs `vireon` does not
    // wait for the drawing.
    std::vector<librerias::subhilo::Anotacion> log;
    {
      auto v = ctx.vireon->bloquear();
      log = v->log;
    }
    dsp::marco(dsp::Margen{0, 0, 5, 5}, std::nullopt, [&] {
      const float alto = controles_ui::alto_restante_dialogo(controles_ui::kMargenDialogo30, 5);
      ImGui::BeginChild("##cuerpo_logs", ImVec2(0, std::max(1.0f, alto)));
      controles_ui::area_desplazable(ctx, "lista_logs", [&] {
        controles_ui::fuentes::AmbitoFuente fuente(14);
        int i = 0;
        for (const auto& l : log) {
          controles_ui::registro::Ambito af(i++);
          fila_log(l, 140, ancho_texto);
        }
      });
      ImGui::EndChild();
    });
  });
}

// ---------------------------------------------------------------------------
// The section
// ---------------------------------------------------------------------------

namespace {

constexpr controles_ui::Color kBordeSistema = controles_ui::rgb(200, 200, 200);

// Frames one block and leaves 10 points below it, after the last block as well.
void subseccion(const std::function<void()>& cuerpo) {
  controles_ui::dibujo::marco_con_borde(dsp::Margen::igual(10), std::nullopt, 1, kBordeSistema, 0, cuerpo);
  controles_ui::espacio(10);
}

}  // namespace

void mostrar(Funciones& f, const ::sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("sistema");
  subseccion([&] { config_sistema::mostrar(::sistema::texto(ctx, 257), ctx, f); });
  subseccion([&] { impresora_predeterminada(::sistema::texto(ctx, 99), ctx, f); });
  subseccion([&] {
    controles_ui::registro::Ambito ai("impresoras_comandas");
    controles_ui::etiqueta(::sistema::texto(ctx, 313), 20);
    controles_ui::espacio(15);
    if (controles_ui::boton(fmt::format("{}###listado", ::sistema::texto(ctx, 314))))
      f.ventana_impresoras_comandas = EstadoVentana::Abierta;
    ImGui::SameLine();
    if (controles_ui::boton(fmt::format("{}###logs", ::sistema::texto(ctx, 325)))) f.ventana_logs = EstadoVentana::Abierta;
  });
  // The network section receives the scanner and server window states themselves, so what it opens
  // is drawn by the tests further down in this same frame.
  subseccion([&] { red::seccion(::sistema::texto(ctx, 250), ctx, f.escaner, f.ventana_servidor); });

  auto& capas = *ctx.capas_modal;
  // The reset waits until the modal has returned, because its body works on the very object being
  // dropped. The scanner below follows the same order.
  if (f.selector_impresora) {
    controles_ui::modal(capas, "modal selector de impresoras",
                        [&] { selector_impresora::cuerpo(ctx, *f.selector_impresora); });
    if (f.selector_impresora->cerrar) f.selector_impresora.reset();
  }
  // Anything but Cerrada draws the dialog, so one opened by a button above appears in this frame.
  if (f.ventana_impresoras_comandas != EstadoVentana::Cerrada) {
    controles_ui::modal(capas, "modal impresoras comandas",
                        [&] { cuerpo_impresoras_comandas(f.ventana_impresoras_comandas, ctx); });
    cerrar_tras_cuadro(f.ventana_impresoras_comandas);
  }
  if (f.ventana_logs != EstadoVentana::Cerrada) {
    controles_ui::modal(capas, "modal logs", [&] { cuerpo_logs(f.ventana_logs, ctx); });
    cerrar_tras_cuadro(f.ventana_logs);
  }
  if (f.escaner) {
    controles_ui::modal(capas, "43d8c498-1c6a-447f-963f-4b421690ee04", [&] { red::ventana_escaner(*f.escaner, ctx); });
    if (f.escaner->cerrar) f.escaner.reset();
  }
  if (f.ventana_servidor != EstadoVentana::Cerrada) {
    // Asks for another frame within 10 ms as long as the server dialog is open, so what it shows
    // moves on without any input from the user.
    controles_ui::redibujo::pedir(std::chrono::milliseconds(10));
    controles_ui::modal(capas, "82d0c955-e890-4819-a987-67795095c71b",
                        [&] { red::ventana_estado_servidor(f.ventana_servidor, ctx); });
    cerrar_tras_cuadro(f.ventana_servidor);
  }
}

}  // namespace paneles::funciones::sistema
