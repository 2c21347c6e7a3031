/*
 * Turns an article's recipe into a draft line (`Prepartida`) and runs the dialogs in which its
 * components, options and notes are chosen. `para_articulo` builds the draft through `aplicar`;
 * `modal` then draws it each frame, applies the taps and cleans up, until `validar` accepts the
 * draft or the user cancels. An option with a recipe of its own opens a nested draft in `hija`,
 * which goes through the same steps and ends as a sub-line of its parent. A negative quantity
 * marks a sub-line as taken out. Tables are locked in the order articles, ambits, recipes.
 */
#include "paneles/ventas/cuenta/modificadores.hpp"

#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "controles_ui/dibujo.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/widgets.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/interfaz.hpp"
#include "paneles/ventas/cuenta/barra_edicion.hpp"
#include "paneles/ventas/cuenta/catalogo.hpp"
#include "paneles/ventas/cuenta/filas_detalle.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/contexto.hpp"
#include "sistema/ids.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::ventas::cuenta::modificadores {

using basedatos::cuentas::Nota;
using basedatos::cuentas::SubPartida;
using librerias::Decimal;
using modelo::TipoNota;

namespace {

// The returned function keeps a reference to `ctx`, so it must not outlive the context it was made
// from.
modelo::BuscarTexto textos_de(const sistema::Contexto& ctx) {
  return [&ctx](std::uint32_t fila) { return sistema::texto(ctx, fila); };
}

// A sub-line with the article's measure and tax rates (0 when missing).
SubPartida sub_partida_de(const TablaArticulos& articulos, std::string id, std::int32_t id_art) {
  SubPartida s;
  s.id = std::move(id);
  s.id_art = id_art;
  if (const auto* a = articulos.buscar(id_art)) {
    s.med = a->med_min_art;
    s.tasas_imp.imp1 = a->p_i_v_art;
    s.tasas_imp.imp2 = a->p_i2_v_art;
  }
  return s;
}

bool es_de_grupo(const SubPartida& s, const std::string& id_grupo) { return s.opcion && s.id_go == id_grupo; }

}  // namespace

// Stops at the first id that cannot be made and leaves the components already added in `lista`.
// That does no harm in `aplicar`, which gives up the whole draft on an error.
Resultado<void> agregar_componentes(const sistema::Contexto& ctx, std::vector<SubPartida>& lista,
                                    const TablaArticulos& articulos,
                                    const std::vector<modelo::reglas_receta::Componente>& componentes) {
  for (const auto& c : componentes) {
    auto id = sistema::nuevo_id(ctx);
    if (!id) return std::unexpected(id.error());
    SubPartida s = sub_partida_de(articulos, std::move(*id), c.id_art);
    s.cant = c.cant;
    s.opcion = false;
    lista.push_back(std::move(s));
  }
  return {};
}

Resultado<void> agregar_opcion(const sistema::Contexto& ctx, std::vector<SubPartida>& lista,
                               const TablaArticulos& articulos, std::string id_go, std::int32_t id_art,
                               const Decimal& cant, const Decimal& mu, std::vector<Nota> notas,
                               std::vector<SubPartida> sub_partidas) {
  // The id is made before anything else, so on failure `lista` is unchanged and the caller only
  // has to report the error.
  auto id = sistema::nuevo_id(ctx);
  if (!id) return std::unexpected(id.error());
  SubPartida s = sub_partida_de(articulos, std::move(*id), id_art);
  s.id_go = std::move(id_go);
  s.cant = cant;
  s.mu = mu;
  s.notas = std::move(notas);
  s.sub_partidas = std::move(sub_partidas);
  s.opcion = true;
  lista.push_back(std::move(s));
  return {};
}

