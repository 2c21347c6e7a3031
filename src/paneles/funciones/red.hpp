#pragma once
// The "Red" subsection of the Sistema section: this terminal's sync
// identity, the LAN scanner and, on the local server, the sync server's
// status window with one row per client connection.
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "librerias/tiempo.hpp"
#include "paneles/funciones/estado_ventana.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace paneles::funciones::red {

using Hosts = ::sistema::Parte<std::vector<::red::HostRed>>;

/// The scanner's state while its window is open.
struct Escaner {
  Hosts hosts;                       // the last scan's result, written by the scan job
  librerias::Instante proxima{};     // when the address line is refreshed next
  std::string ip;                    // the address as last shown
  bool cerrar = false;               // "Regresar": the section drops the state

  /// A fresh scanner: no hosts, the address refreshed on its first frame.
  static Escaner nuevo(const ::sistema::Contexto& ctx);
};

/// The identity line: "Vireon 🖥:    " and the last 8 characters of this
/// server's own identity, or "Vireon 📡:    " and those of the identity a
/// terminal expects of its server.
std::string linea_identidad(const ::sistema::Contexto& ctx);

/// A host's line: the address, "    ->    ", the MAC address or "------"
/// and, when it answered, "    ->    " and the last 8 characters of its id.
std::string linea_host(const ::red::HostRed& host);

/// The subsection: title, identity, "Escáner" and (local server) "Estado Vireon".
void seccion(std::string_view titulo, const ::sistema::Contexto& ctx, std::optional<Escaner>& escaner,
             EstadoVentana& ventana_servidor);

/// The scanner window's body.
void ventana_escaner(Escaner& e, const ::sistema::Contexto& ctx);

/// Starts the scan in the worker slot (status "Buscando"); false when a
/// worker runs.
bool iniciar_escaneo(const ::sistema::Contexto& ctx, const Escaner& e);
/// The scan's body: empties the list, scans with no lock held, stores the result.
void escanear(const ::sistema::Contexto& ctx, const Hosts& hosts);

/// The status window's body.
void ventana_estado_servidor(EstadoVentana& ventana, const ::sistema::Contexto& ctx);

}  // namespace paneles::funciones::red
