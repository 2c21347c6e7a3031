#pragma once
// The modifiers dialog and the building of a line from its choices.
//
// A `Prepartida` is the line being prepared for an article with a recipe:
// its components (sub-lines with `opcion` false; a negative quantity is a
// component taken out), the option groups and note groups that apply to the
// line's order mode, and what was chosen in them. `aplicar` builds it from
// the recipe (defaults on a new line, the line's own choices when a line is
// edited); the taps change it; `validar` checks the groups' minimums and
// leaves only what the line keeps. An option whose article has a recipe of
// its own opens a nested dialog (`hija`) whose accepted result becomes one
// option sub-line of its parent; only the innermost open dialog is drawn.
//
// Everything runs on the interface thread. Locks: the article table (held
// by the caller while a dialog is drawn), then the ambit table, then the
// recipe table.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "librerias/decimal.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/resultado.hpp"
#include "modelo/menus.hpp"
#include "modelo/recetas.hpp"
#include "modelo/reglas_receta.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::cuenta {

/// An option offered in a group: the catalogue's option, with
/// `cantpu_ambito` holding the quantity and price that apply to the line.
using OpcionPrepartida = modelo::recetas::PropOpcion;

/// The line being prepared by one modifiers dialog.
struct Prepartida {
  librerias::Decimal mult;  // multiplier of the line
  librerias::Decimal cant;  // quantity of the line (of the option, nested)
  librerias::Decimal pu;    // unit price of the line (of the option, nested)
  /// Option groups that apply, by group id, in the recipe's order; each
  /// holds only the options offered for the order mode.
  librerias::MapaOrdenado<std::string, modelo::recetas::GrupoOpciones> grupos_opciones;
  /// Note groups that apply; each holds only the notes offered.
  librerias::MapaOrdenado<std::string, modelo::recetas::GrupoNotas> grupos_notas;
  std::uint32_t nivel = 1;       // 1 from the account screen; parent's + 1 nested
  std::int32_t id_art = 0;
  std::int32_t mod_ord = 0;
  std::unique_ptr<Prepartida> hija;  // the nested dialog open now
  std::string id;                // line id: a new one, or the edited line's
  std::string id_go;             // option group a nested dialog was opened for
  std::string nom;               // the article's name, "???" when missing
  std::vector<basedatos::cuentas::SubPartida> sub_partidas;  // components and options
  std::vector<basedatos::cuentas::Nota> notas;                // chosen notes
  bool cerrado = false;   // the dialog ended
  bool aceptado = false;  // ended by a successful "Aceptar"
  bool cambiado = false;  // an option or note was just added: scroll the list to its end
};

}  // namespace paneles::ventas::cuenta

namespace paneles::ventas::cuenta::modificadores {

using TablaArticulos = sistema::PorId<modelo::menus::Articulo>;

/// What a `Prepartida` is built for.
struct DatosLinea {
  std::string id;       // line id
  std::string id_go;    // empty at level 1
  std::uint32_t nivel = 1;
  std::int32_t id_art = 0;
  librerias::Decimal mult, cant, pu;
  std::int32_t mod_ord = 0;
};

/// Builds the `Prepartida` for an article from its recipe entry. With the
/// sub-lines and notes of an existing line (`existentes`) the line's
/// choices are kept (its system notes dropped, its taken-out components
/// taken out again, its option sub-lines copied whole) and no default is
/// added; otherwise default options and notes are chosen. Nothing to choose
/// (no option group, no sub-line, no note group): closed and accepted at
/// once. Fails only when no id can be issued.
struct LineaExistente {
  std::vector<basedatos::cuentas::SubPartida> sub_partidas;
  std::vector<basedatos::cuentas::Nota> notas;
};
Resultado<Prepartida> aplicar(const sistema::Contexto& ctx, const TablaArticulos& articulos, DatosLinea datos,
                              const modelo::recetas::PropArticulo& receta,
                              const std::optional<LineaExistente>& existentes);

/// Appends one component sub-line per component (new ids, measure and tax
/// rates from the article, or 0 when it is missing).
Resultado<void> agregar_componentes(const sistema::Contexto& ctx, std::vector<basedatos::cuentas::SubPartida>& lista,
                                    const TablaArticulos& articulos,
                                    const std::vector<modelo::reglas_receta::Componente>& componentes);

/// Appends one option sub-line (a new id).
Resultado<void> agregar_opcion(const sistema::Contexto& ctx, std::vector<basedatos::cuentas::SubPartida>& lista,
                               const TablaArticulos& articulos, std::string id_go, std::int32_t id_art,
                               const librerias::Decimal& cant, const librerias::Decimal& mu,
                               std::vector<basedatos::cuentas::Nota> notas,
                               std::vector<basedatos::cuentas::SubPartida> sub_partidas);

/// The requirement label of a group, in the current language.
std::string texto_requisito(const sistema::Contexto& ctx, std::uint32_t minimo, std::uint32_t maximo);

/// "Aceptar": closes `pp` as accepted (notes with the "SIN" notes, only the
/// options and the taken-out components kept), or shows the first group's
/// shortfall as a red toast and changes nothing. True when accepted.
bool validar(Prepartida& pp, const sistema::Contexto& ctx);

/// A tap on the option `id_art` of group `id_grupo`: chosen per the group's
/// rules, or a nested dialog opened when the option's article has a recipe
/// (ignored past the deepest nesting a line may have). True when `pp`
/// changed.
bool tocar_opcion(const sistema::Contexto& ctx, Prepartida& pp, const TablaArticulos& articulos,
                  const std::string& id_grupo, std::int32_t id_art);
/// A tap on the note `id_nota` of note group `id_grupo`.
bool tocar_nota(Prepartida& pp, const std::string& id_grupo, std::int32_t id_nota);
/// A tap on a sub-line's icon: its quantity times −1 (a component goes out
/// or back in; an option is removed by `limpiar`).
void alternar_sub_partida(Prepartida& pp, std::size_t indice);
/// A tap on a note's icon: its text emptied (removed by `limpiar`).
void quitar_nota(Prepartida& pp, std::size_t indice);
/// The end-of-frame cleanup: option sub-lines with a negative quantity and
/// notes with an empty text removed.
void limpiar(Prepartida& pp);
/// A nested dialog that ended accepted becomes one option sub-line of its
/// parent.
void aceptar_hija(const sistema::Contexto& ctx, Prepartida& padre, const TablaArticulos& articulos,
                  const Prepartida& hija);

/// One frame of the dialog tree rooted at `pp`; the caller reads `cerrado`
/// and `aceptado` afterwards.
void modal(Prepartida& pp, sistema::Contexto& ctx);
/// The central panel (group headings and tiles) and the side panel (the
/// line being prepared).
void lista_grupos(sistema::Contexto& ctx, Prepartida& pp, const TablaArticulos& articulos);
void lista_prepartida(sistema::Contexto& ctx, Prepartida& pp, const TablaArticulos& articulos);

/// The dialog for a tapped article or for the selected line: the article's
/// recipe entry copied, then `aplicar`. None (and the refusal shown) when
/// the article has no recipe entry or no id can be issued.
std::unique_ptr<Prepartida> para_articulo(const sistema::Contexto& ctx, DatosLinea datos,
                                          const std::optional<LineaExistente>& existentes);

}  // namespace paneles::ventas::cuenta::modificadores
