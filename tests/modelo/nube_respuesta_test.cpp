// The reply envelope: its two forms, its failure texts with their positions,
// the nesting budget shared with the payload, and how each payload kind
// takes (or refuses) its value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modelo/archivos.hpp"
#include "modelo/archivos_nube.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/facturacion.hpp"
#include "modelo/nube.hpp"
#include "modelo/tablas.hpp"

namespace nube_respuesta_test {

using modelo::ValorJson;
using modelo::nube::Nada;
using modelo::nube::WSRespuesta;

/// The text reader (the only one the envelope has): the envelope written
/// back, or the error text.
template <class T>
std::string leer(std::string_view texto) {
  // Success and failure both come back as plain text, so one string comparison covers either
  // outcome, and a case that fails where it should succeed shows its error message in the test
  // output.
  auto r = modelo::deserializar_txt<WSRespuesta<T>>(texto);
  return r ? modelo::serializar(*r) : r.error();
}

// Both members are views that own nothing, so the texts behind them must outlive the call that
// walks the list.
struct Caso {
  std::string_view entrada;
  std::string_view esperado;
};

// T cannot be deduced from the cases, so the call has to name the payload type. A mismatch does
// not stop the loop; the input is added to the message because all cases share one source line.
template <class T>
void comprobar(std::initializer_list<Caso> casos) {
  for (const auto& c : casos) EXPECT_EQ(leer<T>(c.entrada), c.esperado) << "input: " << c.entrada;
}

// The normal written form with a payload of 5: ok, error, contenido, no spaces. Inputs in another
// order or form must come back as exactly this. It is 36 bytes long, which is why text stuck after
// it is reported at column 37.
constexpr std::string_view SOBRE_5 = R"({"ok":true,"error":"","contenido":5})";

// Missing members are reported at the closing brace in the order ok, error, contenido, whatever
// else is present. A wrong scalar is reported at its last byte, but a list at its opening bracket:
// in "error":["x"] the bracket is byte 20, and that is the column given. The first skipped member
// holds a brace inside a string, so a skip that merely counted brackets would end too early.
TEST(NubeRespuesta, FormaDeObjeto) {
  comprobar<std::uint64_t>({
      {SOBRE_5, SOBRE_5},
      // Any order, unknown members of any kind around the three.
      {R"({"x":[1,{"a":[null,"}"]}],"contenido":5,"y":{},"error":"e","z":-1.5e3,"ok":false,"w":"ok"})",
       R"({"ok":false,"error":"e","contenido":5})"},
      // A key written with escapes counts by what it decodes to.
      {R"({"\u006fk":true,"err\u006Fr":"","contenido":5})", SOBRE_5},
      // Names are case-sensitive: "OK" and "Error" are unknown.
      {R"({"OK":true,"Error":"","contenido":5})", "missing field `ok` at line 1 column 36"},
      {"{}", "missing field `ok` at line 1 column 2"},
      {R"({"ok":true,"contenido":5})", "missing field `error` at line 1 column 25"},
      {R"({"ok":false,"error":"x"})", "missing field `contenido` at line 1 column 24"},
      {R"({"ok":true,"ok":true,"error":"","contenido":5})", "duplicate field `ok` at line 1 column 15"},
      {R"({"ok":true,"error":"","contenido":5,"contenido":5})", "duplicate field `contenido` at line 1 column 47"},
      {R"({"ok":1,"error":"","contenido":5})", "invalid type: integer `1`, expected a boolean at line 1 column 7"},
      {R"({"ok":"true","error":"","contenido":5})",
       "invalid type: string \"true\", expected a boolean at line 1 column 12"},
      {R"({"ok":null,"error":"","contenido":5})", "invalid type: null, expected a boolean at line 1 column 10"},
      {R"({"ok":true,"error":null,"contenido":5})", "invalid type: null, expected a string at line 1 column 23"},
      {R"({"ok":true,"error":["x"],"contenido":5})",
       "invalid type: sequence, expected a string at line 1 column 20"},
  });
}

