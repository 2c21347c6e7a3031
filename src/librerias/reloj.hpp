#pragma once
// The injectable clock. Code that needs the time or must wait takes a Reloj
// (or uses the process clock from `reloj_actual()`), so that tests run on a
// fixed, hand-advanced clock and never sleep on the wall clock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace librerias {

using Instante = std::chrono::sys_time<std::chrono::nanoseconds>;

class RelojFijo;

/// A bell that ends a thread's wait on a clock (`Reloj::esperar`) early. A
/// ring that finds nobody waiting is kept for the next wait, which then ends
/// at once; a wait takes the ring it ends with.
class Timbre {
 public:
  /// Ends the current or the next wait on this bell. Any thread.
  void tocar();

 private:
  friend class Reloj;
  friend class RelojSistema;
  friend class RelojFijo;
  /// Takes a pending ring: true when there was one.
  bool tomar();

  std::mutex mutex_;
  std::condition_variable cambio_;
  std::atomic<bool> tocado_{false};  // rung and not yet taken
  RelojFijo* reloj_fijo_ = nullptr;  // the test clock a thread waits on with this bell
};

class Reloj {
 public:
  virtual ~Reloj() = default;
  /// The current instant (UTC).
  virtual Instante ahora() const = 0;
  /// The local offset from UTC in seconds at the given instant (east positive).
  virtual std::int32_t desfase_local(Instante instante) const = 0;
  /// Waits for the given time to pass on this clock.
  virtual void dormir(std::chrono::nanoseconds tiempo) = 0;
  /// Waits for the given time to pass on this clock or for `timbre` to ring,
  /// whichever comes first: true when the bell ended the wait. This base form
  /// (for clocks that cannot be woken) looks at the bell before and after a
  /// whole `dormir`.
  virtual bool esperar(std::chrono::nanoseconds tiempo, Timbre& timbre);
};

/// The machine's clock and time zone (`localtime_r`).
class RelojSistema final : public Reloj {
 public:
  Instante ahora() const override;
  std::int32_t desfase_local(Instante instante) const override;
  void dormir(std::chrono::nanoseconds tiempo) override;
  bool esperar(std::chrono::nanoseconds tiempo, Timbre& timbre) override;
};

/// A hand-driven clock for tests: time moves only when told to. `dormir`
/// waits until other threads have advanced the clock far enough; with
/// `avance_automatico` on, it advances the clock itself and returns at once.
class RelojFijo final : public Reloj {
 public:
  explicit RelojFijo(Instante inicio, std::int32_t desfase_seg = 0, bool avance_automatico = true)
      : ahora_(inicio), desfase_(desfase_seg), automatico_(avance_automatico) {}

  Instante ahora() const override;
  std::int32_t desfase_local(Instante) const override;
  void dormir(std::chrono::nanoseconds tiempo) override;
  /// As `dormir`, and a ring ends the wait at once (with `avance_automatico`
  /// a pending ring returns without moving the clock).
  bool esperar(std::chrono::nanoseconds tiempo, Timbre& timbre) override;

  void avanzar(std::chrono::nanoseconds tiempo);
  void poner(Instante instante);
  // Test seam: poner_desfase.
  void poner_desfase(std::int32_t desfase_seg);

  /// Threads now waiting in `dormir` or `esperar` whose time has not come
  /// yet. A sleeper stops counting as soon as the clock reaches its time or
  /// its bell rings, even before its thread has woken, so a test can step a
  /// thread sleep by sleep.
  // Test seam: durmientes.
  int durmientes() const;
  /// Waits until at least `n` threads sleep on this clock, for at most
  /// `limite` of real time; false when the limit passed first.
  // Test seam: esperar_durmientes.
  bool esperar_durmientes(int n, std::chrono::milliseconds limite = std::chrono::seconds(20));

 private:
  friend class Timbre;
  struct Espera {
    Instante meta;                   // wake-up instant
    const Timbre* timbre = nullptr;  // the bell that may end it early
  };
  int durmientes_sin_bloqueo() const;
  /// Wakes the sleepers to look at their bells again (a bell rang).
  void avisar();
  /// The wait of `dormir` and `esperar`.
  void esperar_hasta(std::unique_lock<std::mutex>& g, Instante meta, const Timbre* timbre);

  mutable std::mutex mutex_;
  std::condition_variable cambio_;
  Instante ahora_;
  std::int32_t desfase_;
  bool automatico_;
  std::vector<const Espera*> esperas_;  // the threads in `dormir` and `esperar`
};

/// The process clock: the system clock unless a test installed another.
std::shared_ptr<Reloj> reloj_actual();
void poner_reloj(std::shared_ptr<Reloj> reloj);

}  // namespace librerias
