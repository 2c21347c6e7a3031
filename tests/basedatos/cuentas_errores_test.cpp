// Reading errors of the account records, with their exact texts and places:
// missing and repeated keys, short arrays, values of the wrong kind, numbers
// carried as text, names that are no variant, stamps and dates that do not
// parse, and the depth limit reached through nested sub-lines.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "basedatos/cuentas.hpp"
#include "cuentas_apoyo.hpp"

namespace cuentas_errores_test {

using namespace basedatos::cuentas;
using basedatos::Montos;
using basedatos::Responsable;
using basedatos::TasasImpuestos;

// One row of a table of readings. A plain function pointer lets readers of different record types
// share a table, since each instantiation has the same signature.
struct Caso {
  std::string (*leer)(std::string_view);  // the reader under test; "" when it read
  const char* entrada;
  const char* error;
};

// Turns a reading into text: the error, or an empty string on success. A row whose expected error
// is "" therefore states that the input must be accepted.
template <class T>
std::string leer_bytes(std::string_view j) {
  auto r = modelo::deserializar<T>(j);
  return r ? std::string() : r.error();
}
// The same through the second reader, deserializar_txt, so both can be held to identical messages
// and columns.
template <class T>
std::string leer_texto(std::string_view j) {
  auto r = modelo::deserializar_txt<T>(j);
  return r ? std::string() : r.error();
}

// A stamp, amounts and rates that read, for building larger records.
constexpr const char* R = R"({"fecha":"2025-03-07","hora":"13:05:09","usu":1,"trm":2})";

// Replaces each $R with the stamp R. The search restarts from the beginning every time and ends
// because R itself contains no $R. Expected columns count the expanded text: R is 56 characters,
// so {"registro":$R} closes at column 12 + 56 + 1 = 69.
std::string con(std::string texto) {
  for (std::size_t p; (p = texto.find("$R")) != std::string::npos;) texto.replace(p, 2, R);
  return texto;
}

// Uses a non-fatal check, so one wrong row does not hide the later ones, and prints the expanded
// input, the text the columns refer to.
void revisar(const Caso* casos, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::string entrada = con(casos[i].entrada);
    EXPECT_EQ(casos[i].leer(entrada), casos[i].error) << entrada;
  }
}

