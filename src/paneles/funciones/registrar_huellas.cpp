/*
 * Each frame draws the registration dialogs from one RegistroHuellas and turns button presses into
 * worker jobs. mostrar chooses by state: an empty `info` brings the id prompt, a filled one the
 * two hands, and an estado_dedo other than 2 puts the capture on top. buscar and guardar write the
 * JSON body while drawing and hand it, with a copy of the `info` handle, to a job that ends in
 * trabajo_registro. The reply replaces `info` and the next frame draws from it, so the jobs touch
 * no other part of the panel's state.
 */
#include "paneles/funciones/registrar_huellas.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/peticion_ws.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "controles_ui/widgets.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/registro.hpp"
#include "perifericos/enlace_huella.hpp"
#include "perifericos/huella_dialogos.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::funciones::registrar_huellas {

namespace {

using InfoOpc = std::optional<modelo::huellas::InfoRegistro>;

// Side of the square each hand is drawn in. The offsets in posicion_dedo are points within this
// square, so changing one without the other moves the markers off the fingers.
constexpr float kLadoMano = 350;

// Only 1 selects employees; 0 and every other value give "Usuarios".
std::string_view modo_de(std::uint8_t tipo) { return tipo == 1 ? "Empleados" : "Usuarios"; }

// The model's JSON writer adds the quotation marks and escapes what is inside, so a quote or
// backslash in the text cannot break the body. That is why the format strings below put no quotes
// around these values.
std::string cadena_json_huella(std::string_view s) { return modelo::serializar_valor(std::string(s)); }

// The common body of both jobs, which differ only in `rol`. On an error `info` keeps its earlier
// value: after a failed lookup the id prompt stays, after a failed save the hands show the marks
// they had.
void trabajo_registro(const ::sistema::Contexto& ctx, ::sistema::Parte<InfoOpc> info, std::string cuerpo,
                      sincronizador::PuntoNube rol) {
  auto r = basedatos::peticion_ws<modelo::huellas::InfoRegistro>(ctx, rol, modelo::ValorJson{std::move(cuerpo)});
  if (!r) {
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(r.error()), std::nullopt, *ctx.reloj);
    return;
  }
  // The whole reply is replaced, so after a save the marks follow what the cloud answered, not
  // what was sent.
  info->poner(std::move(*r));
}

// Only raises a flag, because the dialog being drawn still uses `r`. The part after ### fixes the
// button's ImGui id, whatever language the label is in.
void boton_regresar(RegistroHuellas& r, const ::sistema::Contexto& ctx) {
  if (controles_ui::boton(fmt::format("{}###regresar", ::sistema::texto(ctx, 6)))) r.cerrar = true;
}

void pedir_id(RegistroHuellas& r, const ::sistema::Contexto& ctx) {
  controles_ui::modal(*ctx.capas_modal, "registro huellas pedir id", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo25, [&] {
      perifericos::huella::columna_registro([&] {
        controles_ui::registro::Ambito a("pedir_id");
        controles_ui::etiqueta(::sistema::texto(ctx, r.tipo == 1 ? 137 : 305), 22);
        controles_ui::espacio(10);
        ::sistema::Contexto propio = ctx;
        controles_ui::ui_teclado_numerico::teclado_numerico(propio, r.id,
                                                            controles_ui::ModoTeclado::libre());
        controles_ui::espacio(10);
        boton_regresar(r, ctx);
        ImGui::SameLine();
        // The prompt stays up while the job runs; mostrar moves on to the hands in the first frame
        // that finds `info` filled.
        if (controles_ui::boton(fmt::format("{}###siguiente", ::sistema::texto(ctx, 138)))) buscar(r, ctx);
      });
    });
  });
}

