#include "sistema/servicios.hpp"

#include <fmt/format.h>

#include <chrono>
#include <thread>
#include <utility>

#include "controles_ui/redibujo.hpp"

namespace sistema::servicios {

namespace {

constexpr auto TICK = std::chrono::seconds(1);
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
  return estado;
}

void repetir_tarea(Compartido<EstadoServicio>& estado, const Condiciones& condiciones,
                   const Tarea& tarea) {
  const auto reloj = reloj_de(condiciones);
  for (bool primero = true;; primero = false) {
    if (!primero) reloj->dormir(TICK);
    if (condiciones.detener()) return;
    bool cuenta = false;
    {
      auto g = estado.bloquear();
      cuenta = g->contador != 0;
      if (cuenta) {
        --g->contador;
      } else {
        // An interval of 0 runs the task on every tick (never wraps around).
        g->contador = g->intervalo == 0 ? 0 : g->intervalo - 1;
      }
    }
    if (cuenta) {
      if (condiciones.cuenta_visible && condiciones.al_cambiar) condiciones.al_cambiar();
      continue;
    }
    Resultado<void> resultado = tarea();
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
