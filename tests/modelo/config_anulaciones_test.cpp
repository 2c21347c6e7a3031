// Line-cancellation reasons and what the cancel dialog takes from them;
// the order modes' placeholders and colours; the integrated payment route.
#include <gtest/gtest.h>

#include "config_ayuda.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/integraciones.hpp"
#include "modelo/modos_orden.hpp"

namespace config_anulaciones_test {

using modelo::anulaciones::TipoAnulacionPart;
using modelo::anulaciones::TiposAnulacion;
using config_prueba::error_de;

// Checks three configuration areas together with the helpers that use them: cancellation reasons,
// order modes and integrated payments. Each area first tests what the JSON reader accepts,
// comparing only the start of an error so that its position does not matter. It then calls the
// functions that turn those values into dialog choices, colours or a payment route. razon builds
// the JSON of one reason, inserting its arguments unchanged, so callers decide whether a value is
// quoted.
std::string razon(const char* id, const char* stat, const char* det = R"("0")") {
  return std::string(R"({"id_tip_an_art":)") + id + R"(,"stat_tip_an_art":)" + stat +
         R"(,"nom_tip_an_art":"Error","pedir_detalle_tip_an_art":)" + det + "}";
}

TEST(ConfigAnulaciones, Lectura) {
  // The expected id and state are compared only for rows that should read; failing rows leave them
  // at 0.
  struct Caso {
    std::string json;
    const char* error;  // empty: reads
    std::int32_t id;
    std::uint8_t stat;
  };
  // Every integer of a reason travels as text. Signs and leading zeros are accepted for the id and
  // the state, so "+7" gives 7 and "001" gives 1. The state is one unsigned byte, which makes
  // "256" too large and "-1" an invalid digit.
  const Caso casos[] = {
      {razon(R"("7")", R"("1")"), "", 7, 1},
      {razon(R"("+7")", R"("1")"), "", 7, 1},
      {razon(R"("-7")", R"("001")"), "", -7, 1},
      {razon("7", R"("1")"), "invalid type: integer `7`, expected a string", 0, 0},
      {razon("null", R"("1")"), "invalid type: null, expected a string", 0, 0},
      {razon(R"("7")", R"("256")"), "number too large to fit in target type", 0, 0},
      {razon(R"("7")", R"("-1")"), "invalid digit found in string", 0, 0},
      {razon(R"("7")", R"("")"), "cannot parse integer from empty string", 0, 0},
      {razon(R"("7")", R"("1")", R"("2.0")"), "invalid digit found in string", 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    if (*c.error == '\0') {
      auto r = modelo::deserializar<TipoAnulacionPart>(c.json);
      // A failure here leaves the whole test, not just this row, because the value is dereferenced
      // next.
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->id_tip_an_art, c.id);
      EXPECT_EQ(r->stat_tip_an_art, c.stat);
    } else {
      EXPECT_TRUE(error_de<TipoAnulacionPart>(c.json).starts_with(c.error)) << error_de<TipoAnulacionPart>(c.json);
    }
  }
  EXPECT_TRUE(error_de<TipoAnulacionPart>(R"({"id_tip_an_art":"1","stat_tip_an_art":"1","nom_tip_an_art":"x"})")
                  .starts_with("missing field `pedir_detalle_tip_an_art`"));
  EXPECT_TRUE(error_de<TipoAnulacionPart>(R"(["1","1","x"])")
                  .starts_with("invalid length 3, expected struct TipoAnulacionPart with 4 elements"));
  // Four values are the limit as well as the minimum in the array form.
  EXPECT_FALSE(modelo::deserializar<TipoAnulacionPart>(R"(["1","1","x","0","extra"])"));
  // The numeric members go back out in quotes, matching the form the reader demands.
  EXPECT_EQ(modelo::serializar(TipoAnulacionPart{12, 1, "Error", 0}),
            R"({"id_tip_an_art":"12","stat_tip_an_art":"1","nom_tip_an_art":"Error","pedir_detalle_tip_an_art":"0"})");
}

TEST(ConfigAnulaciones, DialogoDeAnulacion) {
  // The ids are inserted out of numeric order, and the states include 0, 1 and 2, so that both the
  // filter and the ordering show in the result.
  TiposAnulacion t;
  t.insertar(5, {5, 1, "Error de captura", 0});
  t.insertar(2, {2, 0, "Inactiva", 0});
  t.insertar(9, {9, 2, "Estado dos", 1});
  t.insertar(1, {1, 1, "Cliente canceló", 1});
  using modelo::anulaciones::razones_ofrecidas;
  const auto razones = razones_ofrecidas(t);
  ASSERT_EQ(razones.size(), 2u);
  // Only reasons with state exactly 1 are offered, so 2 is left out just like 0. They keep
  // insertion order, with 5 ahead of 1.
  EXPECT_EQ(razones[0], (std::pair<std::int32_t, std::string>{5, "Error de captura"}));
  EXPECT_EQ(razones[1], (std::pair<std::int32_t, std::string>{1, "Cliente canceló"}));

  using modelo::anulaciones::etiqueta_elegida;
  // No choice and an id missing from the table give the same dashes, so a stale id cannot break
  // the label.
  EXPECT_EQ(etiqueta_elegida(t, std::nullopt), "--------");
  EXPECT_EQ(etiqueta_elegida(t, 1), "Cliente canceló");
  EXPECT_EQ(etiqueta_elegida(t, 42), "--------");

  using modelo::anulaciones::rechazo_anulacion;
  // 156 answers a missing reason and 157 a detail that is too short. The length is measured after
  // trimming blanks, tabs and line ends, and needs at least four bytes: "  abc \t\n" counts as 3
  // and is refused, while " abcd " counts as 4 and passes with no code.
  EXPECT_EQ(rechazo_anulacion(std::nullopt, "motivo largo"), 156u);
  EXPECT_EQ(rechazo_anulacion(5, "abc"), 157u);
  EXPECT_EQ(rechazo_anulacion(5, "  abc \t\n"), 157u);
  EXPECT_EQ(rechazo_anulacion(5, ""), 157u);
  EXPECT_EQ(rechazo_anulacion(5, " abcd "), std::nullopt);
  // The length is in bytes, not letters, so two accented letters are enough.
  EXPECT_EQ(rechazo_anulacion(5, "ñú"), std::nullopt);  // four bytes of UTF-8
}

TEST(ConfigModosOrden, MarcadoresYColores) {
  modelo::ambitos::TablaModosOrden t;
  // The text colour is deliberately unreadable as a colour, to reach the fallback checked further
  // down.
  t.insertar(3, {3, true, "Para llevar", "#00AA00", "no es color", false});
  using namespace modelo::modos_orden;
  EXPECT_EQ(modo_kds(t, 3).nom, "Para llevar");
  const auto kds = modo_kds(t, 4);
  EXPECT_EQ(kds, (modelo::ambitos::ModoOrden{0, true, "S/M", "#5F5F5F", "#FFFFFF", false}));
  const auto cuenta = modo_cuenta(t, 4);
  EXPECT_EQ(cuenta, (modelo::ambitos::ModoOrden{0, false, "???", "#FFFFFF", "#000000", false}));
  // The hex pairs become decimal channels, AA being 10 * 16 + 10 = 170, and the alpha is full.
  EXPECT_EQ(color_fondo(*t.buscar(3)), (modelo::colores::Color{0, 170, 0, 255}));
  // A text that is not a colour gives white instead of an error.
  EXPECT_EQ(color_texto(*t.buscar(3)), modelo::colores::BLANCO);
  EXPECT_EQ(color_fondo(kds), (modelo::colores::Color{95, 95, 95, 255}));
}

TEST(ConfigModosOrden, LecturaDelModo) {
  using modelo::ambitos::ModoOrden;
  EXPECT_TRUE(error_de<ModoOrden>(R"({"id":1,"activo":true,"nom":"x","col_fnd":"","col_txt":""})")
                  .starts_with("missing field `tiene_integr`"));
  // A mode's id is a JSON integer, the reverse of the cancellation reasons, where quotes are
  // required.
  EXPECT_TRUE(error_de<ModoOrden>(R"({"id":"1","activo":true,"nom":"x","col_fnd":"","col_txt":"","tiene_integr":false})")
                  .starts_with("invalid type: string \"1\", expected i32"));
  EXPECT_TRUE(error_de<ModoOrden>(R"([1,true,"x","",""])")
                  .starts_with("invalid length 5, expected struct ModoOrden with 6 elements"));
}

TEST(ConfigIntegraciones, LecturaDeLaIntegracion) {
  using modelo::catalogo::TipoPago;
  using modelo::catalogo::TipoPagoAppag;
  // All five texts of an integration are optional, so the empty object and the empty array both
  // equal a default one.
  for (const char* vacio : {"{}", "[]"}) {
    auto a = modelo::deserializar<TipoPagoAppag>(vacio);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, TipoPagoAppag{});
  }
  auto una = modelo::deserializar<TipoPagoAppag>(R"(["a"])");
  ASSERT_TRUE(una);
  EXPECT_EQ(una->id, "a");
  EXPECT_EQ(una->device_config, "");
  // A field may be absent, but if present it must be text: null and numbers are refused, and so is
  // a sixth array value.
  EXPECT_FALSE(modelo::deserializar<TipoPagoAppag>(R"({"id":null})"));
  EXPECT_FALSE(modelo::deserializar<TipoPagoAppag>(R"({"id":5})"));
  EXPECT_FALSE(modelo::deserializar<TipoPagoAppag>(R"(["a","b","c","d","e","f"])"));
  auto extra = modelo::deserializar<TipoPagoAppag>(R"({"id":"x","otra":[1,[2]]})");
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->id, "x");
  EXPECT_EQ(modelo::serializar(TipoPagoAppag{}),
            R"({"id":"","company_token":"","user_token":"","device_token":"","device_config":""})");

  // Holds eleven values and no closing bracket, so each use below can end the array early or add
  // the twelfth.
  const std::string once = R"([1,true,"Efectivo","F","MXN","1","#FFF","#000","01",true,false)";
  EXPECT_TRUE(error_de<TipoPago>(once + "]").starts_with("invalid length 11, expected struct TipoPago with 12 elements"));
  auto doce = modelo::deserializar<TipoPago>(once + ",null]");
  ASSERT_TRUE(doce) << doce.error();
  EXPECT_FALSE(doce->appag);
  auto objeto = modelo::deserializar<TipoPago>(
      R"({"id":1,"activo":true,"nom":"Efectivo","tipo":"F","moneda":"MXN","tipo_cambio":1,"col_fnd":"#FFF",)"
      R"("col_txt":"#000","formapago_sat":"01","ver_btn":true,"req_referencia":false})");
  ASSERT_TRUE(objeto) << objeto.error();
  EXPECT_FALSE(objeto->appag);
  // The rate came as the number 1 in one input and as the text "1" in the other, and must compare
  // equal.
  EXPECT_EQ(objeto->tipo_cambio, doce->tipo_cambio);
  EXPECT_TRUE(modelo::serializar(*objeto).ends_with(R"("appag":null})"));
}

