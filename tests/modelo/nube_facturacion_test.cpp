// Electronic invoicing and the payment session: the replies as the cloud
// may send them, the bodies as the system writes them, and the address that
// travels in both directions.
#include <gtest/gtest.h>

#include <string>

#include "casos.hpp"
#include "modelo/facturacion.hpp"
#include "modelo/nube.hpp"

namespace nube_facturacion_test {

using casos::comprobar;
using namespace modelo::facturacion;

// An address with nothing filled in is still written with its seven members as empty texts, in
// this order. The cases below compare whole strings, so a member added, dropped or moved in the
// written form breaks the gtm reply, address and invoice-body tests together.
constexpr std::string_view DIR_VACIA = R"({"calle":"","ne":"","ni":"","col":"","mun":"","edo":"","cp":""})";

// Both members are required, and a missing one is noticed at the closing brace: in
// {"es_facturado":false} that brace is byte 22. With both absent, the first declared is the one
// named. Wrong types are refused without conversion, so neither 1 nor "true" passes for a boolean.
TEST(NubeFacturarResp, Respuestas) {
  // Serves both as an input and as the expected output of the inputs that differ in order, in
  // extra members or in using the array form.
  constexpr std::string_view si = R"({"es_facturado":true,"mensaje":"Factura emitida"})";
  // Pairs an input with either the JSON it is written back as or the exact error text. For a
  // surplus element the column is that of its first byte: in [true,"a","b"] the second comma is
  // byte 10, so the error stands at 11.
  comprobar<FacturarResp>({
      {si, si},
      {R"({"a":1,"mensaje":"Factura emitida","b":[{}],"es_facturado":true,"c":null})", si},
      {R"([true,"Factura emitida"])", si},
      {R"({"es_facturado":false})", "missing field `mensaje` at line 1 column 22"},
      {"{}", "missing field `es_facturado` at line 1 column 2"},
      {R"({"es_facturado":"true","mensaje":""})", "invalid type: string \"true\", expected a boolean at line 1 column 22"},
      {R"({"es_facturado":1,"mensaje":""})", "invalid type: integer `1`, expected a boolean at line 1 column 17"},
      {R"({"es_facturado":true,"mensaje":null})", "invalid type: null, expected a string at line 1 column 35"},
      {R"([true])", "invalid length 1, expected struct FacturarResp with 2 elements at line 1 column 6"},
      {R"([true,"a","b"])", "trailing characters at line 1 column 11"},
      {R"([true,"a",])", "trailing comma at line 1 column 11"},
      {R"({"mensaje":"","mensaje":""})", "duplicate field `mensaje` at line 1 column 23"},
      {"null", "invalid type: null, expected struct FacturarResp at line 1 column 4"},
  });
}

// All four texts must be present, though they may be empty. The cp member has to come as text,
// since a value such as 06000 has a leading zero that a JSON number cannot carry; the integer 6000
// is refused at its last digit, byte 21.
TEST(NubeRespMex, Respuestas) {
  comprobar<mex::Resp>({
      {R"({"razon":"","cp":"","reg_fiscal":"","correo":""})", R"({"razon":"","cp":"","reg_fiscal":"","correo":""})"},
      {R"(["Tacos SA","06000","601","a@b.mx"])", R"({"razon":"Tacos SA","cp":"06000","reg_fiscal":"601","correo":"a@b.mx"})"},
      {R"({"razon":"","cp":"","correo":""})", "missing field `reg_fiscal` at line 1 column 32"},
      {"{}", "missing field `razon` at line 1 column 2"},
      {R"({"razon":"","cp":6000})", "invalid type: integer `6000`, expected a string at line 1 column 21"},
      {R"(["","",""])", "invalid length 3, expected struct Resp with 4 elements at line 1 column 10"},
      {R"(["","","","",""])", "trailing characters at line 1 column 14"},
      {R"(true)", "invalid type: boolean `true`, expected struct Resp at line 1 column 4"},
  });
}

// The address must be present, but its own members may all be missing: {} and [] give the empty
// address, while an absent or null direccion fails. Columns inside the address count from the
// start of the whole reply, so the bad cp is reported at 32 and not at its offset within the
// address.
TEST(NubeRespGtm, RespuestasConDireccion) {
  // The views are turned into std::string first because string_view has no operator+ to join them
  // with.
  const std::string vacia = std::string(R"({"nombre":"","direccion":)") + std::string(DIR_VACIA) + R"(,"correo":""})";
  comprobar<gtm::Resp>({
      {R"({"nombre":"","direccion":{},"correo":""})", vacia},
      {R"(["",[],""])", vacia},
      {R"({"nombre":"","correo":""})", "missing field `direccion` at line 1 column 25"},
      {R"({"nombre":"","direccion":null,"correo":""})",
       "invalid type: null, expected struct ParmsFacturacionDireccion at line 1 column 29"},
      {R"(["",{}])", "invalid length 2, expected struct Resp with 3 elements at line 1 column 7"},
      {R"({"nombre":5})", "invalid type: integer `5`, expected a string at line 1 column 11"},
      // A failure inside the address is the failure of the whole reply.
      {R"({"nombre":"","direccion":{"cp":1},"correo":""})",
       "invalid type: integer `1`, expected a string at line 1 column 32"},
      {"7", "invalid type: integer `7`, expected struct Resp at line 1 column 1"},
  });
}

// In the array form a short list fills the members from the left and the rest stay empty, so three
// values set calle, ne and ni. An eighth value is refused at its first byte, 30. Absent is allowed
// but null is not, and a repeated key fails at the end of its second appearance even when both
// values are equal.
TEST(NubeDireccion, CadaMiembroEsOpcional) {
  comprobar<ParmsFacturacionDireccion>({
      {"{}", DIR_VACIA},
      {"[]", DIR_VACIA},
      {R"({"cp":"01001"})", R"({"calle":"","ne":"","ni":"","col":"","mun":"","edo":"","cp":"01001"})"},
      {R"({"CP":"01001","Calle":"x"})", DIR_VACIA},  // other letter case: unknown members
      {R"(["6a Avenida","12","B"])", R"({"calle":"6a Avenida","ne":"12","ni":"B","col":"","mun":"","edo":"","cp":""})"},
      {R"(["a","b","c","d","e","f","g"])", R"({"calle":"a","ne":"b","ni":"c","col":"d","mun":"e","edo":"f","cp":"g"})"},
      {R"(["a","b","c","d","e","f","g","h"])", "trailing characters at line 1 column 30"},
      {R"({"cp":null})", "invalid type: null, expected a string at line 1 column 10"},
      {R"({"calle":"a","calle":"a"})", "duplicate field `calle` at line 1 column 20"},
      {"null", "invalid type: null, expected struct ParmsFacturacionDireccion at line 1 column 4"},
  });
}

// An empty id_sesion is accepted; a caller that needs a real one has to check for itself. Extra
// members such as monto are dropped, so they do not come back when the value is written.
TEST(NubeSesionIniciar, Respuestas) {
  comprobar<WSRespSesionIniciar>({
      {R"({"id_sesion":""})", R"({"id_sesion":""})"},
      {R"({"id_sesion":"s-81","monto":"12.50"})", R"({"id_sesion":"s-81"})"},
      {R"(["s-81"])", R"({"id_sesion":"s-81"})"},
      {"{}", "missing field `id_sesion` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct WSRespSesionIniciar with 1 element at line 1 column 2"},
      {R"(["a","b"])", "trailing characters at line 1 column 6"},
      {R"({"id_sesion":7})", "invalid type: integer `7`, expected a string at line 1 column 14"},
  });
}

// Bodies are compared as whole strings, which fixes the member order and the rule that empty
// members are written rather than left out.
TEST(NubeCuerposDeFactura, SeEscribenCompletosYEnOrden) {
  EXPECT_EQ(modelo::serializar(DatosFacturaMex{}),
            R"({"id_c":"","rfc":"","razon":"","cp":"","reg_fiscal":"","forma_pago":"","uso_cfdi":"","correo":""})");
  EXPECT_EQ(modelo::serializar(DatosFacturaGtm{}),
            std::string(R"({"id_c":"","nit":"","nombre":"","direccion":)") + std::string(DIR_VACIA) + R"(,"correo":""})");

  // Designated initialisers must follow the order of declaration, so reordering the struct's
  // fields stops this from compiling. The name mixes a quote, a backslash and a line feed, which
  // must be escaped, with an accented letter, which must pass through as it is.
  DatosFacturaMex mex{.id_c = "c_0007k2m9x1",
                      .rfc = "XAXX010101000",
                      .razon = "Café \"El Rincón\" \\ Sucursal\n2",
                      .cp = "06000",
                      .reg_fiscal = "616",
                      .forma_pago = "01",
                      .uso_cfdi = "S01",
                      .correo = "cliente@correo.mx"};
  EXPECT_EQ(modelo::serializar(mex),
            R"({"id_c":"c_0007k2m9x1","rfc":"XAXX010101000","razon":"Café \"El Rincón\" \\ Sucursal\n2","cp":"06000",)"
            R"("reg_fiscal":"616","forma_pago":"01","uso_cfdi":"S01","correo":"cliente@correo.mx"})");

