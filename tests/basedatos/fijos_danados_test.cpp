// Fixed files that cannot be read ("pandora", "cat", "00vl", "01vl",
// "dirord"): an empty, cut, altered or foreign one is set aside and kept,
// never written over; a missing one is absent; a key setting of the wrong
// form damages no file and moves none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/carga.hpp"
#include "basedatos/guardar.hpp"
#include "entorno.hpp"
#include "modelo/config.hpp"
#include "modelo/vars.hpp"

namespace {

namespace fs = std::filesystem;
using basedatos::IndiceCatalogo;
using basedatos::TipoArchivoNube;

const librerias::Instante kInstante(std::chrono::seconds(1741600000));  // 2025-03-10 09:46:40 UTC
const librerias::RelojFijo kReloj(kInstante);
constexpr const char* kFecha = "20250310094640";

/// The key setting for the life of a test, put back afterwards.
class ConClave {
 public:
  explicit ConClave(const char* clave) {
    if (const char* v = std::getenv("QUOVI_CLAVE_DATOS")) antes_ = v;
    ::setenv("QUOVI_CLAVE_DATOS", clave, 1);
  }
  ~ConClave() {
    if (antes_) ::setenv("QUOVI_CLAVE_DATOS", antes_->c_str(), 1);
    else ::unsetenv("QUOVI_CLAVE_DATOS");
  }

 private:
  std::optional<std::string> antes_;
};
constexpr const char* kOtraClave = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

class FijosDanados : public prueba::ConCarpeta {
 protected:
  std::string cifrado(const std::string& json) { return *basedatos::cifrado::encriptar(json); }
};

// Before, an empty file read as absent and the next save wrote over the
// damage (the day counters restarted at 0: duplicate folios).
TEST_F(FijosDanados, DanadoSeApartaYSeConserva) {
  const std::string bueno = cifrado(R"({"dob":"2025-03-10"})");
  struct Caso {
    const char* nombre;
    std::string bytes;
    std::string causa;
  };
  std::string alterado = bueno;
  alterado[alterado.size() - 1] = static_cast<char>(alterado.back() ^ 0x5a);
  const std::vector<Caso> casos = {
      {"empty", "", "el archivo está vacío"},
      {"cut", bueno.substr(0, 15), std::string(basedatos::kNoDescifrado)},
      {"flipped", alterado, std::string(basedatos::kNoDescifrado)},
      {"not json", cifrado("no es json"), "No se pudo deserealizar bytes json, "},
  };
  for (const char* nombre : {"00vl", "01vl", "dirord", "cat"}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(nombre) + " " + c.nombre);
      fs::remove_all(base() / "data");
      prueba::escribir_crudo(base() / "data/b" / nombre, c.bytes);
      testing::internal::CaptureStderr();
      auto r = basedatos::leer_fijo<modelo::vars::VarsLocal>(base(), "data\\b\\", nombre, kReloj);
      const std::string err = testing::internal::GetCapturedStderr();
      ASSERT_FALSE(r);
      const std::string aparte = fmt::format("{}.roto.{}", nombre, kFecha);
      EXPECT_TRUE(r.error().starts_with(c.causa)) << r.error();
      EXPECT_TRUE(r.error().ends_with(fmt::format("; se apartó como \"{}\"", aparte))) << r.error();
      EXPECT_EQ(prueba::leer_crudo(base() / "data/b" / aparte), c.bytes);  // kept whole
      EXPECT_FALSE(fs::exists(base() / "data/b" / nombre));
      EXPECT_NE(err.find(fmt::format("\"data\\b\\{}\"", nombre)), std::string::npos) << err;
    }
  }
}

TEST_F(FijosDanados, AusenteNoEsDano) {
  auto r = basedatos::leer_fijo<modelo::vars::VarsLocal>(base(), "data\\b\\", "00vl", kReloj);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(*r);
}

// A wrong key reads as damage and the file is set aside (a restart with the
// right key reads the kept copy); a key setting of the wrong form is no
// damage of the file, which stays where it is.
TEST_F(FijosDanados, ClaveEquivocadaYClaveMalFormada) {
  const std::string bueno = cifrado(R"({"dob":"2025-03-10"})");
  prueba::escribir_crudo(base() / "pandora", bueno);
  {
    ConClave otra("no-es-hex");
    auto r = basedatos::leer_fijo<modelo::vars::VarsLocal>(base(), "", "pandora", kReloj);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Generación de Cipher para Desencriptación Fallida, InvalidKeyIvLength");
    EXPECT_EQ(prueba::leer_crudo(base() / "pandora"), bueno);
  }
  {
    ConClave otra(kOtraClave);
    testing::internal::CaptureStderr();
    auto r = basedatos::leer_fijo<modelo::vars::VarsLocal>(base(), "", "pandora", kReloj);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), fmt::format("{}; se apartó como \"pandora.roto.{}\"", basedatos::kNoDescifrado, kFecha));
  }
  EXPECT_EQ(prueba::leer_crudo(base() / fmt::format("pandora.roto.{}", kFecha)), bueno);  // kept whole
  EXPECT_FALSE(fs::exists(base() / "pandora"));
}

