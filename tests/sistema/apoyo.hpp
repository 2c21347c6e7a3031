#pragma once
// Helpers of the shared-state tests.
#include <chrono>
#include <thread>

namespace apoyo {

/// Yields until `cumplido()` holds, for at most 20 s of real time; whether
/// it held. Only for waiting on other threads, never to let time pass.
template <class F>
bool esperar_hasta(F&& cumplido) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cumplido()) {
    if (std::chrono::steady_clock::now() > limite) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace apoyo
