/*
 * Places tables on the floor map, picks their textures and looks them up by id across floors,
 * where the name lookup builds on the table search.
 */
#include "modelo/pisos.hpp"

#include <algorithm>

namespace modelo::pisos {

namespace {

float como_f32(const librerias::Decimal& d) { return static_cast<float>(d.a_double()); }

}  // namespace

Rect rect_mesa(const Mesa& mesa, const Rect& area) {
  // With area.x 10, area.ancho 800 and cor_x 25, the left edge is 10 + 25 × 800 / 100 = 210; the
  // area's origin shifts the position, not the size.
  return Rect{area.x + como_f32(mesa.cor_x) * area.ancho / 100.0f,
              area.y + como_f32(mesa.cor_y) * area.alto / 100.0f,
              como_f32(mesa.cor_w) * area.ancho / 100.0f, como_f32(mesa.cor_h) * area.alto / 100.0f};
}

std::string textura_mesa(const Mesa& mesa) {
  // Exact match, so "A-1" also falls back to FORMAS[0].
  const bool integrada = std::ranges::find(FORMAS, std::string_view(mesa.img)) != FORMAS.end();
  std::string nombre = "mesas/";
  nombre.append(integrada ? std::string_view(mesa.img) : FORMAS[0]);
  nombre.append(".svg");
  return nombre;
}

const Mesa* buscar_mesa(const Pisos& pisos, std::int32_t id) {
  for (const auto& [clave, piso] : pisos)
    if (const Mesa* m = piso.mesas.buscar(id)) return m;
  return nullptr;
}

std::string nombre_mesa(const Pisos& pisos, std::int32_t id) {
  const Mesa* m = buscar_mesa(pisos, id);
  return m == nullptr ? std::string() : m->nom;
}

}  // namespace modelo::pisos

// The JSON reader and writer of the records of pisos.hpp.
QUOVI_JSON_INSTANCIA(modelo::pisos::Mesa)
QUOVI_JSON_INSTANCIA(modelo::pisos::Piso)
