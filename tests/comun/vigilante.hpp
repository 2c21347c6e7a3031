#pragma once
// Stress runs under a watchdog: every job runs a number of turns on a thread
// of its own, all at once, and the run fails if they have not all finished
// by the time limit (a deadlock, or something as bad).
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace vigilante {

/// Runs each job `vueltas` times (with the turn number) on its own thread.
/// True when every thread finished within `limite`; otherwise the stuck
/// threads are left running, detached, and keep `banco` alive.
template <class Banco>
bool sin_trabarse(const std::shared_ptr<Banco>& banco,
                  const std::vector<std::function<void(Banco&, int)>>& trabajos, int vueltas,
                  std::chrono::seconds limite) {
  std::vector<std::future<void>> fin;
  std::vector<std::thread> hilos;
  for (const auto& t : trabajos) {
    std::promise<void> listo;
    fin.push_back(listo.get_future());
    hilos.emplace_back([banco, t, vueltas, listo = std::move(listo)]() mutable {
      for (int n = 0; n < vueltas; ++n) t(*banco, n);
      listo.set_value();
    });
  }
  const auto hasta = std::chrono::steady_clock::now() + limite;
  bool trabado = false;
  for (auto& f : fin) trabado |= f.wait_until(hasta) != std::future_status::ready;
  if (trabado) {
    for (auto& h : hilos) h.detach();
    return false;
  }
  for (auto& h : hilos) h.join();
  return true;
}

}  // namespace vigilante
