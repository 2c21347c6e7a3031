/*
 * Decides what a recipe offers for an article in a given scope and checks the choices made from
 * it. Links from the article are resolved to active groups, whose contents are then filtered by
 * the value that en_ambito finds for the table and mod_ord; a null pointer means nothing is
 * offered. elegir applies the limits of a group to a list of chosen ids, and the text functions
 * word the same limits for display. Nothing is stored between calls: state such as the chosen list
 * belongs to the caller.
 */
#include "modelo/reglas_receta.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace modelo::reglas_receta {

namespace {

// Rows of the text table.
constexpr std::uint32_t ELIJA = 36;
constexpr std::uint32_t ELIJA_MINIMO = 37;
constexpr std::uint32_t OPCION_PARA = 38;
constexpr std::uint32_t OPCIONES_PARA = 39;
constexpr std::uint32_t OPCIONAL = 40;
constexpr std::uint32_t REQUERIDO = 41;
constexpr std::uint32_t REQUERIDOS = 42;
constexpr std::uint32_t MINIMO = 43;
constexpr std::uint32_t MAXIMO = 44;
constexpr std::uint32_t DE = 45;
constexpr std::uint32_t HASTA = 46;
// These numbers go to BuscarTexto as they are, so they must stay equal to the rows of the table;
// 47 is not used here.
constexpr std::uint32_t SIN = 48;

// Keeps the order of `claves` and silently drops keys that are unknown or whose group is inactive.
// The result holds plain pointers, not copies, so the recipe must outlive it.
template <class G>
void enlazar(const librerias::MapaOrdenado<std::string, G>& mapa,
             const std::vector<std::string>& claves,
             std::vector<std::pair<std::string, const G*>>& destino) {
  for (const std::string& clave : claves) {
    const G* g = mapa.buscar(clave);
    if (g != nullptr && g->activo) destino.emplace_back(clave, g);
  }
}

// Appends without merging: an id present in both the article and a group, or in two groups, gets
// an entry for each.
void agregar_componentes(const librerias::MapaOrdenado<std::int32_t, recetas::PropSubArticulo>& mapa,
                         const ambitos::TablaAmbitos& tabla, std::int32_t mod_ord,
                         std::vector<Componente>& destino) {
  for (const auto& [id_art, sub] : mapa) {
    if (sub.forzoso) continue;
    const librerias::Decimal* cant = en_ambito(sub.ambitos, tabla, mod_ord);
    // A null pointer and a quantity of zero both leave the article out.
    if (cant != nullptr && !cant->es_cero()) destino.push_back(Componente{id_art, *cant});
  }
}

}  // namespace

GruposArticulo grupos_de(const recetas::Receta& receta, const recetas::PropArticulo& articulo) {
  GruposArticulo g;
  enlazar(receta.grupo_articulos, articulo.conexiones.ga, g.articulos);
  enlazar(receta.grupo_opciones, articulo.conexiones.go, g.opciones);
  enlazar(receta.grupo_notas, articulo.conexiones.gn, g.notas);
  return g;
}

std::vector<Componente> componentes(const recetas::Receta& receta,
                                    const recetas::PropArticulo& articulo,
                                    const ambitos::TablaAmbitos& tabla, std::int32_t mod_ord) {
  std::vector<Componente> lista;
  agregar_componentes(articulo.subarticulos, tabla, mod_ord, lista);
  std::vector<std::pair<std::string, const recetas::GrupoArticulos*>> grupos;
  // Going through enlazar again keeps inactive groups from contributing components. The article's
  // own come first, then those of the groups in link order.
  enlazar(receta.grupo_articulos, articulo.conexiones.ga, grupos);
  for (const auto& [clave, grupo] : grupos) agregar_componentes(grupo->subarticulos, tabla, mod_ord, lista);
  return lista;
}