// `existentes` decides how the draft starts. Without it the line is new and receives the groups'
// default options and notes; with it the line is being edited, and its earlier choices are carried
// over instead of the defaults. An error returns no draft at all.
Resultado<Prepartida> aplicar(const sistema::Contexto& ctx, const TablaArticulos& articulos, DatosLinea datos,
                              const modelo::recetas::PropArticulo& receta,
                              const std::optional<LineaExistente>& existentes) {
  Prepartida pp;
  pp.id = std::move(datos.id);
  pp.id_go = std::move(datos.id_go);
  pp.nivel = datos.nivel;
  pp.id_art = datos.id_art;
  pp.mult = datos.mult;
  pp.cant = datos.cant;
  pp.pu = datos.pu;
  pp.mod_ord = datos.mod_ord;
  // 1. The line's own notes, without the system's.
  if (existentes) {
    for (const Nota& n : existentes->notas)
      if (n.tipo != TipoNota::Sistema) pp.notas.push_back(n);
  }
  {
    // The ambit table, then the recipe table.
    auto ambitos = ctx.sistema.ambitos->bloquear();
    auto recetas = ctx.sistema.recetas->bloquear();
    // 2, 3. The components: the article's own, then its article groups'.
    const auto comps = modelo::reglas_receta::componentes(*recetas, receta, *ambitos, pp.mod_ord);
    if (auto r = agregar_componentes(ctx, pp.sub_partidas, articulos, comps); !r) return std::unexpected(r.error());
    // 4. An edited line: each component it took out goes out again (the
    // first component still in with that article), its options are kept.
    if (existentes) {
      for (const SubPartida& viejo : existentes->sub_partidas) {
        if (viejo.opcion || !viejo.cant.es_negativo()) continue;
        auto it = std::find_if(pp.sub_partidas.begin(), pp.sub_partidas.end(), [&](const SubPartida& s) {
          return !s.opcion && s.id_art == viejo.id_art && !s.cant.es_negativo();
        });
        // The recipe's present quantity is negated, not the old one: an old line of -2 against a
        // recipe that now gives 3 becomes -3. Two old removals of article 7 take out two different
        // components, since the search skips those already negative. A removal whose article has
        // left the recipe finds no match and is dropped.
        if (it != pp.sub_partidas.end()) it->cant = it->cant.negado();
      }
      for (const SubPartida& viejo : existentes->sub_partidas)
        if (viejo.opcion) pp.sub_partidas.push_back(viejo);
    }
    const auto grupos = modelo::reglas_receta::grupos_de(*recetas, receta);
    // 5. Option groups: the offered options; defaults on a new line.
    for (const auto& [clave, grupo] : grupos.opciones) {
      // The copy keeps the group's title and limits while its options are emptied and filled again
      // with the offered ones. The draft owns the result, so the dialog can read the groups
      // without holding the recipe table.
      modelo::recetas::GrupoOpciones copia = *grupo;
      copia.subarticulos.clear();
      for (const auto& o : modelo::reglas_receta::opciones_ofrecidas(*grupo, *ambitos, pp.mod_ord)) {
        // The lookup is dereferenced directly, which relies on each offered id being one of this
        // group's own.
        OpcionPrepartida op = *grupo->subarticulos.buscar(o.id_art);
        // The amounts that apply to this `mod_ord` are stored with the option, so a later tap uses
        // them without asking the ambit table again.
        op.cantpu_ambito = modelo::recetas::CantPu{o.cant, o.pu};
        copia.subarticulos.insertar(o.id_art, std::move(op));
        // A default goes straight into the list with no notes or sub-lines; no nested dialog opens
        // for it.
        if (!existentes && o.predeterminado) {
          if (auto r = agregar_opcion(ctx, pp.sub_partidas, articulos, clave, o.id_art, o.cant, o.pu, {}, {}); !r)
            return std::unexpected(r.error());
        }
      }
      // A group with nothing to offer is left out of the draft, so `validar` never asks for its
      // minimum.
      if (!copia.subarticulos.empty()) pp.grupos_opciones.insertar(clave, std::move(copia));
    }
    // 6. Note groups: the offered notes; defaults on a new line.
    for (const auto& [clave, grupo] : grupos.notas) {
      modelo::recetas::GrupoNotas copia = *grupo;
      copia.notas.clear();
      for (const auto& n : modelo::reglas_receta::notas_ofrecidas(*grupo, *ambitos, pp.mod_ord)) {
        copia.notas.insertar(n.id, *grupo->notas.buscar(n.id));
        // The note is stored by its group and text, not by its id, which is why `tocar_nota` has
        // to find it again by text.
        if (!existentes && n.predeterminado) pp.notas.push_back(Nota{TipoNota::Grupo, clave, n.nombre});
      }
      if (!copia.notas.empty()) pp.grupos_notas.insertar(clave, std::move(copia));
    }
  }
  // 7, 8.
  const auto* art = articulos.buscar(pp.id_art);
  pp.nom = art ? art->nom_art : "???";
  // With nothing to choose and nothing to take out, the draft is born closed and accepted. `modal`
  // then draws no dialog for it, and a nested draft of this kind joins its parent at the parent's
  // next `modal` call.
  const bool nada = pp.grupos_opciones.empty() && pp.sub_partidas.empty() && pp.grupos_notas.empty();
  pp.cerrado = nada;
  pp.aceptado = nada;
  return pp;
}

std::string texto_requisito(const sistema::Contexto& ctx, std::uint32_t minimo, std::uint32_t maximo) {
  return modelo::reglas_receta::texto_requisito(minimo, maximo, textos_de(ctx));
}

