// Typed record files: a record's compact JSON, enciphered, in its file; the
// absent cases, the cipher and JSON refusals, and the round trip.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/almacen.hpp"
#include "entorno.hpp"
#include "modelo/registro.hpp"

namespace prueba_registros {

struct Ficha {
  std::int32_t id = 0;
  std::string nom;
  std::vector<std::int32_t> mesas;
  // Compares id, nom and mesas, so the round trip can be checked with one EXPECT_EQ.
  friend bool operator==(const Ficha&, const Ficha&) = default;
};
// The unnamed pointer carries only the type, which lets argument-dependent lookup find this
// descriptor in Ficha's namespace.
inline auto descriptor_json(const Ficha*) {
  // The order here is the key order of the written JSON; "mesas" may be missing from the input,
  // the other two may not.
  return modelo::registro<Ficha>("Ficha", modelo::requerido("id", &Ficha::id), modelo::requerido("nom", &Ficha::nom),
                                 modelo::con_defecto("mesas", &Ficha::mesas));
}

}  // namespace prueba_registros

namespace almacen_registros_test {

namespace fs = std::filesystem;
using prueba::ConCarpeta;
using prueba_registros::Ficha;

using Registros = ConCarpeta;

TEST_F(Registros, IdaYVuelta) {
  const Ficha f{7, "Barra ñ", {3, -1}};
  ASSERT_TRUE(basedatos::escribir(base(), "data\\x\\y\\", "F1", f, true));
  auto r = basedatos::leer_archivo<Ficha>(base(), "data\\x\\y\\", "F1", true);
  ASSERT_TRUE(r) << r.error();
  // Two layers: the outer result holds a read error, the inner optional is empty when there is no
  // record.
  ASSERT_TRUE(*r);
  EXPECT_EQ(**r, f);
  // The file is the ciphertext of the compact JSON and nothing else.
  const std::string crudo = prueba::leer_crudo(base() / "data" / "x" / "y" / "F1");
  EXPECT_EQ(*basedatos::cifrado::desencriptar(crudo), R"({"id":7,"nom":"Barra ñ","mesas":[3,-1]})");

  // With false the cipher is skipped, so the reader has to pass false too.
  ASSERT_TRUE(basedatos::escribir(base(), "data\\x\\", "plano", f, false));
  EXPECT_EQ(prueba::leer_crudo(base() / "data" / "x" / "plano"), R"({"id":7,"nom":"Barra ñ","mesas":[3,-1]})");
  EXPECT_EQ(**basedatos::leer_archivo<Ficha>(base(), "data\\x\\", "plano", false), f);
}

TEST_F(Registros, AusenteYRechazos) {
  auto falta = basedatos::leer_archivo<Ficha>(base(), "data\\b\\", "F", true);
  ASSERT_TRUE(falta) << falta.error();
  EXPECT_FALSE(*falta);
  // A zero-length file counts as absent, even with the cipher on.
  prueba::escribir_crudo(base() / "data" / "b" / "vacio", "");
  EXPECT_FALSE(*basedatos::leer_archivo<Ficha>(base(), "data\\b\\", "vacio", true));

  // Fifteen bytes are not absent but fail as ciphertext, before any JSON is parsed.
  prueba::escribir_crudo(base() / "data" / "b" / "corto", std::string(15, 'x'));
  EXPECT_EQ(basedatos::leer_archivo<Ficha>(base(), "data\\b\\", "corto", true).error(), "Error 1129772");

  // Valid enciphered JSON of another shape.
  prueba::escribir_crudo(base() / "data" / "b" / "otro", *basedatos::cifrado::encriptar(R"({"nom":"x"})"));
  // Column 11 is the closing brace, where the lack of "id" becomes certain.
  EXPECT_EQ(basedatos::leer_archivo<Ficha>(base(), "data\\b\\", "otro", true).error(),
            "No se pudo deserealizar bytes json, missing field `id` at line 1 column 11");
}

TEST(RegistrosBytes, LoQueSigueAlValor) {
  auto con = [](std::string json) { return basedatos::deserializar_bytes<Ficha>(*basedatos::cifrado::encriptar(json), true); };
  EXPECT_TRUE(con("{\"id\":1,\"nom\":\"a\"} \n\t\r "));
  // The object ends at column 18 and the space is skipped, so the error points at the x in column
  // 20.
  auto mal = con("{\"id\":1,\"nom\":\"a\"} x");
  ASSERT_FALSE(mal);
  EXPECT_EQ(mal.error(), "No se pudo deserealizar bytes json, trailing characters at line 1 column 20");
  // An array fills the fields by position: 1 is the id, "b" the nom, and mesas is left out.
  EXPECT_EQ(basedatos::deserializar_bytes<Ficha>("[1,\"b\"]", false)->nom, "b");
}

}  // namespace
