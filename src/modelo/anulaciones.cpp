/*
 * Turns the table of cancellation reasons into the selector's choices and label, and checks a
 * cancellation before it goes on; the functions keep no state, and the table key links them.
 */
#include "modelo/anulaciones.hpp"

namespace modelo::anulaciones {

namespace {

bool es_blanco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the caller's text, so it must not outlive it; all-blank text gives an
// empty view.
std::string_view recortar(std::string_view t) {
  while (!t.empty() && es_blanco(t.front())) t.remove_prefix(1);
  while (!t.empty() && es_blanco(t.back())) t.remove_suffix(1);
  return t;
}

}  // namespace

std::vector<std::pair<std::int32_t, std::string>> razones_ofrecidas(const TiposAnulacion& tipos) {
  std::vector<std::pair<std::int32_t, std::string>> razones;
  for (const auto& [clave, tipo] : tipos)
    if (tipo.stat_tip_an_art == 1) razones.emplace_back(clave, tipo.nom_tip_an_art);
  return razones;
}

std::string etiqueta_elegida(const TiposAnulacion& tipos, std::optional<std::int32_t> elegida) {
  if (elegida) {
    // The active flag is not checked here, so a chosen reason since deactivated still shows its
    // name.
    if (const TipoAnulacionPart* t = tipos.buscar(*elegida)) return t->nom_tip_an_art;
  }
  return std::string(SIN_ELEGIR);
}

std::optional<std::uint32_t> rechazo_anulacion(std::optional<std::int32_t> elegida,
                                               std::string_view motivo) {
  if (!elegida) return 156;
  // Counts bytes, not letters: " año " trims to four bytes in UTF-8 and passes, while "abc" gives
  // 157.
  if (recortar(motivo).size() < 4) return 157;
  return std::nullopt;
}

}  // namespace modelo::anulaciones

// The JSON reader and writer of the records of anulaciones.hpp.
QUOVI_JSON_INSTANCIA(modelo::anulaciones::TipoAnulacionPart)
