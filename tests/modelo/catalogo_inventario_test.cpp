// The keyed collections and lists of the catalogue and account records: each has the
// key kind and element type it must have, reads "{}" or "[]" as empty, and
// refuses null even where its field has a default.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/archivos.hpp"
#include "modelo/articulos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/descuentos.hpp"
#include "modelo/menus.hpp"
#include "modelo/recetas.hpp"
#include "modelo/servicios.hpp"

namespace catalogo_inventario_test {

using namespace modelo;
using librerias::Decimal;
using librerias::MapaOrdenado;

// Exact identity, with no conversions allowed: a 64-bit key, or a collection wrapped in an
// optional, counts as different. Used inside static_assert, a mismatch stops the build before any
// test runs.
template <class A, class B>
constexpr bool igual = std::is_same_v<A, B>;

// Maps keyed by a signed 32-bit id.
static_assert(igual<ambitos::TablaAmbitos, MapaOrdenado<std::int32_t, ambitos::Ambito>>);
static_assert(igual<articulos::TablaCategorias, MapaOrdenado<std::int32_t, articulos::Categoria>>);
// decltype on Class::member gives the declared type of the field without needing an object, so
// collections that have no alias can be checked as well.
static_assert(igual<decltype(recetas::PropOpcion::ambitos), MapaOrdenado<std::int32_t, recetas::CantPu>>);
static_assert(igual<catalogo::TablaCatImpr, MapaOrdenado<std::int32_t, catalogo::CatImpr>>);
static_assert(igual<catalogo::TablaCatVid, MapaOrdenado<std::int32_t, catalogo::CatVid>>);
static_assert(igual<catalogo::TablaTiposPago, MapaOrdenado<std::int32_t, catalogo::TipoPago>>);
static_assert(igual<descuentos::TablaDescuentos, MapaOrdenado<std::int32_t, descuentos::Descuento>>);
static_assert(igual<articulos::TablaMedidas, MapaOrdenado<std::int32_t, articulos::Medida>>);
static_assert(igual<menus::TablaArticulos, MapaOrdenado<std::int32_t, menus::Articulo>>);
static_assert(igual<ambitos::TablaModosOrden, MapaOrdenado<std::int32_t, ambitos::ModoOrden>>);
static_assert(igual<decltype(recetas::Receta::articulos), MapaOrdenado<std::int32_t, recetas::PropArticulo>>);
static_assert(igual<decltype(recetas::GrupoNotas::notas), MapaOrdenado<std::int32_t, recetas::PropNota>>);
static_assert(igual<decltype(recetas::GrupoOpciones::subarticulos), MapaOrdenado<std::int32_t, recetas::PropOpcion>>);
static_assert(igual<decltype(recetas::PropArticulo::subarticulos), MapaOrdenado<std::int32_t, recetas::PropSubArticulo>>);
// Articles and article groups share PropSubArticulo as their element, while option groups use
// PropOpcion; changing the shared type affects both.
static_assert(igual<decltype(recetas::GrupoArticulos::subarticulos), MapaOrdenado<std::int32_t, recetas::PropSubArticulo>>);
static_assert(igual<servicios::TablaServExtras, MapaOrdenado<std::int32_t, servicios::ServExtra>>);
// The field name ambitos is used by three records with different values under the same key type:
// CantPu for options, a boolean for notes and Decimal for subarticles.
static_assert(igual<decltype(recetas::PropNota::ambitos), MapaOrdenado<std::int32_t, bool>>);
static_assert(igual<decltype(recetas::PropSubArticulo::ambitos), MapaOrdenado<std::int32_t, Decimal>>);
// Maps keyed by text.
static_assert(igual<decltype(recetas::Receta::grupo_articulos), MapaOrdenado<std::string, recetas::GrupoArticulos>>);
static_assert(igual<decltype(recetas::Receta::grupo_notas), MapaOrdenado<std::string, recetas::GrupoNotas>>);
static_assert(igual<decltype(recetas::Receta::grupo_opciones), MapaOrdenado<std::string, recetas::GrupoOpciones>>);
static_assert(igual<archivos::IndiceLocal, MapaOrdenado<std::string, archivos::IndiceArchivoLocal>>);
static_assert(igual<menus::TablaMenus, MapaOrdenado<std::string, menus::Menu>>);
// Maps with other keys.
static_assert(igual<decltype(descuentos::Descuento::horarios),
                    std::optional<MapaOrdenado<std::uint8_t, std::vector<descuentos::RangoHoras>>>>);
// The key here is the enumeration itself and not its text or number, which is what lets the
// fixture test switch directly on it.
static_assert(igual<archivos::IndiceCatalogo, MapaOrdenado<TipoArchivoNube, archivos::IndiceArchivoNube>>);
static_assert(igual<archivos::VersionesNube, MapaOrdenado<TipoArchivoNube, std::string>>);
// Lists.
static_assert(igual<decltype(descuentos::ReglasAgrupacion::grupos), std::vector<descuentos::Grupo>>);
// The optional around the list keeps a missing field apart from an empty list. The schedules above
// and modos_orden below have the same shape.
static_assert(igual<decltype(descuentos::Descuento::fechas), std::optional<std::vector<descuentos::RangoFechas>>>);
static_assert(igual<decltype(menus::Articulo::cat_comandas), std::vector<Dispositivo>>);
static_assert(igual<decltype(menus::Menu::elementos), std::vector<menus::Elemento>>);
// Menus and categories hold the same element type, and an element can itself be a category; that
// is how the menu tree nests to further levels.
static_assert(igual<decltype(menus::Categoria::elementos), std::vector<menus::Elemento>>);
static_assert(igual<archivos::ArbolImagenes, std::vector<archivos::InfoPic>>);
static_assert(igual<decltype(descuentos::ReglasAgrupacion::reglas_extras), std::vector<descuentos::ReglaExtraAgrupacion>>);
static_assert(igual<decltype(ambitos::Ambito::mod_ord), std::vector<std::int32_t>>);
static_assert(igual<decltype(descuentos::Grupo::arts), std::vector<std::int32_t>>);
static_assert(igual<decltype(descuentos::ReglasAgrupacion::modos_orden), std::optional<std::vector<std::int32_t>>>);
// These strings name keys of the group maps in Receta, as "ga1" does in the fixture, so they must
// have the same type as those keys.
static_assert(igual<decltype(recetas::Conexiones::ga), std::vector<std::string>>);

// The collections of the account record.
namespace cu = basedatos::cuentas;
static_assert(igual<decltype(cu::Cuenta::anulaciones), MapaOrdenado<std::string, cu::Anulacion>>);
// cu::Descuento is the account's own record, distinct from descuentos::Descuento of the catalogue;
// the prefix decides which one is checked.
static_assert(igual<decltype(cu::Cuenta::descuentos), MapaOrdenado<std::string, cu::Descuento>>);
static_assert(igual<decltype(cu::Cuenta::servicios_extras), MapaOrdenado<std::string, cu::ServExtra>>);
static_assert(igual<decltype(cu::Cuenta::pagos), MapaOrdenado<std::string, cu::Pago>>);
static_assert(igual<decltype(cu::Cuenta::partidas), std::vector<cu::Partida>>);
static_assert(igual<decltype(cu::Cuenta::reaperturas), std::vector<cu::Reapertura>>);
static_assert(igual<decltype(cu::Cuenta::traslados_mesa), std::vector<cu::InfoTrasladosMesa>>);
static_assert(igual<decltype(cu::Partida::notas), std::vector<cu::Nota>>);
static_assert(igual<decltype(cu::Partida::descuentos), std::vector<cu::DescuentoPartida>>);
static_assert(igual<decltype(cu::Partida::sub_partidas), std::vector<cu::SubPartida>>);
static_assert(igual<decltype(cu::Partida::traslados), std::vector<cu::InfoTraslados>>);
static_assert(igual<decltype(cu::SubPartida::notas), std::vector<cu::Nota>>);
static_assert(igual<decltype(cu::SubPartida::descuentos), std::vector<cu::DescuentoPartida>>);
// A subitem contains a list of its own type, so the nesting has no fixed depth. std::vector allows
// this because its element type may still be incomplete when the member is declared.
static_assert(igual<decltype(cu::SubPartida::sub_partidas), std::vector<cu::SubPartida>>);

// Runs one collection type through both readers. The first argument is the empty text for its
// kind, the second the words the error message uses for what was expected.
template <class T>
void vacio_y_nulo(std::string_view vacio, std::string_view esperado) {
  // The braced list works only because both readers return the same type for a given T.
  for (const auto& r : {deserializar<T>(vacio), deserializar_txt<T>(vacio)}) {
    // A fatal failure leaves this function only, so the calling test still goes on to the
    // remaining types.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->size(), 0u);
  }
  for (const auto& r : {deserializar<T>("null"), deserializar_txt<T>("null")}) {
    ASSERT_FALSE(r);
    // Column 4 is the last letter of "null". Both readers must give this exact text, so rewording
    // the message in one of them fails here.
    EXPECT_EQ(r.error(), fmt::format("invalid type: null, expected {} at line 1 column 4", esperado));
  }
}

TEST(CatalogoInventario, CadaColeccionLeeVacioYRechazaNull) {
  vacio_y_nulo<ambitos::TablaAmbitos>("{}", "a map");
  vacio_y_nulo<articulos::TablaCategorias>("{}", "a map");
  vacio_y_nulo<catalogo::TablaCatImpr>("{}", "a map");
  vacio_y_nulo<catalogo::TablaCatVid>("{}", "a map");
  vacio_y_nulo<catalogo::TablaTiposPago>("{}", "a map");
  vacio_y_nulo<descuentos::TablaDescuentos>("{}", "a map");
  vacio_y_nulo<articulos::TablaMedidas>("{}", "a map");
  vacio_y_nulo<menus::TablaArticulos>("{}", "a map");
  vacio_y_nulo<ambitos::TablaModosOrden>("{}", "a map");
  vacio_y_nulo<servicios::TablaServExtras>("{}", "a map");
  vacio_y_nulo<menus::TablaMenus>("{}", "a map");
  vacio_y_nulo<archivos::IndiceLocal>("{}", "a map");
  vacio_y_nulo<archivos::IndiceCatalogo>("{}", "a map");
  vacio_y_nulo<archivos::VersionesNube>("{}", "a map");
  // Read on its own here, outside any optional field, so null has nothing to turn into and is
  // refused.
  vacio_y_nulo<descuentos::Horarios>("{}", "a map");
  // From here some types are lists, which need "[]" as the empty text and "a sequence" in the
  // message.
  vacio_y_nulo<archivos::ArbolImagenes>("[]", "a sequence");
  vacio_y_nulo<std::vector<menus::Elemento>>("[]", "a sequence");
  vacio_y_nulo<std::vector<Dispositivo>>("[]", "a sequence");
  // Payments are read both as the values of a keyed map and as the elements of a list, so the
  // outer container alone decides the message.
  vacio_y_nulo<MapaOrdenado<std::string, cu::Pago>>("{}", "a map");
  vacio_y_nulo<std::vector<cu::Pago>>("[]", "a sequence");
}

// Id keys and text keys differ: "0012" is a text key but no id.
TEST(CatalogoInventario, ClavesDeIdYDeTexto) {
  // Text keys are compared as written, so "0012" and "12" stay two entries.
  EXPECT_EQ(deserializar<menus::TablaMenus>(R"({"0012":{"nom":"a"},"12":{"nom":"b"}})").value().size(), 2u);
  // Counting from the brace at column 1, column 4 is the second zero: a digit after a leading zero
  // is refused. The error comes from the key, before its value is read.
  EXPECT_EQ(deserializar<menus::TablaArticulos>(R"({"0012":{}})").error(), "invalid number at line 1 column 4");
  // Column 3 is the plus sign. A key that does not start like a number gets a different message
  // from one that starts well and then goes wrong, as "0012" does.
  EXPECT_EQ(deserializar<descuentos::Horarios>(R"({"+5":[]})").error(),
            "invalid value: expected key to be a number in quotes at line 1 column 3");
}

}  // namespace
