// Records: object and array forms, missing and duplicate fields, defaults,
// undeclared keys, the field-written-only-when-set rule, nested and
// recursive records.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "casos.hpp"
#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace pruebas {

// Two required fields and two working values.
struct ContaArt {
  // The member initialiser is what a new record holds before any field is read, so it must be a
  // harmless value.
  std::int32_t id_art = 0;
  std::string nom;
  librerias::Decimal cant_ord;   // working value
  librerias::Decimal cant_prep;  // working value
};
// The pointer parameter is unnamed and serves just to pick the overload for the type; no record is
// needed to ask for its description. The function lives in the namespace of its type so that
// argument-dependent lookup can find it.
inline auto descriptor_json(const ContaArt*) {
  // The order of this list has three effects: the positions in the array form, the order in which
  // members are written, and the numbers given by ident_campo. Members left out of it, such as
  // cant_ord and cant_prep, are neither read nor written.
  return modelo::registro<ContaArt>("ContaArt", modelo::requerido("id_art", &ContaArt::id_art),
                                    modelo::requerido("nom", &ContaArt::nom));
}

// A required field and a defaulted list.
struct Menu {
  std::string nom;
  std::vector<std::int32_t> elementos;
};
// A defaulted field may be absent, but null is not a way to say so: "elementos":null is refused as
// no sequence.
inline auto descriptor_json(const Menu*) {
  return modelo::registro<Menu>("Menu", modelo::requerido("nom", &Menu::nom),
                                modelo::con_defecto("elementos", &Menu::elementos));
}

// One field: "1 element".
struct Solo {
  bool b = false;
};
inline auto descriptor_json(const Solo*) { return modelo::registro<Solo>("Solo", modelo::requerido("b", &Solo::b)); }

// Four required fields, then three defaulted ones written only when set.
struct IndiceLocal {
  modelo::TipoArchivoLocal tipo = modelo::TipoArchivoLocal::Volatil;
  std::string carp;
  std::uint64_t version_local = 0;
  std::uint64_t version_nube = 0;
  bool borrar = false;
  std::optional<std::string> error;
  std::optional<librerias::tiempo::Fecha> caducidad;
};
// The text given to registro is the name shown in error messages and need not match the C++ type:
// here failures speak of struct IndiceArchivoLocal. omitir_si_defecto affects writing alone, so
// the last three fields are still read when present and still count towards the 7 elements in the
// length message.
inline auto descriptor_json(const IndiceLocal*) {
  using I = IndiceLocal;
  return modelo::registro<I>("IndiceArchivoLocal", modelo::requerido("tipo", &I::tipo), modelo::requerido("carp", &I::carp),
                             modelo::requerido("version_local", &I::version_local),
                             modelo::requerido("version_nube", &I::version_nube),
                             modelo::con_defecto("borrar", &I::borrar).omitir_si_defecto(),
                             modelo::con_defecto("error", &I::error).omitir_si_defecto(),
                             modelo::con_defecto("caducidad", &I::caducidad).omitir_si_defecto());
}

// Every field defaulted: the whole-record default.
struct Direccion {
  std::string calle;
  // This default differs from an empty text on purpose: it shows that an absent field takes the
  // value of the member initialiser and not that of an empty std::string.
  std::string ne = "s/n";
  std::string cp;
};
// With registro_por_defecto a missing field is filled from a default of the whole record, so {}
// and [] are both complete inputs.
inline auto descriptor_json(const Direccion*) {
  return modelo::registro_por_defecto<Direccion>("ParmsFacturacionDireccion", modelo::con_defecto("calle", &Direccion::calle),
                                                 modelo::con_defecto("ne", &Direccion::ne),
                                                 modelo::con_defecto("cp", &Direccion::cp));
}

// A whole-record default that differs from the struct's own defaults.
struct Placeholder {
  std::int32_t id = 0;
  std::string nom;
};
inline Placeholder valor_por_defecto(const Placeholder*) { return {0, "???"}; }
inline auto descriptor_json(const Placeholder*) {
  return modelo::registro_por_defecto<Placeholder>("Placeholder", modelo::con_defecto("id", &Placeholder::id),
                                                   modelo::con_defecto("nom", &Placeholder::nom));
}

