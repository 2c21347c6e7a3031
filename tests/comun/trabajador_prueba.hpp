#pragma once
// A bounded wait for the application's worker slot, where the screens'
// cloud and printing jobs run (on a real thread: real time, polled).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "librerias/subhilo.hpp"
#include "sistema/contexto.hpp"

namespace trabajador_prueba {

/// Waits, at most 10 s, for the slot to empty, joining and removing an
/// ended worker; a test failure when it does not.
inline void esperar_trabajador(const sistema::Contexto& ctx) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < limite) {
    {
      auto h = ctx.subhilo.hilo->bloquear();
      if (!h->has_value()) return;
      if ((*h)->terminado()) {
        (*h)->unir();
        h->reset();
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the worker did not end";
}

}  // namespace trabajador_prueba
