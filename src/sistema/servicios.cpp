#include "sistema/servicios.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#include "controles_ui/redibujo.hpp"

namespace sistema::servicios {

namespace {

constexpr auto REINTENTO = std::chrono::seconds(5);

Falla clasificar_o_lanzar(std::exception_ptr falla) {
  try {
    std::rethrow_exception(falla);
  } catch (const FallaFija& f) {
    return {ClaseFalla::Fija, f.texto() ? f.texto() : ""};
  } catch (const char* texto) {
    return {ClaseFalla::Fija, texto ? texto : ""};
  } catch (const CerrojoRoto& e) {
    return {ClaseFalla::Fija, e.what()};
  } catch (const std::exception& e) {
    return {ClaseFalla::Dinamica, e.what()};
  } catch (const std::string& texto) {
    return {ClaseFalla::Dinamica, texto};
  } catch (...) {
    return {ClaseFalla::SinTexto, {}};
  }
}

std::shared_ptr<librerias::Reloj> reloj_de(const Condiciones& condiciones) {
  return condiciones.reloj ? condiciones.reloj : librerias::reloj_actual();
}

/// The record's bell, made on first use (a record built without
/// `nuevo_estado` has none).
std::shared_ptr<librerias::Timbre> timbre_de(Compartido<EstadoServicio>& estado) {
  auto g = estado.bloquear();
  if (!g->timbre) g->timbre = std::make_shared<librerias::Timbre>();
  return g->timbre;
}

/// The countdown shown `restante` before a run: the whole seconds left, less
/// one (0 in the last second).
std::uint32_t cuenta_de(std::chrono::nanoseconds restante) {
  if (restante <= std::chrono::nanoseconds(0)) return 0;
  const auto segundos = std::chrono::ceil<std::chrono::seconds>(restante).count() - 1;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(segundos, UINT32_MAX));
}

/// Writes a failure into the status record; a record that cannot be locked
/// any more (broken) is left as it is.
void anotar_falla(Compartido<EstadoServicio>& estado, std::string texto) noexcept {
  try {
    auto g = estado.bloquear();
    g->con_error = true;
    g->error = std::move(texto);
  } catch (...) {
  }
}

}  // namespace

Falla clasificar(std::exception_ptr falla) noexcept {
  if (!falla) return {};
  try {
    return clasificar_o_lanzar(falla);
  } catch (...) {
    // Copying the text failed (out of memory): report the failure without it.
    return {};
  }
}

std::string texto_panico_servicio(const Falla& falla) {
  if (falla.clase == ClaseFalla::Fija) return fmt::format("{}{}", PANICO, falla.texto);
  return fmt::format("{}{}", PANICO, SIN_MOTIVO);
}

std::string texto_panico_trabajo(const Falla& falla) {
  if (falla.clase == ClaseFalla::SinTexto) return fmt::format("{}{}", PANICO, SIN_MOTIVO);
  return fmt::format("{}{}", PANICO, falla.texto);
}

EstadoServicio nuevo_estado(std::uint32_t intervalo) {
  EstadoServicio estado;
  estado.intervalo = intervalo;
  estado.timbre = std::make_shared<librerias::Timbre>();
  return estado;
}

void despertar(Compartido<EstadoServicio>& estado) {
  timbre_de(estado)->tocar();
}