// The positions are fixed as ok, error, contenido, and all three are needed. A short list is
// noticed at its closing bracket with the count read so far: [true,""] gives length 2 at column 9.
// A fourth element is refused at its first byte, not skipped as an unknown member would be.
TEST(NubeRespuesta, FormaDeLista) {
  comprobar<std::uint64_t>({
      {R"([true,"",5])", SOBRE_5},
      {R"([ false , "e" , 5 ])", R"({"ok":false,"error":"e","contenido":5})"},
      {"[]", "invalid length 0, expected struct WSRespuesta with 3 elements at line 1 column 2"},
      {"[true]", "invalid length 1, expected struct WSRespuesta with 3 elements at line 1 column 6"},
      {R"([true,""])", "invalid length 2, expected struct WSRespuesta with 3 elements at line 1 column 9"},
      {R"([true,"",5,6])", "trailing characters at line 1 column 12"},
      {R"([true,"",5,])", "trailing comma at line 1 column 12"},
      {R"([true,"",5)", "EOF while parsing a list at line 1 column 10"},
      {R"([true "",5])", "expected `,` or `]` at line 1 column 7"},
      {R"([1,"",5])", "invalid type: integer `1`, expected a boolean at line 1 column 2"},
  });
}

TEST(NubeRespuesta, OtrosValoresYTextoAlrededor) {
  comprobar<std::uint64_t>({
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n", "EOF while parsing a value at line 2 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},  // a byte-order mark is no whitespace
      {R"("x")", "invalid type: string \"x\", expected struct WSRespuesta at line 1 column 3"},
      {"5", "invalid type: integer `5`, expected struct WSRespuesta at line 1 column 1"},
      {"true", "invalid type: boolean `true`, expected struct WSRespuesta at line 1 column 4"},
      {"false", "invalid type: boolean `false`, expected struct WSRespuesta at line 1 column 5"},
      {"null", "invalid type: null, expected struct WSRespuesta at line 1 column 4"},
      {"?", "expected value at line 1 column 1"},
      {" \t\r\n{\"ok\":true,\"error\":\"\",\"contenido\":5} \n\t\r ", SOBRE_5},
      {R"({"ok":true,"error":"","contenido":5}x)", "trailing characters at line 1 column 37"},
      {R"({"ok":true,"error":"","contenido":5}{})", "trailing characters at line 1 column 37"},
      // Syntax around the members.
      {R"({"ok" true})", "expected `:` at line 1 column 7"},
      {R"({"ok":true "error":""})", "expected `,` or `}` at line 1 column 12"},
      {R"({"ok":true,})", "trailing comma at line 1 column 12"},
      {R"({ok:true})", "key must be a string at line 1 column 2"},
      {R"({"ok":tru})", "expected ident at line 1 column 10"},
      {R"({"ok":true)", "EOF while parsing an object at line 1 column 10"},
      {R"({"ok":true,"error":"ab)", "EOF while parsing a string at line 1 column 22"},
      {R"({"ok":true,"error":"\q")", "invalid escape at line 1 column 22"},
      {"{\"ok\":true,\"error\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 22"},
      {R"({"ok":true,"error":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 26"},
      {R"({"ok":true,"error":"\ud800x"})", "unexpected end of hex escape at line 1 column 27"},
      // Skipped members are still checked.
      {R"({"x":01,"ok":true,"error":"","contenido":5})", "invalid number at line 1 column 7"},
      {R"({"x":"\q","ok":true,"error":"","contenido":5})", "invalid escape at line 1 column 8"},
  });
  // Positions count lines from 1 and bytes after the last line feed.
  EXPECT_EQ(leer<std::uint64_t>("{\n  \"ok\": true,\n  \"error\": 7\n}"),
            "invalid type: integer `7`, expected a string at line 3 column 12");
}