TEST(CuentasErrores, Cuenta) {
  // Places follow the kind of error: a scalar of the wrong kind at its last character, a sequence
  // or map at its opening sign, a repeated key at its closing quote, a short array or missing key
  // at the closing sign. For example, in {"pagos":[]} the bracket is column 10. A key may be
  // absent but not null, and tipo in a cancellation is signed, so -1 reads.
  const Caso casos[] = {
      // Every key may be left out, but a null is no default.
      {leer_bytes<Cuenta>, R"({"nom":"a","nom":"a"})", "duplicate field `nom` at line 1 column 16"},
      {leer_bytes<Cuenta>, R"({"nom":null})", "invalid type: null, expected a string at line 1 column 11"},
      {leer_bytes<Cuenta>, R"({"registro":null})", "invalid type: null, expected struct Responsable at line 1 column 16"},
      {leer_bytes<Cuenta>, R"({"partidas":null})", "invalid type: null, expected a sequence at line 1 column 16"},
      {leer_bytes<Cuenta>, R"({"pagos":[]})", "invalid type: sequence, expected a map at line 1 column 10"},
      // Numbers keep their kinds; numbers carried as text are refused.
      {leer_bytes<Cuenta>, R"({"folio":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
      {leer_bytes<Cuenta>, R"({"folio":"5"})", "invalid type: string \"5\", expected u64 at line 1 column 12"},
      {leer_bytes<Cuenta>, R"({"ms":"12"})", "invalid type: string \"12\", expected i32 at line 1 column 10"},
      {leer_bytes<Cuenta>, R"({"ms":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 16"},
      {leer_bytes<Cuenta>, R"({"num_comensales":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 21"},
      {leer_bytes<Cuenta>, R"({"num_impr":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
      {leer_bytes<Cuenta>, R"({"total":true})", "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number at line 1 column 13"},
      {leer_bytes<Cuenta>, R"({"total":"12,5"})", "invalid value: string \"12,5\", expected a Decimal type representing a fixed-point number at line 1 column 15"},
      {leer_bytes<Cuenta>, R"({"dob":"2025-02-30"})", "input is out of range at line 1 column 19"},
      {leer_bytes<Cuenta>, "42", "invalid type: integer `42`, expected struct Cuenta at line 1 column 2"},
      {leer_bytes<Cuenta>, R"("cuenta")", "invalid type: string \"cuenta\", expected struct Cuenta at line 1 column 8"},
      {leer_bytes<Cuenta>, R"({"id":"x"} x)", "trailing characters at line 1 column 12"},
      {leer_bytes<Cuenta>, "{\"nom\":\"\xff\"}", "invalid unicode code point at line 1 column 9"},
      {leer_bytes<Cuenta>, R"({"precuenta":[1,"a","b","c","2025-03-07 13:45:00"]})",
       "invalid length 6, expected struct Precuenta with 8 elements at line 1 column 50"},
      {leer_bytes<Cuenta>, R"({"reaperturas":[{"motivo":"x"}]})", "missing field `registro` at line 1 column 30"},
      {leer_bytes<Cuenta>, R"({"traslados_mesa":[[$R,2147483648,"x"]]})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 87"},
      {leer_bytes<Cuenta>, R"({"anulaciones":{"A1":{"id":"A1","tipo":-1,"motivo":"x","registro":$R}}})", ""},
      {leer_bytes<Cuenta>, R"({"anulaciones":{"A1":["A1",1,"x"]}})",
       "invalid length 3, expected struct Anulacion with 4 elements at line 1 column 33"},
  };
  revisar(casos, std::size(casos));
  // A 34th value of the array form.
  EXPECT_EQ(leer_bytes<Cuenta>(R"(["x",false,"2025-01-01",0,"","",false,0,"",0,0,)" + std::string(R) +
                               R"(,null,"0","0","0","0","0","0","0","0","0",false,[],{},{},{},{},[],[],null,false,false,1])"),
            "trailing characters at line 1 column 190");
}

// A line has two trailing values that behave differently in array form: the nineteenth, its
// cancellation, may be null but must be present, while the twentieth, its transfers, may be left
// out and becomes empty.
TEST(CuentasErrores, LineasYNotas) {
  const std::string montos = R"({"subtotal":"0","desc":"0","total":"0","imp1":"0","imp2":"0"})";
  const std::string tasas = R"({"imp1":"0","imp2":"0"})";
  // 18 values of a line: the optional cancellation must be there.
  const std::string dieciocho = R"(["L1","2025-03-07",true,1,"1","1",1,"1",)" + tasas + "," + montos + "," + R +
                                R"(,1,"",1,1,[],[],[])";
  EXPECT_EQ(leer_bytes<Partida>(dieciocho + "]"),
            "invalid length 18, expected struct Partida with 20 elements at line 1 column 201");
  auto diecinueve = modelo::deserializar<Partida>(dieciocho + ",null]");
  ASSERT_TRUE(diecinueve) << diecinueve.error();
  EXPECT_TRUE(diecinueve->traslados.empty());
  EXPECT_FALSE(diecinueve->anulacion);
  // With null and [] added the line has its twenty values; the next one, at column 210, is
  // surplus.
  EXPECT_EQ(leer_bytes<Partida>(dieciocho + ",null,[],1]"), "trailing characters at line 1 column 210");

  // Errors inside a nested value are placed there, not at the end of the record: the rates object
  // lacking imp2 closes at column 29, one before the outer bracket. Variant names are case
  // sensitive, so manual is not Manual.
  const Caso casos[] = {
      {leer_bytes<Nota>, R"({"tipo":"manual","id_gn":"","texto":""})",
       "unknown variant `manual`, expected one of `Manual`, `Sistema`, `Grupo` at line 1 column 16"},
      {leer_bytes<Nota>, R"({"tipo":{"Grupo":1},"id_gn":"","texto":""})", "invalid type: integer `1`, expected unit at line 1 column 18"},
      {leer_bytes<Nota>, R"({"tipo":{"Grupo":null},"id_gn":"g","texto":"t"})", ""},
      {leer_bytes<Nota>, R"({"tipo":"Manual","texto":""})", "missing field `id_gn` at line 1 column 28"},
      {leer_bytes<Nota>, R"(["Manual",""])", "invalid length 2, expected struct Nota with 3 elements at line 1 column 13"},
      {leer_bytes<Nota>, R"("Manual")", "invalid type: string \"Manual\", expected struct Nota at line 1 column 8"},
      {leer_bytes<InfoTraslados>, R"({"registro":$R})", "missing field `id_c_org` at line 1 column 69"},
      {leer_bytes<DescuentoPartida>, R"([true,"a","b","1","1"])",
       "invalid length 5, expected struct DescuentoPartida with 6 elements at line 1 column 22"},
      // Six values whose last is null fail on the decimal, not on the length.
      {leer_bytes<DescuentoPartida>, R"([true,"a","b","1","1",null])",
       "invalid type: null, expected a Decimal type representing a fixed-point number at line 1 column 26"},
      {leer_bytes<SubPartida>, R"(["S",1,"1",1,"0",{"imp1":"0"}])", "missing field `imp2` at line 1 column 29"},
      {leer_bytes<SubPartida>, R"(["S",1,"1",1,"0",["0","0"],["0","0","0","0","0"],false,"",[],[]])",
       "invalid length 11, expected struct SubPartida with 12 elements at line 1 column 64"},
  };
  revisar(casos, std::size(casos));

  // A line object without comensal, without notas, or with comensal -1.
  Partida p;
  // Starting from a written default line gives a complete object, so each case below differs from
  // a readable one in a single key.
  const std::string linea = modelo::serializar(p);
  // Cuts from one key up to the start of the next, comma included. The second key must directly
  // follow the first in the written order, or the keys between them would vanish too.
  auto sin = [&](const std::string& clave, const std::string& siguiente) {
    const auto a = linea.find("\"" + clave + "\"");
    const auto b = linea.find("\"" + siguiente + "\"");
    return linea.substr(0, a) + linea.substr(b);
  };
  // rfind with position 0 tests for a prefix. The column is left out because it depends on the
  // length of the whole default line.
  EXPECT_EQ(leer_bytes<Partida>(sin("comensal", "tiempo")).rfind("missing field `comensal` at", 0), 0u);
  EXPECT_EQ(leer_bytes<Partida>(sin("notas", "descuentos")).rfind("missing field `notas` at", 0), 0u);
  std::string negativo = linea;
  // The 12 characters replaced are "comensal":0 with its quotes, so this relies on the default
  // being 0. The field is unsigned, and -1 must be refused instead of wrapping to a large number.
  negativo.replace(negativo.find("\"comensal\":0"), 12, "\"comensal\":-1");
  EXPECT_EQ(leer_bytes<Partida>(negativo).rfind("invalid value: integer `-1`, expected u32 at", 0), 0u);
}

TEST(CuentasErrores, DescuentosYServiciosExtras) {
  // Lacks respon_can, which an object may omit, and uses -1 to show that id_dsc is signed.
  const std::string descuento = R"({"activo":true,"id_trans":"T","id_dsc":-1,"nom":"n","es_manual":false,"descr":"",)"
                                R"("tipo":"C","persp":"Monto","valor_persp":"15.00","monto":"0","registro":$R})";
  auto d = modelo::deserializar<Descuento>(con(descuento));
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->id_dsc, -1);
  EXPECT_FALSE(d->respon_can);
  // The missing cancellation comes back as an explicit null in last place; everything else is
  // written exactly as it was read.
  EXPECT_EQ(modelo::serializar(*d),
            con(R"({"activo":true,"id_trans":"T","id_dsc":-1,"nom":"n","es_manual":false,"descr":"",)"
                R"("tipo":"C","persp":"Monto","valor_persp":"15.00","monto":"0","registro":$R,"respon_can":null})"));

  // In the first row the unknown key x is skipped with its nested value, and the missing descr is
  // reported at the final brace. The wording depends on the number of variants: two are joined
  // with "or", three or more are listed after "one of". As with discounts, a service charge in
  // array form needs its cancellation value, even if null: nine values fail and ten read.
  const Caso casos[] = {
      {leer_bytes<Descuento>, R"({"activo":true,"id_trans":"T","id_dsc":1,"nom":"n","es_manual":false,)"
                              R"("tipo":"C","persp":"Monto","valor_persp":"1","monto":"0","registro":$R,"x":[{}]})",
       "missing field `descr` at line 1 column 203"},
      {leer_bytes<Descuento>, R"({"tipo":"X"})", "unknown variant `X`, expected one of `I`, `G`, `C` at line 1 column 11"},
      {leer_bytes<Descuento>, R"({"persp":"porc"})", "unknown variant `porc`, expected `Monto` or `Porc` at line 1 column 15"},
      {leer_bytes<Descuento>, R"([true,"T",1,"n",false,"","I","Porc","10","0",$R])",
       "invalid length 11, expected struct Descuento with 12 elements at line 1 column 102"},
      {leer_bytes<Descuento>, R"({"activo":1})", "invalid type: integer `1`, expected a boolean at line 1 column 11"},
      {leer_bytes<ServExtra>, R"({"id_srvex":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 22"},
      {leer_bytes<ServExtra>, R"({"id_srvex":"3"})", "invalid type: string \"3\", expected i32 at line 1 column 15"},
      {leer_bytes<ServExtra>, R"([true,-1,900,1,"Porc","10",["0.16","0"],["0","0","0","0","0"],$R])",
       "invalid length 9, expected struct ServExtra with 10 elements at line 1 column 119"},
      {leer_bytes<ServExtra>, R"([true,-1,900,1,"Porc","10",["0.16","0"],["0","0","0","0","0"],$R,null])", ""},
      {leer_bytes<ServExtra>, "[]", "invalid length 0, expected struct ServExtra with 10 elements at line 1 column 2"},
      {leer_bytes<ServExtra>, "null", "invalid type: null, expected struct ServExtra at line 1 column 4"},
  };
  revisar(casos, std::size(casos));
}

TEST(CuentasErrores, SelloMontosYTasas) {
  // Reading stops at the first bad value: 2024-02-30 fails at column 21, before the hour is looked
  // at. Hour 24 is out of range, not midnight of the next day. A number where a date or time
  // belongs gets its own expected text, "a formatted date string" or "a formatted time string".
  // Amounts and rates have no defaults, so each key must be there in either form.
  const Caso casos[] = {
      {leer_bytes<Responsable>, R"({"fecha":"2025-01-05","hora":"14:03:09","usu":1})", "missing field `trm` at line 1 column 48"},
      {leer_texto<Responsable>, R"({"fecha":"2025-01-05","hora":"14:03:09","usu":1})", "missing field `trm` at line 1 column 48"},
      {leer_bytes<Responsable>, R"({"usu":1,"usu":1})", "duplicate field `usu` at line 1 column 14"},
      {leer_bytes<Responsable>, R"({"fecha":"2024-02-30","hora":"1:00","usu":1,"trm":1})", "input is out of range at line 1 column 21"},
      {leer_bytes<Responsable>, R"({"fecha":"2024-02-03","hora":"24:00:00","usu":1,"trm":1})", "input is out of range at line 1 column 39"},
      {leer_bytes<Responsable>, R"({"fecha":20240203})", "invalid type: integer `20240203`, expected a formatted date string at line 1 column 17"},
      {leer_bytes<Responsable>, R"({"hora":null})", "invalid type: null, expected a formatted time string at line 1 column 12"},
      {leer_bytes<Responsable>, R"({"usu":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 17"},
      {leer_bytes<Responsable>, R"({"usu":"1"})", "invalid type: string \"1\", expected i32 at line 1 column 10"},
      {leer_bytes<Responsable>, R"({"trm":2.5})", "invalid type: floating point `2.5`, expected i32 at line 1 column 10"},
      {leer_bytes<Responsable>, R"(["2024-02-03","23:00:00",1])", "invalid length 3, expected struct Responsable with 4 elements at line 1 column 27"},
      {leer_bytes<Responsable>, R"(["2024-02-03","23:00:00",1,2,3])", "trailing characters at line 1 column 30"},
      {leer_bytes<Responsable>, "7", "invalid type: integer `7`, expected struct Responsable at line 1 column 1"},
      {leer_bytes<Montos>, R"(["1","2","3","4"])", "invalid length 4, expected struct Montos with 5 elements at line 1 column 17"},
      {leer_bytes<Montos>, R"(["1","2","3","4","5"])", ""},
      {leer_bytes<Montos>, R"({"subtotal":"1","total":"1","imp1":"0","imp2":"0"})", "missing field `desc` at line 1 column 50"},
      {leer_bytes<TasasImpuestos>, R"({"imp2":"0"})", "missing field `imp1` at line 1 column 12"},
      {leer_bytes<TasasImpuestos>, R"(["0.16"])", "invalid length 1, expected struct TasasImpuestos with 2 elements at line 1 column 8"},
      {leer_bytes<TasasImpuestos>, "true", "invalid type: boolean `true`, expected struct TasasImpuestos at line 1 column 4"},
  };
  revisar(casos, std::size(casos));
}

TEST(CuentasErrores, PagosEnAmbosLectores) {
  // Stops after store_id, so trans_canc_js is the missing key and the final brace is column 284
  // once the stamp is expanded.
  const std::string pago = con(R"({"id":"P1","dob":"2025-03-07","estado":"A","tipo":1,"nat":"F","corte":"K1",)"
                               R"("registro":$R,"venta":"1","prop":"0","cambio":"0","moneda":"MXN","tipo_cambio":"1",)"
                               R"("refer":"","nombre":"","formapago_sat":"01","trans_js":"","store_id":""})");
  // Both readers run through the same expectations, so a change that makes their messages or
  // columns differ fails here for one of them.
  for (auto leer : {leer_bytes<Pago>, leer_texto<Pago>}) {
    EXPECT_EQ(leer(pago), "missing field `trans_canc_js` at line 1 column 284");
    EXPECT_EQ(leer(R"({"estado":"a"})"), "unknown variant `a`, expected one of `P`, `A`, `C`, `D` at line 1 column 13");
    // The variant name is also checked when it arrives as the key of an object. The extra opening
    // brace moves its closing quote from column 13 to 14.
    EXPECT_EQ(leer(R"({"estado":{"X":null}})"), "unknown variant `X`, expected one of `P`, `A`, `C`, `D` at line 1 column 14");
    EXPECT_EQ(leer(R"({"nat":"f"})"), "unknown variant `f`, expected `F` or `L` at line 1 column 10");
    EXPECT_EQ(leer(R"({"tipo":2147483648})"), "invalid value: integer `2147483648`, expected i32 at line 1 column 18");
    // An empty text has to be written as ""; neither null nor a number is converted.
    EXPECT_EQ(leer(R"({"refer":null})"), "invalid type: null, expected a string at line 1 column 13");
    EXPECT_EQ(leer(R"({"refer":5})"), "invalid type: integer `5`, expected a string at line 1 column 10");
    EXPECT_EQ(leer(R"(["P1"])"),
              "invalid length 1, expected struct Pago with 19 elements at line 1 column 6");
    EXPECT_EQ(leer("[]"), "invalid length 0, expected struct Pago with 19 elements at line 1 column 2");
    EXPECT_EQ(leer("\"P1\""), "invalid type: string \"P1\", expected struct Pago at line 1 column 4");
  }
}

TEST(CuentasErrores, PrecuentaDeLaCuenta) {
  // The creation time needs a space between date and time, so the T form fails at its closing
  // quote, column 90. tipo_pago is missing from these rows without being reported, because it has
  // a default. This also explains the length in the last row: five values are given, the sixth is
  // the one with the default, and the count 6 is reached before the next required value is found
  // missing.
  const Caso casos[] = {
      {leer_bytes<Precuenta>, R"({"id_prc":1,"nom_appex":"a","nom_c":"b","nom_cli":"c","fecha_creado":"2025-03-07T21:04:09",)"
                              R"("dir_entrega":"","notas":""})",
       "Formato DateTime incorrecto: input contains invalid characters at line 1 column 90"},
      {leer_bytes<Precuenta>, R"({"id_prc":1,"nom_appex":"a","nom_c":"b","nom_cli":"c","fecha_creado":"2025-03-07 21:04:09",)"
                              R"("dir_entrega":""})",
       "missing field `notas` at line 1 column 108"},
      {leer_bytes<Precuenta>, R"({"id_prc":1,"nom_appex":"a","nom_c":"b","nom_cli":"c","fecha_creado":"2025-03-07 21:04:09",)"
                              R"("notas":""})",
       "missing field `dir_entrega` at line 1 column 102"},
      {leer_bytes<Precuenta>, R"({"id_prc":"1"})", "invalid type: string \"1\", expected i32 at line 1 column 13"},
      {leer_bytes<Precuenta>, R"({"fecha_creado":5})", "invalid type: integer `5`, expected a string at line 1 column 17"},
      {leer_bytes<Precuenta>, R"([1,"a","b","c","2025-03-07 13:45:00"])",
       "invalid length 6, expected struct Precuenta with 8 elements at line 1 column 37"},
  };
  revisar(casos, std::size(casos));
  // Has every key except tipo_pago, which must read as 0. The negative id passes because the field
  // is signed.
  auto p = modelo::deserializar<Precuenta>(
      R"({"id_prc":-7,"nom_appex":"a","nom_c":"b","nom_cli":"c","fecha_creado":"2025-03-07 21:04:09","dir_entrega":"","notas":""})");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->tipo_pago, 0);
  EXPECT_EQ(p->id_prc, -7);
}

