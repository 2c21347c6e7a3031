#include "librerias/subhilo.hpp"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <sstream>

#include "controles_ui/redibujo.hpp"

namespace librerias::subhilo {

namespace {

std::string texto_id(std::thread::id id) {
  std::ostringstream s;
  s << id;
  return s.str();
}

}  // namespace

Trabajo::Trabajo(std::thread hilo, std::shared_ptr<const std::atomic<bool>> terminado) noexcept
    : hilo_(std::move(hilo)), terminado_(std::move(terminado)) {
  try {
    id_ = texto_id(hilo_.get_id());
  } catch (...) {
    // Without memory for the id the dialog simply has an empty one.
  }
}

Trabajo::~Trabajo() {
  if (hilo_.joinable()) hilo_.detach();
}

bool Trabajo::terminado() const noexcept {
  return terminado_ && terminado_->load(std::memory_order_acquire);
}

void Trabajo::unir() {
  if (hilo_.joinable()) hilo_.join();
}

SubHilo SubHilo::nuevo() {
  SubHilo s;
  s.hilo = std::make_shared<sistema::Compartido<std::optional<Trabajo>>>();
  s.estado = std::make_shared<sistema::Compartido<std::string>>();
  return s;
}

bool SubHilo::iniciar(std::string_view texto, Cuerpo cuerpo, ReportarPanico reportar) const {
  auto g = hilo->bloquear();
  if (g->has_value()) return false;
  // Nothing below may leave this scope by an exception: the slot's part
  // would be marked broken for good.
  std::string falla_hilo;
  try {
    poner_estado(*estado, texto);
    auto terminado = std::make_shared<std::atomic<bool>>(false);
    std::thread t([cuerpo = std::move(cuerpo), estado = estado, reportar, terminado]() mutable noexcept {
      sistema::servicios::vigilar_tarea([&] { cuerpo(estado); }, reportar);
      // Release what the job held before saying it has finished.
      cuerpo = nullptr;
      estado.reset();
      reportar = nullptr;
      terminado->store(true, std::memory_order_release);
      // The slot is collected, and the status dialog closed, on the next frame.
      controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
    });
    g->emplace(std::move(t), std::move(terminado));
  } catch (const std::exception& e) {
    falla_hilo = e.what();
  } catch (...) {
    falla_hilo = "SIN MOTIVO";
  }
  if (g->has_value()) return true;
  try {
    if (reportar) reportar(fmt::format("No se pudo crear un hilo: {}", falla_hilo));
  } catch (...) {
  }
  return false;
}

Revision SubHilo::revisar(const DibujarEstado& dibujar) const {
  std::exception_ptr falla;
  {
    auto g = hilo->bloquear();
    if (!g->has_value()) return Revision::Vacio;
    if ((*g)->terminado()) {
      try {
        (*g)->unir();
      } catch (...) {
        // join on a finished thread only fails on a broken handle: drop it.
      }
      g->reset();
      return Revision::Terminado;
    }
    try {
      if (dibujar) dibujar((*g)->id(), *estado);
    } catch (...) {
      falla = std::current_exception();
    }
  }
  // A failure of the drawing goes on to the caller once the slot is
  // released, so that the slot itself is not left broken.
  if (falla) std::rethrow_exception(falla);
  return Revision::EnCurso;
}

void SubHilo::poner_estado(sistema::Compartido<std::string>& estado, std::string_view texto) {
  poner_estado_texto(estado, std::string(texto));
}

void SubHilo::poner_estado_texto(sistema::Compartido<std::string>& estado, std::string texto) {
  std::string nuevo = fmt::format("{}...", texto);
  estado.poner(std::move(nuevo));
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // the status dialog shows it
}

void anotar(std::vector<Anotacion>& log, std::string texto) {
  anotar(log, std::move(texto), *reloj_actual());
}

void anotar(std::vector<Anotacion>& log, std::string texto, const Reloj& reloj) {
  if (log.size() >= kLineasLog) log.erase(log.begin(), log.end() - (kLineasLog - 1));
  log.emplace_back(tiempo::ahora_local(reloj), std::move(texto));
}

}  // namespace librerias::subhilo
