// Enumerations: unit variants (string and one-key object forms), variants
// with data, variant enumerations over std::variant, the shared
// enumerations with their names and labels.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "casos.hpp"
#include "modelo/enums.hpp"

namespace pruebas_enum {

// A menu element: a category with nested elements, or an article tile.
struct CatMenu;
struct ArtMenu {
  std::int32_t id = 0;
};
// The record's name becomes part of its error texts: "struct " is put before it, which gives
// "expected struct variant Elemento::Articulo".
inline auto descriptor_json(const ArtMenu*) {
  return modelo::registro<ArtMenu>("variant Elemento::Articulo", modelo::requerido("id", &ArtMenu::id));
}
struct Nada : modelo::VarianteUnidad {};
struct Elemento;
// CatMenu and Elemento contain each other. This works because std::vector accepts an element type
// that is still incomplete, provided it is completed before the vector's members are used.
struct CatMenu {
  std::string nom;
  std::vector<Elemento> elementos;
};
// A struct derived from std::variant, unlike an alias, can be declared ahead by name, which the
// recursion through CatMenu needs. The inherited constructors let an Elemento be built straight
// from one of its alternatives.
struct Elemento : std::variant<CatMenu, ArtMenu, Nada> {
  using variant::variant;
};
inline auto descriptor_json(const CatMenu*) {
  return modelo::registro<CatMenu>("Categoria", modelo::requerido("nom", &CatMenu::nom),
                                   modelo::con_defecto("elementos", &CatMenu::elementos));
}
// Names pair with the alternatives of the std::variant by position, so both lists must keep the
// same order. The second argument for "art" is the wording used when its data is missing:
// "expected struct variant" in place of the "newtype variant" seen with Dispositivo.
inline auto descriptor_json(const Elemento*) {
  return modelo::variantes<Elemento>(modelo::variante("cat"), modelo::variante("art", "struct variant"),
                                     modelo::variante("nada"));
}

}  // namespace pruebas_enum

