/*
 * Composes the one-line version label and draws it. The clock part comes from a replaceable
 * function kept behind a mutex, with the synchronizer's own clock standing in when none is set.
 * Drawing goes through the text builder, which also schedules the next frame while pictures load,
 * so building the text has a side effect.
 */
#include "interface/etiqueta_version.hpp"

#include <chrono>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "controles_ui/redibujo.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"
#include "sincronizador/sincronizador.hpp"
#include "sistema/texturas.hpp"

namespace interface {

namespace {

struct Reloj {
  std::mutex m;
  RelojSincronizador f;
};

Reloj& reloj() {
  static Reloj r;
  return r;
}

}  // namespace

void poner_reloj(RelojSincronizador f) {
  std::lock_guard g(reloj().m);
  reloj().f = std::move(f);
}

std::string reloj_sincronizador(const sistema::Contexto& ctx, bool detalle) {
  RelojSincronizador f;
  {
    // Only the copy is made under the lock; the call comes after its release, so a clock function
    // may itself call poner_reloj without deadlocking.
    std::lock_guard g(reloj().m);
    f = reloj().f;
  }
  return f ? f(ctx, detalle) : sincronizador::reloj(ctx, detalle);
}

std::string texto_version(const sistema::Contexto& ctx, bool detalle) {
  const std::string imagenes = sistema::texturas::texto_progreso_imagenes(ctx);
  // The picture job's percentage moves while it runs: a few frames a second
  // until it ends (the synchronizer's countdown asks for its own).
  if (!imagenes.empty()) controles_ui::redibujo::pedir(std::chrono::milliseconds(250));
  return fmt::format("Quovi   v{}   {}    {}", kVersion, reloj_sincronizador(ctx, detalle), imagenes);
}

void etiqueta_version(const sistema::Contexto& ctx, float tam, controles_ui::Color color, bool detalle) {
  controles_ui::etiqueta(texto_version(ctx, detalle), tam, color);
}

}  // namespace interface