// --- depth ---------------------------------------------------------------------------

/// An account with one line whose sub-lines nest `niveles` deep (array forms).
std::string cuenta_anidada(int niveles) {
  const std::string tasas = R"(["0","0"])";
  const std::string montos = R"(["0","0","0","0","0"])";
  // The text grows from the inside out: it starts as the empty list of the innermost sub-line, and
  // each pass wraps it in a new list holding one sub-line. With 0 levels the line simply has no
  // sub-lines.
  std::string subs = "[]";
  for (int i = 0; i < niveles; ++i)
    subs = "[[\"S\",1,\"1\",1,\"0\"," + tasas + "," + montos + ",false,\"\",[],[]," + subs + "]]";
  // The nested list takes the eighteenth place of the line, followed by the null cancellation; the
  // transfers are left to their default.
  return R"({"partidas":[["L","2025-03-07",true,1,"1","1",1,"1",)" + tasas + "," + montos + "," + R +
         R"(,1,"",1,1,[],[],)" + subs + ",null]]}";
}

TEST(CuentasErrores, SubLineasHastaElLimiteDeProfundidad) {
  // The innermost sub-line of 61 levels opens its rates at depth 126.
  auto c = modelo::deserializar<Cuenta>(cuenta_anidada(61));
  ASSERT_TRUE(c) << c.error();
  // Walks down the first sub-line of each level without copying. The pointer refers into c, which
  // must stay alive and unchanged meanwhile.
  const SubPartida* s = &c->partidas.at(0).sub_partidas.at(0);
  int niveles = 1;
  while (!s->sub_partidas.empty()) s = &s->sub_partidas[0], ++niveles;
  EXPECT_EQ(niveles, 61);
  // Writing uses objects where the input had arrays, but a record takes one level in either form,
  // so the deepest accepted account can be read again after it is saved.
  auto otra = modelo::deserializar<Cuenta>(modelo::serializar(*c));
  ASSERT_TRUE(otra) << otra.error();
  EXPECT_EQ(*otra, *c);

  // One level more reaches beyond 127 arrays and objects.
  auto honda = modelo::deserializar<Cuenta>(cuenta_anidada(62));
  // Checked as fatal because the next line asks for the error, which exists only when the reading
  // failed. The prefix test leaves out the column, which depends on the long generated text.
  ASSERT_FALSE(honda);
  EXPECT_EQ(honda.error().rfind("recursion limit exceeded at line 1 column ", 0), 0u) << honda.error();
}

}  // namespace
