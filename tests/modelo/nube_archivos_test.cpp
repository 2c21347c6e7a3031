// Records that describe files: the entries of the two local indexes, the
// server's short listing, the cloud's backup list, the picture and package
// descriptions, and where a described picture may be stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "casos.hpp"
#include "modelo/archivos.hpp"
#include "modelo/archivos_nube.hpp"

namespace nube_archivos_test {

using casos::comprobar;
using modelo::archivos::IndiceArchivoLocal;
using modelo::archivos::IndiceArchivoNube;
using modelo::archivos::InfoPic;
using modelo::archivos_nube::IndArchLocalMini;
using modelo::archivos_nube::InfoPaq;
using modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal;
using modelo::TipoArchivoLocal;

// The names must keep the order and backquotes of the reader's message, since whole error texts
// are compared. A change to the local kinds has to be repeated here.
constexpr std::string_view NOMBRES_LOCALES =
    "`Volatil`, `Vars`, `ConfigInterface`, `DirOrdenes`, `Cuentas`, `Ordenes`, `Cortes`, `FinesDeDia`, `Logs`";

// columna is the closing quote of the bad name. In `{"tipo":"cortes"` the value opens at column 9
// and its six letters end at 15, giving 16. The line is fixed at 1, so it suits documents without
// line breaks.
std::string variante_local(std::string_view nombre, int columna) {
  return fmt::format("unknown variant `{}`, expected one of {} at line 1 column {}", nombre, NOMBRES_LOCALES, columna);
}

// ---------------------------------------------------------------------------
// IndiceArchivoLocal
// ---------------------------------------------------------------------------

constexpr std::string_view CUATRO = R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2})";

TEST(NubeIndiceLocal, CuatroClavesYLasQueSoloSeEscribenCuandoHay) {
  // Input keys may come in any order and unknown ones are skipped, whatever they hold, while the
  // output order is fixed. For error, null and an empty string differ: null leaves the member out,
  // but "" is a present value and is written back. A date given as `2025-1-5` is written padded,
  // as `2025-01-05`.
  comprobar<IndiceArchivoLocal>({
      {CUATRO, CUATRO},
      // Nulls and false read as the defaults, which are not written.
      {R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2,"borrar":false,"error":null,"caducidad":null})",
       CUATRO},
      {R"({"caducidad":"2025-1-5","error":"","borrar":true,"version_nube":2,"version_local":3,"carp":"data\\c\\","tipo":"Cuentas"})",
       R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2,"borrar":true,"error":"","caducidad":"2025-01-05"})"},
      {R"({"tipo":"Cuentas","carp":"","version_local":0,"version_nube":0,"otra":{"a":[1,{"b":null}]},"mas":-2.5})",
       R"({"tipo":"Cuentas","carp":"","version_local":0,"version_nube":0})"},
      // The array form: the four required values, the optional ones may follow.
      {R"(["Cuentas","data\\c\\",3,2])", CUATRO},
      {R"(["Cuentas","data\\c\\",3,2,true,"x",null])",
       R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2,"borrar":true,"error":"x"})"},
  });
}