// Checks each group's count and shows one notice at the first one refused, leaving the draft as it
// was. Only a full pass changes the notes and sub-lines and sets both flags.
bool validar(Prepartida& pp, const sistema::Contexto& ctx) {
  const auto textos = textos_de(ctx);
  // The new notes are gathered apart and replace the draft's only at the end. Leaving out the
  // system's notes here and making them anew keeps a second validation from doubling them.
  std::vector<Nota> notas;
  for (const Nota& n : pp.notas)
    if (n.tipo != TipoNota::Sistema) notas.push_back(n);
  for (const auto& [clave, g] : pp.grupos_opciones) {
    // Repeats count one by one: the same option picked twice gives 2.
    const auto n = static_cast<std::uint32_t>(
        std::count_if(pp.sub_partidas.begin(), pp.sub_partidas.end(), [&](const SubPartida& s) { return s.id_go == clave; }));
    if (auto falta = modelo::reglas_receta::falta_eleccion(n, g.minimo, g.maximo, g.titulo_publico, textos)) {
      aviso_texto(ctx, *falta);
      return false;
    }
    // Reached only when the group's limits let it stay empty; the system note then records that
    // nothing was chosen.
    if (n == 0 && g.nota_ninguno)
      notas.push_back(Nota{TipoNota::Sistema, "", modelo::reglas_receta::nota_ninguno(g.titulo_publico, textos)});
  }
  for (const auto& [clave, g] : pp.grupos_notas) {
    // A note group with minimum 0 asks for nothing, so no count is made for it.
    if (g.minimo == 0) continue;
    const auto n = static_cast<std::uint32_t>(
        std::count_if(notas.begin(), notas.end(), [&](const Nota& x) { return x.id_gn == clave; }));
    if (auto falta = modelo::reglas_receta::falta_eleccion(n, g.minimo, g.maximo, g.titulo_publico, textos)) {
      aviso_texto(ctx, *falta);
      return false;
    }
  }
  pp.notas = std::move(notas);
  // Components still in are dropped, since `aplicar` builds them again from the recipe when the
  // line is edited. What stays is the options and the components taken out: from A 1, B -1 and an
  // option, B -1 and the option remain. It runs after the checks so that a refused draft keeps its
  // full list on screen.
  std::erase_if(pp.sub_partidas, [](const SubPartida& s) { return !s.opcion && !s.cant.es_negativo(); });
  pp.cerrado = true;
  pp.aceptado = true;
  return true;
}

// Returns false when the tap is ignored and true when it was acted on, which includes a tap that
// ended in an error notice.
bool tocar_opcion(const sistema::Contexto& ctx, Prepartida& pp, const TablaArticulos& articulos,
                  const std::string& id_grupo, std::int32_t id_art) {
  const auto* grupo = pp.grupos_opciones.buscar(id_grupo);
  if (grupo == nullptr) return false;
  const auto* opcion = grupo->subarticulos.buscar(id_art);
  if (opcion == nullptr) return false;
  // One entry for each time an article was picked, so `elegir` sees repeats as well as the total.
  std::vector<std::int32_t> elegidas;
  for (const SubPartida& s : pp.sub_partidas)
    if (es_de_grupo(s, id_grupo)) elegidas.push_back(s.id_art);
  if (!modelo::reglas_receta::elegir(elegidas, id_art, grupo->maximo, grupo->no_repetir)) return false;
  std::optional<modelo::recetas::PropArticulo> receta;
  {
    // The recipe is copied and its table released before `aplicar` is called, because that
    // function locks the ambit table and then this one itself.
    auto recetas = ctx.sistema.recetas->bloquear();
    if (const auto* r = recetas->articulos.buscar(id_art)) receta = *r;
  }
  // A nested dialog past the deepest nesting a line may have is ignored:
  // the line could not be stored and read back.
  if (receta && pp.nivel + 1 > basedatos::cuentas::MAX_NIVELES_SUB_PARTIDAS) return false;
  // With a maximum of 1 a tap replaces the earlier choice instead of being refused. The old one
  // goes out before a nested dialog opens, so cancelling that dialog leaves the group without a
  // choice. `opcion` points into the group and not into this list, so it stays valid.
  if (grupo->maximo == 1) std::erase_if(pp.sub_partidas, [&](const SubPartida& s) { return es_de_grupo(s, id_grupo); });
  const modelo::recetas::CantPu cp = opcion->cantpu_ambito;
  if (receta) {
    auto id = sistema::nuevo_id(ctx);
    if (!id) {
      aviso_texto(ctx, id.error());
      return true;
    }
    // The nested draft sits one level deeper, carries the group it was picked from and takes the
    // `mod_ord` of its parent. Passing no existing line makes it new, so it gets its defaults.
    DatosLinea d{std::move(*id), id_grupo, pp.nivel + 1, id_art, Decimal(1), cp.cant, cp.pu, pp.mod_ord};
    auto hija = aplicar(ctx, articulos, std::move(d), *receta, std::nullopt);
    if (!hija) {
      aviso_texto(ctx, hija.error());
      return true;
    }
    // Drops the default notes `aplicar` may have added; the default options stay.
    hija->notas.clear();
    pp.hija = std::make_unique<Prepartida>(std::move(*hija));
    // Nothing is added to the parent yet: `aceptar_hija` does that once the nested dialog has been
    // accepted.
    return true;
  }
  std::vector<Nota> notas;
  // This note belongs to the option's sub-line, not to the draft's own notes, so `validar` does
  // not strip it with the other system notes.
  if (grupo->titulo_nota) notas.push_back(Nota{TipoNota::Sistema, "", grupo->titulo_publico});
  if (auto r = agregar_opcion(ctx, pp.sub_partidas, articulos, id_grupo, id_art, cp.cant, cp.pu, std::move(notas), {});
      !r) {
    aviso_texto(ctx, r.error());
    return true;
  }
  pp.cambiado = true;
  return true;
}

