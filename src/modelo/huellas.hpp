#pragma once
// Fingerprints: the cloud's answer to a registration lookup (`InfoRegistro`)
// and the walk that identifies a placed finger among the stored templates.
//
// The walk asks the fingerprint service about each template in list order
// and stops at the first the service confirms; that template's person id is
// the match, and an id of 0 is no match. How the service is asked is the
// caller's: it passes the question as a function.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "librerias/mapa_ordenado.hpp"
#include "librerias/resultado.hpp"
#include "modelo/empleados.hpp"
#include "modelo/registro.hpp"
#include "modelo/usuarios.hpp"

namespace modelo::huellas {

/// The answer to a registration lookup; only read, never written.
struct InfoRegistro {
  std::int32_t id = 0;  // the user or employee found
  std::string nombre;
  /// Finger number (1 to 10) -> a template is already stored for it.
  librerias::MapaOrdenado<std::int32_t, bool> huellas_capt;
  friend bool operator==(const InfoRegistro&, const InfoRegistro&) = default;
};

inline auto descriptor_json(const InfoRegistro*) {
  return modelo::registro<InfoRegistro>("InfoRegistro",
                                        modelo::requerido("id", &InfoRegistro::id),
                                        modelo::requerido("nombre", &InfoRegistro::nombre),
                                        modelo::requerido("huellas_capt", &InfoRegistro::huellas_capt));
}

/// The mark of a finger's button: "◎" when a template is stored for it,
/// four blanks otherwise (also for a finger the answer does not name).
std::string_view marca_dedo(const InfoRegistro& info, std::int32_t dedo);

/// The line sent to the fingerprint service to compare one template.
std::string linea_validar(std::string_view plantilla);

/// Whether the service's answer line confirms the template: at least 16
/// bytes long and beginning with "HUELLA: Correcta".
bool respuesta_confirma(std::string_view linea);

/// Sends one line to the service and gives its answer line.
using Consulta = std::function<Resultado<std::string>(std::string_view linea)>;

/// The user whose template the service confirms first, 0 for none. A failed
/// question ends the walk with its error.
Resultado<std::int32_t> buscar_usuario(std::span<const usuarios::InfoHll> plantillas,
                                       const Consulta& consultar);
/// The same over the employees' templates.
Resultado<std::int32_t> buscar_empleado(std::span<const empleados::InfoHll> plantillas,
                                        const Consulta& consultar);

}  // namespace modelo::huellas

// Their JSON reader and writer are compiled once, in huellas.cpp.
QUOVI_JSON_EXTERNO(modelo::huellas::InfoRegistro)