namespace enums_test {

using casos::comprobar;
using namespace modelo;

// Each pair holds an input and its outcome, either the value written back or the error text. A
// variant without data is read from its name or from an object with that one key and null, and is
// written as the plain name. Names match exactly: "p" and "P " are both refused. After the null
// only a closing brace may follow, so a second key fails at the comma, column 10.
TEST(Enumeraciones, SinDato) {
  comprobar<EstadoPago>({
      {"\"P\"", "\"P\""},
      {" \"D\" ", "\"D\""},
      {R"({"P":null})", "\"P\""},
      {R"({ "A" : null })", "\"A\""},
      {R"({"P":1})", "invalid type: integer `1`, expected unit at line 1 column 6"},
      {R"({"P":0})", "invalid type: integer `0`, expected unit at line 1 column 6"},
      {R"({"P":[]})", "invalid type: sequence, expected unit at line 1 column 6"},
      {R"({"P":{}})", "invalid type: map, expected unit at line 1 column 6"},
      {R"({"P":"x"})", "invalid type: string \"x\", expected unit at line 1 column 8"},
      {R"({"P":null,"A":null})", "expected value at line 1 column 10"},
      {R"({"P":null)", "EOF while parsing an object at line 1 column 9"},
      {"{}", "expected value at line 1 column 2"},
      {R"({1:null})", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
      {R"({"p":null})", "unknown variant `p`, expected one of `P`, `A`, `C`, `D` at line 1 column 4"},
      {"\"p\"", "unknown variant `p`, expected one of `P`, `A`, `C`, `D` at line 1 column 3"},
      {"\"\"", "unknown variant ``, expected one of `P`, `A`, `C`, `D` at line 1 column 2"},
      {"\"P \"", "unknown variant `P `, expected one of `P`, `A`, `C`, `D` at line 1 column 4"},
      {"0", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {"[]", "expected value at line 1 column 1"},
      {"true", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  });
  // With two variants the message joins the names with "or"; from three on it says "one of" and
  // lists them.
  comprobar<ClasePago>({{"\"X\"", "unknown variant `X`, expected `F` or `L` at line 1 column 3"}});
  comprobar<Pais>({{"\"ARG\"", "unknown variant `ARG`, expected one of `MEX`, `CRI`, `SLV`, `GTM` at line 1 column 5"},
                   {"\"mex\"", "unknown variant `mex`, expected one of `MEX`, `CRI`, `SLV`, `GTM` at line 1 column 5"}});
  comprobar<Perspectiva>({{"\"porc\"", "unknown variant `porc`, expected `Monto` or `Porc` at line 1 column 6"},
                          {R"({"Porc":null})", "\"Porc\""}});
  comprobar<TipoDescuento>({{"\"g\"", "unknown variant `g`, expected one of `I`, `G`, `C` at line 1 column 3"},
                            {"1", "expected value at line 1 column 1"},
                            {R"({"G":null})", "\"G\""}});
  comprobar<TipoArchivoNube>({{R"({"medidas":null})", "\"medidas\""},
                              {R"({"medidas":1})", "invalid type: integer `1`, expected unit at line 1 column 12"}});
  comprobar<MetodoCom>({{"\"AndrSunmiInnerPrinter\"", "\"AndrSunmiInnerPrinter\""}});
}

// Casts each index from 0 to n - 1 to the enumeration, so n must be the number of variants and
// their values must run from 0 without gaps. Every variant is written, then read back in both its
// forms by the byte reader and the text reader.
template <class E>
void ida_y_vuelta_de_todas(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const E v = static_cast<E>(i);
    const std::string nombre(nombre_variante(v));
    const std::string s = serializar(v);
    EXPECT_EQ(s, "\"" + nombre + "\"");
    for (const std::string& doc : {s, "{\"" + nombre + "\":null}"}) {
      auto b = deserializar<E>(doc);
      auto t = deserializar_txt<E>(doc);
      // A failed ASSERT leaves only this helper, so the calls for the other enumerations still
      // run. It also requires the helper to return void.
      ASSERT_TRUE(b && t) << doc;
      EXPECT_EQ(*b, v);
      EXPECT_EQ(*t, v);
    }
    // The fallback 99 lies above every index used here, the largest being 27, so a name that is
    // not found cannot pass as a match.
    EXPECT_EQ(ident_variante<E>(nombre).value_or(99), i);
  }
  EXPECT_FALSE(ident_variante<E>("?"));
}

TEST(Enumeraciones, CadaVarianteVuelveIgualPorAmbosLectores) {
  ida_y_vuelta_de_todas<TipoDisp>(3);
  ida_y_vuelta_de_todas<Pais>(4);
  ida_y_vuelta_de_todas<MetodoCom>(5);
  ida_y_vuelta_de_todas<ClasePago>(2);
  ida_y_vuelta_de_todas<EstadoPago>(4);
  ida_y_vuelta_de_todas<EstadoPrecuenta>(4);
  ida_y_vuelta_de_todas<EstadoProduccion>(3);
  ida_y_vuelta_de_todas<TipoAfectacion>(3);
  ida_y_vuelta_de_todas<TipoDescuento>(3);
  ida_y_vuelta_de_todas<Perspectiva>(2);
  ida_y_vuelta_de_todas<TipoReglaExtra>(2);
  ida_y_vuelta_de_todas<SubtipoReglaExtra>(6);
  ida_y_vuelta_de_todas<NivelAcumulacion>(2);
  ida_y_vuelta_de_todas<TipoMovimiento>(2);
  ida_y_vuelta_de_todas<TipoNota>(3);
  ida_y_vuelta_de_todas<TipoArchivoLocal>(9);
  ida_y_vuelta_de_todas<EventoLog>(6);
  ida_y_vuelta_de_todas<TipoArchivoNube>(28);
  // The JSON name need not be the enumerator's own: Ninguno is written as "None".
  EXPECT_EQ(nombre_variante(TipoDisp::Ninguno), "None");
  EXPECT_EQ(nombre_variante(TipoArchivoNube::prepagos), "prepagos");
  // Logs is the last of nine, index 8. The fallback 0 differs from 8, so an unknown name would
  // fail here.
  EXPECT_EQ(ident_variante<TipoArchivoLocal>("Logs").value_or(0), 8u);
}

// These variants carry an i32, so the object form is the only one and the bare name is refused.
// The number is taken strictly: the text "3", the float 3.0, null and 2147483648, one past the i32
// maximum, all fail, while negative values pass.
TEST(Enumeraciones, ConDato) {
  comprobar<Dispositivo>({
      {R"({"Imp":3})", R"({"Imp":3})"},
      {R"({ "Imp" : -7 })", R"({"Imp":-7})"},
      {R"({"Vid":2147483647})", R"({"Vid":2147483647})"},
      {"\"Imp\"", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
      {"\"IMP\"", "unknown variant `IMP`, expected `Imp` or `Vid` at line 1 column 5"},
      {R"({"Imp":"3"})", "invalid type: string \"3\", expected i32 at line 1 column 10"},
      {R"({"Imp":3.0})", "invalid type: floating point `3.0`, expected i32 at line 1 column 10"},
      {R"({"Imp":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 17"},
      {R"({"Imp":null})", "invalid type: null, expected i32 at line 1 column 11"},
      {R"({"Imp":3,"Vid":4})", "expected value at line 1 column 9"},
      {R"({"Xyz":3})", "unknown variant `Xyz`, expected `Imp` or `Vid` at line 1 column 6"},
      {"null", "expected value at line 1 column 1"},
      {"3", "expected value at line 1 column 1"},
      {"[]", "expected value at line 1 column 1"},
  });
  // A single bad element fails the whole list, and its column counts from the start of the
  // document: 16 is the closing quote of "Vid".
  comprobar<std::vector<Dispositivo>>({
      {R"([{"Imp":1},{"Vid":4}])", R"([{"Imp":1},{"Vid":4}])"},
      {"[]", "[]"},
      {R"([{"Imp":1},"Vid"])", "invalid type: unit variant, expected newtype variant at line 1 column 16"},
      {"null", "invalid type: null, expected a sequence at line 1 column 4"},
  });
  comprobar<Origen>({{R"({"Mesa":-1})", R"({"Mesa":-1})"}, {R"({"Term":4})", R"({"Term":4})"}});
  EXPECT_EQ(serializar(Dispositivo::imp(-5)), R"({"Imp":-5})");
  // The texto form, a name with its number in parentheses, is separate from the JSON form.
  EXPECT_EQ(texto(Dispositivo::imp(3)), "Imp(3)");
  EXPECT_EQ(texto(Dispositivo::vid(-5)), "Vid(-5)");
  std::string campo;
  // The writer puts its output into the string it was given. serializar_campo adds only the key,
  // the colon and the value, so the braces around them are left to the caller.
  Escritor e(campo);
  serializar_campo(e, "destino", Dispositivo::vid(12));
  EXPECT_EQ(campo, R"("destino":{"Vid":12})");
}

TEST(Enumeraciones, SobreVariantes) {
  using pruebas_enum::Elemento;
  // The first case nests an article and a unit variant inside a category, and shows the output
  // settling on one form: the list [5] comes back as an object with id 5, and the object holding
  // "nada" as its plain name. An object with two variant keys fails at the comma, column 20, once
  // the first variant has been read whole.
  comprobar<std::vector<Elemento>>({
      {R"([{"cat":{"nom":"Bebidas","elementos":[{"art":{"id":4}},"nada"]}},{"art":[5]},{"nada":null}])",
       R"([{"cat":{"nom":"Bebidas","elementos":[{"art":{"id":4}},"nada"]}},{"art":{"id":5}},"nada"])"},
      {R"(["art"])", "invalid type: unit variant, expected struct variant at line 1 column 6"},
      {R"([{"art":null}])", "invalid type: null, expected struct variant Elemento::Articulo at line 1 column 12"},
      {R"([{"art":[]}])", "invalid length 0, expected struct variant Elemento::Articulo with 1 element at line 1 column 10"},
      {R"([{"cat":{"nom":"a"},"art":{"id":1}}])", "expected value at line 1 column 20"},
      {R"([{"nada":1}])", "invalid type: integer `1`, expected unit at line 1 column 10"},
      {R"(["otro"])", "unknown variant `otro`, expected one of `cat`, `art`, `nada` at line 1 column 7"},
  });
}

TEST(Enumeraciones, LecturaDelNombreDeVariante) {
  // As a record with a form of its own reads one, in place at the reader.
  Lector l = Lector::de_texto(R"( "Cortes" "X" )");
  TipoArchivoLocal t{};
  // Reading through Json takes one value and leaves the reader just after it, so a second value
  // may follow. A whole-document read would refuse that as trailing characters.
  ASSERT_TRUE(Json<TipoArchivoLocal>::leer(l, t)) << l.error();
  EXPECT_EQ(static_cast<std::size_t>(t), 6u);
  // Positions count from the start of the text, not of the value: the leading space is column 1,
  // "Cortes" fills 2 to 9, and the closing quote of "X" is column 13.
  ASSERT_FALSE(Json<TipoArchivoLocal>::leer(l, t));
  EXPECT_TRUE(l.error().starts_with("unknown variant `X`, expected one of `Volatil`, `Vars`")) << l.error();
  EXPECT_TRUE(l.error().ends_with(" at line 1 column 13")) << l.error();
}

// Labels are texts apart from the JSON names: AndrSunmiInnerPrinter is stored under its full name
// but labelled "Sunmi". Changing a label therefore leaves the stored form as it is.
TEST(Enumeraciones, Etiquetas) {
  EXPECT_EQ(etiqueta(MetodoCom::RsTcpIp), "MAC");
  EXPECT_EQ(etiqueta(MetodoCom::TcpIpv4), "TCP/IPv4");
  EXPECT_EQ(etiqueta(MetodoCom::WinSis), "Windows");
  EXPECT_EQ(etiqueta(MetodoCom::AndrBluetooth), "Bluetooth");
  EXPECT_EQ(etiqueta(MetodoCom::AndrSunmiInnerPrinter), "Sunmi");
  EXPECT_EQ(etiqueta_fiscal(Pais::MEX), "RFC");
  EXPECT_EQ(etiqueta_fiscal(Pais::SLV), "RFC");
  EXPECT_EQ(etiqueta_fiscal(Pais::CRI), "Cédula");
  EXPECT_EQ(etiqueta_fiscal(Pais::GTM), "NIT/CUI");
}

}  // namespace