bool tocar_nota(Prepartida& pp, const std::string& id_grupo, std::int32_t id_nota) {
  const auto* grupo = pp.grupos_notas.buscar(id_grupo);
  if (grupo == nullptr) return false;
  const auto* nota = grupo->notas.buscar(id_nota);
  if (nota == nullptr) return false;
  // The group's notes as ids: a note the group no longer offers by that
  // text counts under an id of its own, so it is never taken for another.
  std::vector<std::int32_t> elegidas;
  // Unmatched notes are numbered downwards: the first gets -1, the next -2. Two of them therefore
  // count as two choices and not as one repeated.
  std::int32_t ajena = -1;
  for (const Nota& n : pp.notas) {
    if (n.id_gn != id_grupo) continue;
    std::int32_t id = ajena;
    for (const auto& [k, v] : grupo->notas) {
      // Only the text links a stored note to the group's table. When two of its notes share a
      // text, the first one found gives the id.
      if (v.nombre == n.texto) {
        id = k;
        break;
      }
    }
    if (id == ajena) --ajena;
    elegidas.push_back(id);
  }
  // Two notes of one text are one choice for `no_repetir`; with `maximo` 1
  // the group's note is replaced first, so nothing is left to repeat.
  if (grupo->no_repetir && grupo->maximo != 1 &&
      std::any_of(pp.notas.begin(), pp.notas.end(), [&](const Nota& n) { return n.id_gn == id_grupo && n.texto == nota->nombre; }))
    return false;
  // Repeats were settled by text just above, so `elegir` is asked only about the maximum.
  if (!modelo::reglas_receta::elegir(elegidas, id_nota, grupo->maximo, false)) return false;
  // Same replacement as for options. `nota` points into the group's table, so it survives this
  // erase and can still be copied below.
  if (grupo->maximo == 1) std::erase_if(pp.notas, [&](const Nota& n) { return n.id_gn == id_grupo; });
  pp.notas.push_back(Nota{TipoNota::Grupo, id_grupo, nota->nombre});
  pp.cambiado = true;
  return true;
}

// For a component this is a switch: 2 becomes -2, and the next tap brings it back to 2. For an
// option the negative sign means removal, since `limpiar` erases it at the end of the same `modal`
// call.
void alternar_sub_partida(Prepartida& pp, std::size_t indice) {
  if (indice < pp.sub_partidas.size()) pp.sub_partidas[indice].cant = pp.sub_partidas[indice].cant.negado();
}

// The text is only blanked, so the indexes of the other notes hold until `limpiar` erases the
// empty ones.
void quitar_nota(Prepartida& pp, std::size_t indice) {
  if (indice < pp.notas.size()) pp.notas[indice].texto.clear();
}

void limpiar(Prepartida& pp) {
  // Negative components are kept on purpose: they record what was taken out and can be switched
  // back in.
  std::erase_if(pp.sub_partidas, [](const SubPartida& s) { return s.opcion && s.cant.es_negativo(); });
  std::erase_if(pp.notas, [](const Nota& n) { return n.texto.empty(); });
}

void aceptar_hija(const sistema::Contexto& ctx, Prepartida& padre, const TablaArticulos& articulos,
                  const Prepartida& hija) {
  // The nested draft's notes and sub-lines are copied into the new option, so the draft can be
  // discarded whatever the result. If no id can be made, the parent is left unchanged.
  auto r = agregar_opcion(ctx, padre.sub_partidas, articulos, hija.id_go, hija.id_art, hija.cant, hija.pu, hija.notas,
                          hija.sub_partidas);
  if (!r) {
    aviso_texto(ctx, r.error());
    return;
  }
  padre.cambiado = true;
}