TEST(NubeRespuesta, LaCargaNadaEsSoloNull) {
  comprobar<Nada>({
      {R"({"ok":true,"error":"","contenido":null})", R"({"ok":true,"error":"","contenido":null})"},
      {R"({"ok":true,"error":"","contenido":""})",
       "invalid type: string \"\", expected unit at line 1 column 36"},
      {R"({"ok":true,"error":"","contenido":{}})", "invalid type: map, expected unit at line 1 column 35"},
      {R"({"ok":true,"error":"","contenido":0})", "invalid type: integer `0`, expected unit at line 1 column 35"},
      {R"({"ok":true,"error":""})", "missing field `contenido` at line 1 column 22"},
  });
}

// What JSON null as `contenido` gives for each kind of payload.
TEST(NubeRespuesta, NullComoContenidoSegunLaCarga) {
  // The value starts at byte 35 and null is four bytes long, so the reported column is 38 for each
  // refusal below.
  constexpr std::string_view nulo = R"({"ok":true,"error":"","contenido":null})";
  auto texto = [](std::string_view esperado) {
    return "invalid type: null, expected " + std::string(esperado) + " at line 1 column 38";
  };
  using modelo::archivos::InfoPic;
  using modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal;
  // The expected part of the text tells which form the payload wants: a map for the tables, a
  // sequence for the vectors, the declared name for a record. An empty container is therefore not
  // obtained from null; the sender has to write {} or [].
  EXPECT_EQ(leer<modelo::TablaId<modelo::catalogo::TipoPago>>(nulo), texto("a map"));
  EXPECT_EQ(leer<modelo::TablaTexto<modelo::archivos::IndiceArchivoLocal>>(nulo), texto("a map"));
  EXPECT_EQ(leer<modelo::nube::TextosPorTexto>(nulo), texto("a map"));
  EXPECT_EQ(leer<modelo::archivos::VersionesNube>(nulo), texto("a map"));
  EXPECT_EQ(leer<std::vector<InfoPic>>(nulo), texto("a sequence"));
  EXPECT_EQ(leer<std::vector<RespaldoNubeIndiceArchivoLocal>>(nulo), texto("a sequence"));
  EXPECT_EQ(leer<std::vector<ValorJson>>(nulo), texto("a sequence"));
  EXPECT_EQ(leer<std::string>(nulo), texto("a string"));
  EXPECT_EQ(leer<bool>(nulo), texto("a boolean"));
  EXPECT_EQ(leer<std::uint64_t>(nulo), texto("u64"));
  EXPECT_EQ(leer<modelo::facturacion::FacturarResp>(nulo), texto("struct FacturarResp"));
  EXPECT_EQ(leer<modelo::facturacion::mex::Resp>(nulo), texto("struct Resp"));
  EXPECT_EQ(leer<InfoPic>(nulo), texto("struct InfoPic"));
  // The untyped value takes null as the null value.
  EXPECT_EQ(leer<ValorJson>(nulo), nulo);
}

