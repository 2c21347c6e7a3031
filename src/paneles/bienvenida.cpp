/*
 * Draws the logo and start-up progress, then picks the next screen from the link state, the
 * start-up flag and the device kind. Each frame runs `mostrar`, which sets a deadline on its first
 * pass and asks `destino` only after it. Replacement switches set through `poner_destinos` sit in
 * one mutex-guarded static and win over the built-in screens.
 */
#include "paneles/bienvenida.hpp"

#include <chrono>
#include <mutex>
#include <utility>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/widgets.hpp"
#include "kds/principal.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "paneles/entrar.hpp"
#include "paneles/vincular.hpp"
#include "sistema/texturas.hpp"

namespace paneles::bienvenida {

namespace {

struct Destinos {
  std::mutex m;
  CambiarA entrar;
  CambiarA kds;
};

Destinos& destinos() {
  static Destinos d;
  return d;
}

}  // namespace

void poner_destinos(CambiarA entrar, CambiarA kds) {
  Destinos& d = destinos();
  std::lock_guard g(d.m);
  d.entrar = std::move(entrar);
  d.kds = std::move(kds);
}

// The link is tested before the start-up flag, so an unlinked installation never waits for the
// load.
Destino destino(const sistema::Contexto& ctx) {
  auto p = ctx.pandora->bloquear();
  if (!p->configurado) return Destino::vincular;
  if (!ctx.sistema.arranque_completo->copia()) return Destino::esperar;
  switch (p->tipo_disp) {
    case modelo::TipoDisp::Trm:
      return Destino::entrar;
    case modelo::TipoDisp::Vid:
      return Destino::kds;
    default:
      return Destino::quedarse;
  }
}

void Bienvenida::mostrar(sistema::Contexto& ctx) {
  using namespace controles_ui;
  // Asks for another frame at once, so the deadline is noticed without any input.
  redibujo::pedir(std::chrono::milliseconds(0));
  const Color fondo = rgb(kFondo[0], kFondo[1], kFondo[2]);
  disposicion::panel_central("bienvenida", {fondo, disposicion::Margen::igual(85), 20}, [&] {
    const bool configurado = ctx.pandora->bloquear()->configurado;
    const disposicion::Rect d = disposicion::disponible();
    {
      disposicion::Fila f("logo", disposicion::Direccion::centrada);
      f.item([&] {
        sistema::imagen_textura_opc(ctx, configurado ? "sistema/logo_quovi.svg" : "sistema/ico_sistema.svg",
                                    ImVec2(d.ancho() * 0.72f, d.alto() * 0.72f));
      });
    }
    if (configurado) {
      std::string progreso;
      {
        // The handle is copied out first, so the `vireon` lock is released before the
        // synchronizer's is taken.
        auto estado = ctx.vireon->bloquear()->sincronizador;
        progreso = estado->bloquear()->progreso;
      }
      if (!progreso.empty()) {
        {
          disposicion::Fila f("espera", disposicion::Direccion::centrada);
          f.item([] { spinner(ImGui::GetFrameHeight(), rgb(255, 255, 255)); });
        }
        disposicion::Fila f("progreso", disposicion::Direccion::centrada);
        f.item([&] { etiqueta(progreso, 17, rgb(255, 255, 255)); });
      }
    }

    const librerias::Instante ahora = ctx.reloj->ahora();
    if (!instante_ruta) {
      instante_ruta = ahora + std::chrono::seconds(2);
      return;
    }
    // A first frame at 10 s sets 12 s; a frame at exactly 12 s still waits.
    if (!(ahora > *instante_ruta)) return;
    CambiarA cambiar;
    switch (destino(ctx)) {
      case Destino::esperar:
      // The deadline stays set, so later frames decide again without another 2 s wait.
      case Destino::quedarse:
        return;
      case Destino::vincular:
        ctx.sistema.config_interfaz->bloquear()->sin_teclado = true;
        interface::cambiar_pantalla(ctx, vincular::PantallaVinculacion{});
        return;
      case Destino::entrar: {
        {
          // Copied under the lock and called after it, so a switch may itself call
          // `poner_destinos` without deadlock.
          std::lock_guard g(destinos().m);
          cambiar = destinos().entrar;
        }
        // `Entrar::nuevo` logs out the current user and frees the terminal's session, so it is
        // built only when switching.
        if (cambiar)
          cambiar(ctx);
        else
          interface::cambiar_pantalla(ctx, entrar::Entrar::nuevo(ctx));
        return;
      }
      case Destino::kds: {
        {
          std::lock_guard g(destinos().m);
          cambiar = destinos().kds;
        }
        if (cambiar)
          cambiar(ctx);
        else
          interface::cambiar_pantalla(ctx, kds::principal::cargar_estado(ctx));
        return;
      }
    }
  });
}

}  // namespace paneles::bienvenida