std::vector<OpcionOfrecida> opciones_ofrecidas(const recetas::GrupoOpciones& grupo,
                                               const ambitos::TablaAmbitos& tabla,
                                               std::int32_t mod_ord) {
  std::vector<OpcionOfrecida> lista;
  for (const auto& [id_art, opcion] : grupo.subarticulos) {
    const recetas::CantPu* cp = en_ambito(opcion.ambitos, tabla, mod_ord);
    // Only `cant` decides whether the option is offered; `pu` is passed on unchanged, even when it
    // is zero.
    if (cp != nullptr && !cp->cant.es_cero())
      lista.push_back(OpcionOfrecida{id_art, cp->cant, cp->pu, opcion.predeterminado});
  }
  return lista;
}

std::vector<NotaOfrecida> notas_ofrecidas(const recetas::GrupoNotas& grupo,
                                          const ambitos::TablaAmbitos& tabla, std::int32_t mod_ord) {
  std::vector<NotaOfrecida> lista;
  for (const auto& [id, nota] : grupo.notas) {
    const bool* ofrecida = en_ambito(nota.ambitos, tabla, mod_ord);
    // The pointer tells whether the scope has a value and the bool what it says; both are needed
    // to offer the note.
    if (ofrecida != nullptr && *ofrecida) lista.push_back(NotaOfrecida{id, nota.nombre, nota.predeterminado});
  }
  return lista;
}

// Returns whether the id was added; on false the list is unchanged. A `maximo` of 0 means no
// limit. With maximo 2, no_repetir and {5}: id 5 is refused, id 7 gives {5, 7}, and then id 9 is
// refused because the list is full.
bool elegir(std::vector<std::int32_t>& elegidas, std::int32_t id, std::uint32_t maximo,
            bool no_repetir) {
  // The limit comes first: with `maximo` 1 the tap replaces the group's
  // choice, so re-tapping the chosen option takes it again (and reopens
  // its nested dialog) even where the group does not repeat.
  if (maximo == 1)
    elegidas.clear();
  else if (maximo != 0 && elegidas.size() >= maximo)
    return false;
  if (no_repetir && std::ranges::find(elegidas, id) != elegidas.end()) return false;
  elegidas.push_back(id);
  return true;
}

std::string texto_requisito(std::uint32_t minimo, std::uint32_t maximo, const BuscarTexto& texto) {
  // Both zero must be tested first, since the next line would otherwise word it as "0" followed by
  // the plural.
  if (minimo == 0 && maximo == 0) return std::string(texto(OPCIONAL));
  if (minimo == maximo) return fmt::format("{} {}", minimo, texto(minimo == 1 ? REQUERIDO : REQUERIDOS));
  // Past the equality test a single zero means that side is open: (0, 3) gives only the maximum,
  // (2, 0) only the minimum, and (1, 3) reaches the full range.
  if (minimo == 0) return fmt::format("{} {}", texto(MAXIMO), maximo);
  if (maximo == 0) return fmt::format("{} {}", texto(MINIMO), minimo);
  return fmt::format("{} {} {} {}", texto(DE), minimo, texto(HASTA), maximo);
}

std::optional<std::string> falta_eleccion(std::uint32_t elegidas, std::uint32_t minimo,
                                          std::uint32_t maximo, std::string_view titulo_publico,
                                          const BuscarTexto& texto) {
  // A minimum of 0 is met by any count. `maximo` is not enforced here; it only selects the
  // wording, exact when it equals the minimum.
  if (elegidas >= minimo) return std::nullopt;
  // The number shown is the whole minimum, not what is left: with 1 chosen of 3 required it still
  // says 3.
  return fmt::format("{} {} {} {}", texto(minimo == maximo ? ELIJA : ELIJA_MINIMO), minimo,
                     texto(minimo == 1 ? OPCION_PARA : OPCIONES_PARA), titulo_publico);
}

std::string nota_ninguno(std::string_view titulo_publico, const BuscarTexto& texto) {
  return fmt::format("{} {}", texto(SIN), titulo_publico);
}

}  // namespace modelo::reglas_receta
