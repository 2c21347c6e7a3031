#pragma once
// The reply envelope of the cloud web service and the payload kinds that
// have no record of their own.
//
// Every reply body of the cloud is one `WSRespuesta<T>`, T fixed by the
// endpoint: {"ok":bool,"error":text,"contenido":T}, or the array form
// [ok,error,contenido]. All three members are required for every T; keys
// other than these three are skipped at any depth (inside `contenido` the
// reader's depth limit stands); the reader's texts are those of the
// JSON layer ("missing field `ok`", "invalid length 2, expected struct
// WSRespuesta with 3 elements", … " at line L column C").
//
// The client reads the body of a 2xx reply as `WSRespuesta<T>` and keeps
// `contenido` (`ok` and `error` must be well formed, their values are not
// consulted); any other status as `WSRespuesta<std::string>` and keeps
// `error`. The system never writes an envelope; the writer that the
// descriptor brings is there for tests.
//
// Payload kinds and their T:
//   record                   the record type (InfoPic, FacturarResp, …)
//   records by id            modelo::TablaId<R>
//   records by text key      modelo::TablaTexto<R>
//   list of records          std::vector<R>
//   texts by text            TextosPorTexto
//   table versions           modelo::archivos::VersionesNube
//   untyped value            modelo::ValorJson (null is the null value)
//   list of untyped values   std::vector<modelo::ValorJson>
//   text                     std::string
//   boolean                  bool
//   unsigned number          std::uint64_t
//   nothing                  Nada (JSON null and nothing else)
#include <string>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::nube {

/// The envelope of one cloud reply; read only.
template <class T>
struct WSRespuesta {
  bool ok = false;    // the cloud's success flag; never consulted
  std::string error;  // the cloud's message; the call's failure text for a reply outside 2xx
  T contenido{};      // the payload
  friend bool operator==(const WSRespuesta&, const WSRespuesta&) = default;
};
template <class T>
auto descriptor_json(const WSRespuesta<T>*) {
  using W = WSRespuesta<T>;
  return modelo::registro_sobre<W>("WSRespuesta",
      modelo::requerido("ok", &W::ok),
      modelo::requerido("error", &W::error),
      modelo::requerido("contenido", &W::contenido));
}

/// The payload of a reply that carries nothing: `contenido` must be null.
struct Nada {
  friend bool operator==(const Nada&, const Nada&) = default;
};

/// Texts keyed by text in the order received (the invoicing catalogues:
/// fiscal regimes, payment forms, uses of the invoice).
using TextosPorTexto = librerias::MapaOrdenado<std::string, std::string>;

}  // namespace modelo::nube

namespace modelo {

/// Nothing: JSON null only ("invalid type: …, expected unit" otherwise).
template <>
struct Json<nube::Nada> {
  static bool leer(Lector& l, nube::Nada&) { return l.leer_nulo("unit"); }
  static void escribir(Escritor& e, const nube::Nada&) { e.nulo(); }
};

}  // namespace modelo