TEST_F(FijosDanados, DosApartadosEnElMismoSegundoSeConservanAmbos) {
  prueba::escribir_crudo(base() / "data/b/cat", "uno");
  ASSERT_EQ(*basedatos::apartar_ilegible(base(), "data\\b\\", "cat", kReloj), fmt::format("cat.roto.{}", kFecha));
  prueba::escribir_crudo(base() / "data/b/cat", "dos");
  ASSERT_EQ(*basedatos::apartar_ilegible(base(), "data\\b\\", "cat", kReloj), fmt::format("cat.roto.{}-2", kFecha));
  EXPECT_EQ(prueba::leer_crudo(base() / fmt::format("data/b/cat.roto.{}", kFecha)), "uno");
  EXPECT_EQ(prueba::leer_crudo(base() / fmt::format("data/b/cat.roto.{}-2", kFecha)), "dos");
  auto falta = basedatos::apartar_ilegible(base(), "data\\b\\", "00vl", kReloj);
  ASSERT_FALSE(falta);
  EXPECT_TRUE(falta.error().starts_with("No se pudo apartar el archivo ilegible \"data\\b\\00vl\", ")) << falta.error();
}

// A damaged catalogue table or index left a login with no branch and no
// word about which file: now each is named, set aside, and "cat" is never
// rewritten from a failed read.
TEST_F(FijosDanados, CatalogoDanadoSeNombraYSeAparta) {
  basedatos::TablasCatalogo t = basedatos::tablas_nuevas(base());
  t.reloj = std::make_shared<librerias::RelojFijo>(kInstante);
  IndiceCatalogo indice;
  using modelo::archivos::IndiceArchivoNube;
  indice.insertar(TipoArchivoNube::usuarios, IndiceArchivoNube{TipoArchivoNube::usuarios, "u1", "2.0.7", "usuarios"});
  indice.insertar(TipoArchivoNube::configuracion,
                  IndiceArchivoNube{TipoArchivoNube::configuracion, "c1", "2.0.7", "configuracion"});
  ASSERT_TRUE(basedatos::escribir(base(), "data\\a\\", "configuracion", modelo::config::Configuracion{}, true));
  prueba::escribir_crudo(base() / "data/a/usuarios", "dañado");
  ASSERT_TRUE(basedatos::escribir(base(), "data\\b\\", "cat", indice, true));

  basedatos::InformeCarga inf;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(basedatos::cargar_catalogo_local(t, &inf));
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(inf.ilegibles.size(), 1u);
  EXPECT_EQ(inf.ilegibles[0], fmt::format("data\\a\\usuarios: {}; se apartó como \"usuarios.roto.{}\"",
                                          basedatos::kNoDescifrado, kFecha));
  EXPECT_FALSE(inf.configuracion_ilegible);
  EXPECT_EQ(basedatos::texto_carga(inf), "Catálogo: no se pudo leer " + inf.ilegibles[0]);
  EXPECT_NE(err.find("\"data\\a\\usuarios\""), std::string::npos) << err;
  EXPECT_EQ(prueba::leer_crudo(base() / fmt::format("data/a/usuarios.roto.{}", kFecha)), "dañado");

  // The configuration gone (set aside, or never there): the role is unknown.
  fs::remove(base() / "data/a/configuracion");
  ASSERT_TRUE(basedatos::cargar_catalogo_local(t, &inf));
  EXPECT_TRUE(inf.configuracion_ilegible);
  EXPECT_NE(basedatos::texto_carga(inf).find("no se sabe si esta terminal es el servidor local"), std::string::npos);

  // An empty "cat" was rewritten as {}, losing the 26 tables beside it.
  for (const std::string& bytes : {std::string(), std::string("quince bytes...")}) {
    prueba::escribir_crudo(base() / "data/b/cat", bytes);
    fs::remove_all(base() / "data/b/otros");
    testing::internal::CaptureStderr();
    auto r = basedatos::cargar_catalogo_local(t, &inf);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    EXPECT_FALSE(fs::exists(base() / "data/b/cat"));  // set aside, not rewritten
    ASSERT_EQ(inf.ilegibles.size(), 1u);
    EXPECT_TRUE(inf.ilegibles[0].starts_with("data\\b\\cat: ")) << inf.ilegibles[0];
    EXPECT_TRUE(inf.configuracion_ilegible);
  }
  EXPECT_EQ(prueba::leer_crudo(base() / fmt::format("data/b/cat.roto.{}", kFecha)), "");
  EXPECT_EQ(prueba::leer_crudo(base() / fmt::format("data/b/cat.roto.{}-2", kFecha)), "quince bytes...");
}

}  // namespace
