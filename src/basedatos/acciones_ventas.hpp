#pragma once
// The calls the sales logic makes into the ticket printer, the cash drawer,
// the cloud and the terminal sync layer. The program plugs in the real ones
// once (its screens pass the same value to every sales operation); tests pass
// fakes. A call left empty is not made: the operation goes on without it (no
// drawer pulse, no ticket), except the cloud request, whose absence is an
// error text; it defaults to the real request.
//
// Every printing call starts its own thread and returns at once: none is
// made while the sales logic holds an account or the cut table.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "librerias/resultado.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace basedatos {

namespace cuentas {
/// The real request (basedatos/pagos_nube.hpp).
Resultado<std::vector<Pago>> pedir_pagos_nube(const sistema::Contexto& ctx, const std::string& id_c);
}  // namespace cuentas

/// The error of a cloud request when no cloud client is plugged in.
inline constexpr std::string_view SIN_NUBE = "Cliente de la nube no enlazado";

struct AccionesVentas {
  /// Opens the cash drawer of this terminal's default printer.
  std::function<void(const sistema::Contexto&)> abrir_cajon;
  /// Prints `copias` tickets of the account (its handle, unlocked).
  std::function<void(const sistema::Contexto&, sistema::Parte<cuentas::Cuenta>, std::uint32_t copias)>
      imprimir_cuenta;
  /// Prints the ticket of a manual cash movement, with a copy of its cut.
  std::function<void(const sistema::Contexto&, cortes::Corte, cortes::MovimientoFisico)> imprimir_movimiento;
  /// Asks the cloud for the payments registered elsewhere for an account
  /// (body {"id_c": id}); the payments or the request's error text. The
  /// cloud request with the device headers unless a caller replaces it.
  std::function<Resultado<std::vector<cuentas::Pago>>(const sistema::Contexto&, const std::string& id_c)>
      pagos_nube = &cuentas::pedir_pagos_nube;
  /// A terminal that is not the local server: runs a change between the
  /// pull of the current data from it and the push of the changed records,
  /// the link marked busy and the exchange turn held throughout (the sync
  /// client's job routine). Empty: the change runs alone.
  std::function<void(const sistema::Contexto&, const std::function<void()>& cambio)> cambio_sincronizado;
};

}  // namespace basedatos
