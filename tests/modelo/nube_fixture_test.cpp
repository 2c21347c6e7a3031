// The cloud fixture (tests/fixtures/nube): every exchange reads and is
// written back byte for byte; the values are checked by hand so that a fault
// shared by the reader and the writer still shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "modelo/archivos_nube.hpp"
#include "modelo/facturacion.hpp"
#include "modelo/nube.hpp"

namespace nube_fixture_test {

using namespace modelo::archivos_nube;
using namespace modelo::facturacion;
using modelo::nube::WSRespuesta;
using modelo::TipoArchivoLocal;

// Binary mode keeps line endings untouched, which the byte comparisons depend on. A file that
// cannot be opened is recorded as a failure and gives an empty string, so the caller's read then
// fails as well.
std::string archivo(const std::string& nombre) {
  std::ifstream f(std::filesystem::path(QUOVI_FIXTURES) / "nube" / nombre, std::ios::binary);
  EXPECT_TRUE(f) << nombre;
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

/// Reads a file the system gets as bytes (sync bodies, repository answers)
/// with both readers and checks the written form.
template <class T>
T leer_bytes(const std::string& nombre) {
  const std::string texto = archivo(nombre);
  auto b = modelo::deserializar<T>(texto);
  auto t = modelo::deserializar_txt<T>(texto);
  EXPECT_TRUE(b) << nombre << ": " << (b ? "" : b.error());
  EXPECT_TRUE(t) << nombre << ": " << (t ? "" : t.error());
  // ASSERT macros cannot be used in a function that returns a value, so a failed read is recorded
  // above and a default T is returned instead of dereferencing an empty result. T must therefore
  // be default-constructible, and the caller's value checks will fail too.
  if (!b || !t) return T{};
  // Compared byte for byte, so a fixture must hold exactly what the writer produces: extra spaces
  // or a final line feed would fail here.
  EXPECT_EQ(modelo::serializar(*b), texto) << nombre;
  EXPECT_TRUE(*b == *t) << nombre;
  // The dereferenced result is not a plain local name, so without std::move it would be copied.
  return std::move(*b);
}

/// Reads a cloud reply (text only) and gives its payload.
template <class T>
T leer_respuesta(const std::string& nombre) {
  // Goes through the text reader alone, and the comparison covers the whole envelope, including ok
  // and error, which the caller does not get back.
  const std::string texto = archivo(nombre);
  auto r = modelo::deserializar_txt<WSRespuesta<T>>(texto);
  EXPECT_TRUE(r) << nombre << ": " << (r ? "" : r.error());
  if (!r) return T{};
  EXPECT_EQ(modelo::serializar(*r), texto) << nombre;
  return std::move(r->contenido);
}

TEST(NubeFixture, ListadoDelServidorLocal) {
  const auto l = leer_bytes<std::vector<IndArchLocalMini>>("ivloc.json");
  // Fatal on purpose: the indexes up to 4 below are valid only with five entries.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], (IndArchLocalMini{"c_0007k2m9x1", TipoArchivoLocal::Cuentas, 3}));
  EXPECT_EQ(l[2].t, TipoArchivoLocal::ConfigInterface);
  // The largest 64-bit value must arrive exactly; a reader that went through a double would round
  // it, since a double holds whole numbers exactly only up to 2^53.
  EXPECT_EQ(l[4].v, UINT64_MAX);
}

TEST(NubeFixture, RespaldosDeLaNube) {
  const auto l = leer_respuesta<std::vector<RespaldoNubeIndiceArchivoLocal>>("respaldos.json");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], (RespaldoNubeIndiceArchivoLocal{"c_0007k2m9x1", TipoArchivoLocal::Cuentas, 2, "2025-03-01"}));
  EXPECT_EQ(l[1].tip, TipoArchivoLocal::Logs);
  EXPECT_EQ(l[1].ver, UINT64_MAX);
  // The value is kept as the text it came as, so a day that is in no calendar is accepted.
  EXPECT_EQ(l[2].cad, "0000-00-00");
}

TEST(NubeFixture, Paquete) {
  const auto p = leer_bytes<InfoPaq>("paquete.json");
  EXPECT_EQ(p.vers, "2.0.8");
  EXPECT_EQ(p.tipo, "zip");
  EXPECT_EQ(p.hash, "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03");
}

// Bodies are checked in the writing direction: the values are set by hand and the result must
// equal the file.
TEST(NubeFixture, CuerposDeFactura) {
  DatosFacturaMex mex;
  mex.id_c = "c_0007k2m9x1";
  mex.rfc = "XAXX010101000";
  mex.razon = "Taquería \"La Güera\" S.A. de C.V.";
  mex.cp = "06000";
  mex.reg_fiscal = "616";
  mex.forma_pago = "01";
  mex.uso_cfdi = "S01";
  mex.correo = "facturas@laguera.mx";
  EXPECT_EQ(modelo::serializar(mex), archivo("factura_mex.json"));

  DatosFacturaGtm gtm;
  gtm.id_c = "c_0007k2m9x1";
  gtm.nit = "CF";
  gtm.nombre = "Consumidor Final";
  gtm.direccion.calle = "6a Avenida";
  gtm.direccion.ne = "12-30";
  gtm.direccion.col = "Zona 1";
  gtm.direccion.mun = "Guatemala";
  gtm.direccion.edo = "Guatemala";
  gtm.direccion.cp = "01001";
  EXPECT_EQ(modelo::serializar(gtm), archivo("factura_gtm.json"));
}

TEST(NubeFixture, RespuestasDeFacturacion) {
  // The variable has the same name as the namespace, yet mex::Resp still works in the next line
  // because a name before :: is looked up only among namespaces, types and templates.
  const auto mex = leer_respuesta<mex::Resp>("resp_mex.json");
  EXPECT_EQ(mex, (mex::Resp{"Taquería \"La Güera\" S.A. de C.V.", "06000", "601", "facturas@laguera.mx"}));

  const auto gtm = leer_respuesta<gtm::Resp>("resp_gtm.json");
  EXPECT_EQ(gtm.nombre, "Ana López");
  EXPECT_EQ(gtm.direccion.mun, "Mixco");
  EXPECT_EQ(gtm.direccion.edo, "Guatemala");
  EXPECT_EQ(gtm.direccion.calle, "");
  EXPECT_EQ(gtm.correo, "ana@correo.gt");

  // An invoice that was not issued is still a well-formed reply: the refusal travels in the
  // payload and is not a read error.
  const auto f = leer_respuesta<FacturarResp>("facturar.json");
  EXPECT_FALSE(f.es_facturado);
  EXPECT_EQ(f.mensaje, "El PAC no respondió");

  EXPECT_EQ(leer_respuesta<WSRespSesionIniciar>("sesion.json").id_sesion, "ses_4f1c2a");

  const auto regimenes = leer_respuesta<modelo::nube::TextosPorTexto>("regimenes.json");
  // Three entries must be there before positions 0 and 2 are read.
  ASSERT_EQ(regimenes.size(), 3u);
  EXPECT_EQ(regimenes.en(0).first, "601");
  EXPECT_EQ(regimenes.en(2).second, "Sin obligaciones fiscales");
}

}  // namespace