// Recursive, with an optional text that must stand in the array form.
struct SubArticulo {
  std::int32_t id_art = 0;
  librerias::Decimal cant;
  librerias::Decimal monto;
  // Optional differs from defaulted in two ways: an empty value is written as null rather than
  // left out, and the array form needs an element in its place, which may be null.
  std::optional<std::string> notas;
  // A vector may name its own enclosing type while that type is still incomplete, which is what
  // lets the record contain itself.
  std::vector<SubArticulo> subarts;
};
// The kinds of field decide what a short list reports. For [1,"2"] the first two are read, monto
// at position 2 can be defaulted, and notas at position 3 cannot, so the length given is 3
// although two elements arrived. Once notas is present, subarts may be missing.
inline auto descriptor_json(const SubArticulo*) {
  using S = SubArticulo;
  return modelo::registro<S>("SubArticulo", modelo::requerido("id_art", &S::id_art), modelo::requerido("cant", &S::cant),
                             modelo::con_defecto("monto", &S::monto), modelo::opcional("notas", &S::notas),
                             modelo::con_defecto("subarts", &S::subarts));
}

// Fields of a base record, a nested record and an optional record.
struct Base {
  // Inherited by Envoltura. There &Envoltura::id has the type of a pointer to a member of Base, so
  // the field helpers must accept a member pointer whose class is a base of the record.
  std::int32_t id = 0;
};
struct Envoltura : Base {
  ContaArt art;
  std::optional<Menu> menu;
  modelo::Dispositivo destino;
};
// Mixes a field from the base, a nested record, an optional record and an enum-like value that
// carries a number, each read by the rules of its own type.
inline auto descriptor_json(const Envoltura*) {
  return modelo::registro<Envoltura>("Envoltura", modelo::requerido("id", &Envoltura::id),
                                     modelo::requerido("art", &Envoltura::art), modelo::opcional("menu", &Envoltura::menu),
                                     modelo::requerido("destino", &Envoltura::destino));
}

}  // namespace pruebas

namespace registro_test {

using casos::comprobar;
using namespace pruebas;

TEST(Registros, FormaDeObjeto) {
  comprobar<ContaArt>({
      {R"({"id_art":12,"nom":"Tacos"})", R"({"id_art":12,"nom":"Tacos"})"},
      {R"({"nom":"Tacos","id_art":12})", R"({"id_art":12,"nom":"Tacos"})"},
      {R"( { "id_art" : 12 , "nom" : "T" } )", R"({"id_art":12,"nom":"T"})"},
      {R"({"id_art":12,"x":{"y":[1,{"z":2}]},"nom":"T"})", R"({"id_art":12,"nom":"T"})"},
      {R"({"id_art":12,"ID_ART":"no","nom":"T"})", R"({"id_art":12,"nom":"T"})"},
      {R"({"\u0069d_art":12,"nom":"T"})", R"({"id_art":12,"nom":"T"})"},
      {R"({"id_art":12,"nomx":1,"no":2,"n\"m":3,"nom":"T"})", R"({"id_art":12,"nom":"T"})"},
      {"{}", "missing field `id_art` at line 1 column 2"},
      {R"({"x":1})", "missing field `id_art` at line 1 column 7"},
      {R"({"id_art":12})", "missing field `nom` at line 1 column 13"},
      {R"({"id_art":12,"id_art":12,"nom":"T"})", "duplicate field `id_art` at line 1 column 21"},
      {R"({"id_art":12,"nom":"T",})", "trailing comma at line 1 column 24"},
      {R"({"id_art":null,"nom":"T"})", "invalid type: null, expected i32 at line 1 column 14"},
      {"null", "invalid type: null, expected struct ContaArt at line 1 column 4"},
      {"5", "invalid type: integer `5`, expected struct ContaArt at line 1 column 1"},
      {"\"5\"", "invalid type: string \"5\", expected struct ContaArt at line 1 column 3"},
      {"true", "invalid type: boolean `true`, expected struct ContaArt at line 1 column 4"},
  });
  // Working values are not read: they hold their defaults.
  auto r = modelo::deserializar<ContaArt>(R"({"id_art":12,"nom":"T","cant_ord":"5"})");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->cant_ord.es_cero());
  // The result is the position in the descriptor. A name that is not declared gives the number of
  // fields, 2 here, and that covers both a change of case and a working value, so compare with the
  // count before using it as an index.
  EXPECT_EQ(modelo::ident_campo<ContaArt>("id_art"), 0u);
  EXPECT_EQ(modelo::ident_campo<ContaArt>("nom"), 1u);
  EXPECT_EQ(modelo::ident_campo<ContaArt>("Nom"), 2u);
  EXPECT_EQ(modelo::ident_campo<ContaArt>("cant_ord"), 2u);
}

