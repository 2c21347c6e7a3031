/*
 * Tells the time and waits, either on the machine's clock or on one moved by hand, and lets a bell
 * end a wait early. A wait on the hand-moved clock registers that clock with the bell, then sleeps
 * on the clock's own condition variable until a time change or a ring, passed on by avisar, wakes
 * it. Where both locks are held, the bell's is taken first.
 */
#include "librerias/reloj.hpp"

#include <algorithm>
#include <ctime>
#include <thread>

namespace librerias {

void Timbre::tocar() {
  // The flag is set before the clock is told, under the bell's lock that a
  // waiter takes to register and unregister, so no ring is lost and the
  // clock told is the one still waited on.
  std::lock_guard<std::mutex> g(mutex_);
  tocado_ = true;
  cambio_.notify_all();
  if (reloj_fijo_) reloj_fijo_->avisar();
}

// Reading and clearing are one atomic step, so one ring ends a single wait.
bool Timbre::tomar() { return tocado_.exchange(false); }

bool Reloj::esperar(std::chrono::nanoseconds tiempo, Timbre& timbre) {
  if (timbre.tomar()) return true;
  dormir(tiempo);
  return timbre.tomar();
}

Instante RelojSistema::ahora() const {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

std::int32_t RelojSistema::desfase_local(Instante instante) const {
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(instante));
  std::tm local{};
  // An instant that cannot be converted counts as UTC; a zone five hours west gives -18000.
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

void RelojSistema::dormir(std::chrono::nanoseconds tiempo) { std::this_thread::sleep_for(tiempo); }

bool RelojSistema::esperar(std::chrono::nanoseconds tiempo, Timbre& timbre) {
  std::unique_lock<std::mutex> g(timbre.mutex_);
  // A steady wait: a change of the machine's date does not move it.
  timbre.cambio_.wait_for(g, tiempo, [&] { return timbre.tocado_.load(); });
  // The flag decides, not the result of wait_for, so a ring that lands just at the timeout still
  // counts and is cleared.
  return timbre.tomar();
}

Instante RelojFijo::ahora() const {
  std::lock_guard<std::mutex> g(mutex_);
  return ahora_;
}

std::int32_t RelojFijo::desfase_local(Instante) const {
  std::lock_guard<std::mutex> g(mutex_);
  return desfase_;
}

void RelojFijo::esperar_hasta(std::unique_lock<std::mutex>& g, Instante meta, const Timbre* timbre) {
  const auto sonado = [timbre] { return timbre && timbre->tocado_.load(); };
  if (automatico_) {
    // Time only moves forward here: at 10 s a wait of 5 s sets 15 s, a negative one leaves 10 s.
    if (!sonado() && meta > ahora_) ahora_ = meta;
    cambio_.notify_all();
    return;
  }
  if (ahora_ >= meta || sonado()) return;
  const Espera espera{meta, timbre};
  // The list points into this stack frame, so the entry must be erased before returning.
  esperas_.push_back(&espera);
  cambio_.notify_all();
  cambio_.wait(g, [&] { return ahora_ >= meta || sonado(); });
  esperas_.erase(std::find(esperas_.begin(), esperas_.end(), &espera));
  cambio_.notify_all();
}

void RelojFijo::dormir(std::chrono::nanoseconds tiempo) {
  std::unique_lock<std::mutex> g(mutex_);
  esperar_hasta(g, ahora_ + tiempo, nullptr);
}

bool RelojFijo::esperar(std::chrono::nanoseconds tiempo, Timbre& timbre) {
  {
    std::lock_guard<std::mutex> t(timbre.mutex_);
    timbre.reloj_fijo_ = this;
  }
  {
    // The bell's lock is already released: held through the wait, it would block the very tocar
    // meant to end it.
    std::unique_lock<std::mutex> g(mutex_);
    esperar_hasta(g, ahora_ + tiempo, &timbre);
  }
  std::lock_guard<std::mutex> t(timbre.mutex_);
  timbre.reloj_fijo_ = nullptr;
  return timbre.tomar();
}

// Passing through the lock waits out a sleeper that has read the flag as unset but has not blocked
// yet; otherwise the notify could fall in that gap and be lost.
void RelojFijo::avisar() {
  { std::lock_guard<std::mutex> g(mutex_); }
  cambio_.notify_all();
}

// The caller holds mutex_. With wake-up instants at 12 s and 15 s, a clock moved to 13 s gives 1.
int RelojFijo::durmientes_sin_bloqueo() const {
  return static_cast<int>(std::count_if(esperas_.begin(), esperas_.end(), [&](const Espera* e) {
    return e->meta > ahora_ && !(e->timbre && e->timbre->tocado_.load());
  }));
}

int RelojFijo::durmientes() const {
  std::lock_guard<std::mutex> g(mutex_);
  return durmientes_sin_bloqueo();
}

bool RelojFijo::esperar_durmientes(int n, std::chrono::milliseconds limite) {
  std::unique_lock<std::mutex> g(mutex_);
  return cambio_.wait_for(g, limite, [&] { return durmientes_sin_bloqueo() >= n; });
}

void RelojFijo::avanzar(std::chrono::nanoseconds tiempo) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    ahora_ += tiempo;
  }
  cambio_.notify_all();
}

void RelojFijo::poner(Instante instante) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    ahora_ = instante;
  }
  cambio_.notify_all();
}

void RelojFijo::poner_desfase(std::int32_t desfase_seg) {
  std::lock_guard<std::mutex> g(mutex_);
  desfase_ = desfase_seg;
}

namespace {
std::mutex mutex_reloj;
// Hands out a reference to the shared pointer itself, so callers hold mutex_reloj while using it.
std::shared_ptr<Reloj>& reloj_proceso() {
  static std::shared_ptr<Reloj> reloj = std::make_shared<RelojSistema>();
  return reloj;
}
}  // namespace

std::shared_ptr<Reloj> reloj_actual() {
  std::lock_guard<std::mutex> g(mutex_reloj);
  return reloj_proceso();
}

void poner_reloj(std::shared_ptr<Reloj> reloj) {
  std::lock_guard<std::mutex> g(mutex_reloj);
  // A null pointer puts the system clock back; holders of the previous clock keep it alive through
  // their own copies.
  reloj_proceso() = reloj ? std::move(reloj) : std::make_shared<RelojSistema>();
}

}  // namespace librerias
