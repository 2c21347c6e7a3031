/*
 * Shows the version to move to and runs the plugged-in updater from a button. poner_actualizador
 * stores the updater in a static guarded by a mutex, and a press of the button starts a worker job
 * that copies it from there and runs it. The button and that job meet through the worker slot:
 * while the slot holds something, the button is not drawn, so a second press cannot start another
 * run.
 */
#include "interface/pantalla_actualizacion.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace interface {

namespace {

std::mutex& mutex_actualizador() {
  static std::mutex m;
  return m;
}
Actualizador& actualizador() {
  static Actualizador a;
  return a;
}

}  // namespace

void poner_actualizador(Actualizador a) {
  std::lock_guard g(mutex_actualizador());
  actualizador() = std::move(a);
}

void etiqueta_identidad(const sistema::Contexto& ctx) {
  controles_ui::etiqueta(modelo::pandora::linea_identidad(ctx.sistema.identidad->copia()), 12,
                         controles_ui::rgb(150, 150, 150));
}

namespace {

void lanzar_actualizacion(sistema::Contexto& ctx) {
  ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 134), [](const sistema::Contexto& c, sistema::Parte<std::string>) {
    // The updater is copied under the lock and called after its release, so a long run does not
    // block poner_actualizador.
    Actualizador a;
    {
      std::lock_guard g(mutex_actualizador());
      a = actualizador();
    }
    // Calling an empty std::function throws, so an updater that was not plugged in becomes an
    // ordinary failure and takes the same path to the toast.
    Resultado<void> r = a ? a(c) : Resultado<void>(falla(kSinActualizador));
    if (!r) mensajes::agregar(*c.mensajes, mensajes::kRojo, r.error(), mensajes::kVidaCorta, *c.reloj);
  });
}

}  // namespace

void pantalla_actualizacion(sistema::Contexto& ctx) {
  using namespace controles_ui;
  const Color fondo = rgb(247, 247, 247);
  // The footer is placed by its height before it is drawn: one line of its
  // 12-point label inside the margins.
  float linea = 0;
  {
    fuentes::AmbitoFuente f(12);
    linea = ImGui::GetTextLineHeight();
  }
  disposicion::panel_inferior("pie_actualizacion", {fondo, disposicion::Margen::igual(10), 20 + linea}, [&] {
    piezas::barra_actualizacion([&](piezas::ColumnaCentrada& c) { c.item([&] { etiqueta_identidad(ctx); }); });
  });
  disposicion::panel_central("actualizacion", {fondo, disposicion::Margen::igual(55), 20}, [&] {
    const float ancho = ImGui::GetContentRegionAvail().x;
    piezas::centro_actualizacion([&](piezas::ColumnaCentrada& c) {
      c.item([&] { sistema::imagen_textura_opc(ctx, "sistema/ico_descargar.svg", ImVec2(80, 80), rgb(0, 100, 0)); });
      espacio(15);
      c.item([&] { etiqueta(sistema::texto(ctx, 130), fuentes::kTitulo); });
      espacio(20);
      // The copy lets the lock go at the end of this statement, before the drawing.
      const std::string version = ctx.pandora->bloquear()->version_aplicacion;
      // A message wider than the area goes on more lines, each centred.
      const std::string mensaje = partir_a_ancho(fmt::format("{} {}", sistema::texto(ctx, 343), version), ancho);
      // Walks the lines between breaks: "a\nb" gives "a" (i=0, fin=1), then "b" (i=2, fin=3), and
      // i=4 ends it. An empty message still draws one empty label.
      for (std::size_t i = 0, fin = 0; i <= mensaje.size(); i = fin + 1) {
        fin = std::min(mensaje.find('\n', i), mensaje.size());
        c.item([&] { etiqueta(std::string_view(mensaje).substr(i, fin - i)); });
      }
      if (!ctx.subhilo.hilo->bloquear()->has_value()) {
        espacio(20);
        c.item([&] {
          // ImGui takes the id from what follows "###", so the button stays the same widget
          // whatever the text in front of it.
          if (boton(fmt::format("🔃  {}###actualizar_ahora", sistema::texto(ctx, 131)))) lanzar_actualizacion(ctx);
        });
      }
    });
  });
}

}  // namespace interface
