// The catalogue fixture (tests/fixtures/catalogo): every table reads with
// both readers and is written back byte for byte; a few values are checked
// by hand so that a fault shared by the reader and the writer still shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "modelo/ambitos.hpp"
#include "modelo/archivos.hpp"
#include "modelo/articulos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/descuentos.hpp"
#include "modelo/menus.hpp"
#include "modelo/recetas.hpp"
#include "modelo/servicios.hpp"

namespace catalogo_fixture_test {

using namespace modelo;
using librerias::Decimal;

// Binary mode stops the platform from translating line endings, which the byte comparison in
// leer_fixture depends on. A file that does not open records a failure without stopping the test,
// and the result is then an empty string.
std::string archivo(const std::string& nombre) {
  std::ifstream f(std::filesystem::path(QUOVI_FIXTURES) / "catalogo" / nombre, std::ios::binary);
  EXPECT_TRUE(f) << nombre;
  // istreambuf_iterator takes the raw characters, so spaces and newlines of the file are kept; a
  // formatted istream_iterator would skip them.
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

/// Reads the fixture file with both readers, checks that both write it back
/// unchanged, and gives the value read.
template <class T>
T leer_fixture(const std::string& nombre) {
  // The same text is the input of both readers and the expected output of the writer.
  const std::string texto = archivo(nombre);
  auto b = deserializar<T>(texto);
  auto t = deserializar_txt<T>(texto);
  EXPECT_TRUE(b) << nombre << ": " << (b ? "" : b.error());
  EXPECT_TRUE(t) << nombre << ": " << (t ? "" : t.error());
  // The ASSERT_ macros only work in functions returning void, so failures are recorded above with
  // EXPECT_ and the caller goes on with a default T. Leaving here also keeps the lines below from
  // dereferencing a result that holds no value.
  if (!b || !t) return T{};
  // Only the value from deserializar is written out. The one from deserializar_txt is tied to it
  // by the equality that follows, so a difference between the readers shows there and not as a
  // difference in text.
  EXPECT_EQ(serializar(*b), texto) << nombre;
  EXPECT_TRUE(*b == *t) << nombre;
  // What is returned lives inside b and is not itself a local variable, so without std::move the
  // whole table would be copied.
  return std::move(*b);
}

// For literals in the expectations: the parse result is dereferenced unchecked, so the text must
// be a valid decimal.
Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

// The values returned are dropped because the checks happen inside leer_fixture. The list holds
// the thirteen tables that the catalogue index names plus the two indexes; a new table needs a
// line here and a case in the switch of the next test.
TEST(CatalogoFixture, CadaTablaSeReescribeIgual) {
  leer_fixture<articulos::TablaCategorias>("articulos_cat.json");
  leer_fixture<articulos::TablaMedidas>("medidas.json");
  leer_fixture<menus::TablaArticulos>("articulos.json");
  leer_fixture<menus::TablaMenus>("menus.json");
  leer_fixture<recetas::Receta>("recetas.json");
  leer_fixture<descuentos::TablaDescuentos>("descuentos.json");
  leer_fixture<catalogo::TablaTiposPago>("tipos_pago.json");
  leer_fixture<ambitos::TablaModosOrden>("modos_orden.json");
  leer_fixture<ambitos::TablaAmbitos>("ambitos.json");
  leer_fixture<servicios::TablaServExtras>("servicios_extras.json");
  leer_fixture<catalogo::TablaCatImpr>("tipo_impresoras.json");
  leer_fixture<catalogo::TablaCatVid>("tipo_videos.json");
  leer_fixture<archivos::ArbolImagenes>("arbol_imagenes.json");
  leer_fixture<archivos::IndiceCatalogo>("indice_cat.json");
  leer_fixture<archivos::IndiceLocal>("indice_trn.json");
}

// Every table the catalogue index names is a file of the fixture and reads
// as the table of its kind.
TEST(CatalogoFixture, ElIndiceNombraLosArchivosDeCadaTabla) {
  const auto indice = leer_fixture<archivos::IndiceCatalogo>("indice_cat.json");
  // Thirteen is also the number of cases in the switch below, so an index that grows or shrinks
  // fails here first.
  ASSERT_EQ(indice.size(), 13u);
  for (const auto& [tipo, entrada] : indice) {
    // The kind is stored twice, as the key of the map and inside the entry, and the two must
    // agree.
    EXPECT_EQ(entrada.tipo, tipo);
    const std::string texto = archivo(entrada.nom_arch);
    // Starts false so that a kind without a case, which falls to default, is reported by the
    // EXPECT_TRUE after the switch instead of passing unnoticed.
    bool ok = false;
    // deserializar needs its type at compile time while the kind is known only at run time, so
    // each kind is paired with its type by hand. One reader is enough here, since the test above
    // already runs both over these types.
    switch (tipo) {
      case TipoArchivoNube::articulos_cat: ok = deserializar<articulos::TablaCategorias>(texto).has_value(); break;
      case TipoArchivoNube::articulos: ok = deserializar<menus::TablaArticulos>(texto).has_value(); break;
      case TipoArchivoNube::medidas: ok = deserializar<articulos::TablaMedidas>(texto).has_value(); break;
      case TipoArchivoNube::menus: ok = deserializar<menus::TablaMenus>(texto).has_value(); break;
      case TipoArchivoNube::ambitos: ok = deserializar<ambitos::TablaAmbitos>(texto).has_value(); break;
      case TipoArchivoNube::recetas: ok = deserializar<recetas::Receta>(texto).has_value(); break;
      case TipoArchivoNube::modos_orden: ok = deserializar<ambitos::TablaModosOrden>(texto).has_value(); break;
      case TipoArchivoNube::tipos_pago: ok = deserializar<catalogo::TablaTiposPago>(texto).has_value(); break;
      case TipoArchivoNube::tipo_impresoras: ok = deserializar<catalogo::TablaCatImpr>(texto).has_value(); break;
      case TipoArchivoNube::tipo_videos: ok = deserializar<catalogo::TablaCatVid>(texto).has_value(); break;
      case TipoArchivoNube::descuentos: ok = deserializar<descuentos::TablaDescuentos>(texto).has_value(); break;
      case TipoArchivoNube::servicios_extras: ok = deserializar<servicios::TablaServExtras>(texto).has_value(); break;
      case TipoArchivoNube::arbol_imagenes: ok = deserializar<archivos::ArbolImagenes>(texto).has_value(); break;
      default: break;
    }
    EXPECT_TRUE(ok) << entrada.nom_arch;
  }
  EXPECT_EQ(indice.buscar(TipoArchivoNube::medidas)->version_app, "2.0.6");
  EXPECT_EQ(indice.buscar(TipoArchivoNube::arbol_imagenes)->version, "");
}

TEST(CatalogoFixture, ArticulosCategoriasYMedidas) {
  const auto arts = leer_fixture<menus::TablaArticulos>("articulos.json");
  ASSERT_EQ(arts.size(), 7u);
  EXPECT_EQ(arts.en(0).first, 107);  // the order of the file, not of the ids
  EXPECT_EQ(arts.en(1).first, 101);
  // A reference into the table, valid only while arts lives; this is why the table is kept in a
  // local variable.
  const auto& cafe = *arts.buscar(107);
  EXPECT_EQ(cafe.nom_art, "Café de olla");
  // In memory the text has plain quotes and a single backslash before "sin". Comparing it by hand
  // proves that the reader undoes the JSON escapes, which a reader and writer that both left them
  // alone would hide.
  EXPECT_EQ(cafe.descrip_art, "Con canela \"natural\" y piloncillo\\sin azúcar");
  const auto& taco = *arts.buscar(101);
  // Fatal, because the three indexed reads that follow would run past the end of a shorter list.
  ASSERT_EQ(taco.cat_comandas.size(), 3u);
  EXPECT_EQ(taco.cat_comandas[0], Dispositivo::imp(1));
  EXPECT_EQ(taco.cat_comandas[1], Dispositivo::vid(2));
  EXPECT_EQ(taco.cat_comandas[2], Dispositivo::imp(0));
  EXPECT_TRUE(taco.perm_modif_prec_art);
  EXPECT_EQ(taco.p_i_v_art, dec("0.16"));
  EXPECT_EQ(arts.buscar(103)->p_i_v_art.a_texto(), "0.160");  // kept at its scale
  EXPECT_EQ(arts.buscar(102)->p_i2_v_art, dec("0.08"));
  // Measure ids may be negative: the article carries -4, and the measures table read below has an
  // entry under that same key.
  EXPECT_EQ(arts.buscar(105)->med_min_art, -4);

  const auto medidas = leer_fixture<articulos::TablaMedidas>("medidas.json");
  EXPECT_EQ(medidas.buscar(-4)->id_med, -4);
  EXPECT_EQ(medidas.buscar(-4)->abr_med, "porc");
  const auto cats = leer_fixture<articulos::TablaCategorias>("articulos_cat.json");
  // An inactive category stays in the table with its flag off; reading does not filter it out.
  EXPECT_FALSE(cats.buscar(3)->activo);
  EXPECT_EQ(cats.en(0).second.nom, "Tacos");
}

TEST(CatalogoFixture, MenuDeTresNivelesConUnArticuloEnDosCategorias) {
  const auto menus_ = leer_fixture<menus::TablaMenus>("menus.json");
  ASSERT_EQ(menus_.size(), 3u);
  EXPECT_EQ(menus_.en(2).first, "");
  const auto& m = *menus_.buscar("principal");
  EXPECT_EQ(m.nom, "Menú principal");
  ASSERT_EQ(m.elementos.size(), 3u);
  // std::get throws if the element holds the other alternative, and at() throws if the position
  // does not exist. GoogleTest turns either exception into a failure, so the walk down the levels
  // checks kind and position without separate assertions.
  const auto& comida = std::get<menus::Categoria>(m.elementos[0]);
  const auto& tacos = std::get<menus::Categoria>(comida.elementos.at(0));
  const auto& de_la_casa = std::get<menus::Categoria>(tacos.elementos.at(0));
  EXPECT_EQ(de_la_casa.id, "c111");
  const auto& a1 = std::get<menus::Elemento::Articulo>(de_la_casa.elementos.at(0));
  const auto& a2 = std::get<menus::Elemento::Articulo>(tacos.elementos.at(1));
  EXPECT_EQ(a1.id, 101);
  EXPECT_EQ(a2.id, 101);
  // Article 101 costs 25.00 inside category c111 and 22.50 directly under its parent, so the price
  // belongs to the place in the menu and not to the article. Comparing text also pins the two
  // decimals.
  EXPECT_EQ(a1.pu.a_texto(), "25.00");
  EXPECT_EQ(a2.pu.a_texto(), "22.50");
  EXPECT_EQ(std::get<menus::Elemento::Articulo>(tacos.elementos.at(2)).id, -1);
  // This article hangs straight from the menu with no category around it, so the top level may mix
  // both alternatives.
  EXPECT_EQ(std::get<menus::Elemento::Articulo>(m.elementos[2]).pu, dec("10"));
  EXPECT_TRUE(menus_.buscar("temporada")->elementos.empty());
}

TEST(CatalogoFixture, RecetaConCadaClaseDeGrupo) {
  const auto r = leer_fixture<recetas::Receta>("recetas.json");
  ASSERT_EQ(r.articulos.size(), 3u);
  const auto& taco = *r.articulos.buscar(101);
  EXPECT_EQ(taco.subarticulos.en(0).first, 105);
  EXPECT_FALSE(taco.subarticulos.en(0).second.forzoso);
  EXPECT_EQ(*taco.subarticulos.en(0).second.ambitos.buscar(2), dec("2"));
  EXPECT_TRUE(taco.subarticulos.buscar(103)->forzoso);
  // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma inside the list would otherwise split the macro's arguments. The same holds for the
  // other braced values in these tests.
  EXPECT_EQ((std::vector<std::string>{"ga1", ""}), taco.conexiones.ga);
  EXPECT_EQ((std::vector<std::string>{"go1", "go2"}), taco.conexiones.go);
  // The option article 103 has option groups of its own.
  EXPECT_EQ((std::vector<std::string>{"go2"}), r.articulos.buscar(103)->conexiones.go);

  ASSERT_EQ(r.grupo_articulos.size(), 2u);
  // Comparing the optional range with a plain one is false when no range is present, so this
  // checks presence and both ends at once.
  EXPECT_EQ(r.grupo_articulos.buscar("ga1")->fechas, (menus::RangoFechas{"2024-01-01", "2024-12-31"}));
  EXPECT_FALSE(r.grupo_articulos.buscar("")->fechas);

  ASSERT_EQ(r.grupo_opciones.size(), 3u);
  EXPECT_EQ(r.grupo_opciones.en(0).first, "go2");  // not sorted
  const auto& extras = *r.grupo_opciones.buscar("go1");
  EXPECT_EQ(extras.maximo, 2u);
  EXPECT_TRUE(extras.titulo_nota);
  ASSERT_EQ(extras.subarticulos.size(), 3u);
  // Option ids may be negative too, and -3 keeps its place as the third entry.
  EXPECT_EQ(extras.subarticulos.en(2).first, -3);
  const auto& queso = *extras.subarticulos.buscar(104);
  // The price for key 2 sits in the option's ambitos map, apart from cantpu_ambito, whose quantity
  // is still a default Decimal.
  EXPECT_EQ(queso.ambitos.buscar(2)->pu.a_texto(), "12.5");
  EXPECT_EQ(queso.cantpu_ambito.cant, Decimal());
  // 4294967295 is 2^32 - 1, the largest unsigned 32-bit value; passing through a signed 32-bit
  // integer would change it.
  EXPECT_EQ(r.grupo_opciones.buscar("go-inactivo")->maximo, 4294967295u);
  EXPECT_TRUE(r.grupo_opciones.buscar("go2")->nota_ninguno);

  const auto& notas = *r.grupo_notas.buscar("gn1");
  EXPECT_EQ(notas.titulo_publico, "Preparación");
  EXPECT_EQ(notas.fechas, (menus::RangoFechas{"", ""}));
  // The star matters: the map holds booleans, and without it the check would ask whether key 2 was
  // found instead of whether its value is false.
  EXPECT_FALSE(*notas.notas.buscar(1)->ambitos.buscar(2));
  EXPECT_TRUE(notas.notas.buscar(2)->predeterminado);
}

TEST(CatalogoFixture, DescuentosConFechasHorariosYReglas) {
  using namespace librerias::tiempo;
  const auto t = leer_fixture<descuentos::TablaDescuentos>("descuentos.json");
  ASSERT_EQ(t.size(), 4u);
  const auto& martes = *t.buscar(10);
  EXPECT_EQ(martes.tipo, TipoDescuento::G);
  // Optional parts are asserted before they are dereferenced, since reading through an empty
  // optional is undefined.
  ASSERT_TRUE(martes.fechas);
  EXPECT_EQ(martes.fechas->at(1).de, (Fecha{2024, 9, 16}));
  ASSERT_TRUE(martes.horarios);
  EXPECT_EQ(martes.horarios->en(2).first, 0);  // weekday keys in the order read
  EXPECT_EQ(martes.horarios->buscar(4)->at(1).a, (Hora{23, 59, 59, 500'000'000}));
  const auto& reglas = *martes.reglas_agrupacion;
  EXPECT_EQ(reglas.modo_acumulacion.nivel, NivelAcumulacion::Comensal);
  EXPECT_TRUE(reglas.modo_acumulacion.por_articulo());
  EXPECT_EQ(reglas.reglas_extras.at(0).subtipo, SubtipoReglaExtra::Cuenta);
  EXPECT_EQ(reglas.reglas_extras.at(1).valor.a_texto(), "150.00");
  EXPECT_EQ(reglas.grupos.at(0).accion->tipo, TipoAfectacion::DescPorc);
  // The second group has no action while the first has one, so accion must be able to be absent.
  EXPECT_FALSE(reglas.grupos.at(1).accion);

  const auto& cortesia = *t.buscar(11);
  // Absent and empty are different states. Discount 11 has no dates or schedules at all, while
  // discount 12 below has both present with nothing in them; merging the two would change what is
  // written back.
  EXPECT_FALSE(cortesia.fechas);
  EXPECT_FALSE(cortesia.horarios);
  EXPECT_EQ(cortesia.regla_estandar->perspectiva, Perspectiva::Porc);
  EXPECT_EQ(cortesia.prioridad, -2);
  const auto& empleado = *t.buscar(12);
  ASSERT_TRUE(empleado.fechas);
  EXPECT_TRUE(empleado.fechas->empty());
  EXPECT_TRUE(empleado.horarios->empty());
  EXPECT_TRUE(empleado.reglas_agrupacion->modos_orden->empty());
  EXPECT_EQ(t.buscar(13)->id, 99);  // the key, not the id, names the definition
}

TEST(CatalogoFixture, TiposDePagoConYSinIntegracion) {
  const auto t = leer_fixture<catalogo::TablaTiposPago>("tipos_pago.json");
  ASSERT_EQ(t.size(), 6u);
  EXPECT_FALSE(t.buscar(1)->appag);
  EXPECT_EQ(t.buscar(2)->tipo_cambio.a_texto(), "17.2500");
  const auto& tarjeta = *t.buscar(3);
  EXPECT_EQ(tarjeta.tipo, ClasePago::L);
  ASSERT_TRUE(tarjeta.appag);
  EXPECT_EQ(tarjeta.appag->id, "pagos-prueba");
  // The device configuration is JSON held as a string. It is kept as text with its inner quotes
  // unescaped and is not parsed into fields.
  EXPECT_EQ(tarjeta.appag->device_config, "{\"puerto\":8080,\"modo\":\"prueba\"}");
  ASSERT_TRUE(t.buscar(5)->appag);
  // Type 5 has an integration whose fields all equal their defaults, type 1 has none. The reader
  // must not collapse the first case into the second.
  EXPECT_EQ(*t.buscar(5)->appag, catalogo::TipoPagoAppag{});
  EXPECT_EQ(t.buscar(-6)->tipo_cambio, Decimal());
}

TEST(CatalogoFixture, ModosAmbitosServiciosYCategorias) {
  const auto modos = leer_fixture<ambitos::TablaModosOrden>("modos_orden.json");
  EXPECT_TRUE(modos.buscar(3)->tiene_integr);
  EXPECT_FALSE(modos.buscar(4)->activo);
  const auto amb = leer_fixture<ambitos::TablaAmbitos>("ambitos.json");
  EXPECT_EQ((std::vector<std::int32_t>{2, 3}), amb.buscar(2)->mod_ord);
  EXPECT_TRUE(amb.buscar(3)->mod_ord.empty());
  const auto srv = leer_fixture<servicios::TablaServExtras>("servicios_extras.json");
  EXPECT_EQ(srv.buscar(2)->persp, Perspectiva::Porc);
  EXPECT_EQ(srv.buscar(1)->valor_persp.a_texto(), "35.00");
  const auto impr = leer_fixture<catalogo::TablaCatImpr>("tipo_impresoras.json");
  EXPECT_EQ(impr.buscar(-9)->id_tip_impr, -9);
  EXPECT_EQ(impr.buscar(1)->stat_tip_impr, catalogo::ESTADO_CATEGORIA_ACTIVA);
  const auto vid = leer_fixture<catalogo::TablaCatVid>("tipo_videos.json");
  // 255 does not fit in a signed byte, so the status cannot be narrowed to one.
  EXPECT_EQ(vid.buscar(5)->stat_tip_vid, 255);
  const auto imgs = leer_fixture<archivos::ArbolImagenes>("arbol_imagenes.json");
  ASSERT_EQ(imgs.size(), 2u);
  EXPECT_EQ(imgs[0].url, "https://imagenes.invalid/sucursal/articulos/101.png");
}

TEST(CatalogoFixture, IndiceLocalConSusCamposOmitidos) {
  const auto trn = leer_fixture<archivos::IndiceLocal>("indice_trn.json");
  ASSERT_EQ(trn.size(), 5u);
  const auto& cuenta = *trn.buscar("c_0007k2m9x1");
  EXPECT_EQ(cuenta.tipo, TipoArchivoLocal::Cuentas);
  EXPECT_EQ(cuenta.carp, "data\\c\\");  // stored text, not a native path
  // These three fields show what an omitted field reads as: false for the flag, no value for the
  // optional ones.
  EXPECT_FALSE(cuenta.borrar);
  EXPECT_FALSE(cuenta.error);
  EXPECT_FALSE(cuenta.caducidad);
  EXPECT_EQ(trn.buscar("vars")->caducidad, (librerias::tiempo::Fecha{2024, 3, 1}));
  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value. A signed integer or a
  // double on the way would not keep it exactly.
  EXPECT_EQ(trn.buscar("l_0007k2ma00")->version_nube, 18446744073709551615u);
  EXPECT_EQ(trn.buscar("e_0007k2mb00")->error, std::string());  // present though empty
}

}  // namespace
