// Payment types, order modes, ambits, service extras and the kitchen
// categories with their integers carried as text.
#include <gtest/gtest.h>

#include <string>

#include "casos.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/servicios.hpp"

namespace catalogo_tablas_test {

using namespace modelo;
using namespace modelo::catalogo;

// Exercises the small catalogue tables: payment types, order modes, ambits, service extras and two
// kitchen categories. Each type is read from object and array forms and compared with its written
// text, or with the exact error and column. The types differ in how strict they are about numbers:
// ids in most tables must be JSON integers, decimals may be numbers or text, and the kitchen
// categories accept integers only as text. A few direct checks cover copying, field lookup, the
// placeholder mode and which modes an ambit covers.
constexpr const char* SIN_APPAG =
    R"({"id":1,"activo":true,"nom":"E","tipo":"F","moneda":"MXN","tipo_cambio":"1","col_fnd":"#FFF","col_txt":"#000","formapago_sat":"01","ver_btn":true,"req_referencia":false,"appag":null})";

TEST(CatalogoTiposPago, LecturaYEscritura) {
  // The first two rows end in the same text: key order is free, tipo may also be written as
  // {"F":null}, the exchange rate may be a number, and a missing appag is written as null. An
  // empty appag object is different from null: it yields an integration whose five texts are all
  // written. An array with one value sets just its id.
  casos::comprobar<TipoPago>({
      {R"({"appag":null,"req_referencia":false,"ver_btn":true,"formapago_sat":"01","col_txt":"#000","col_fnd":"#FFF","tipo_cambio":"1","moneda":"MXN","tipo":"F","nom":"E","activo":true,"id":1})",
       SIN_APPAG},
      {R"({"id":1,"activo":true,"nom":"E","tipo":{"F":null},"moneda":"MXN","tipo_cambio":1,"col_fnd":"#FFF","col_txt":"#000","formapago_sat":"01","ver_btn":true,"req_referencia":false,"x":[{"y":null}]})",
       SIN_APPAG},
      {R"([-7,true,"E","L","MXN",17.5,"","","",true,false,null])",
       R"({"id":-7,"activo":true,"nom":"E","tipo":"L","moneda":"MXN","tipo_cambio":"17.5","col_fnd":"","col_txt":"","formapago_sat":"","ver_btn":true,"req_referencia":false,"appag":null})"},
      {R"([1,true,"E","L","MXN","0","","","",true,false,{}])",
       R"({"id":1,"activo":true,"nom":"E","tipo":"L","moneda":"MXN","tipo_cambio":"0","col_fnd":"","col_txt":"","formapago_sat":"","ver_btn":true,"req_referencia":false,)"
       R"("appag":{"id":"","company_token":"","user_token":"","device_token":"","device_config":""}})"},
      {R"([1,true,"E","L","MXN","-1.50","","","",true,false,["a"]])",
       R"({"id":1,"activo":true,"nom":"E","tipo":"L","moneda":"MXN","tipo_cambio":"-1.50","col_fnd":"","col_txt":"","formapago_sat":"","ver_btn":true,"req_referencia":false,)"
       R"("appag":{"id":"a","company_token":"","user_token":"","device_token":"","device_config":""}})"},
  });
}

TEST(CatalogoTiposPago, Errores) {
  // Reading stops at the first problem, so the repeated nom is reported at column 37 although most
  // fields are still missing. The object form may drop appag, but the array form needs all twelve
  // positions, with null for no integration. Errors inside appag carry the column in the whole
  // input, such as 60 for its repeated id. The variant {"L":0} fails because nothing but null may
  // accompany the name.
  casos::comprobar<TipoPago>({
      {R"({"id":1,"activo":true,"nom":"E","tipo":"F","moneda":"MXN","tipo_cambio":"1","col_fnd":"","col_txt":"","ver_btn":true,"req_referencia":false})",
       "missing field `formapago_sat` at line 1 column 140"},
      {R"({"id":1,"activo":true,"nom":"E","nom":"E"})", "duplicate field `nom` at line 1 column 37"},
      {R"({"id":"7"})", "invalid type: string \"7\", expected i32 at line 1 column 9"},
      {R"({"id":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 16"},
      {R"({"id":1,"activo":true,"nom":"E","tipo":"X","moneda":"MXN"})", "unknown variant `X`, expected `F` or `L` at line 1 column 42"},
      {R"({"id":1,"activo":true,"nom":"E","tipo":{"L":0},"moneda":"MXN"})", "invalid type: integer `0`, expected unit at line 1 column 45"},
      {R"([1,true,"E","L","MXN",17.5,"","","",true,false])", "invalid length 11, expected struct TipoPago with 12 elements at line 1 column 47"},
      {R"([1,true,"E","L","MXN",17.5,"","","",true,false,null,1])", "trailing characters at line 1 column 53"},
      {R"([1,true,"E","L","MXN","0","","","",true,false,{"id":"a","id":"b"}])", "duplicate field `id` at line 1 column 60"},
      {R"([1,true,"E","L","MXN","0","","","",true,false,"a"])",
       "invalid type: string \"a\", expected struct TipoPagoAppag at line 1 column 49"},
      {"7", "invalid type: integer `7`, expected struct TipoPago at line 1 column 1"},
  });
}

TEST(CatalogoTiposPago, CopiaConSuIntegracion) {
  TipoPago t = deserializar<TipoPago>(R"([1,true,"E","L","MXN","1","","","",true,false,{"id":"x","user_token":"u"}])").value();
  TipoPago c = t;
  // The copy must own its integration; if both objects shared one, the original's token would
  // change too.
  c.appag->user_token = "otro";
  EXPECT_EQ(t.appag->user_token, "u");
  // Fields are numbered from zero in declaration order, so appag, the twelfth, is 11. A name that
  // matches no field gives 12, the number of fields; the match is case-sensitive.
  EXPECT_EQ(ident_campo<TipoPago>("appag"), 11u);
  EXPECT_EQ(ident_campo<TipoPago>("APPAG"), 12u);
}

TEST(CatalogoModosYAmbitos, ModoDeOrden) {
  // No field of an order mode has a default, not even the colours, and activo takes true or false
  // but not 1.
  casos::comprobar<ambitos::ModoOrden>({
      {R"([1,true,"a","","",false])", R"({"id":1,"activo":true,"nom":"a","col_fnd":"","col_txt":"","tiene_integr":false})"},
      {R"({"id":1,"activo":true,"nom":"a","col_fnd":"","col_txt":""})", "missing field `tiene_integr` at line 1 column 58"},
      {R"({"id":1,"activo":1})", "invalid type: integer `1`, expected a boolean at line 1 column 18"},
      {R"([1,true,"a","",""])", "invalid length 5, expected struct ModoOrden with 6 elements at line 1 column 18"},
  });
  // The placeholder is inactive, has id 0 and uses black text on white.
  const auto m = ambitos::ModoOrden::marcador();
  EXPECT_EQ(serializar(m), R"({"id":0,"activo":false,"nom":"???","col_fnd":"#FFFFFF","col_txt":"#000000","tiene_integr":false})");
}

TEST(CatalogoModosYAmbitos, Ambito) {
  // mod_ord has to be present even when empty, and null does not count as an empty list. Its
  // entries are JSON integers, so "1" is refused.
  casos::comprobar<ambitos::Ambito>({
      {R"({"id":1,"nom":"a","mod_ord":[]})", R"({"id":1,"nom":"a","mod_ord":[]})"},
      {R"([-1,"a",[3,-4]])", R"({"id":-1,"nom":"a","mod_ord":[3,-4]})"},
      {R"({"id":1,"nom":"a","mod_ord":["1"]})", "invalid type: string \"1\", expected i32 at line 1 column 32"},
      {R"({"id":1,"nom":"a","mod_ord":null})", "invalid type: null, expected a sequence at line 1 column 32"},
      {R"({"id":1,"nom":"a"})", "missing field `mod_ord` at line 1 column 18"},
      {R"([1,"a"])", "invalid length 2, expected struct Ambito with 3 elements at line 1 column 7"},
  });
  // An ambit without order modes covers every mode.
  EXPECT_TRUE((ambitos::Ambito{1, "todos", {}}).aplica_a(5));
  // Once the list has entries, only the modes in it are covered: 3 is in {2, 3} and 5 is not.
  EXPECT_TRUE((ambitos::Ambito{1, "dos", {2, 3}}).aplica_a(3));
  EXPECT_FALSE((ambitos::Ambito{1, "dos", {2, 3}}).aplica_a(5));
}

TEST(CatalogoServicios, ServicioExtra) {
  // The names Monto and Porc must match in case. The value follows the decimal rules, so the
  // number 10 is written as "10", while "12,5" fails because the comma is not a decimal point. A
  // repeated field is refused even after all the required ones have been read.
  casos::comprobar<servicios::ServExtra>({
      {R"({"activo":true,"id_art":1,"editable":false,"persp":"Porc","valor_persp":10})",
       R"({"activo":true,"id_art":1,"editable":false,"persp":"Porc","valor_persp":"10"})"},
      {R"({"activo":true,"id_art":1,"editable":false,"persp":"porc","valor_persp":10})",
       "unknown variant `porc`, expected `Monto` or `Porc` at line 1 column 57"},
      {R"({"activo":true,"id_art":1,"editable":false,"persp":"Monto","valor_persp":true})",
       "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number at line 1 column 77"},
      {R"({"activo":true,"id_art":1,"editable":false,"persp":"Monto","valor_persp":"12,5"})",
       "invalid value: string \"12,5\", expected a Decimal type representing a fixed-point number at line 1 column 79"},
      {R"([true,1,false,"Monto"])", "invalid length 4, expected struct ServExtra with 5 elements at line 1 column 22"},
      {R"({"activo":true,"id_art":1,"editable":false,"persp":"Monto","valor_persp":"1","activo":false})",
       "duplicate field `activo` at line 1 column 85"},
  });
}

// Integers carried as text: an optional sign and digits, leading zeros
// accepted, written back plain.
TEST(CatalogoCategorias, EnterosComoTexto) {
  // The arguments go into the JSON as they are, so the caller supplies the quotes. That lets the
  // same helper build the unquoted 5 that must be rejected.
  const auto impr = [](std::string_view id, std::string_view stat) {
    return fmt::format(R"({{"id_tip_impr":{},"nom_tip_impr":"a","stat_tip_impr":{}}})", id, stat);
  };
  // The digits are converted after the whole string has been read, so errors point at the closing
  // quote: " 5" starts at column 16 and fails at 19. No spaces or decimal point are allowed, and a
  // sign needs a digit after it. The range is that of i32: -2147483648 is kept, and one further in
  // either direction is too small or too large. Writing normalises the text, so "0005" comes back
  // as "5".
  casos::comprobar<CatImpr>({
      {impr(R"("5")", R"("1")"), impr(R"("5")", R"("1")")},
      {impr(R"("+5")", R"("1")"), impr(R"("5")", R"("1")")},
      {impr(R"("0005")", R"("001")"), impr(R"("5")", R"("1")")},
      {impr(R"("-3")", R"("1")"), impr(R"("-3")", R"("1")")},
      {impr(R"("-2147483648")", R"("0")"), impr(R"("-2147483648")", R"("0")")},
      {impr("5", R"("1")"), "invalid type: integer `5`, expected a string at line 1 column 16"},
      {impr(R"(" 5")", R"("1")"), "invalid digit found in string at line 1 column 19"},
      {impr(R"("5 ")", R"("1")"), "invalid digit found in string at line 1 column 19"},
      {impr(R"("5.0")", R"("1")"), "invalid digit found in string at line 1 column 20"},
      {impr(R"("+")", R"("1")"), "invalid digit found in string at line 1 column 18"},
      {impr(R"("")", R"("1")"), "cannot parse integer from empty string at line 1 column 17"},
      {impr(R"("2147483648")", R"("1")"), "number too large to fit in target type at line 1 column 27"},
      {impr(R"("-2147483649")", R"("1")"), "number too small to fit in target type at line 1 column 28"},
      {R"(["1","a"])", "invalid length 2, expected struct CatImpr with 3 elements at line 1 column 9"},
  });
  const auto vid = [](std::string_view stat) {
    return fmt::format(R"({{"id_tip_vid":"1","nom_tip_vid":"a","stat_tip_vid":{}}})", stat);
  };
  // This state is an unsigned byte, from 0 to 255. A plus sign is accepted, but a minus is
  // reported as an invalid digit rather than as a number too small, since the type has no negative
  // values. The last object shows that a repeated field is caught even with an unknown key in
  // between.
  casos::comprobar<CatVid>({
      {vid(R"("0")"), vid(R"("0")")},
      {vid(R"("255")"), vid(R"("255")")},
      {vid(R"("+0")"), vid(R"("0")")},
      {vid(R"("256")"), "number too large to fit in target type at line 1 column 56"},
      {vid(R"("-1")"), "invalid digit found in string at line 1 column 55"},
      {vid("255"), "invalid type: integer `255`, expected a string at line 1 column 54"},
      {R"({"id_tip_vid":"1","nom_tip_vid":"a","stat_tip_vid":"1","x":1,"id_tip_vid":"2"})",
       "duplicate field `id_tip_vid` at line 1 column 73"},
      {R"(["1","a"])", "invalid length 2, expected struct CatVid with 3 elements at line 1 column 9"},
  });
}

}  // namespace
