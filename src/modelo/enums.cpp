/*
 * Turns enumerators and device ids into fixed text with exhaustive switches that have no default
 * branch, so compilers can warn when a new enumerator lacks a label.
 */
#include "modelo/enums.hpp"

#include <fmt/format.h>

namespace modelo {

std::string_view etiqueta_fiscal(Pais p) {
  switch (p) {
    case Pais::MEX:
    case Pais::SLV: return "RFC";
    case Pais::CRI: return "Cédula";
    case Pais::GTM: return "NIT/CUI";
  }
  // Reached only by a value outside the enumeration.
  return "RFC";
}

std::string_view etiqueta(MetodoCom m) {
  switch (m) {
    case MetodoCom::RsTcpIp: return "MAC";
    case MetodoCom::TcpIpv4: return "TCP/IPv4";
    case MetodoCom::WinSis: return "Windows";
    case MetodoCom::AndrBluetooth: return "Bluetooth";
    case MetodoCom::AndrSunmiInnerPrinter: return "Sunmi";
  }
  return "";
}

std::string texto(const Dispositivo& d) {
  // Any kind other than Imp prints as Vid.
  return fmt::format("{}({})", d.tipo == Dispositivo::Tipo::Imp ? "Imp" : "Vid", d.id);
}

}  // namespace modelo
