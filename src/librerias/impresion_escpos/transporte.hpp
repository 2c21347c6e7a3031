#pragma once
// Delivering a finished document to its printer: raw TCP to the printer's
// port (by IP address, or by MAC address through the local-network lookup),
// or a raw job on a queue of the print spooler (CUPS). One line goes to the
// print log before sending; failures are Spanish texts.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/impresion_escpos/entorno.hpp"
#include "librerias/resultado.hpp"
#include "modelo/enums.hpp"

namespace sistema {
struct Contexto;
}

namespace librerias::impresion_escpos {

/// The final address of a configured one: the IP and port of a MAC address
/// (text 312, a blank and the configured address when it is not found), the
/// IPv4 address with ":<port>" added when it has no colon, or the address
/// unchanged for the other methods.
Resultado<std::string> resolver_direccion(const sistema::Contexto& ctx, modelo::MetodoCom metodo,
                                          std::string_view direccion,
                                          const ParametrosTransporte& parametros = {});

/// Sends the bytes `copias` times, each copy on a connection or spooler job
/// of its own; the first failure ends the repetition and is returned.
Resultado<void> enviar_bytes(modelo::MetodoCom metodo, std::string_view direccion_final,
                             std::span<const std::uint8_t> bytes, std::uint32_t copias,
                             const ParametrosTransporte& parametros = {});

/// A literal socket address: an IPv4 address and port joined by a colon, or
/// a bracketed IPv6 address and port. Host names are not resolved.
struct DireccionSocket {
  std::string ip;  // without brackets
  std::uint16_t puerto = 0;
};
Resultado<DireccionSocket> leer_direccion_socket(std::string_view texto);

/// The queues of the configured CUPS server (never browsed for on the
/// network), by name.
Resultado<std::vector<std::string>> impresoras_del_sistema();

}  // namespace librerias::impresion_escpos
