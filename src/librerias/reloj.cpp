#include "librerias/reloj.hpp"

#include <algorithm>
#include <ctime>
#include <thread>

namespace librerias {

Instante RelojSistema::ahora() const {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

std::int32_t RelojSistema::desfase_local(Instante instante) const {
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(instante));
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

void RelojSistema::dormir(std::chrono::nanoseconds tiempo) { std::this_thread::sleep_for(tiempo); }

Instante RelojFijo::ahora() const {
  std::lock_guard<std::mutex> g(mutex_);
  return ahora_;
}

std::int32_t RelojFijo::desfase_local(Instante) const {
  std::lock_guard<std::mutex> g(mutex_);
  return desfase_;
}

void RelojFijo::dormir(std::chrono::nanoseconds tiempo) {
  std::unique_lock<std::mutex> g(mutex_);
  const Instante meta = ahora_ + tiempo;
  if (automatico_) {
    if (meta > ahora_) ahora_ = meta;
    cambio_.notify_all();
    return;
  }
  if (ahora_ >= meta) return;
  metas_.push_back(meta);
  cambio_.notify_all();
  cambio_.wait(g, [&] { return ahora_ >= meta; });
  metas_.erase(std::find(metas_.begin(), metas_.end(), meta));
  cambio_.notify_all();
}

int RelojFijo::durmientes_sin_bloqueo() const {
  return static_cast<int>(
      std::count_if(metas_.begin(), metas_.end(), [&](Instante m) { return m > ahora_; }));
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
  reloj_proceso() = reloj ? std::move(reloj) : std::make_shared<RelojSistema>();
}

}  // namespace librerias
