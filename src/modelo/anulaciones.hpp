#pragma once
// The reasons an operator can give when cancelling ordered account lines
// (`TipoAnulacionPart`), and what the cancel dialog takes from them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace modelo::anulaciones {

struct TipoAnulacionPart {
  std::int32_t id_tip_an_art = 0;
  std::uint8_t stat_tip_an_art = 0;           // 1: active, offered in the dialog
  std::string nom_tip_an_art;                 // the name the selector shows
  std::uint8_t pedir_detalle_tip_an_art = 0;  // 0 or 1; carried unchanged
  friend bool operator==(const TipoAnulacionPart&, const TipoAnulacionPart&) = default;
};

/// The three numbers travel as JSON strings of their decimal text.
inline auto descriptor_json(const TipoAnulacionPart*) {
  using T = TipoAnulacionPart;
  return modelo::registro<T>(
      "TipoAnulacionPart", modelo::requerido("id_tip_an_art", &T::id_tip_an_art, modelo::entero_texto),
      modelo::requerido("stat_tip_an_art", &T::stat_tip_an_art, modelo::entero_texto),
      modelo::requerido("nom_tip_an_art", &T::nom_tip_an_art),
      modelo::requerido("pedir_detalle_tip_an_art", &T::pedir_detalle_tip_an_art,
                        modelo::entero_texto));
}

/// The reasons by id.
using TiposAnulacion = librerias::MapaOrdenado<std::int32_t, TipoAnulacionPart>;

/// What the selector shows while no reason is chosen.
inline constexpr std::string_view SIN_ELEGIR = "--------";

/// The reasons the selector offers: the active ones, in table order, each as
/// its table key and its name.
std::vector<std::pair<std::int32_t, std::string>> razones_ofrecidas(const TiposAnulacion& tipos);

/// What the selector shows for the chosen key: the reason's name, or
/// "--------" while none is chosen (or the chosen key has left the table).
std::string etiqueta_elegida(const TiposAnulacion& tipos, std::optional<std::int32_t> elegida);

/// The row of the text that refuses "Anular", or none when it may go on: no
/// reason chosen gives 156 ("Seleccione el tipo de anulación"); a motive
/// shorter than four bytes once trimmed of white space gives 157 ("Ingrese
/// un motivo válido").
std::optional<std::uint32_t> rechazo_anulacion(std::optional<std::int32_t> elegida,
                                               std::string_view motivo);

}  // namespace modelo::anulaciones

// Their JSON reader and writer are compiled once, in anulaciones.cpp.
QUOVI_JSON_EXTERNO(modelo::anulaciones::TipoAnulacionPart)