TEST(NubeIndiceLocal, Rechazos) {
  // Columns count bytes, not characters: the ñ in "mañana" takes two, which puts the closing quote
  // at 84 instead of 83. A missing member is reported at the closing brace and a repeated one at
  // the end of its second key. Null is refused for borrar although error and caducidad accept it.
  // The length error speaks of 7 elements even though four are enough, and an eighth value is
  // reported where it starts, at column 36.
  comprobar<IndiceArchivoLocal>({
      {"null", "invalid type: null, expected struct IndiceArchivoLocal at line 1 column 4"},
      {R"("Cuentas")", "invalid type: string \"Cuentas\", expected struct IndiceArchivoLocal at line 1 column 9"},
      {R"({"tipo":"Cuentas","carp":"","version_local":0})", "missing field `version_nube` at line 1 column 46"},
      {R"({"tipo":"Cuentas","tipo":"Logs"})", "duplicate field `tipo` at line 1 column 24"},
      {R"({"tipo":"Cuentas","carp":"","version_local":0,"version_nube":0,"borrar":null})",
       "invalid type: null, expected a boolean at line 1 column 76"},
      {R"({"tipo":"Cuentas","carp":"","version_local":0,"version_nube":0,"caducidad":"mañana"})",
       "input contains invalid characters at line 1 column 84"},
      {R"({"tipo":"Cuentas","carp":"","version_local":0,"version_nube":0,"error":5})",
       "invalid type: integer `5`, expected a string at line 1 column 72"},
      // Versions are plain non-negative integers of 64 bits.
      {R"({"tipo":"Cuentas","carp":"","version_local":"3","version_nube":0})",
       "invalid type: string \"3\", expected u64 at line 1 column 47"},
      {R"({"tipo":"Cuentas","carp":"","version_local":-1,"version_nube":0})",
       "invalid value: integer `-1`, expected u64 at line 1 column 46"},
      {R"({"tipo":"Cuentas","carp":"","version_local":1.5,"version_nube":0})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 47"},
      {R"({"tipo":"Cuentas","carp":"","version_local":1e3,"version_nube":0})",
       "invalid type: floating point `1000.0`, expected u64 at line 1 column 47"},
      {R"({"tipo":"Cuentas","carp":"","version_local":18446744073709551615,"version_nube":0})",
       R"({"tipo":"Cuentas","carp":"","version_local":18446744073709551615,"version_nube":0})"},
      {R"({"tipo":"Cuentas","carp":"","version_local":18446744073709551616,"version_nube":0})",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 64"},
      // Kinds: the name, or a one-key object naming it with null.
      {R"({"tipo":{"Cortes":null},"carp":"","version_local":0,"version_nube":0})",
       R"({"tipo":"Cortes","carp":"","version_local":0,"version_nube":0})"},
      {R"({"tipo":4,"carp":"","version_local":0,"version_nube":0})", "expected value at line 1 column 9"},
      {R"({"tipo":"cortes","carp":"","version_local":0,"version_nube":0})", variante_local("cortes", 16)},
      {R"({"tipo":{"Cortes":1}})", "invalid type: integer `1`, expected unit at line 1 column 19"},
      // Array form.
      {R"(["Cuentas","c",3])", "invalid length 3, expected struct IndiceArchivoLocal with 7 elements at line 1 column 17"},
      {R"(["Cuentas","c",3,2,false,null,null,1])", "trailing characters at line 1 column 36"},
  });
}

// ---------------------------------------------------------------------------
// IndiceArchivoNube
// ---------------------------------------------------------------------------

TEST(NubeIndiceNube, CuatroClavesRequeridas) {
  // The one written form that the accepted inputs below must all produce, whether they come as an
  // object, an array or reordered keys.
  constexpr std::string_view e = R"({"tipo":"arbol_imagenes","version":"v12","version_app":"2.0.7","nom_arch":"arbol_imagenes"})";
  // None of the four members has a default, so an array of three fails on length and a fifth value
  // counts as trailing text. An empty string is still a value: the `menus` object fails for the
  // absent nom_arch, not for its empty version.
  comprobar<IndiceArchivoNube>({
      {e, e},
      {R"(["arbol_imagenes","v12","2.0.7","arbol_imagenes"])", e},
      {R"({"nom_arch":"arbol_imagenes","x":[],"version_app":"2.0.7","version":"v12","tipo":{"arbol_imagenes":null}})", e},
      {R"({"tipo":"menus","version":"","version_app":""})", "missing field `nom_arch` at line 1 column 46"},
      {R"(["menus","",""])", "invalid length 3, expected struct IndiceArchivoNube with 4 elements at line 1 column 15"},
      {R"(["menus","","","",""])", "trailing characters at line 1 column 19"},
      {R"({"tipo":"menus","version":1})", "invalid type: integer `1`, expected a string at line 1 column 27"},
      {R"({"tipo":"menus","tipo":"menus"})", "duplicate field `tipo` at line 1 column 22"},
  });
  const auto r = modelo::deserializar<IndiceArchivoNube>(R"({"tipo":"mesas"})");
  // The checks below call error(), which needs a failed result.
  ASSERT_FALSE(r);
  // Checks just the two ends of the message, leaving out the long list of kinds between them. The
  // start proves that the cloud kinds are the ones offered, not the local ones.
  EXPECT_TRUE(r.error().starts_with("unknown variant `mesas`, expected one of `identidad`, ")) << r.error();
  EXPECT_TRUE(r.error().ends_with("`precuentas`, `prepagos` at line 1 column 15")) << r.error();
}

// ---------------------------------------------------------------------------
// IndArchLocalMini
// ---------------------------------------------------------------------------

TEST(NubeIndArchLocalMini, LeeYEscribe) {
  // The one-letter keys are matched exactly, and all three are required. The version must be a
  // JSON number here, up to 18446744073709551615, so "3" in quotes is refused. Kinds follow the
  // same rules as in the local index: the exact name, or an object such as `{"Vars":null}`.
  comprobar<IndArchLocalMini>({
      {R"({"i":"c_0007","t":"Cuentas","v":3})", R"({"i":"c_0007","t":"Cuentas","v":3})"},
      {R"({"v":18446744073709551615,"x":null,"t":{"Vars":null},"i":""})", R"({"i":"","t":"Vars","v":18446744073709551615})"},
      {R"(["vars","Vars",0])", R"({"i":"vars","t":"Vars","v":0})"},
      {R"({"i":"c","t":"Cuentas"})", "missing field `v` at line 1 column 23"},
      {R"(["c","Cuentas"])", "invalid length 2, expected struct IndArchLocalMini with 3 elements at line 1 column 15"},
      {R"(["c","Cuentas",1,2])", "trailing characters at line 1 column 18"},
      {R"({"i":"c","t":"Cuentas","v":"3"})", "invalid type: string \"3\", expected u64 at line 1 column 30"},
      {R"({"i":"c","t":"CUENTAS","v":3})", variante_local("CUENTAS", 22)},
      {R"({"i":"c","i":"d"})", "duplicate field `i` at line 1 column 12"},
  });
  // The server's listing, written by hand.
  const std::vector<IndArchLocalMini> lista = {{"c_0007", TipoArchivoLocal::Cuentas, 3},
                                               {"conf", TipoArchivoLocal::ConfigInterface, 0}};
  // Entries keep the order of the vector, and a version of 0 is written rather than left out.
  EXPECT_EQ(modelo::serializar(lista), R"([{"i":"c_0007","t":"Cuentas","v":3},{"i":"conf","t":"ConfigInterface","v":0}])");
  // An empty listing must be an empty array, not null or an empty text.
  EXPECT_EQ(modelo::serializar(std::vector<IndArchLocalMini>{}), "[]");
}

// ---------------------------------------------------------------------------
// RespaldoNubeIndiceArchivoLocal
// ---------------------------------------------------------------------------

TEST(NubeRespaldo, VersionComoTexto) {
  // Here the version travels as text and a bare number is refused. A leading plus is accepted and
  // dropped, so "+12" is written as "12". A minus sign or a space counts as an invalid digit, and
  // 18446744073709551616 is one past the largest value. cad is kept as plain text, which is why
  // "0000-00-00" and "" come back unchanged, but null is refused.
  comprobar<RespaldoNubeIndiceArchivoLocal>({
      {R"({"id":"l_1","tip":"Logs","ver":"12","cad":"2025-01-31"})",
       R"({"id":"l_1","tip":"Logs","ver":"12","cad":"2025-01-31"})"},
      {R"({"id":"l_1","tip":"Logs","ver":"+12","cad":"0000-00-00"})",
       R"({"id":"l_1","tip":"Logs","ver":"12","cad":"0000-00-00"})"},
      {R"(["v","Vars","18446744073709551615",""])", R"({"id":"v","tip":"Vars","ver":"18446744073709551615","cad":""})"},
      {R"({"id":"a","tip":"Logs","ver":12,"cad":""})", "invalid type: integer `12`, expected a string at line 1 column 31"},
      {R"({"id":"a","tip":"Logs","ver":"","cad":""})", "cannot parse integer from empty string at line 1 column 31"},
      {R"({"id":"a","tip":"Logs","ver":"+","cad":""})", "invalid digit found in string at line 1 column 32"},
      {R"({"id":"a","tip":"Logs","ver":"-1","cad":""})", "invalid digit found in string at line 1 column 33"},
      {R"({"id":"a","tip":"Logs","ver":" 1","cad":""})", "invalid digit found in string at line 1 column 33"},
      {R"({"id":"a","tip":"Logs","ver":"18446744073709551616","cad":""})",
       "number too large to fit in target type at line 1 column 51"},
      {R"({"id":"a","tip":8,"ver":"1","cad":""})", "expected value at line 1 column 17"},
      {R"({"id":"a","tip":"Logs","ver":"1"})", "missing field `cad` at line 1 column 33"},
      {R"({"id":"a","tip":"Logs","ver":"1","cad":null})", "invalid type: null, expected a string at line 1 column 43"},
      {R"(["a","Logs","1"])", "invalid length 3, expected struct RespaldoNubeIndiceArchivoLocal with 4 elements at line 1 column 16"},
      {R"(["a","Logs","1","",""])", "trailing characters at line 1 column 20"},
      {"7", "invalid type: integer `7`, expected struct RespaldoNubeIndiceArchivoLocal at line 1 column 1"},
  });
}

// ---------------------------------------------------------------------------
// InfoPic and InfoPaq
// ---------------------------------------------------------------------------

constexpr std::string_view PIC_VACIO = R"({"carp":"","nom":"","url":"","hash":""})";

TEST(NubeInfoPic, CadaMiembroTieneDefecto) {
  // Defaults fill members that are absent, so `{}`, `[]` and a short array all read; a member
  // given as null still fails. Keys are case-sensitive: `Hash` is skipped as unknown, so the
  // `hash` after it is no duplicate and its "y" is kept.
  comprobar<InfoPic>({
      {"{}", PIC_VACIO},
      {"[]", PIC_VACIO},
      {R"(["art","1.png"])", R"({"carp":"art","nom":"1.png","url":"","hash":""})"},
      {R"(["a","b","c","d"])", R"({"carp":"a","nom":"b","url":"c","hash":"d"})"},
      {R"(["a","b","c","d","e"])", "trailing characters at line 1 column 18"},
      {R"({"Hash":"x","hash":"y","otra":{"z":[{}]}})", R"({"carp":"","nom":"","url":"","hash":"y"})"},
      {R"({"nom":7})", "invalid type: integer `7`, expected a string at line 1 column 8"},
      {R"({"nom":null})", "invalid type: null, expected a string at line 1 column 11"},
      {R"({"hash":"a","hash":"a"})", "duplicate field `hash` at line 1 column 18"},
      {"null", "invalid type: null, expected struct InfoPic at line 1 column 4"},
  });
  // Every member is written, empty ones included.
  EXPECT_EQ(modelo::serializar(InfoPic{"art", "1.png", "", ""}), R"({"carp":"art","nom":"1.png","url":"","hash":""})");
}

TEST(NubeInfoPaq, TresMiembrosRequeridos) {
  // Shared expected text: the array form and the reordered object with an extra key must both be
  // written back as this.
  constexpr std::string_view p = R"({"vers":"2.0.8","tipo":"zip","hash":"ab"})";
  // With nothing given, the error names the first member in declared order, vers. `Hash` does not
  // count as hash. In the envelope, the outer keys are unknown and are skipped together with their
  // contents, so the vers inside contenido is not found and the error falls on the outer closing
  // brace, column 72. Text after a complete object fails as well, even when a space comes first.
  comprobar<InfoPaq>({
      {p, p},
      {R"(["2.0.8","zip","ab"])", p},
      {R"({"hash":"ab","extra":[1,[2,{"x":null}]],"tipo":"zip","vers":"2.0.8"})", p},
      {"{}", "missing field `vers` at line 1 column 2"},
      {R"({"vers":"1","tipo":"zip","Hash":"ab"})", "missing field `hash` at line 1 column 37"},
      {R"({"hash":"a","hash":"a"})", "duplicate field `hash` at line 1 column 18"},
      {R"(["2.0.8","zip"])", "invalid length 2, expected struct InfoPaq with 3 elements at line 1 column 15"},
      {R"(["2.0.8","zip","ab","x"])", "trailing characters at line 1 column 21"},
      {R"({"vers":2})", "invalid type: integer `2`, expected a string at line 1 column 9"},
      {R"({"vers":"1","tipo":"zip","hash":"ab"} x)", "trailing characters at line 1 column 39"},
      // An envelope is not a package description.
      {R"({"ok":true,"error":"","contenido":{"vers":"1","tipo":"zip","hash":"ab"}})",
       "missing field `vers` at line 1 column 72"},
      {"null", "invalid type: null, expected struct InfoPaq at line 1 column 4"},
  });
  // The repository's body is read from bytes: its strings must be UTF-8.
  EXPECT_EQ(modelo::deserializar<InfoPaq>("{\"vers\":\"1\xff\",\"tipo\":\"zip\",\"hash\":\"\"}").error(),
            "invalid unicode code point at line 1 column 11");
}

// ---------------------------------------------------------------------------
// Where a picture goes
// ---------------------------------------------------------------------------

TEST(NubeRutaImagen, CarpetasYNombres) {
  using modelo::archivos_nube::partes_carpeta_imagen;
  using modelo::archivos_nube::validar_nombre_imagen;
  // One folder text with the parts it must split into, or its refusal.
  struct CasoCarpeta {
    std::string_view carp;
    std::vector<std::string_view> partes;  // empty with `valida` false: refused
    // Needed because an empty list of parts is also a good answer: "" is accepted and gives none,
    // while "." is refused.
    bool valida;
  };
  // Both slashes separate parts on every platform. Repeated or final separators add no empty part,
  // so `a//b\\c` with doubled separators gives a, b and c, but a leading one is refused. A part
  // that is exactly "." or ".." is refused wherever it stands, while "..c" and ".x" are ordinary
  // names. Entries with a colon are refused even in a later part, as in "art/D:x". The last entry
  // gives its length, 3, because a plain literal would end at the zero byte and be read as "a".
  const CasoCarpeta carpetas[] = {
      {"", {}, true},
      {"art", {"art"}, true},
      {"art/", {"art"}, true},
      {"art\\", {"art"}, true},
      {"art\\platos/2024", {"art", "platos", "2024"}, true},
      {"a//b\\\\c", {"a", "b", "c"}, true},
      {"a.b/..c/.x", {"a.b", "..c", ".x"}, true},
      {"/art", {}, false},
      {"\\art", {}, false},
      {".", {}, false},
      {"..", {}, false},
      {"art/..", {}, false},
      {"art\\..\\..\\x", {}, false},
      {"a/./b", {}, false},
      {"C:", {}, false},
      {"c:\\x", {}, false},
      {"art/D:x", {}, false},
      {std::string_view("a\0b", 3), {}, false},
  };
  for (const auto& c : carpetas) {
    auto r = partes_carpeta_imagen(c.carp);
    // Stops before the next lines use the value or the error of a result that went the other way.
    ASSERT_EQ(r.has_value(), c.valida) << c.carp;
    // The parts must match in number and order, not just in content.
    if (r) EXPECT_EQ(*r, c.partes) << c.carp;
    else EXPECT_EQ(r.error(), fmt::format("Carpeta de imagen no válida \"{}\"", c.carp));
  }
  // Names may have spaces or no extension, and "..png" passes because just the exact names "." and
  // ".." are barred.
  for (std::string_view nom : {"1.png", "..png", "a b.jpg", "1"}) EXPECT_TRUE(validar_nombre_imagen(nom)) << nom;
  // A name must be a single path part, so either slash is refused at the start, middle or end, and
  // so is a drive prefix such as "C:".
  for (std::string_view nom : {"", ".", "..", "a/b.png", "a\\b.png", "/x", "x/", "C:x.png"}) {
    auto r = validar_nombre_imagen(nom);
    ASSERT_FALSE(r) << nom;
    // The message quotes the name exactly as given, so the empty name shows as an empty pair of
    // quotes.
    EXPECT_EQ(r.error(), fmt::format("Nombre de imagen no válido \"{}\"", nom));
  }
}

TEST(NubeRutaImagen, LaRutaQuedaDentroDeLaCarpeta) {
  using modelo::archivos_nube::ruta_imagen;
  // The expected paths below are built with the same operator, so the comparisons do not depend on
  // the platform's separator.
  const std::filesystem::path base = std::filesystem::path("datos") / "p";
  // The folder mixes both slashes and ends in one. It has to be split before joining, since on
  // POSIX systems std::filesystem treats a backslash as an ordinary character and would keep
  // "art\platos" as a single directory.
  EXPECT_EQ(ruta_imagen(base, InfoPic{"art\\platos/", "1.png", "", ""}).value(), base / "art" / "platos" / "1.png");
  // An empty folder is valid and puts the picture directly under the base.
  EXPECT_EQ(ruta_imagen(base, InfoPic{"", "logo.png", "", ""}).value(), base / "logo.png");
  // The final slash must be gone from the result: std::filesystem compares "art/" and "art" as
  // different paths.
  EXPECT_EQ(modelo::archivos_nube::carpeta_imagen(base, "art/").value(), base / "art");
  // The name is good here, so the refusal comes from the folder, and the message repeats the whole
  // folder text rather than the offending part.
  EXPECT_EQ(ruta_imagen(base, InfoPic{"../..", "x.png", "", ""}).error(), "Carpeta de imagen no válida \"../..\"");
  // The reverse case: the folder is good, and climbing out through the name is refused with the
  // message for names.
  EXPECT_EQ(ruta_imagen(base, InfoPic{"art", "../x.png", "", ""}).error(), "Nombre de imagen no válido \"../x.png\"");
  // The all-empty description names no file.
  EXPECT_EQ(ruta_imagen(base, InfoPic{}).error(), "Nombre de imagen no válido \"\"");
}

}  // namespace
