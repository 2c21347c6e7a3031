// Table kinds, the two file-index entries, picture entries, the system
// description and the invoicing address.
#include <gtest/gtest.h>

#include <string>

#include "casos.hpp"
#include "modelo/archivos.hpp"

namespace catalogo_archivos_test {

using namespace modelo;
using namespace modelo::archivos;
using librerias::tiempo::Fecha;

// Fixes the JSON form, the exact error texts and the constants of the records that describe
// catalogue files, local files and a few small settings. Most tables run through casos::comprobar,
// which sends each input to both readers and compares the rewritten value or the error. The long
// list below is the tail of the error for an unknown cloud kind, so it must keep the names and
// their order. The error columns are part of the contract too, so changing an input usually moves
// the number expected beside it.
constexpr const char* LISTA_28 =
    "one of `identidad`, `configuracion`, `terminales`, `impresoras`, `videos`, `arbol_imagenes`, "
    "`articulos_cat`, `articulos`, `medidas`, `pisos`, `menus`, `ambitos`, `recetas`, `modos_orden`, "
    "`tipos_pago`, `tipo_anulacion_art`, `tipo_impresoras`, `tipo_videos`, `permisos`, `usuarios`, "
    "`usuarios_hll`, `clientes`, `descuentos`, `servicios_extras`, `empleados`, `empleados_hll`, "
    "`precuentas`, `prepagos`";

TEST(CatalogoArchivos, TiposDeTablaYDeArchivoLocal) {
  // A kind may come as a plain string or as an object with that single key and null inside; both
  // are written back as the string. Any other content fails, with the column at the offending
  // value: the 1 in {"medidas":1} is character 12.
  casos::comprobar<TipoArchivoNube>({
      {R"("recetas")", R"("recetas")"},
      {R"({"medidas":null})", R"("medidas")"},
      {R"({"medidas":1})", "invalid type: integer `1`, expected unit at line 1 column 12"},
  });
  // Names are case-sensitive. The column is that of the closing quote, 11 here; as a key in an
  // object the opening brace moves it to 12.
  EXPECT_EQ(casos::leer_bytes<TipoArchivoNube>(R"("Articulos")"),
            std::string("unknown variant `Articulos`, expected ") + LISTA_28 + " at line 1 column 11");
  // As the key of the catalogue index: an unlisted name fails the index.
  EXPECT_EQ(casos::leer_bytes<IndiceCatalogo>(R"({"Articulos":{}})"),
            std::string("unknown variant `Articulos`, expected ") + LISTA_28 + " at line 1 column 12");
  // These names start with a capital, unlike the cloud kinds, so "cuentas" is not Cuentas.
  casos::comprobar<TipoArchivoLocal>({
      {R"("FinesDeDia")", R"("FinesDeDia")"},
      {R"("cuentas")",
       "unknown variant `cuentas`, expected one of `Volatil`, `Vars`, `ConfigInterface`, `DirOrdenes`, `Cuentas`, "
       "`Ordenes`, `Cortes`, `FinesDeDia`, `Logs` at line 1 column 9"},
  });
  // Every name reads back as its own position, and is also the plain text.
  for (std::size_t i = 0; i < CANTIDAD_TIPOS_NUBE; ++i) {
    // The cast relies on the enumerators running from 0 without gaps up to the count.
    const auto t = static_cast<TipoArchivoNube>(i);
    EXPECT_EQ(ident_variante<TipoArchivoNube>(nombre_variante(t)).value(), i);
  }
  for (std::size_t i = 0; i < CANTIDAD_TIPOS_LOCALES; ++i) {
    const auto t = static_cast<TipoArchivoLocal>(i);
    // A full round trip through JSON; value() throws if the written name does not read back, which
    // also fails the test.
    EXPECT_EQ(deserializar<TipoArchivoLocal>(serializar(t)).value(), t);
  }
  EXPECT_EQ(nombre_variante(TipoArchivoLocal::ConfigInterface), "ConfigInterface");
  // The list has "prepagos"; a name that is just the beginning of a known one must not match.
  EXPECT_FALSE(ident_variante<TipoArchivoNube>("prepago"));
}

TEST(CatalogoArchivos, CarpetasDeCadaTipoLocal) {
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::Volatil), "");
  // Three kinds share this folder, so a folder alone does not tell which kind a file is. The paths
  // end in a backslash, ready for a file name to be appended.
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::Vars), "data\\b\\");
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::ConfigInterface), "data\\b\\");
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::DirOrdenes), "data\\b\\");
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::Cuentas), "data\\c\\");
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::Ordenes), "data\\d\\");
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::Cortes), "data\\e\\");
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::FinesDeDia), "data\\f\\");
  EXPECT_EQ(carpeta_local(TipoArchivoLocal::Logs), "data\\l\\");
  EXPECT_EQ(CARPETA_CATALOGO, "data\\a\\");
  // A fixed value: raising the application version means changing this line as well.
  EXPECT_EQ(VERSION_APP, "2.0.7");
}

