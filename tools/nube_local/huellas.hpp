#pragma once
// The cloud's fingerprint roles as the stand-in plays them: attendance marks
// and the registration lookup and save. People are kept by ("Usuarios" or
// "Empleados", id as sent); a save stores or deletes one finger and answers
// the person's new state. Every role can script its reply, a refusal (an
// error envelope) or a delay, and every body received is kept.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nube_local/servidor.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace nube_local {

class HuellasLocal {
 public:
  struct Guion {
    std::map<sincronizador::PuntoNube, std::string> contenidos;  // role → reply payload (JSON text) in place of the usual
    std::map<sincronizador::PuntoNube, std::string> rechazos;    // role → refusal text (400, error envelope)
    std::chrono::milliseconds demora{0};                         // every reply waits this long
  };

  void instalar(NubeLocal& nube);

  /// Adds (or replaces) a person with the fingers that already have a template.
  void poner_persona(std::string modo, std::string id, std::string nombre, std::vector<int> dedos = {});
  /// Change before requests arrive, or under `bloquear`.
  Guion& guion() { return guion_; }
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(mutex_); }

  /// The bodies received by a role, in order.
  std::vector<std::string> cuerpos(sincronizador::PuntoNube rol) const;
  /// The template saved for a finger, when there is one.
  std::optional<std::string> plantilla(const std::string& modo, const std::string& id, int dedo) const;

 private:
  struct Persona {
    std::string nombre;
    std::map<int, std::string> plantillas;  // finger → template
  };
  Respuesta responder(sincronizador::PuntoNube rol, const Peticion& p);
  std::string info_json(const std::string& id, const Persona& persona) const;

  mutable std::mutex mutex_;
  Guion guion_;
  std::map<std::pair<std::string, std::string>, Persona> personas_;
  std::map<sincronizador::PuntoNube, std::vector<std::string>> cuerpos_;
};

}  // namespace nube_local
