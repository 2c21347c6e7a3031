#include "interface/etiqueta_version.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"
#include "librerias/vireon/estado.hpp"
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

// Indexed by the countdown: twelve o'clock while a run is due, then three,
// four … down to eleven o'clock just before the next one.
constexpr std::array<const char*, 10> kRelojes = {"🕚", "🕙", "🕘", "🕗", "🕖",
                                                  "🕕", "🕔", "🕓", "🕒", "🕛"};

std::string reloj_propio(const sistema::Contexto& ctx, bool detalle) {
  sistema::servicios::EstadoServicio e;
  {
    auto parte = ctx.vireon->bloquear()->sincronizador;
    e = parte->copia();
  }
  std::string t = kRelojes[std::min<std::uint32_t>(e.contador, 9)];
  if (e.con_error) {
    t += "  ⚠";
    if (detalle) t += " " + e.error;
  }
  return t;
}

}  // namespace

void poner_reloj(RelojSincronizador f) {
  std::lock_guard g(reloj().m);
  reloj().f = std::move(f);
}

std::string reloj_sincronizador(const sistema::Contexto& ctx, bool detalle) {
  RelojSincronizador f;
  {
    std::lock_guard g(reloj().m);
    f = reloj().f;
  }
  return f ? f(ctx, detalle) : reloj_propio(ctx, detalle);
}

std::string texto_version(const sistema::Contexto& ctx, bool detalle) {
  return fmt::format("Quovi   v{}   {}    {}", kVersion, reloj_sincronizador(ctx, detalle),
                     sistema::texturas::texto_progreso_imagenes(ctx));
}

void etiqueta_version(const sistema::Contexto& ctx, float tam, controles_ui::Color color, bool detalle) {
  controles_ui::etiqueta(texto_version(ctx, detalle), tam, color);
}

}  // namespace interface
