#pragma once
// Compartido<T>: one part of the shared state. A value, the mutex that guards
// it, and a broken flag.
//
// When the holder of a guard unwinds with an exception the part is marked
// broken: the change it was making may be half done. Every later attempt to
// lock it throws CerrojoRoto, which reaches the job wrapper or the supervisor
// of the thread that meets it. Parts are held by std::shared_ptr, so cloning
// a Contexto clones references, never values.
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace sistema {

/// Thrown on locking a part whose previous holder failed while holding it.
class CerrojoRoto : public std::runtime_error {
 public:
  CerrojoRoto() : std::runtime_error("Bloqueo de estado compartido roto") {}
};

template <class T>
class Compartido {
 public:
  /// Exclusive access to the value for the guard's lifetime.
  class Guardia {
   public:
    explicit Guardia(Compartido& parte)
        : parte_(&parte), cerrojo_(parte.mutex_), excepciones_(std::uncaught_exceptions()) {
      if (parte_->roto_) throw CerrojoRoto();
    }
    Guardia(Guardia&&) noexcept = default;
    Guardia& operator=(Guardia&&) noexcept = default;
    Guardia(const Guardia&) = delete;
    Guardia& operator=(const Guardia&) = delete;
    ~Guardia() {
      if (cerrojo_.owns_lock() && std::uncaught_exceptions() > excepciones_) parte_->roto_ = true;
    }

    T& operator*() const noexcept { return parte_->valor_; }
    T* operator->() const noexcept { return &parte_->valor_; }
    T& valor() const noexcept { return parte_->valor_; }

   private:
    Compartido* parte_;
    std::unique_lock<std::mutex> cerrojo_;
    int excepciones_;  // exceptions in flight when the guard was taken
  };

  Compartido() = default;
  explicit Compartido(T valor) : valor_(std::move(valor)) {}
  Compartido(const Compartido&) = delete;
  Compartido& operator=(const Compartido&) = delete;

  /// Locks the part; throws CerrojoRoto when a previous holder failed.
  [[nodiscard]] Guardia bloquear() { return Guardia(*this); }

  /// Copy of the value, taken under the lock.
  T copia() { return *bloquear(); }

  /// Replaces the value under the lock.
  void poner(T valor) { *bloquear() = std::move(valor); }

  /// Whether a holder has the lock at this moment; never takes it. Not from
  /// a thread that holds it. Test seam: lets a test see who holds what.
  bool ocupada() {
    if (!mutex_.try_lock()) return true;
    mutex_.unlock();
    return false;
  }

  bool roto() {
    std::lock_guard<std::mutex> g(mutex_);
    return roto_;
  }

 private:
  std::mutex mutex_;
  bool roto_ = false;  // a holder unwound with an exception
  T valor_{};
};

/// A shared part: what every clone of Contexto holds.
template <class T>
using Parte = std::shared_ptr<Compartido<T>>;

template <class T, class... A>
Parte<T> nueva_parte(A&&... args) {
  return std::make_shared<Compartido<T>>(T(std::forward<A>(args)...));
}

}  // namespace sistema