// Returns null after showing a notice when the article has no recipe or the draft cannot be built,
// so the caller must test the result. A draft that comes back may already be closed and accepted.
std::unique_ptr<Prepartida> para_articulo(const sistema::Contexto& ctx, DatosLinea datos,
                                          const std::optional<LineaExistente>& existentes) {
  // The article table, then (inside `aplicar`) the ambit and recipe tables.
  auto articulos = ctx.sistema.articulos->bloquear();
  // Copied so that the recipe table is free again when `aplicar` locks it after the ambit table.
  std::optional<modelo::recetas::PropArticulo> receta;
  {
    auto recetas = ctx.sistema.recetas->bloquear();
    if (const auto* r = recetas->articulos.buscar(datos.id_art)) receta = *r;
  }
  if (!receta) {
    aviso(ctx, 35);
    return nullptr;
  }
  auto pp = aplicar(ctx, *articulos, std::move(datos), *receta, existentes);
  if (!pp) {
    aviso_texto(ctx, pp.error());
    return nullptr;
  }
  return std::make_unique<Prepartida>(std::move(*pp));
}

// =============================================================================
// Drawing
// =============================================================================

namespace {

namespace dsp = controles_ui::disposicion;
namespace reg = controles_ui::registro;

// The width columns are counted by; the tiles then stretch to fill the row.
constexpr float kAnchoMosaicoMod = 160;
constexpr float kAnchoListaMod = 250;
// The pre-line list's light shadow: wide and faint, all round the frame.
const controles_ui::dibujo::Sombra kSombraLista{ImVec2(0, 0), 16, 0, controles_ui::Color{0, 0, 0, 20}};

bool arrastre_mod(const sistema::Contexto& ctx) {
  return !ctx.sistema.config_interfaz->bloquear()->pantalla_resistiva;
}

void encabezado_mod(std::string_view texto) { controles_ui::etiqueta(texto, controles_ui::fuentes::kTitulo2); }

// A tile's tap area over what was drawn from `celda` to the group's end;
// true when tapped. Pressed, the tile darkens.
bool toque_mosaico_mod(std::string_view etiqueta, ImVec2 celda, float ancho) {
  // The height comes from the last item drawn, so the caller must end the tile's group right
  // before this call.
  const ImVec2 max(celda.x + ancho, ImGui::GetItemRectMax().y);
  ImGui::SetCursorScreenPos(celda);
  // ImGui does not accept an invisible button with a side of 0, so both sides are kept at 1 or
  // more.
  const bool clic = ImGui::InvisibleButton("##toque", ImVec2(std::max(1.0f, ancho), std::max(1.0f, max.y - celda.y)));
  reg::anotar(etiqueta, "mosaico", clic);
  if (ImGui::IsItemActive())
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(celda.x + 4, celda.y + 4), ImVec2(max.x - 4, max.y - 4),
                                              IM_COL32(0, 0, 0, 100), 5);
  return clic;
}

// Lays out tiles left to right, wrapping; `dibujar(i, ancho)` draws the
// i-th and says whether it was tapped.
template <class F>
void rejilla_mod(std::size_t n, F&& dibujar) {
  const float w = ImGui::GetContentRegionAvail().x;
  // For a width of 505, 500 / 160 gives 3 columns of about 166.7 each. For a width of 100 the
  // division gives 0, which is raised to one column of 95.
  const int columnas = std::max(1, static_cast<int>((w - 5) / kAnchoMosaicoMod));
  const float ancho = std::max(1.0f, (w - 5) / static_cast<float>(columnas));
  const ImVec2 origen = ImGui::GetCursorScreenPos();
  float y = origen.y, alto_fila = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int col = static_cast<int>(i % static_cast<std::size_t>(columnas));
    if (col == 0 && i > 0) {
      // The next row starts under the tallest tile of the one just finished, so tiles of different
      // heights do not overlap.
      y += alto_fila;
      alto_fila = 0;
    }
    const ImVec2 celda(origen.x + static_cast<float>(col) * ancho, y);
    ImGui::SetCursorScreenPos(celda);
    reg::Ambito a(static_cast<int>(i));
    ImGui::PushID(static_cast<int>(i));
    const float alto = dibujar(i, celda, ancho);
    ImGui::PopID();
    alto_fila = std::max(alto_fila, alto);
  }
  // Each tile moved the cursor by hand, so it is set under the last row at the end. The empty item
  // makes the window count that position as part of its content.
  ImGui::SetCursorScreenPos(ImVec2(origen.x, y + alto_fila));
  ImGui::Dummy(ImVec2(0, 0));
}

