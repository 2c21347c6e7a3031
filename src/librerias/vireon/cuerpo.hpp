#pragma once
// The body codec: records to message bodies and back, and the network
// identity a client recognises its server by.
//
// A body is one compact JSON document. The body types are tuples of the
// records' own JSON forms (a record's one descriptor decides its keys and
// defaults):
//   "data" reply           [IndiceArchivoLocal, record]          CuerpoData<T>
//   "post_…" request       [key, record]                          CuerpoPost<T>
//   "post_corte" request   [key, Corte, expiry flag]              CuerpoCorte
//   "post_…" reply         the version number                     std::uint64_t
//   "ivloc" reply          [IndArchLocalMini, …]                  std::vector<IndArchLocalMini>
//   failures, "id", "obt_tiempo", "data" request: a JSON string   std::string
// Decoding reads exactly one document (white space around it allowed);
// keys a record does not declare are skipped (their values still count
// toward the nesting limit), missing keys are defaulted or refused as each
// record declares.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "librerias/resultado.hpp"
#include "librerias/utf8.hpp"
#include "modelo/archivos.hpp"
#include "modelo/archivos_nube.hpp"
#include "modelo/registro.hpp"

namespace sistema {
struct Contexto;
}

namespace librerias::vireon {

template <class T>
using CuerpoData = std::tuple<modelo::archivos::IndiceArchivoLocal, T>;
template <class T>
using CuerpoPost = std::tuple<std::string, T>;
using modelo::archivos_nube::IndArchLocalMini;

/// The JSON text of a body; "Error al serializar CuerpoVn: " and the writer's
/// fault when the value cannot be written.
template <class T>
Resultado<std::string> serializar_cuerpo(const T& valor) {
  try {
    return modelo::serializar(valor);
  } catch (const std::exception& e) {
    return falla(fmt::format("Error al serializar CuerpoVn: {}", e.what()));
  }
}

/// The text of a refused body: "Error al deserializar CuerpoVn: ", the
/// reader's fault, ": |", the body as UTF-8 (invalid sequences as U+FFFD), "|";
/// the fault and the body each cut as a peer's quote (`cortar_cita`).
std::string texto_cuerpo_invalido(std::string_view falla_lector, std::string_view cuerpo);

/// One value of T from a body.
template <class T>
Resultado<T> deserializar_cuerpo(std::string_view cuerpo) {
  auto r = modelo::deserializar<T>(cuerpo);
  if (!r) return falla(texto_cuerpo_invalido(r.error(), cuerpo));
  return std::move(*r);
}

// ---------------------------------------------------------------------------
// Network identity
// ---------------------------------------------------------------------------

/// The 64 lower-case hexadecimal digits of the SHA-256 of "a n b" (the
/// number in decimal, a minus sign when negative).
std::string sha256_tres(std::string_view a, std::int32_t n, std::string_view b);

/// This terminal's own identity: `host`, `id_disp` and `hll` of Pandora.
std::string id_red_propio(const sistema::Contexto& ctx);

/// The identity the configuration expects of the local server: `host` of
/// Pandora with `servidor_local` and `servidor_local_hll` of the
/// configuration (Pandora locked first, then the configuration).
std::string id_red_esperado(const sistema::Contexto& ctx);

}  // namespace librerias::vireon