// One good value and, for several payloads, one bad value each, to show that the envelope hands
// contenido to the reader of its own type and passes that reader's error on unchanged.
TEST(NubeRespuesta, CadaCargaLeeSuForma) {
  // Entries keep the order they arrived in, 616 before 601, and an empty key is an entry like the
  // others.
  comprobar<modelo::nube::TextosPorTexto>({
      {R"({"ok":true,"error":"","contenido":{"616":"Sin obligaciones","601":"General","":"vacía"}})",
       R"({"ok":true,"error":"","contenido":{"616":"Sin obligaciones","601":"General","":"vacía"}})"},
      {R"({"ok":true,"error":"","contenido":{"601":1}})",
       "invalid type: integer `1`, expected a string at line 1 column 42"},
  });
  // Keys here come from a closed list, unlike the free keys above. An unknown one fails the whole
  // reply at the end of the key, byte 55, and the message recites the list, so adding or renaming
  // a kind changes this text.
  comprobar<modelo::archivos::VersionesNube>({
      {R"({"ok":true,"error":"","contenido":{"menus":"v9","identidad":"3"}})",
       R"({"ok":true,"error":"","contenido":{"menus":"v9","identidad":"3"}})"},
      {R"({"ok":true,"error":"","contenido":{"menus":"v9","mesas":"1"}})",
       "unknown variant `mesas`, expected one of `identidad`, `configuracion`, `terminales`, `impresoras`, "
       "`videos`, `arbol_imagenes`, `articulos_cat`, `articulos`, `medidas`, `pisos`, `menus`, `ambitos`, "
       "`recetas`, `modos_orden`, `tipos_pago`, `tipo_anulacion_art`, `tipo_impresoras`, `tipo_videos`, "
       "`permisos`, `usuarios`, `usuarios_hll`, `clientes`, `descuentos`, `servicios_extras`, `empleados`, "
       "`empleados_hll`, `precuentas`, `prepagos` at line 1 column 55"},
  });
  // The limits are exact: 2^64 - 1 is read and written back digit for digit, and one more is
  // refused as an invalid value. The type was right in that case, which is why the text differs
  // from the one for "5", where it was wrong.
  comprobar<std::uint64_t>({
      {R"({"ok":true,"error":"","contenido":18446744073709551615})",
       R"({"ok":true,"error":"","contenido":18446744073709551615})"},
      {R"({"ok":true,"error":"","contenido":18446744073709551616})",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 54"},
      {R"({"ok":true,"error":"","contenido":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 36"},
      {R"({"ok":true,"error":"","contenido":"5"})", "invalid type: string \"5\", expected u64 at line 1 column 37"},
  });
  comprobar<bool>({
      {R"({"ok":true,"error":"","contenido":false})", R"({"ok":true,"error":"","contenido":false})"},
      {R"({"ok":true,"error":"","contenido":0})", "invalid type: integer `0`, expected a boolean at line 1 column 35"},
  });
  comprobar<std::vector<ValorJson>>({
      {R"({"ok":true,"error":"","contenido":[{"a":[1,2]},null,"t"]})",
       R"({"ok":true,"error":"","contenido":[{"a":[1,2]},null,"t"]})"},
  });
  // The cloud's backup list: versions carried as text, a leading plus included.
  comprobar<std::vector<modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal>>({
      {R"({"ok":true,"error":"","contenido":[{"id":"c_1","tip":"Cuentas","ver":"+18446744073709551615","cad":""}]})",
       R"({"ok":true,"error":"","contenido":[{"id":"c_1","tip":"Cuentas","ver":"18446744073709551615","cad":""}]})"},
      {R"({"ok":true,"error":"","contenido":[{"id":"c_1","tip":"Cuentas","ver":7,"cad":""}]})",
       "invalid type: integer `7`, expected a string at line 1 column 70"},
  });
}

// Gives nested empty lists: anidado(3) is [[[]]]. With 0 it gives an empty text, which is no JSON
// value.
std::string anidado(int niveles) { return std::string(niveles, '[') + std::string(niveles, ']'); }

// The text in antes goes straight after the opening brace and must bring its own trailing comma.
// Without it, 34 bytes stand before the payload, so the payload starts at column 35.
std::string sobre(std::string_view contenido, std::string_view antes = "") {
  return std::string("{") + std::string(antes) + R"("ok":true,"error":"","contenido":)" + std::string(contenido) + "}";
}

TEST(NubeRespuesta, ElSobreYSuCargaCompartenCientoVeintisieteNiveles) {
  // The envelope's own object is the first level.
  const std::string ok = sobre(anidado(126));
  // 126 lists plus the envelope make 127 levels, the most that is accepted.
  EXPECT_EQ(leer<ValorJson>(ok), ok);
  // One list more makes 128 levels. The failure falls on the opening bracket that crosses the
  // limit: 34 bytes of envelope plus 127 brackets is column 161.
  EXPECT_EQ(leer<ValorJson>(sobre(anidado(127))), "recursion limit exceeded at line 1 column 161");
  // The same in the array form, and with typed payloads.
  EXPECT_EQ(leer<ValorJson>("[true,\"\"," + anidado(126) + "]"), ok);
  // The array form costs one level as well, so the limit is the same. Nine bytes stand before the
  // payload here, and 9 + 127 gives column 136.
  EXPECT_EQ(leer<ValorJson>("[true,\"\"," + anidado(127) + "]"), "recursion limit exceeded at line 1 column 136");
  using Lista = std::vector<std::vector<std::vector<std::string>>>;
  EXPECT_EQ(leer<Lista>(sobre(R"([[["x"]]])")), sobre(R"([[["x"]]])"));
  // An unknown member deep inside the budget is skipped.
  EXPECT_EQ(leer<std::uint64_t>(sobre("5", "\"x\":" + anidado(100) + ",")), SOBRE_5);
}

TEST(NubeRespuesta, UnMiembroAjenoSeSaltaAUnaProfundidadCualquiera) {
  // Beside the payload, a member's depth does not count: 200 levels of
  // arrays and objects, or a million (walked without recursion), and after
  // the payload as well as before it.
  const auto objetos = [](int n) {
    // Each round opens an object and a list inside it, so n rounds make 2n levels: objetos(200) is
    // 400 deep, well past the limit that holds for the payload.
    std::string s;
    for (int i = 0; i < n; ++i) s += "{\"a\":[";
    s += "1";
    for (int i = 0; i < n; ++i) s += "]}";
    return s;
  };
  // Tried on both sides of contenido, because a reader that stopped looking once it had the
  // payload would pass the first check and miss the second.
  for (const std::string& ajeno : {anidado(200), objetos(200)}) {
    EXPECT_EQ(leer<std::uint64_t>(sobre("5", "\"x\":" + ajeno + ",")), SOBRE_5);
    EXPECT_EQ(leer<std::uint64_t>(R"({"ok":true,"error":"","contenido":5,"z":)" + ajeno + "}"), SOBRE_5);
  }
  // At a million levels, a skip that called itself once per level would be likely to exhaust the
  // stack; this input guards against going back to one.
  EXPECT_EQ(leer<std::uint64_t>(sobre("5", "\"x\":" + anidado(1'000'000) + ",")), SOBRE_5);
  EXPECT_EQ(leer<std::uint64_t>(sobre("5", "\"x\":" + objetos(1'000'000) + ",")), SOBRE_5);
  // Still checked for form, with the reader's texts.
  EXPECT_EQ(leer<std::uint64_t>(sobre("5", R"("x":[[1,{"b" 2}]],)")), "expected `:` at line 1 column 15");
  // The text ends while three lists are open, so the failure is reported at its last byte, 18.
  EXPECT_EQ(leer<std::uint64_t>(R"({"ok":true,"x":[[[)"), "EOF while parsing a list at line 1 column 18");
  // Inside the payload the limit stands.
  EXPECT_EQ(leer<ValorJson>(sobre(anidado(200))), "recursion limit exceeded at line 1 column 161");
}

TEST(NubeRespuesta, UnSobreFallidoNoDejaNada) {
  // A payload refused half-way fails the whole envelope with the payload's text.
  auto r = modelo::deserializar_txt<WSRespuesta<std::vector<modelo::archivos::InfoPic>>>(
      R"({"ok":true,"error":"se descarta","contenido":[{"carp":"a","nom":"b.png"},{"nom":3}]})");
  // Must hold before error() is called, since a result that holds a value has no error to give.
  ASSERT_FALSE(r);
  // The first element of the list and the error text were already read when the 3 turned up at
  // byte 81. None of it can be reached by the caller: the result carries the message and no partly
  // filled envelope.
  EXPECT_EQ(r.error(), "invalid type: integer `3`, expected a string at line 1 column 81");
}

}  // namespace