void icono_mod(sistema::Contexto& ctx, std::string_view id, std::string_view imagen, bool& clic) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  clic = ImGui::InvisibleButton(std::string(id).c_str(), ImVec2(35, 26));
  // An image, not a label: the id names the button and draws no text.
  reg::anotar_ultimo(id, "", "boton", clic);
  const ImVec2 fin = ImGui::GetCursorScreenPos();
  // Centres the 26-wide image in the 35-wide button: (35 - 26) / 2 = 4.5. The cursor then returns
  // to where the button left it, so the image takes no room in the layout.
  ImGui::SetCursorScreenPos(ImVec2(p.x + 4.5f, p.y));
  // Tinted as the toolbar's icons: untinted, the white shape vanishes on
  // the list's white.
  sistema::imagen_textura_opc(ctx, imagen, ImVec2(26, 26), kTinteIconosCuenta);
  ImGui::SetCursorScreenPos(fin);
}

// A sub-line's notes and nested sub-lines under its row, at depth `n`.
void detalle_mod(const TablaArticulos& articulos, const SubPartida& s, int n) {
  for (std::size_t i = 0; i < s.notas.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    FilaDetalle f;
    fila_nota(f, n, s.notas[i], kAzulModificadores, true);
    ImGui::PopID();
  }
  for (std::size_t i = 0; i < s.sub_partidas.size(); ++i) {
    // The offset keeps the ids of sub-lines apart from those of the notes above, which start at 0.
    ImGui::PushID(static_cast<int>(1000 + i));
    {
      FilaDetalle f;
      fila_subpartida(f, n, articulos, s.sub_partidas[i], kAzulModificadores, true);
    }
    detalle_mod(articulos, s.sub_partidas[i], n + 1);
    ImGui::PopID();
  }
}

void cuerpo_mod(sistema::Contexto& ctx, Prepartida& pp, const TablaArticulos& articulos) {
  const ImVec2 pantalla = ImGui::GetIO().DisplaySize;
  const ImVec2 tam(pantalla.x * 0.78f, pantalla.y * 0.80f);
  // The level goes into the names of the areas, which tells the parts of a nested dialog from
  // those of its parent.
  const std::string n = std::to_string(pp.nivel);
  const ImVec2 inicio = ImGui::GetCursorScreenPos();
  // Claims the whole area first, so the dialog's size does not depend on its content; the parts
  // are then placed over it by hand.
  ImGui::Dummy(tam);
  ImGui::SetCursorScreenPos(inicio);
  // 1. Top: the heading.
  ImGui::BeginGroup();
  {
    reg::Ambito a("contenedor prepartida superior " + n);
    encabezado_mod(pp.pu.es_cero() ? pp.nom : fmt::format("{}    $ {}", pp.nom, pp.pu.a_texto()));
    controles_ui::espacio(8);
    ImGui::Separator();
    controles_ui::espacio(4);
  }
  ImGui::EndGroup();
  const float alto_botones = ImGui::GetFrameHeightWithSpacing() + 8;
  const float y_medio = ImGui::GetCursorScreenPos().y;
  // The middle takes what the heading and the row of buttons leave: with 800 in all, a heading of
  // 60 and buttons of 40 it gets 700. It never goes under 40.
  const float alto_medio = std::max(40.0f, inicio.y + tam.y - y_medio - alto_botones);
  // 3. Left: the line being prepared.
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, y_medio));
  {
    reg::Ambito a("contenedor prepartida " + n);
    ImGui::BeginChild(("contenedor prepartida " + n).c_str(), ImVec2(kAnchoListaMod + 2 * 5 + 8, alto_medio), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    lista_prepartida(ctx, pp, articulos);
    ImGui::EndChild();
  }
  // 4. Centre: the groups.
  ImGui::SetCursorScreenPos(ImVec2(inicio.x + kAnchoListaMod + 2 * 5 + 16, y_medio));
  {
    reg::Ambito a("grupos " + n);
    ImGui::BeginChild(("grupos " + n).c_str(),
                      ImVec2(std::max(40.0f, tam.x - kAnchoListaMod - 2 * 5 - 16), alto_medio), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    lista_grupos(ctx, pp, articulos);
    ImGui::EndChild();
  }
  // 2. Bottom: the buttons.
  ImGui::SetCursorScreenPos(ImVec2(inicio.x, inicio.y + tam.y - alto_botones + 8));
  reg::Ambito a("contenedor prepartida inferior " + n);
  // Closes without setting `aceptado`, which tells the owner of the draft to discard it.
  if (controles_ui::boton(std::string(sistema::texto(ctx, 2)) + "###cancelar")) pp.cerrado = true;
  ImGui::SameLine();
  // The result is not needed: a refusal has shown its notice and left `cerrado` unset, so the
  // dialog simply stays open.
  if (controles_ui::boton(std::string(sistema::texto(ctx, 1)) + "###aceptar")) validar(pp, ctx);
}

}  // namespace