TEST(ConfigIntegraciones, RutaDelPago) {
  modelo::catalogo::TipoPagoAppag a;
  a.id = "3LJ9R7JPY";
  // On the Reciclador route this member carries the host to connect to rather than a token, as
  // host_reciclador shows.
  a.user_token = "192.168.0.50";
  a.company_token = "secreto-empresa";
  a.device_token = "secreto-disp";
  using modelo::integraciones::RutaPago;
  EXPECT_EQ(modelo::integraciones::ruta_pago(a), RutaPago::Reciclador);
  EXPECT_EQ(modelo::integraciones::host_reciclador(a), "192.168.0.50");
  const std::string d = modelo::integraciones::descripcion(a);
  // The description must leave out both tokens and the host, so it can be shown without exposing
  // them.
  EXPECT_EQ(d.find("secreto"), std::string::npos);
  EXPECT_EQ(d.find("192.168"), std::string::npos);
  a.id = "3lj9r7jpy";
  // The id is compared with its exact case: the same letters in lower case fall through to Nube,
  // as does an id that is not set.
  EXPECT_EQ(modelo::integraciones::ruta_pago(a), RutaPago::Nube);
  a.id = "";
  EXPECT_EQ(modelo::integraciones::ruta_pago(a), RutaPago::Nube);
}

}  // namespace
