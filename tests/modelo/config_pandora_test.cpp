// The installation record and the branch identity: defaults, the array
// form, the branch id carried as text, version comparison and the rules the
// rest of the system reads from them.
#include <gtest/gtest.h>

#include "config_ayuda.hpp"
#include "modelo/pandora.hpp"

namespace config_pandora_test {

using modelo::pandora::Identidad;
using modelo::pandora::Pandora;
using config_prueba::error_de;

// Checks how Pandora and Identidad are read and written, then the functions that draw conclusions
// from them, such as the version comparison, the local server rule and the identity line. Both
// records fill what the JSON leaves out with defaults, so a case can name just the key it tests.
// Expected errors go through error_de and therefore hold for both readers. The version and rule
// tests at the end work on values built in code and need no JSON.
TEST(ConfigPandora, ObjetoVacioDaElRegistroPorDefecto) {
  auto p = modelo::deserializar<Pandora>("{}");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(*p, Pandora{});
  EXPECT_FALSE(p->configurado);
  EXPECT_EQ(p->pais, modelo::Pais::MEX);
  EXPECT_EQ(p->tipo_disp, modelo::TipoDisp::Ninguno);
  // Ninguno is written as "None", and every field is written even when it holds its default.
  EXPECT_EQ(modelo::serializar(*p),
            R"({"version":0,"configurado":false,"primera_vez":false,"host":"","id_panel":0,"pais":"MEX",)"
            R"("tipo_disp":"None","id_disp":0,"hll":"","tkn":"","ip_servidor_local":"","version_aplicacion":""})");
  auto i = modelo::deserializar_txt<Identidad>("{}");
  ASSERT_TRUE(i) << i.error();
  EXPECT_EQ(*i, Identidad{});
  // id_suc is a number in code but text in JSON, so its default is written as "0" in quotes.
  EXPECT_EQ(modelo::serializar(*i),
            R"({"nom_panel":"","moneda":"","nom_comer_cntrb":"","rfc_cntrb":"","razon_cntrb":"",)"
            R"("id_suc":"0","nom_suc":"","nom_ex_suc":"","nom_trm":""})");
}

TEST(ConfigPandora, FormaDeListaYClavesNoDeclaradas) {
  // The two elements fill version and configurado, and the rest keep their defaults.
  auto p = modelo::deserializar<Pandora>("[7, true]");
  ASSERT_TRUE(p) << p.error();
  Pandora esperado;
  esperado.version = 7;
  esperado.configurado = true;
  EXPECT_EQ(*p, esperado);
  // The fifth position is id_panel; a quoted number is not converted for it.
  EXPECT_TRUE(error_de<Pandora>(R"([0,false,false,"","0"])").starts_with("invalid type: string \"0\", expected i32"));
  // An array longer than the record fails.
  EXPECT_FALSE(error_de<Pandora>(R"([0,false,false,"",0,"MEX","None",0,"","","","",1])").empty());

  auto extra = modelo::deserializar<Pandora>(
      R"({"otro":{"a":[1,{"b":null}]},"id_disp":-3,"lista":[[],{}],"pais":"GTM","tipo_disp":{"Vid":null}})");
  ASSERT_TRUE(extra) << extra.error();
  EXPECT_EQ(extra->id_disp, -3);
  EXPECT_EQ(extra->pais, modelo::Pais::GTM);
  // An enum value may also come as an object with the variant as its only key and null as its
  // value.
  EXPECT_EQ(extra->tipo_disp, modelo::TipoDisp::Vid);
  auto extra_i = modelo::deserializar<Identidad>(R"({"x":[1,2,{"y":"z"}],"nom_trm":"Caja"})");
  ASSERT_TRUE(extra_i) << extra_i.error();
  EXPECT_EQ(extra_i->nom_trm, "Caja");
}

TEST(ConfigPandora, ErroresDeLectura) {
  EXPECT_TRUE(error_de<Pandora>(R"({"id_disp":"3"})").starts_with("invalid type: string \"3\", expected i32"));
  // version is unsigned and refuses -1, while id_disp above accepts -3.
  EXPECT_TRUE(error_de<Pandora>(R"({"version":-1})").starts_with("invalid value: integer `-1`, expected u32"));
  EXPECT_TRUE(error_de<Pandora>(R"({"id_panel":1.5})").starts_with("invalid type: floating point `1.5`"));
  // The position is the end of the bad value: column 13 is the closing quote of "ARG", not the
  // brace after it.
  EXPECT_EQ(error_de<Pandora>(R"({"pais":"ARG"})"),
            "unknown variant `ARG`, expected one of `MEX`, `CRI`, `SLV`, `GTM` at line 1 column 13");
  EXPECT_TRUE(error_de<Pandora>(R"({"tipo_disp":"trm"})").starts_with("unknown variant `trm`"));
  EXPECT_TRUE(error_de<Pandora>(R"({"host":"a","host":"b"})").starts_with("duplicate field `host`"));
  // null is not taken as an empty record, although {} is.
  EXPECT_TRUE(error_de<Pandora>("null").starts_with("invalid type: null, expected struct Pandora"));
}

// A leading plus is accepted but not kept: "+3" reads as 3 and is written as "3", so such text
// does not survive a round trip.
TEST(ConfigPandora, SucursalComoTexto) {
  auto i = modelo::deserializar<Identidad>(R"({"id_suc":"+3"})");
  ASSERT_TRUE(i) << i.error();
  EXPECT_EQ(i->id_suc, 3);
  EXPECT_NE(modelo::serializar(*i).find(R"("id_suc":"3")"), std::string::npos);
  auto n = modelo::deserializar<Identidad>(R"({"id_suc":"-12"})");
  ASSERT_TRUE(n) << n.error();
  EXPECT_NE(modelo::serializar(*n).find(R"("id_suc":"-12")"), std::string::npos);

  EXPECT_EQ(error_de<Identidad>(R"({"id_suc":3})"),
            "invalid type: integer `3`, expected a string at line 1 column 11");
  // Decimals, spaces and a lone sign are refused as bad digits; empty text has a message of its
  // own.
  for (const char* malo : {R"({"id_suc":"3.0"})", R"({"id_suc":" 3"})", R"({"id_suc":"-"})"})
    EXPECT_TRUE(error_de<Identidad>(malo).starts_with("invalid digit found in string")) << malo;
  EXPECT_TRUE(error_de<Identidad>(R"({"id_suc":""})").starts_with("cannot parse integer from empty string"));
  // 2147483648 is one more than the largest i32.
  EXPECT_TRUE(error_de<Identidad>(R"({"id_suc":"2147483648"})")
                  .starts_with("number too large to fit in target type"));
}

TEST(ConfigPandora, ComparacionDeVersiones) {
  struct Caso {
    const char* reportada;
    bool actualiza;
  };
  const Caso casos[] = {
      {"2.0.7", false}, {"2.0.10", true}, {"2.0.6", false}, {"1.9", false},  {"2.1", true},
      {"", false},      {"abc", false},   {"2.0.8", true},  {"3", true},     {"2.0.7.1", false},
      {"2.0.07", false}, {"02.0.8", true}, {"2..8", true}, {"2.0.x", false}, {"2.0.99999999999", false},
      {"+2.+0.+8", true}, {"2.0.4294967296", false}, {"4294967296", false}, {"2.-1.9", true}, {"2.-1.5", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(modelo::pandora::requiere_actualizacion(c.reportada), c.actualiza) << c.reportada;

  using modelo::pandora::leer_version;
  using modelo::pandora::Version;
  EXPECT_EQ(leer_version("2.1"), (Version{2, 1, 0}));
  // The unreadable x leaves a 0 in its position instead of moving the 3 forward, and the 9 is
  // dropped.
  EXPECT_EQ(leer_version("4.x.3.9"), (Version{4, 0, 3}));
  EXPECT_EQ(leer_version(""), (Version{0, 0, 0}));
  EXPECT_EQ(leer_version("+2"), (Version{2, 0, 0}));
  // A part one above the u32 maximum becomes 0 and is not cut down to the maximum, which the next
  // case shows is still accepted.
  EXPECT_EQ(leer_version("4294967296.1"), (Version{0, 1, 0}));
  EXPECT_EQ(leer_version("4294967295.1"), (Version{4294967295u, 1, 0}));
  // One plus sign is allowed; a second makes the part unreadable.
  EXPECT_EQ(leer_version("++2"), (Version{0, 0, 0}));
}

TEST(ConfigPandora, ReglasDelRegistro) {
  Pandora p;
  EXPECT_EQ(modelo::pandora::configurada(p).error(), "Sin configuración");
  p.configurado = true;
  EXPECT_TRUE(modelo::pandora::configurada(p));

  p.id_disp = 4;
  p.tipo_disp = modelo::TipoDisp::Trm;
  // Two conditions must hold: the device id equals the given server id, and the type is Trm. The
  // following checks break one at a time.
  EXPECT_TRUE(modelo::pandora::es_servidor_local(p, 4));
  EXPECT_FALSE(modelo::pandora::es_servidor_local(p, 3));
  p.tipo_disp = modelo::TipoDisp::Vid;
  EXPECT_FALSE(modelo::pandora::es_servidor_local(p, 4));
  p.tipo_disp = modelo::TipoDisp::Ninguno;
  EXPECT_FALSE(modelo::pandora::es_servidor_local(p, 4));

  EXPECT_TRUE(modelo::pandora::ofrece_facturar(modelo::Pais::MEX));
  EXPECT_TRUE(modelo::pandora::ofrece_facturar(modelo::Pais::GTM));
  EXPECT_FALSE(modelo::pandora::ofrece_facturar(modelo::Pais::CRI));
  EXPECT_FALSE(modelo::pandora::ofrece_facturar(modelo::Pais::SLV));

  // Both values share the word searched for below, so a single search detects either of them in
  // the description.
  p.hll = "CODIGO-SECRETO";
  p.tkn = "TOKEN-SECRETO";
  const std::string d = modelo::pandora::descripcion(p);
  EXPECT_EQ(d.find("SECRETO"), std::string::npos) << d;
}

TEST(ConfigPandora, LineaDeIdentidad) {
  Identidad i;
  i.nom_comer_cntrb = "El Fogón";
  i.nom_ex_suc = "Centro";
  i.id_suc = 12;
  i.nom_trm = "Caja 1";
  // The branch name comes from nom_ex_suc, since nom_suc is left empty here. Spaces and symbols
  // are compared exactly.
  EXPECT_EQ(modelo::pandora::linea_identidad(i), "v2.0.7     ⛃ El Fogón  🏢 Centro (12)  🖵  Caja 1");
}

}  // namespace