// Elements are matched by position, so every required field up to the last one has to be there.
// Too few fail at the closing bracket with the count read; too many fail at the first surplus
// element.
TEST(Registros, FormaDeLista) {
  comprobar<ContaArt>({
      {R"([12,"Tacos"])", R"({"id_art":12,"nom":"Tacos"})"},
      {"[12]", "invalid length 1, expected struct ContaArt with 2 elements at line 1 column 4"},
      {"[]", "invalid length 0, expected struct ContaArt with 2 elements at line 1 column 2"},
      {R"([12,"a",3])", "trailing characters at line 1 column 9"},
      {R"([12,"a",])", "trailing comma at line 1 column 9"},
      {R"([12 "a"])", "expected `,` or `]` at line 1 column 5"},
  });
  // A trailing defaulted field may be left out of the list, so ["x"] is enough, but the empty list
  // still fails because nom is required.
  comprobar<Menu>({
      {R"(["x"])", R"({"nom":"x","elementos":[]})"},
      {R"(["x",[1]])", R"({"nom":"x","elementos":[1]})"},
      {"[]", "invalid length 0, expected struct Menu with 2 elements at line 1 column 2"},
      {R"(["x",[],3])", "trailing characters at line 1 column 9"},
      {R"({"nom":"x"})", R"({"nom":"x","elementos":[]})"},
      {R"({"nom":"x","elementos":null})", "invalid type: null, expected a sequence at line 1 column 27"},
      {R"({"elementos":[]})", "missing field `nom` at line 1 column 16"},
  });
  // With a single field the message says "1 element", in the singular.
  comprobar<Solo>({
      {"[true]", R"({"b":true})"},
      {"[]", "invalid length 0, expected struct Solo with 1 element at line 1 column 2"},
  });
  // The count is the position of the first field that needs a value.
  comprobar<SubArticulo>({
      {"[1]", "invalid length 1, expected struct SubArticulo with 5 elements at line 1 column 3"},
      {R"([1,"2"])", "invalid length 3, expected struct SubArticulo with 5 elements at line 1 column 7"},
      {R"([1,"2","3"])", "invalid length 3, expected struct SubArticulo with 5 elements at line 1 column 11"},
      {R"([1,"2","3",null])", R"({"id_art":1,"cant":"2","monto":"3","notas":null,"subarts":[]})"},
  });
}

// Values equal to their default disappear on writing: borrar false, and error given as null, are
// both dropped, while error "e" and borrar true stay. The required fields are written whatever
// they hold. The date is normalised on the way, from 2025-8-1 to 2025-08-01. Four elements are the
// least the array form takes, as the first four fields are required.
TEST(Registros, CampoEscritoSoloCuandoDifiereDeSuDefecto) {
  comprobar<IndiceLocal>({
      {R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2})",
       R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2})"},
      {R"({"tipo":"Cuentas","carp":"c","version_local":3,"version_nube":2,"borrar":true,"caducidad":"2025-8-1","error":null})",
       R"({"tipo":"Cuentas","carp":"c","version_local":3,"version_nube":2,"borrar":true,"caducidad":"2025-08-01"})"},
      {R"(["Cuentas","c",3,2])", R"({"tipo":"Cuentas","carp":"c","version_local":3,"version_nube":2})"},
      {R"(["Cuentas","c",3,2,false,"e"])", R"({"tipo":"Cuentas","carp":"c","version_local":3,"version_nube":2,"error":"e"})"},
      {R"(["Cuentas","c",3])", "invalid length 3, expected struct IndiceArchivoLocal with 7 elements at line 1 column 17"},
      {R"({"tipo":"Cuentas","carp":"c","version_local":3,"version_nube":2,"borrar":null})",
       "invalid type: null, expected a boolean at line 1 column 77"},
      {R"({"tipo":"Cuentas","carp":"c","version_local":-3,"version_nube":2})",
       "invalid value: integer `-3`, expected u64 at line 1 column 47"},
  });
}

// An empty object or list is a valid record here, in contrast with Menu. Null is still refused,
// both for the record and for one of its fields.
TEST(Registros, DefectoDelRegistroEntero) {
  comprobar<Direccion>({
      {"{}", R"({"calle":"","ne":"s/n","cp":""})"},
      {"[]", R"({"calle":"","ne":"s/n","cp":""})"},
      {R"(["Reforma"])", R"({"calle":"Reforma","ne":"s/n","cp":""})"},
      {R"({"cp":"01000"})", R"({"calle":"","ne":"s/n","cp":"01000"})"},
      {R"({"cp":"1","cp":"1"})", "duplicate field `cp` at line 1 column 14"},
      {R"({"cp":null})", "invalid type: null, expected a string at line 1 column 10"},
      {R"(["a","b","c","d"])", "trailing characters at line 1 column 14"},
      {"null", "invalid type: null, expected struct ParmsFacturacionDireccion at line 1 column 4"},
  });
  // The default is applied field by field: with {"id":4} the id comes from the input and nom still
  // comes from valor_por_defecto.
  comprobar<Placeholder>({
      {"{}", R"({"id":0,"nom":"???"})"},
      {R"({"id":4})", R"({"id":4,"nom":"???"})"},
  });
  // The same defaults are available without reading any text, and they must agree with what
  // reading {} gives.
  EXPECT_EQ(modelo::por_defecto<Placeholder>().nom, "???");
  EXPECT_EQ(modelo::por_defecto<Direccion>().ne, "s/n");
}