// Draws the picture and then five marker buttons over it, fingers `primero` to `primero` + 4: 6
// gives 6 to 10, 1 gives 1 to 5.
void mano(RegistroHuellas& r, const ::sistema::Contexto& ctx, const modelo::huellas::InfoRegistro& info,
          std::string_view imagen, std::uint32_t primero) {
  // Taken before the picture, which moves the cursor below itself; the finger offsets count from
  // this corner.
  const ImVec2 origen = ImGui::GetCursorScreenPos();
  ::sistema::imagen_textura(ctx, imagen, ImVec2(kLadoMano, kLadoMano));
  const ImVec2 despues = ImGui::GetCursorScreenPos();
  for (std::uint32_t d = primero; d < primero + 5; ++d) {
    const ImVec2 p = posicion_dedo(d);
    ImGui::SetCursorScreenPos(ImVec2(origen.x + p.x, origen.y + p.y));
    ImGui::PushID(static_cast<int>(d));
    marcador_dedo(r, ctx, info, d);
    ImGui::PopID();
  }
  // The markers left the cursor wherever the last one ended. It goes back below the picture, and
  // the empty item makes the layout take in that position and keeps the enclosing group as wide as
  // the picture.
  ImGui::SetCursorScreenPos(despues);
  ImGui::Dummy(ImVec2(kLadoMano, 0));
}

void registro(RegistroHuellas& r, const ::sistema::Contexto& ctx, const modelo::huellas::InfoRegistro& info) {
  controles_ui::modal(*ctx.capas_modal, "registro huellas", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo25, [&] {
      perifericos::huella::columna_registro([&] {
        controles_ui::registro::Ambito a("registro");
        controles_ui::etiqueta(::sistema::texto(ctx, 141), 22);
        controles_ui::espacio(10);
        controles_ui::etiqueta(fmt::format("{} - {}", info.id, info.nombre));
        controles_ui::espacio(20);
        // Centres a heading over a hand: text 100 wide starts at (350 - 100) / 2 = 125. Text wider
        // than the hand starts at its left edge instead of moving out past it.
        auto titulo = [&](std::uint32_t fila) {
          const std::string t(::sistema::texto(ctx, fila));
          const float ancho = ImGui::CalcTextSize(t.c_str()).x;
          const ImVec2 c = ImGui::GetCursorPos();
          ImGui::SetCursorPosX(c.x + std::max(0.0f, (kLadoMano - ancho) * 0.5f));
          controles_ui::etiqueta(t);
        };
        ImGui::BeginGroup();
        titulo(389);
        ImGui::EndGroup();
        ImGui::SameLine(0, 0);
        // The last item is the left heading's group, whose left edge is the column's and not the
        // centred text's. Less the window's position, plus 350 and 20, it gives the x where the
        // right hand starts, since the hands below are also 20 apart.
        ImGui::SetCursorPosX(ImGui::GetItemRectMin().x - ImGui::GetWindowPos().x + kLadoMano + 20);
        ImGui::BeginGroup();
        titulo(390);
        ImGui::EndGroup();
        const float x0 = ImGui::GetCursorPosX();
        ImGui::BeginGroup();
        {
          controles_ui::registro::Ambito izq("izquierda");
          mano(r, ctx, info, "sistema/mano_izquierda.svg", 6);
        }
        ImGui::EndGroup();
        ImGui::SameLine(0, 20);
        ImGui::BeginGroup();
        {
          controles_ui::registro::Ambito der("derecha");
          mano(r, ctx, info, "sistema/mano_derecha.svg", 1);
        }
        ImGui::EndGroup();
        ImGui::SetCursorPosX(x0);
        controles_ui::espacio(20);
        boton_regresar(r, ctx);
      });
    });
  });
}

