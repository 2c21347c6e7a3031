#include "interface/pantalla_actualizacion.hpp"

#include <mutex>
#include <utility>

#include <fmt/format.h>

#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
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

std::string texto_identidad(const sistema::Contexto& ctx) {
  const modelo::pandora::Identidad id = ctx.sistema.identidad->copia();
  return fmt::format("v{}     ⛃ {}  🏢 {} ({})  🖵  {}", kVersion, id.nom_comer_cntrb, id.nom_ex_suc, id.id_suc,
                     id.nom_trm);
}

void etiqueta_identidad(const sistema::Contexto& ctx) {
  controles_ui::etiqueta(texto_identidad(ctx), 12, controles_ui::rgb(150, 150, 150));
}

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
    disposicion::Fila f("identidad", disposicion::Direccion::centrada);
    f.item([&] { etiqueta_identidad(ctx); });
  });
  disposicion::panel_central("actualizacion", {fondo, disposicion::Margen::igual(55), 20}, [&] {
    const float alto = disposicion::disponible().alto();
    espacio(std::max(0.0f, alto * 0.25f));
    disposicion::columna_limitada(disposicion::disponible().ancho(), [&] {
      {
        disposicion::Fila f("icono", disposicion::Direccion::centrada);
        f.item([&] {
          sistema::imagen_textura_opc(ctx, "sistema/ico_descargar.svg", ImVec2(80, 80), rgb(0, 100, 0));
        });
      }
      espacio(15);
      {
        disposicion::Fila f("titulo", disposicion::Direccion::centrada);
        f.item([&] { etiqueta(sistema::texto(ctx, 130), 30); });
      }
      espacio(20);
      const std::string version = ctx.pandora->bloquear()->version_aplicacion;
      etiqueta_envuelta(fmt::format("{} {}", sistema::texto(ctx, 343), version));
      const bool libre = !ctx.subhilo.hilo->bloquear()->has_value();
      if (libre) {
        espacio(20);
        disposicion::Fila f("boton", disposicion::Direccion::centrada);
        f.item([&] {
          if (boton(fmt::format("🔃  {}###actualizar_ahora", sistema::texto(ctx, 131)))) {
            ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 134),
                                [](const sistema::Contexto& c, sistema::Parte<std::string>) {
                                  Actualizador a;
                                  {
                                    std::lock_guard g(mutex_actualizador());
                                    a = actualizador();
                                  }
                                  Resultado<void> r = a ? a(c) : Resultado<void>(falla(kSinActualizador));
                                  if (!r)
                                    mensajes::agregar(*c.mensajes, mensajes::kRojo, r.error(), mensajes::kVidaCorta,
                                                      *c.reloj);
                                });
          }
        });
      }
    });
  });
}

}  // namespace interface
