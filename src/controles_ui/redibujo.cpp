#include "controles_ui/redibujo.hpp"

#include <mutex>
#include <thread>

namespace controles_ui::redibujo {

namespace {
struct Estado {
  std::mutex mutex;
  std::optional<Reloj::time_point> proximo;
  std::function<void()> despertar;
  std::thread::id hilo_interfaz;
};
Estado& estado() {
  static Estado e;
  return e;
}
}  // namespace

void pedir(std::chrono::milliseconds plazo) {
  Estado& e = estado();
  std::function<void()> despertar;
  {
    std::lock_guard<std::mutex> g(e.mutex);
    const auto t = Reloj::now() + plazo;
    const bool antes = !e.proximo || t < *e.proximo;
    if (antes) e.proximo = t;
    if (antes && e.despertar && std::this_thread::get_id() != e.hilo_interfaz)
      despertar = e.despertar;
  }
  if (despertar) despertar();
}

void pedir_al_paso(std::chrono::nanoseconds transcurrido, std::chrono::nanoseconds paso) {
  if (paso <= std::chrono::nanoseconds(0)) return;
  // The remainder taken toward minus infinity, so an age below zero (a
  // clock set back) changes at its next multiple too.
  auto resto = transcurrido % paso;
  if (resto < std::chrono::nanoseconds(0)) resto += paso;
  // A time below zero is shown truncated toward zero: its text changes just
  // after a multiple, not at it.
  if (resto == std::chrono::nanoseconds(0) && transcurrido < std::chrono::nanoseconds(0)) {
    pedir(std::chrono::milliseconds(1));
    return;
  }
  pedir(std::chrono::ceil<std::chrono::milliseconds>(paso - resto));
}

void pedir_al_paso_desde(const librerias::Reloj& reloj, std::chrono::nanoseconds desde, std::chrono::nanoseconds paso) {
  const librerias::Instante t = reloj.ahora();
  const auto local = t + std::chrono::seconds(reloj.desfase_local(t));
  pedir_al_paso(local.time_since_epoch() - desde, paso);
}

void pedir_al_minuto(const librerias::Reloj& reloj) {
  pedir_al_paso_desde(reloj, std::chrono::nanoseconds(0), std::chrono::minutes(1));
}

std::optional<Reloj::time_point> proximo() {
  std::lock_guard<std::mutex> g(estado().mutex);
  return estado().proximo;
}

std::optional<std::chrono::milliseconds> espera(Reloj::time_point ahora) {
  std::lock_guard<std::mutex> g(estado().mutex);
  const auto& p = estado().proximo;
  if (!p) return std::nullopt;
  if (*p <= ahora) return std::chrono::milliseconds(0);
  // Round up, so that the loop never wakes a little before the deadline.
  return std::chrono::ceil<std::chrono::milliseconds>(*p - ahora);
}

void comenzar_cuadro() {
  Estado& e = estado();
  std::lock_guard<std::mutex> g(e.mutex);
  if (e.proximo && *e.proximo <= Reloj::now()) e.proximo.reset();
}

void olvidar() {
  Estado& e = estado();
  std::lock_guard<std::mutex> g(e.mutex);
  e.proximo.reset();
}

void poner_despertador(std::function<void()> despertar) {
  Estado& e = estado();
  std::lock_guard<std::mutex> g(e.mutex);
  e.despertar = std::move(despertar);
  e.hilo_interfaz = std::this_thread::get_id();
}

}  // namespace controles_ui::redibujo
