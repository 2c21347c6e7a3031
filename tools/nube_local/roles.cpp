#include "nube_local/roles.hpp"

#include <fmt/format.h>

#include "sincronizador/servicios_nube.hpp"

namespace nube_local {

namespace {

std::string ruta_celvo(sincronizador::PuntoNube punto) {
  return fmt::format("{}/{}", sincronizador::RUTA_CELVO, sincronizador::id_punto(punto));
}

}  // namespace

void rol_estado_terminal(NubeLocal& nube, std::string version) {
  const std::string contenido = fmt::format("{{\"v\":{}}}", cadena_json(version));
  auto rol = [contenido](const Peticion&) { return sobre(true, "", contenido); };
  nube.rol(ruta_celvo(sincronizador::PuntoNube::celvo_terminal), rol);
  nube.rol(ruta_celvo(sincronizador::PuntoNube::celvo_kds), rol);
}

void rol_vincular(NubeLocal& nube, std::string pandora_json) {
  nube.rol(ruta_celvo(sincronizador::PuntoNube::vincular_dispositivo),
           [pandora_json = std::move(pandora_json)](const Peticion& p) {
             if (p.cuerpo.find("\"x\"") == std::string::npos)
               return sobre(false, "Código de vinculación no válido", "\"\"", 400);
             return sobre(true, "", pandora_json);
           });
}

}  // namespace nube_local