void lista_grupos(sistema::Contexto& ctx, Prepartida& pp, const TablaArticulos& articulos) {
  controles_ui::desplazamiento::Opciones op;
  op.arrastre = arrastre_mod(ctx);
  // A tap is applied after the groups are drawn (it may change them).
  std::optional<std::pair<std::string, std::int32_t>> opcion, nota;
  controles_ui::desplazamiento::area("lista grupos", op, [&] {
    std::size_t g = 0;
    for (const auto& [clave, grupo] : pp.grupos_opciones) {
      reg::Ambito a("go " + clave);
      // The counter runs on through the note groups below, so an option group and a note group
      // never share an id.
      ImGui::PushID(static_cast<int>(g++));
      encabezado_mod(fmt::format("{}   ({})", grupo.titulo_publico, texto_requisito(ctx, grupo.minimo, grupo.maximo)));
      controles_ui::espacio(7);
      rejilla_mod(grupo.subarticulos.size(), [&](std::size_t i, ImVec2 celda, float ancho) {
        const auto& [id_art, o] = grupo.subarticulos.en(i);
        // The number on the tile is how many times this article was picked in this group; picks of
        // it in other groups are not counted.
        const auto veces = std::count_if(pp.sub_partidas.begin(), pp.sub_partidas.end(), [&](const SubPartida& s) {
          return s.id_go == clave && s.id_art == id_art;
        });
        std::optional<Decimal> precio;
        if (!o.cantpu_ambito.pu.es_cero()) precio = o.cantpu_ambito.pu;
        ImGui::BeginGroup();
        controles_ui::boton_elemento(ctx, articulos, id_art, precio, Decimal(static_cast<std::int64_t>(veces)),
                                     Decimal(0), controles_ui::rgb(0, 0, 0), controles_ui::rgb(255, 255, 255), ancho);
        ImGui::EndGroup();
        const auto* art = articulos.buscar(id_art);
        // Measured before the tap area is added, because that area becomes the last item and would
        // be measured instead.
        const float alto = ImGui::GetItemRectMax().y - celda.y;
        // The key is copied, so the tap can be applied once the loops and their references into
        // the draft are finished.
        if (toque_mosaico_mod(art ? art->nom_art : "???", celda, ancho)) opcion = std::pair{clave, id_art};
        return alto;
      });
      controles_ui::espacio(15);
      ImGui::PopID();
    }
    for (const auto& [clave, grupo] : pp.grupos_notas) {
      reg::Ambito a("gn " + clave);
      ImGui::PushID(static_cast<int>(g++));
      encabezado_mod(fmt::format("{}   ({})", grupo.titulo_publico, texto_requisito(ctx, grupo.minimo, grupo.maximo)));
      controles_ui::espacio(7);
      rejilla_mod(grupo.notas.size(), [&](std::size_t i, ImVec2 celda, float ancho) {
        const auto& [id_nota, n] = grupo.notas.en(i);
        ImGui::BeginGroup();
        ImGui::SetCursorScreenPos(ImVec2(celda.x + 5, celda.y + 5));
        dsp::marco(dsp::Margen{10, 10, 16, 16}, controles_ui::rgb(255, 255, 255), [&] {
          // The text wraps 30 short of the tile's width: 160 leaves 130. The empty item of that
          // same width gives short notes a frame as wide as long ones.
          ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(1.0f, ancho - 10 - 20));
          controles_ui::etiqueta_envuelta(n.nombre, 0, controles_ui::rgb(0, 0, 0));
          ImGui::PopTextWrapPos();
          ImGui::Dummy(ImVec2(std::max(1.0f, ancho - 10 - 20), 0));
        }, 4);
        const ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddRect(mn, mx, IM_COL32(0xC8, 0xC8, 0xC8, 255), 4, 0, 1);
        ImGui::Dummy(ImVec2(0, 5));
        ImGui::EndGroup();
        const float alto = ImGui::GetItemRectMax().y - celda.y;
        if (toque_mosaico_mod(n.nombre, celda, ancho)) nota = std::pair{clave, id_nota};
        return alto;
      });
      controles_ui::espacio(15);
      ImGui::PopID();
    }
  });
  if (opcion) tocar_opcion(ctx, pp, articulos, opcion->first, opcion->second);
  if (nota) tocar_nota(pp, nota->first, nota->second);
}

