// The day counters and the volatile session state: their JSON forms and the
// rules that raise, reset and keep the counters, and that keep users and
// tables in one session at most.
#include <gtest/gtest.h>

#include "config_ayuda.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"

namespace config_vars_test {

using librerias::tiempo::Fecha;
using modelo::vars::VarsLocal;
using modelo::volatil::SesionUsuario;
using modelo::volatil::Volatil;
using config_prueba::error_de;

// Each field has a default, so an empty object reads well. Undeclared keys are skipped, but a
// repeated declared key or a value its field cannot hold fails the whole read.
TEST(ConfigVars, FormaJson) {
  auto v = modelo::deserializar<VarsLocal>("{}");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->dob, (Fecha{1970, 1, 1}));
  // A missing dob reads as 1970-01-01, and dob_fijado takes that date to mean that no day has been
  // set yet.
  EXPECT_FALSE(modelo::vars::dob_fijado(*v));
  EXPECT_EQ(modelo::serializar(*v),
            R"({"dob":"1970-01-01","folio_diario_cuentas":0,"folio_diario_ordenes_imp":{},)"
            R"("folios_term_cuenta_cerrada":{},"agrupacion_mesas":{}})");
  auto extra = modelo::deserializar<VarsLocal>(R"({"otro":[1,2],"folio_diario_cuentas":5})");
  ASSERT_TRUE(extra) << extra.error();
  EXPECT_EQ(extra->folio_diario_cuentas, 5u);
  // The list form fills the fields in declared order, dob first and folio_diario_cuentas second;
  // the three left out at the end take their defaults. Months and days of one digit are read too.
  auto lista = modelo::deserializar<VarsLocal>(R"(["2026-3-4",9])");
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_EQ(lista->dob, (Fecha{2026, 3, 4}));
  EXPECT_EQ(lista->folio_diario_cuentas, 9u);

  EXPECT_TRUE(error_de<VarsLocal>(R"({"dob":"2026-01-01","dob":"2026-01-02"})").starts_with("duplicate field `dob`"));
  EXPECT_FALSE(modelo::deserializar<VarsLocal>(R"({"dob":"2026-02-30"})"));
  EXPECT_FALSE(modelo::deserializar<VarsLocal>(R"({"folio_diario_cuentas":-1})"));
  EXPECT_FALSE(modelo::deserializar<VarsLocal>(R"({"folio_diario_cuentas":1.5})"));
  // Map keys are JSON strings that must hold an i32: "uno" is no number, and 2147483648 is one
  // past the largest value, 2147483647.
  EXPECT_FALSE(modelo::deserializar<VarsLocal>(R"({"folios_term_cuenta_cerrada":{"uno":1}})"));
  EXPECT_FALSE(modelo::deserializar<VarsLocal>(R"({"agrupacion_mesas":{"2147483648":1}})"));

  VarsLocal folios;
  // The map writes its entries in the order of insertion, not of key, so 3 must come out before
  // -1.
  folios.folios_term_cuenta_cerrada.insertar(3, 17);
  folios.folios_term_cuenta_cerrada.insertar(-1, 2);
  EXPECT_NE(modelo::serializar(folios).find(R"("folios_term_cuenta_cerrada":{"3":17,"-1":2})"), std::string::npos);
  config_prueba::ida_y_vuelta<VarsLocal>(modelo::serializar(folios));
}

