/*
 * Walks stored fingerprint templates in list order, turning each into a question line, passing it
 * to the caller's function and testing the answer until one confirms. Both public searches share
 * one template and differ only in the id they take from the match.
 */
#include "modelo/huellas.hpp"

namespace modelo::huellas {

namespace {

constexpr std::string_view CONFIRMA = "HUELLA: Correcta";

template <class Plantilla, class Id>
Resultado<std::int32_t> buscar(std::span<const Plantilla> plantillas, const Consulta& consultar,
                               Id id_de) {
  // An empty list gives 0 without asking anything. The question is a temporary string, so its view
  // is valid only during the call.
  for (const auto& p : plantillas) {
    auto respuesta = consultar(linea_validar(p.plant));
    if (!respuesta) return falla(std::move(respuesta.error()));
    if (respuesta_confirma(*respuesta)) return id_de(p);
  }
  return 0;
}

}  // namespace

std::string_view marca_dedo(const InfoRegistro& info, std::int32_t dedo) {
  const bool* capturada = info.huellas_capt.buscar(dedo);
  return capturada != nullptr && *capturada ? "◎" : "    ";
}

std::string linea_validar(std::string_view plantilla) {
  std::string linea = "VALIDAR_PLANTILLA:";
  linea.append(plantilla);
  return linea;
}

bool respuesta_confirma(std::string_view linea) {
  // The prefix is itself 16 bytes, so "HUELLA: Correcta" followed by a carriage return still
  // confirms.
  return linea.size() >= 16 && linea.starts_with(CONFIRMA);
}

Resultado<std::int32_t> buscar_usuario(std::span<const usuarios::InfoHll> plantillas,
                                       const Consulta& consultar) {
  return buscar(plantillas, consultar, [](const usuarios::InfoHll& p) { return p.id_usu; });
}

Resultado<std::int32_t> buscar_empleado(std::span<const empleados::InfoHll> plantillas,
                                        const Consulta& consultar) {
  return buscar(plantillas, consultar, [](const empleados::InfoHll& p) { return p.id_emp; });
}

}  // namespace modelo::huellas

// The JSON reader and writer of the records of huellas.hpp.
QUOVI_JSON_INSTANCIA(modelo::huellas::InfoRegistro)