// Drawn while a finger is chosen. It ends when a captured template goes to guardar, when cancel
// sets estado_dedo to 2, or when a confirmed deletion goes to guardar with an empty template.
void registrando(RegistroHuellas& r, const ::sistema::Contexto& ctx) {
  controles_ui::modal(*ctx.capas_modal, "registrando huella", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo25, [&] {
      perifericos::huella::columna_registro([&] {
        controles_ui::registro::Ambito a("registrando");
        // One copy serves the whole frame, so the connection and the sample count belong to the
        // same reading.
        const auto lector = ctx.huella.estado_lector->copia();
        // Both states take the size of the larger one, the prompt wrapped
        // at 450 over its progress bar, so that the reader coming or going
        // never leaves the dialog smaller than what it shows for a frame.
        const ImGuiStyle& st = ImGui::GetStyle();
        const std::string instruccion = controles_ui::texto_imgui(::sistema::texto(ctx, 144));
        const float alto_conectado =
            ImGui::CalcTextSize(instruccion.c_str(), nullptr, false, 450).y + st.ItemSpacing.y + ImGui::GetFrameHeight();
        controles_ui::disposicion::ancho_minimo(450);
        if (!lector.conectado) {
          const float y0 = ImGui::GetCursorPosY();
          controles_ui::etiqueta(::sistema::texto(ctx, 143));
          // The cursor moved by the label plus one spacing, so the spacing comes off. With a
          // target of 60, a label of 20 and a spacing of 4, the filler is 60 - 20 - 4 = 36, and 20
          // + 4 + 36 makes 60 again.
          const float usado = ImGui::GetCursorPosY() - y0 - st.ItemSpacing.y;
          const float resto = alto_conectado - usado - st.ItemSpacing.y;
          if (resto > 0) ImGui::Dummy(ImVec2(0, resto));
        } else {
          ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 450);
          controles_ui::etiqueta(::sistema::texto(ctx, 144));
          ImGui::PopTextWrapPos();
          const float f = progreso(lector.muestras);
          ImGui::ProgressBar(f, ImVec2(450, 0), fmt::format("{:.0f}%", f * 100).c_str());
          std::optional<std::string> plantilla;
          {
            auto p = ctx.huella.plantilla_capturada->bloquear();
            // Moving out of an optional leaves it holding a value, so without the reset a later
            // capture would find a template at once and send it. Both steps share one lock,
            // released before guardar runs.
            plantilla = std::move(*p);
            p->reset();
          }
          // guardar sets estado_dedo to 2, so the delete button and the confirmation check further
          // down are skipped in this frame.
          if (plantilla) guardar(r, ctx, r.dedo, std::move(*plantilla));
        }
        controles_ui::espacio(30);
        if (controles_ui::boton(fmt::format("{}###cancelar", ::sistema::texto(ctx, 2)))) r.estado_dedo = 2;
        if (r.estado_dedo == 1) {
          ImGui::SameLine();
          if (controles_ui::boton(fmt::format("{}###borrar", ::sistema::texto(ctx, 21))))
            mensajes::pedir_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_BORRAR, ::sistema::texto(ctx, 388), 1);
        }
      });
    });
  });
  // The body above may have cancelled or sent a template in this same frame, hence the second look
  // at estado_dedo. An answer of 2 is the one that deletes; the confirmation is closed before the
  // save starts, so the answer is acted on once.
  if (r.estado_dedo != 2 && mensajes::respuesta_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_BORRAR) == 2) {
    mensajes::cerrar_confirmacion(*ctx.confirmacion);
    guardar(r, ctx, r.dedo, std::string());
  }
}

}  // namespace

RegistroHuellas nuevo(std::uint8_t tipo) {
  RegistroHuellas r;
  r.tipo = tipo;
  return r;
}

// Fingers k and k + 5 share a row of the table. Finger 10 uses row 0 and lands at (0, 120), finger
// 5 at (301 - 0, 120); finger 6 uses row 4 and lands at (300, 140), finger 1 at (1, 140). A number
// outside 1 to 10 gives the corner.
ImVec2 posicion_dedo(std::uint32_t dedo) {
  // The left hand's offsets, finger 10 first; the right hand's mirror them.
  static constexpr float izquierda[5][2] = {{0, 120}, {40, 45}, {95, 5}, {180, 10}, {300, 140}};
  if (dedo >= 6 && dedo <= 10) {
    const auto& p = izquierda[10 - dedo];
    return ImVec2(p[0], p[1]);
  }
  if (dedo >= 1 && dedo <= 5) {
    const auto& p = izquierda[5 - dedo];
    return ImVec2(301 - p[0], p[1]);
  }
  return ImVec2(0, 0);
}

// `muestras` counts down: 4 gives 0, 3 gives 0.25 and 0 gives 1. The clamp holds counts above 4 at
// 0 and negative ones at 1.
float progreso(std::int32_t muestras) {
  return std::clamp((4.0f - static_cast<float>(muestras)) / 4.0f, 0.0f, 1.0f);
}