  // The members left unset here (ni, col, mun, edo and correo) must still appear as empty texts in
  // the expected body.
  DatosFacturaGtm gtm;
  gtm.id_c = "c_1";
  gtm.nit = "CF";
  gtm.nombre = "Niño";
  gtm.direccion.calle = "6a Avenida";
  gtm.direccion.ne = "12-30";
  gtm.direccion.cp = "01001";
  EXPECT_EQ(modelo::serializar(gtm),
            R"({"id_c":"c_1","nit":"CF","nombre":"Niño","direccion":{"calle":"6a Avenida","ne":"12-30","ni":"",)"
            R"("col":"","mun":"","edo":"","cp":"01001"},"correo":""})");
}

// The same payload read through the reply envelope: the address brings just mun, and calle has to
// come out empty rather than make the read fail.
TEST(NubeCuerposDeFactura, LasRespuestasLleganEnElSobre) {
  auto r = modelo::deserializar_txt<modelo::nube::WSRespuesta<gtm::Resp>>(
      R"({"ok":true,"error":"","contenido":{"nombre":"Ana","direccion":{"mun":"Mixco"},"correo":"a@b.gt"}})");
  // Stops the test on a failed read, because the lines below dereference the result.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->contenido.nombre, "Ana");
  EXPECT_EQ(r->contenido.direccion.mun, "Mixco");
  EXPECT_EQ(r->contenido.direccion.calle, "");
  EXPECT_EQ(r->contenido.correo, "a@b.gt");
}

}  // namespace