void repetir_tarea(Compartido<EstadoServicio>& estado, const Condiciones& condiciones,
                   const Tarea& tarea) {
  const auto reloj = reloj_de(condiciones);
  const auto timbre = timbre_de(estado);
  librerias::Instante proxima;  // when the task runs next
  librerias::Instante antes;    // the clock at the last look
  std::uint32_t escrito = 0;    // the countdown this runner last wrote
  {
    antes = reloj->ahora();
    auto g = estado.bloquear();
    escrito = g->contador;
    proxima = antes + std::chrono::seconds(escrito);
  }
  for (;;) {
    if (condiciones.detener()) return;
    const librerias::Instante ahora = reloj->ahora();
    // A clock set back moves the next run with it: it never waits longer
    // than its interval.
    if (ahora < antes) proxima -= antes - ahora;
    antes = ahora;
    bool correr = false;
    bool cuenta_cambiada = false;
    std::uint32_t intervalo = 0;
    {
      auto g = estado.bloquear();
      // A countdown written from outside (with a ring) sets the next run.
      if (g->contador != escrito) proxima = ahora + std::chrono::seconds(g->contador);
      if (ahora >= proxima) {
        correr = true;
        intervalo = g->intervalo;
        // An interval of 0 runs the task every second (never wraps around).
        g->contador = intervalo == 0 ? 0 : intervalo - 1;
      } else if (condiciones.cuenta_visible) {
        const std::uint32_t c = cuenta_de(proxima - ahora);
        cuenta_cambiada = c != g->contador;
        g->contador = c;
      }
      escrito = g->contador;
    }
    if (!correr) {
      if (cuenta_cambiada && condiciones.al_cambiar) condiciones.al_cambiar();
      const auto restante = proxima - ahora;
      // A drawn countdown wakes when its number changes, else at the run.
      const auto espera =
          condiciones.cuenta_visible ? restante - std::chrono::seconds(cuenta_de(restante)) : restante;
      reloj->esperar(espera, *timbre);
      continue;
    }
    Resultado<void> resultado = tarea();
    proxima = reloj->ahora() + std::chrono::seconds(std::max<std::uint32_t>(intervalo, 1));
    bool cambio = condiciones.cuenta_visible;
    {
      auto g = estado.bloquear();
      if (resultado) {
        cambio = cambio || g->con_error || !g->error.empty();
        g->con_error = false;
        g->error.clear();
      } else {
        cambio = cambio || !g->con_error || g->error != resultado.error();
        g->con_error = true;
        g->error = std::move(resultado.error());
      }
    }
    if (cambio && condiciones.al_cambiar) condiciones.al_cambiar();
  }
}

void supervisar(Parte<EstadoServicio> estado, Condiciones condiciones, Tarea tarea) noexcept {
  std::shared_ptr<librerias::Reloj> reloj;
  try {
    reloj = reloj_de(condiciones);
  } catch (...) {
    anotar_falla(*estado, fmt::format("{}{}", PANICO, SIN_MOTIVO));
    return;
  }
  for (bool primero = true;; primero = false) {
    try {
      if (!primero) reloj->dormir(REINTENTO);
      // The stop flag is looked at first, so that a supervisor still waiting
      // for the installation also ends at its next cycle.
      if (condiciones.detener()) return;
      if (!condiciones.configurado()) continue;
      if (!condiciones.arranque_completo()) continue;
      repetir_tarea(*estado, condiciones, tarea);
    } catch (...) {
      anotar_falla(*estado, texto_panico_servicio(clasificar(std::current_exception())));
    }
  }
}

void lanzar_supervisado(Parte<EstadoServicio> estado, Condiciones condiciones, Tarea tarea) {
  try {
    std::thread(supervisar, estado, std::move(condiciones), std::move(tarea)).detach();
  } catch (const std::exception& e) {
    anotar_falla(*estado, fmt::format("No se pudo crear un hilo: {}", e.what()));
  }
}

void vigilar_tarea(const std::function<void()>& trabajo, const ReportarPanico& reportar) noexcept {
  try {
    trabajo();
    return;
  } catch (...) {
    const Falla falla = clasificar(std::current_exception());
    try {
      if (reportar) reportar(texto_panico_trabajo(falla));
    } catch (...) {
      // The reporter itself failed: nothing more can be said about it.
    }
  }
}

bool lanzar_tarea(std::function<void()> trabajo, ReportarPanico reportar) {
  try {
    std::thread([trabajo = std::move(trabajo), reportar]() mutable noexcept {
      vigilar_tarea(trabajo, reportar);
      // What the job changed shows on the next frame.
      controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
    }).detach();
    return true;
  } catch (const std::exception& e) {
    try {
      if (reportar) reportar(fmt::format("No se pudo crear un hilo: {}", e.what()));
    } catch (...) {
    }
    return false;
  }
}

}  // namespace sistema::servicios
