#pragma once
// The integrated payment services' side of a payment taken through the
// cloud: the payment start (the request body of the payments dialog) and
// the account's payments as the cloud keeps them. A started payment enters
// the cloud's list in state "P" and takes, on each fetch of its account's
// payments, the next state of the script (the last one stays); a test may
// also set a payment's state directly, or refuse the start.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nube_local/servidor.hpp"

namespace nube_local {

class PagosCuentaLocal {
 public:
  struct Guion {
    std::optional<std::string> rechazar_inicio;  // the start refused with this text (400)
    std::string estados = "A";                    // states of a started payment, one per fetch
    std::string trans_js;                         // the transaction record of a scripted payment
  };

  void instalar(NubeLocal& nube);
  Guion& guion() { return guion_; }  // change before requests arrive, or under `bloquear`
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(mutex_); }

  /// Fixes a payment's state from now on (with its transaction record).
  void poner_estado(const std::string& id_cp, char estado, std::string trans_js = "");
  /// The bodies of the payment starts received, in order.
  std::vector<std::string> iniciados() const;
  /// Fetches of an account's payments received.
  std::size_t consultas() const;

 private:
  struct PagoLocal {
    std::string id_c, id_cp, monto, grat, trans_js;
    std::int64_t tipo = 0;
    char estado = 'P';
    std::size_t paso = 0;
    bool fijo = false;  // set by `poner_estado`: the script no longer moves it
  };
  Respuesta pagos(const std::string& id_c);

  mutable std::mutex mutex_;
  Guion guion_;
  std::vector<PagoLocal> pagos_;
  std::vector<std::string> iniciados_;
  std::size_t consultas_ = 0;
};

}  // namespace nube_local