void lista_prepartida(sistema::Contexto& ctx, Prepartida& pp, const TablaArticulos& articulos) {
  controles_ui::desplazamiento::Opciones op;
  op.arrastre = arrastre_mod(ctx);
  std::optional<std::size_t> sub, nota;
  // The white frame over a light shadow: the frame is drawn first on the
  // upper layer, then the shadow under it once its size is known.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImDrawListSplitter capas;
  capas.Split(dl, 2);
  capas.SetCurrentChannel(dl, 1);
  dsp::marco(dsp::Margen::igual(5), controles_ui::rgb(255, 255, 255), [&] {
    // The 10 taken off the height leaves room for the frame's margin of 5 above and below.
    ImGui::BeginChild("lista prepartida", ImVec2(kAnchoListaMod, std::max(20.0f, ImGui::GetContentRegionAvail().y - 10)));
    controles_ui::desplazamiento::area("prepartida", op, [&] {
      reg::Ambito lista("lista prepartida");
      for (std::size_t i = 0; i < pp.sub_partidas.size(); ++i) {
        const SubPartida& s = pp.sub_partidas[i];
        reg::Ambito a("sub " + std::to_string(i));
        ImGui::PushID(static_cast<int>(i));
        bool clic = false;
        // An option shows the delete icon because a tap removes it. A component shows whether it
        // is in or out, because a tap only switches it.
        icono_mod(ctx, "icono", s.opcion ? "sistema/ico_borrar.svg"
                                         : (s.cant.es_negativo() ? "sistema/ico_ok_no.svg" : "sistema/ico_ok.svg"),
                  clic);
        if (clic) sub = i;
        ImGui::SameLine();
        const auto* art = articulos.buscar(s.id_art);
        const std::string nom = art ? art->nom_art : "???";
        const std::string t = s.mu.es_cero() ? nom : fmt::format("{} {}", texto_monto(s.mu), nom);
        controles_ui::etiqueta_envuelta(t, 0, kAzulModificadores);
        detalle_mod(articulos, s, 1);
        ImGui::PopID();
      }
      for (std::size_t i = 0; i < pp.notas.size(); ++i) {
        reg::Ambito a("nota " + std::to_string(i));
        // Starts at 10000 to keep the notes' ids apart from those of the sub-lines, which count
        // from 0 in the same area.
        ImGui::PushID(static_cast<int>(10000 + i));
        bool clic = false;
        icono_mod(ctx, "icono", "sistema/ico_borrar.svg", clic);
        if (clic) nota = i;
        ImGui::SameLine();
        controles_ui::etiqueta_envuelta(pp.notas[i].texto, 0, kAzulModificadores);
        ImGui::PopID();
      }
      // New entries are added at the end, so the list scrolls to its bottom once. Clearing the
      // flag lets the user scroll freely in the frames that follow.
      if (pp.cambiado) {
        ImGui::SetScrollHereY(1.0f);
        pp.cambiado = false;
      }
    });
    ImGui::EndChild();
  });
  capas.SetCurrentChannel(dl, 0);
  controles_ui::dibujo::sombra(dl, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), 0, kSombraLista);
  capas.Merge(dl);
  // Taps are applied after the loops, so the rows are drawn from an unchanged list. Neither call
  // erases anything, which keeps both indexes valid.
  if (sub) alternar_sub_partida(pp, *sub);
  if (nota) quitar_nota(pp, *nota);
}

void modal(Prepartida& pp, sistema::Contexto& ctx) {
  // 1. The nested dialog first; its accepted result becomes a sub-line.
  if (pp.hija) {
    // The recursion comes before this level locks the article table, since the nested call locks
    // that table itself.
    modal(*pp.hija, ctx);
    if (pp.hija->cerrado) {
      // The nested draft is taken out of the parent before its result is used, so it is gone
      // whether it was accepted, cancelled or failed to be added. The parent's own dialog is then
      // drawn in the same call.
      std::unique_ptr<Prepartida> hija = std::move(pp.hija);
      if (hija->aceptado) {
        auto articulos = ctx.sistema.articulos->bloquear();
        aceptar_hija(ctx, pp, *articulos, *hija);
      }
    }
  }
  // 2. This dialog, only when no nested one is open.
  if (pp.hija || pp.cerrado) return;
  {
    // Held while the dialog is drawn and its taps are applied. A tap that builds a nested draft
    // takes the ambit and recipe tables after this one, the same order as in `para_articulo`.
    auto articulos = ctx.sistema.articulos->bloquear();
    const std::string id = fmt::format("modal modificadores {}", pp.nivel);
    reg::Ambito a(id);
    controles_ui::modal(*ctx.capas_modal, id, [&] {
      controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { cuerpo_mod(ctx, pp, *articulos); });
    });
  }
  // 3. The cleanup.
  limpiar(pp);
}

}  // namespace paneles::ventas::cuenta::modificadores