TEST(ConfigVars, Contadores) {
  VarsLocal v;
  v.dob = Fecha{2026, 3, 14};
  // The counter holds the last number given: from 0, the first call returns 1 and the second 2.
  EXPECT_EQ(modelo::vars::siguiente_folio_cuenta(v), 1u);
  EXPECT_EQ(modelo::vars::siguiente_folio_cuenta(v), 2u);
  EXPECT_EQ(modelo::vars::nombre_cuenta(2), "C2");

  // The two numbers are joined with a hyphen and keep their signs, so -1 and -4 give a double
  // hyphen in the middle.
  EXPECT_EQ(modelo::vars::clave_folio(3, 12), "3-12");
  EXPECT_EQ(modelo::vars::clave_folio(-1, -4), "-1--4");
  EXPECT_EQ(modelo::vars::siguiente_folio_clave(v, 3, 12), 1u);
  EXPECT_EQ(modelo::vars::siguiente_folio_clave(v, 3, 12), 2u);
  // Each key counts on its own: 1-12 starts at 1 although 3-12 has reached 2, and 3-12 keeps the
  // first place in the map.
  EXPECT_EQ(modelo::vars::siguiente_folio_clave(v, 1, 12), 1u);
  EXPECT_EQ(v.folio_diario_ordenes_imp.en(0).first, "3-12");

  EXPECT_EQ(modelo::vars::siguiente_folio_terminal(v, 2), 1u);
  EXPECT_EQ(modelo::vars::siguiente_folio_terminal(v, 2), 2u);
  EXPECT_EQ(modelo::vars::siguiente_folio_terminal(v, 5), 1u);
  v.agrupacion_mesas.insertar(4, 3);

  // The same date: nothing changes.
  const VarsLocal antes = v;
  // The result tells whether the day changed; with the same date the whole record must stay equal
  // to the copy taken before.
  EXPECT_FALSE(modelo::vars::fin_de_dia(v, Fecha{2026, 3, 14}));
  EXPECT_EQ(v, antes);

  EXPECT_TRUE(modelo::vars::fin_de_dia(v, Fecha{2026, 3, 15}));
  EXPECT_EQ(v.dob, (Fecha{2026, 3, 15}));
  EXPECT_EQ(v.folio_diario_cuentas, 0u);
  EXPECT_TRUE(v.folio_diario_ordenes_imp.empty());
  EXPECT_EQ(v.folios_term_cuenta_cerrada, antes.folios_term_cuenta_cerrada);
  EXPECT_EQ(v.agrupacion_mesas, antes.agrupacion_mesas);
  // After the end of day a kitchen key starts again at 1, closed accounts go on.
  EXPECT_EQ(modelo::vars::siguiente_folio_clave(v, 3, 12), 1u);
  // Terminal 2 stood at 2 in the map that was kept, hence 3; the cuentas counter went back to 0,
  // hence 1.
  EXPECT_EQ(modelo::vars::siguiente_folio_terminal(v, 2), 3u);
  EXPECT_EQ(modelo::vars::siguiente_folio_cuenta(v), 1u);
}

TEST(ConfigVolatil, FormaJson) {
  EXPECT_EQ(modelo::serializar(Volatil{}), R"({"sesiones_usuarios":[]})");
  const Volatil v = config_prueba::ida_y_vuelta<Volatil>(
      R"({"sesiones_usuarios":[{"usu":2,"trm":1,"mesas":[4,-1]},{"usu":3,"trm":2,"mesas":[]}]})");
  ASSERT_EQ(v.sesiones_usuarios.size(), 2u);
  EXPECT_TRUE(v.sesiones_usuarios[1].mesas.empty());
  // All three session fields are required, so a missing mesas is an error and not an empty list.
  // Column 17 is the closing brace, where the absence is known.
  EXPECT_EQ(error_de<SesionUsuario>(R"({"usu":2,"trm":1})"), "missing field `mesas` at line 1 column 17");
  EXPECT_EQ(error_de<Volatil>("[]"), "invalid length 0, expected struct Volatil with 1 element at line 1 column 2");
  EXPECT_TRUE(error_de<SesionUsuario>("[2,1]").starts_with("invalid length 2, expected struct SesionUsuario with 3 elements"));
  EXPECT_TRUE(error_de<Volatil>(R"({})").starts_with("missing field `sesiones_usuarios`"));
  // From the outside in, the brackets are the Volatil record, its list of sessions, one session
  // and that session's mesas.
  auto lista = modelo::deserializar<Volatil>(R"([[[5,3,[9]]]])");
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_EQ(lista->sesiones_usuarios[0], (SesionUsuario{5, 3, {9}}));
}

}  // namespace
