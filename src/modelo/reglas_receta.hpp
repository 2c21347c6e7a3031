#pragma once
// What the modifiers dialog takes from an article's recipe: the ambit in
// force for a line's order mode, the article's groups, its default
// components, the options and notes offered, the choosing rules of a group,
// and the words of a group's requirement and of its refusal.
//
// The words come from the text table (rows 36 to 46 and 48) through the
// lookup the caller passes, so they follow the current language.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/buscar_texto.hpp"
#include "modelo/recetas.hpp"

namespace modelo::reglas_receta {

/// The value of an `ambitos` map that applies to a line of order mode
/// `mod_ord`: visiting the entries from the last to the first, the first
/// whose key is an existing ambit that covers the mode (an empty mode list
/// covers every mode). None when no entry applies.
template <class V>
const V* en_ambito(const librerias::MapaOrdenado<std::int32_t, V>& ambitos,
                   const ambitos::TablaAmbitos& tabla, std::int32_t mod_ord) {
  for (std::size_t i = ambitos.size(); i-- > 0;) {
    const auto& [id_ambito, valor] = ambitos.en(i);
    const ambitos::Ambito* a = tabla.buscar(id_ambito);
    if (a != nullptr && a->aplica_a(mod_ord)) return &valor;
  }
  return nullptr;
}

/// The groups of an article, each with its key, in the order of the
/// article's connections. Keys missing from their map and inactive groups
/// are left out.
struct GruposArticulo {
  std::vector<std::pair<std::string, const recetas::GrupoArticulos*>> articulos;
  std::vector<std::pair<std::string, const recetas::GrupoOpciones*>> opciones;
  std::vector<std::pair<std::string, const recetas::GrupoNotas*>> notas;
};
GruposArticulo grupos_de(const recetas::Receta& receta, const recetas::PropArticulo& articulo);

/// A component line the dialog starts a new line with.
struct Componente {
  std::int32_t id_art = 0;
  librerias::Decimal cant;
  friend bool operator==(const Componente&, const Componente&) = default;
};

/// The components of an article for a line of that order mode: first its own
/// components, then those of each active article group of its connections.
/// Fixed components (`forzoso`), components no ambit applies to and those
/// whose quantity is zero give none.
std::vector<Componente> componentes(const recetas::Receta& receta,
                                    const recetas::PropArticulo& articulo,
                                    const ambitos::TablaAmbitos& tabla, std::int32_t mod_ord);

/// An option an option group offers for the line.
struct OpcionOfrecida {
  std::int32_t id_art = 0;
  librerias::Decimal cant;      // quantity of the option's line
  librerias::Decimal pu;        // unit price of the option's line
  bool predeterminado = false;  // chosen in advance on a new line
  friend bool operator==(const OpcionOfrecida&, const OpcionOfrecida&) = default;
};
/// The options whose ambit in force gives a quantity that is not zero, in
/// map order.
std::vector<OpcionOfrecida> opciones_ofrecidas(const recetas::GrupoOpciones& grupo,
                                               const ambitos::TablaAmbitos& tabla,
                                               std::int32_t mod_ord);

/// A note a note group offers for the line.
struct NotaOfrecida {
  std::int32_t id = 0;
  std::string nombre;
  bool predeterminado = false;  // chosen in advance on a new line
  friend bool operator==(const NotaOfrecida&, const NotaOfrecida&) = default;
};
/// The notes whose ambit in force says true, in map order.
std::vector<NotaOfrecida> notas_ofrecidas(const recetas::GrupoNotas& grupo,
                                          const ambitos::TablaAmbitos& tabla, std::int32_t mod_ord);

/// One choice in a group that allows at most `maximo` (0: no limit), in
/// this order: with `maximo` 1 the new choice replaces the earlier one,
/// otherwise a choice beyond `maximo` is ignored; then, with `no_repetir`,
/// a choice already among those left is ignored. Gives whether the choice
/// was taken.
bool elegir(std::vector<std::int32_t>& elegidas, std::int32_t id, std::uint32_t maximo,
            bool no_repetir);

/// The requirement shown beside a group: "opcional" (both 0), n "requerido"
/// or n "requeridos" (equal), "máximo" m (no minimum), "mínimo" n (no
/// maximum), else "de" n "hasta" m; the parts joined by single blanks.
std::string texto_requisito(std::uint32_t minimo, std::uint32_t maximo, const BuscarTexto& texto);

/// The refusal of a group with fewer than `minimo` choices, or none when it
/// has enough: "Elija" (minimo equal to maximo) or "Elija mínimo", the
/// minimum, "opción para" (minimo 1) or "opciones para", the public title.
std::optional<std::string> falta_eleccion(std::uint32_t elegidas, std::uint32_t minimo,
                                          std::uint32_t maximo, std::string_view titulo_publico,
                                          const BuscarTexto& texto);

/// The note an option group with `nota_ninguno` adds when nothing was chosen:
/// "SIN", a blank and the public title.
std::string nota_ninguno(std::string_view titulo_publico, const BuscarTexto& texto);

}  // namespace modelo::reglas_receta
