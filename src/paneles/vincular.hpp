#pragma once
// The device-link screen: asks for the binding code the branch's cloud
// account shows, sends it to the cloud, and stores the installation record
// the cloud returns as the file "pandora" (enciphered, 0600). On success the
// welcome screen is shown again and routes the linked installation.
//
// A received record whose device number is negative or longer than five
// digits is refused: nothing is stored and the installation stays unlinked.
// The record holds the device token: no text of this module shows it.
#include <string>

#include "sistema/instalacion.hpp"

#include "interface/pantalla.hpp"
#include "librerias/resultado.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace modelo::pandora {
struct Pandora;
}

namespace paneles::vincular {

class PantallaVinculacion final : public interface::Pantalla {
 public:
  void mostrar(sistema::Contexto& ctx) override;

  std::string codigo;  // the binding code typed so far
};

/// The request body: {"x": binding code, "dc": 30}.
struct CuerpoVinculo {
  std::string x;        // the binding code
  std::int32_t dc = 30; // the device class the cloud expects
};

/// The link job: sends the code to `base` + "/" + the device-link endpoint
/// id (15 s), checks and stores the record, takes it into `pandora` and
/// switches to a new welcome screen. Every failure is a red toast without
/// lifetime; nothing is stored then. `base` empty: the cloud service's
/// address (QUOVI_CELVO_URL + "/_celvo").
void vincular_dispositivo(const sistema::Contexto& ctx, sistema::Parte<std::string> estado, std::string codigo,
                          std::string base = "");

/// The job's steps without the screen switch and the toasts: the stored
/// record, or the error text.
Resultado<modelo::pandora::Pandora> vincular(const sistema::Contexto& ctx, sistema::Parte<std::string> estado,
                                             const std::string& codigo, const std::string& base);

}  // namespace paneles::vincular