// Doubled braces are fmt's way to write one. Type 1 with id 27 gives
// {"modo":"Empleados","id":"27"}: the id travels as a JSON string even when it is all digits.
std::string cuerpo_buscar(std::uint8_t tipo, std::string_view id) {
  return fmt::format("{{\"modo\":\"{}\",\"id\":{}}}", modo_de(tipo), cadena_json_huella(id));
}

std::string cuerpo_guardar(std::uint8_t tipo, std::string_view id, std::uint32_t dedo, std::string_view plantilla) {
  return fmt::format("{{\"modo\":\"{}\",\"id\":{},\"dedo\":{},\"plantilla\":{}}}", modo_de(tipo),
                     cadena_json_huella(id), dedo, cadena_json_huella(plantilla));
}

void mostrar(RegistroHuellas& r, const ::sistema::Contexto& ctx) {
  if (!r.enlace_iniciado) {
    r.enlace_iniciado = true;
    perifericos::huella::iniciar_servicio(ctx.huella, ctx);
  }
  // A copy, because a job may replace the reply while the frame is drawn; both hands then show the
  // same one.
  InfoOpc copia = r.info->copia();
  if (!copia) pedir_id(r, ctx);
  else registro(r, ctx, *copia);
  // Tested after registro, so a finger pressed on the hands opens its capture in the same frame.
  if (r.estado_dedo != 2) registrando(r, ctx);
}

// The job owns its body and a handle to `info`, with no reference to `r`. Typing on the keypad
// afterwards does not change the request, and the panel may be dropped while the job runs.
void buscar(RegistroHuellas& r, const ::sistema::Contexto& ctx) {
  ctx.subhilo.iniciar(ctx, ::sistema::texto(ctx, 142),
                      [info = r.info, cuerpo = cuerpo_buscar(r.tipo, r.id)](const ::sistema::Contexto& c,
                                                                           ::sistema::Parte<std::string>) {
                        trabajo_buscar(c, info, cuerpo);
                      });
}

void guardar(RegistroHuellas& r, const ::sistema::Contexto& ctx, std::uint32_t dedo, std::string plantilla) {
  r.estado_dedo = 2;
  ctx.subhilo.iniciar(ctx, ::sistema::texto(ctx, 126),
                      [info = r.info, cuerpo = cuerpo_guardar(r.tipo, r.id, dedo, plantilla)](
                          const ::sistema::Contexto& c, ::sistema::Parte<std::string>) { trabajo_guardar(c, info, cuerpo); });
}

void trabajo_buscar(const ::sistema::Contexto& ctx, ::sistema::Parte<InfoOpc> info, std::string cuerpo) {
  trabajo_registro(ctx, std::move(info), std::move(cuerpo), sincronizador::PuntoNube::buscar_registro_huella);
}

void trabajo_guardar(const ::sistema::Contexto& ctx, ::sistema::Parte<InfoOpc> info, std::string cuerpo) {
  trabajo_registro(ctx, std::move(info), std::move(cuerpo), sincronizador::PuntoNube::guardar_registro_huella);
}

// The mark is part of the visible label while the id is the finger's number, so a mark that
// changes after a save does not change the button's identity.
void marcador_dedo(RegistroHuellas& r, const ::sistema::Contexto& ctx, const modelo::huellas::InfoRegistro& info,
                   std::uint32_t dedo) {
  const std::string_view marca = modelo::huellas::marca_dedo(info, static_cast<std::int32_t>(dedo));
  // A "◎" mark stands for a registered finger and gives state 1, the one in which registrando
  // offers deletion.
  const std::uint8_t bandera = marca == "◎" ? 1 : 0;
  if (!controles_ui::boton(fmt::format("{}###dedo_{}", marca, dedo))) return;
  // The mode is changed before the finger is stored: if that fails, estado_dedo stays as it was
  // and no capture opens.
  if (auto m = perifericos::huella::cambiar_modo(ctx.huella, true); !m) {
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(m.error()), 6000, *ctx.reloj);
    return;
  }
  r.dedo = dedo;
  r.estado_dedo = bandera;
}

}  // namespace paneles::funciones::registrar_huellas