// The local entry leaves out its defaulted fields while they hold their
// defaults; readers take both forms.
TEST(CatalogoArchivos, IndiceLocalSinSusCamposPorDefecto) {
  // The positional values follow the declared order: kind, folder, local version, cloud version,
  // delete flag, error, expiry. The two versions are neighbours of the same type, so swapping them
  // would still compile.
  IndiceArchivoLocal e{TipoArchivoLocal::Cuentas, "data\\c\\", 3, 2, false, std::nullopt, std::nullopt};
  EXPECT_EQ(serializar(e), R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2})");
  // Each change from here on adds one key to the output, placed in declared order and not in the
  // order of assignment.
  e.borrar = true;
  e.caducidad = Fecha{2024, 2, 5};
  EXPECT_EQ(serializar(e),
            R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2,"borrar":true,"caducidad":"2024-02-05"})");
  // An empty error text is not the same as no error: it is written, while nullopt is left out.
  e.error = "";
  EXPECT_EQ(serializar(e),
            R"({"tipo":"Cuentas","carp":"data\\c\\","version_local":3,"version_nube":2,"borrar":true,"error":"","caducidad":"2024-02-05"})");

  // The short form that the first three inputs below must all come back to: explicit defaults,
  // keys in another order, and a bare array.
  const std::string cuatro = R"({"tipo":"Cuentas","carp":"","version_local":3,"version_nube":2})";
  // In array form the last three elements may be left off, so four are enough and three are not,
  // though the message speaks of 7; an eighth is trailing text. "borrar" may be absent but not
  // null, whereas the optional error and expiry accept null. The versions are unsigned 64-bit
  // integers, so -1, 1.5 and 18446744073709551616, one past the maximum, all fail. Dates are
  // padded when written, "2024-1-2" to "2024-01-02", and 30 February is refused.
  casos::comprobar<IndiceArchivoLocal>({
      {R"({"tipo":"Cuentas","carp":"","version_local":3,"version_nube":2,"error":null,"borrar":false})", cuatro},
      {R"({"version_nube":2,"caducidad":null,"version_local":3,"carp":"","tipo":"Cuentas"})", cuatro},
      {R"(["Cuentas","",3,2])", cuatro},
      {R"(["Logs","data\\l\\",1,0,true,"x","2024-1-2"])",
       R"({"tipo":"Logs","carp":"data\\l\\","version_local":1,"version_nube":0,"borrar":true,"error":"x","caducidad":"2024-01-02"})"},
      {R"({"tipo":"Cuentas","carp":"","version_local":3,"version_nube":2,"borrar":null})",
       "invalid type: null, expected a boolean at line 1 column 76"},
      {R"(["Logs","data\\l\\",1])",
       "invalid length 3, expected struct IndiceArchivoLocal with 7 elements at line 1 column 22"},
      {R"(["Logs","",1,0,false,"x","2024-01-01",1])", "trailing characters at line 1 column 39"},
      {R"({"carp":"","version_local":1})", "missing field `tipo` at line 1 column 29"},
      {R"({"tipo":"Cuentas","carp":"","version_local":1})", "missing field `version_nube` at line 1 column 46"},
      {R"({"tipo":"Cuentas","carp":"","version_local":-1,"version_nube":2})",
       "invalid value: integer `-1`, expected u64 at line 1 column 46"},
      {R"({"tipo":"Cuentas","carp":"","version_local":1.5,"version_nube":2})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 47"},
      {R"({"tipo":"Cuentas","carp":"","version_local":18446744073709551616,"version_nube":2})",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 64"},
      {R"({"tipo":"Cuentas","carp":"","version_local":1,"version_nube":2,"caducidad":"2024-02-30"})",
       "input is out of range at line 1 column 87"},
  });
}

TEST(CatalogoArchivos, IndiceDeCatalogo) {
  // Nothing has a default in this record: an absent key fails, and so does an array one element
  // short.
  casos::comprobar<IndiceArchivoNube>({
      {R"(["menus","3","2.0.7","x"])", R"({"tipo":"menus","version":"3","version_app":"2.0.7","nom_arch":"x"})"},
      {R"({"tipo":"menus","version":"3","nom_arch":"x"})", "missing field `version_app` at line 1 column 45"},
      {R"(["menus","3","2.0.7"])",
       "invalid length 3, expected struct IndiceArchivoNube with 4 elements at line 1 column 21"},
  });
  // A kind twice in the index keeps one entry, at its first place.
  casos::comprobar<IndiceCatalogo>({
      {R"({"recetas":["recetas","1","","a"],"menus":["menus","","",""],"recetas":["recetas","2","","b"]})",
       R"({"recetas":{"tipo":"recetas","version":"2","version_app":"","nom_arch":"b"},"menus":{"tipo":"menus","version":"","version_app":"","nom_arch":""}})"},
  });
  // Versions are plain texts: an empty one is kept as it is, and a number is not converted.
  casos::comprobar<VersionesNube>({
      {R"({"menus":"v3","recetas":""})", R"({"menus":"v3","recetas":""})"},
      {R"({"menus":3})", "invalid type: integer `3`, expected a string at line 1 column 10"},
  });
}

TEST(CatalogoArchivos, RegistrosConTodoPorDefecto) {
  // Every field defaults to an empty text, so an empty object or a short array is a whole record.
  // A default covers absence alone: null fails, both for the record and for one of its fields.
  casos::comprobar<InfoPic>({
      {"{}", R"({"carp":"","nom":"","url":"","hash":""})"},
      {R"(["a","b"])", R"({"carp":"a","nom":"b","url":"","hash":""})"},
      {"null", "invalid type: null, expected struct InfoPic at line 1 column 4"},
      {R"({"url":null})", "invalid type: null, expected a string at line 1 column 11"},
  });
  // A short array fills fields from the first one on, so a single element is the street. With keys
  // the input order is free, and the output returns to the declared order.
  casos::comprobar<ParmsFacturacionDireccion>({
      {R"(["Reforma"])", R"({"calle":"Reforma","ne":"","ni":"","col":"","mun":"","edo":"","cp":""})"},
      {R"({"cp":"06600","ne":"222"})", R"({"calle":"","ne":"222","ni":"","col":"","mun":"","edo":"","cp":"06600"})"},
  });
  // The defaults here are dashes and not empty texts, so a record that nobody filled in still has
  // something to show.
  EXPECT_EQ(serializar(InfoSistema{}), R"({"nom_so":"---","nom_procesador":"---"})");
}

}  // namespace