// The object and array forms can be mixed at different depths: the innermost record is the list
// [3,"1",0,"n"] inside two objects. Decimals are taken as numbers or as texts but written as
// texts, so "cant":1 comes back as "1". An error in a nested record names that record's missing
// field and the position in the whole text, byte 44.
TEST(Registros, AnidadosYRecursivos) {
  comprobar<SubArticulo>({
      {R"({"id_art":1,"cant":1,"subarts":[{"id_art":2,"cant":"0.5","subarts":[[3,"1",0,"n"]]}]})",
       R"({"id_art":1,"cant":"1","monto":"0","notas":null,"subarts":[{"id_art":2,"cant":"0.5","monto":"0","notas":null,)"
       R"("subarts":[{"id_art":3,"cant":"1","monto":"0","notas":"n","subarts":[]}]}]})"},
      {R"({"id_art":1,"cant":1,"subarts":[{"id_art":2}]})", "missing field `cant` at line 1 column 44"},
  });
  // For the optional record, absent and null mean the same and are written as null. Anything else
  // has to be a valid Menu, so [] fails for lack of nom instead of counting as no menu. A record
  // that is not optional, such as art, refuses null.
  comprobar<Envoltura>({
      {R"({"id":1,"art":[5,"a"],"menu":null,"destino":{"Vid":2}})",
       R"({"id":1,"art":{"id_art":5,"nom":"a"},"menu":null,"destino":{"Vid":2}})"},
      {R"({"id":1,"art":[5,"a"],"destino":{"Vid":2}})", R"({"id":1,"art":{"id_art":5,"nom":"a"},"menu":null,"destino":{"Vid":2}})"},
      {R"({"id":1,"art":[5,"a"],"menu":["m"],"destino":{"Imp":-2}})",
       R"({"id":1,"art":{"id_art":5,"nom":"a"},"menu":{"nom":"m","elementos":[]},"destino":{"Imp":-2}})"},
      {R"({"id":1,"art":[5,"a"],"menu":[],"destino":{"Vid":2}})",
       "invalid length 0, expected struct Menu with 2 elements at line 1 column 31"},
      {R"({"id":1,"art":[5,"a"],"menu":5,"destino":{"Vid":2}})",
       "invalid type: integer `5`, expected struct Menu at line 1 column 30"},
      {R"({"id":1,"art":null,"destino":{"Vid":2}})", "invalid type: null, expected struct ContaArt at line 1 column 18"},
  });
}

TEST(Registros, UnErrorNoDejaUnRegistroAMedias) {
  // A failed read gives no value at all; the caller keeps what it had.
  Menu anterior{"viejo", {1}};
  // Fails on the second list element, after nom and the 1 were already read. The reader gives a
  // new value rather than filling one passed in, which is why the caller's own record cannot end
  // up half changed.
  auto r = modelo::deserializar<Menu>(R"({"nom":"nuevo","elementos":[1,"x"]})");
  ASSERT_FALSE(r);
  EXPECT_EQ(anterior.nom, "viejo");
}

}  // namespace

namespace lanza {
// A record with a form of its own whose reader throws.
struct Terco {};
}  // namespace lanza
// Types without a descriptor join in by specialising this template. The specialisation must stand
// before the first use that needs it, so it precedes the test below.
template <>
struct modelo::Json<lanza::Terco> {
  // Throws instead of returning false, and consumes nothing of the element, which fixes the
  // position expected in the test.
  static bool leer(Lector&, lanza::Terco&) { throw std::runtime_error("sin memoria"); }
  static void escribir(Escritor& e, const lanza::Terco&) { e.nulo(); }
};

namespace registro_test {
// Callers look at the result and need no try block: an exception thrown by a type's own reader
// leaves deserializar as an ordinary error.
TEST(Registros, UnaExcepcionDentroDeLaLecturaSeVuelveError) {
  auto r = modelo::deserializar<std::vector<lanza::Terco>>("[1]");
  ASSERT_FALSE(r);
  // The exception's own text is kept and the current position is added. Only the opening bracket
  // had been consumed, hence column 1.
  EXPECT_EQ(r.error(), "sin memoria at line 1 column 1");
}
}  // namespace
