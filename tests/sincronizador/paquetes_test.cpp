// The package updater against the stand-in repository: a current file costs
// one description and nothing else, any failure leaves the old file whole,
// and the description's texts and file types are checked before anything
// is written.
#include <gtest/gtest.h>

#include "basedatos/entorno.hpp"
#include "librerias/sgr.hpp"
#include "sincro_entorno.hpp"
#include "sincronizador/paquetes.hpp"

namespace paquetes_test {

using sincro_entorno::leer;
namespace fs = std::filesystem;

class Paquetes : public sincro_entorno::EntornoSincro {
 protected:
  void TearDown() override {
    basedatos::archivos::poner_sistema_archivos(nullptr);
    EntornoSincro::TearDown();
  }
  Resultado<fs::path> actualizar(const char* nombre = "pos_windows", std::optional<std::string_view> v = std::nullopt) {
    return sincronizador::actualizar_paquete(datos(), nombre, v);
  }
  fs::path local() const { return repo_dir() / "pos_windows.zip"; }
};

TEST_F(Paquetes, DescargaGuardaYRegistraElHashYLuegoNoVuelveADescargar) {
  paquete("pos_windows", "programa v2", "zip", "2.1.0");
  ASSERT_FALSE(fs::exists(repo_dir()));
  auto r = actualizar("pos_windows", "2.1.0");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, local());
  EXPECT_EQ(leer(local()), "programa v2");
  EXPECT_EQ(leer(repo_dir() / "pos_windows.zip.sha256"), librerias::sgr::sha256_bytes("programa v2"));
  EXPECT_EQ(repo.pedidos("pos_windows"),
            (std::vector<std::string>{"/pos_windows/?v=2.1.0", "/pos_windows/2.1.0.zip"}));

  // Current: no transfer and no output line.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto otra = actualizar();
  const std::string salida = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  ASSERT_TRUE(otra) << otra.error();
  EXPECT_EQ(salida, "");
  EXPECT_EQ(repo.descargas("pos_windows"), 1u);
  EXPECT_EQ(repo.pedidos("pos_windows").back(), "/pos_windows/");

  // A digest listed in capitals never matches the file's: the package is
  // fetched again, its bytes are refused and the file stays as it was.
  repo.cambiar("pos_windows", [](auto& q) { q.hash_mayusculas = true; });
  testing::internal::CaptureStdout();
  EXPECT_FALSE(actualizar());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(repo.descargas("pos_windows"), 2u);
  EXPECT_EQ(leer(local()), "programa v2");
}

TEST_F(Paquetes, CadaVersionPedidaTraeSuPaquete) {
  paquete("pos_windows", "actual", "zip", "2.2.0");
  nube_local::RepositorioLocal::Paquete v21;
  v21.vers = "2.1.0";
  v21.tipo = "zip";
  v21.bytes = "versión 2.1.0";
  repo.poner("pos_windows", v21, "2.1.0");
  ASSERT_TRUE(actualizar("pos_windows", "2.1.0"));
  EXPECT_EQ(leer(local()), "versión 2.1.0");
  ASSERT_TRUE(actualizar());
  EXPECT_EQ(leer(local()), "actual");
  EXPECT_EQ(repo.pedidos("pos_windows"), (std::vector<std::string>{"/pos_windows/?v=2.1.0", "/pos_windows/2.1.0.zip",
                                                                    "/pos_windows/", "/pos_windows/2.2.0.zip"}));
}

TEST_F(Paquetes, UnaDescargaFallidaDejaElArchivoAnteriorIntacto) {
  paquete("pos_windows", "anterior", "zip");
  ASSERT_TRUE(actualizar());
  paquete("pos_windows", "nuevo", "zip");
  struct Caso {
    const char* nombre;
    std::function<void(nube_local::RepositorioLocal::Paquete&)> guion;
    std::function<void()> sistema;
  };
  const std::vector<Caso> casos = {
      {"otros bytes", [](auto& q) { q.bytes_servidos = "manipulado"; }, {}},
      {"transferencia rechazada", [](auto& q) { q.rechazar_archivo = true; }, {}},
      {"transferencia cortada", [](auto& q) { q.cortar_archivo = true; }, {}},
      {"hash en mayúsculas de otros bytes", [](auto& q) { q.hash_mayusculas = true; q.bytes_servidos = "x"; }, {}},
      {"escritura fallida", [](auto&) {},
       [] {
         auto f = std::make_shared<prueba::FallasArchivos>();
         f->agregar({prueba::Llamada::escribir, 1, ENOSPC});
         basedatos::archivos::poner_sistema_archivos(f);
       }},
      {"renombre fallido", [](auto&) {},
       [] {
         auto f = std::make_shared<prueba::FallasArchivos>();
         f->agregar({prueba::Llamada::renombrar, 1, EIO});
         basedatos::archivos::poner_sistema_archivos(f);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    repo.cambiar("pos_windows", [&](auto& q) {
      q = nube_local::RepositorioLocal::Paquete{};
      q.tipo = "zip";
      q.bytes = "nuevo";
      c.guion(q);
    });
    if (c.sistema) c.sistema();
    auto r = actualizar();
    basedatos::archivos::poner_sistema_archivos(nullptr);
    EXPECT_FALSE(r);
    EXPECT_EQ(leer(local()), "anterior");
    EXPECT_EQ(leer(repo_dir() / "pos_windows.zip.sha256"), librerias::sgr::sha256_bytes("anterior"));
    EXPECT_EQ(prueba::nombres_en(repo_dir()), (std::vector<std::string>{"pos_windows.zip", "pos_windows.zip.sha256"}));
  }
}

TEST_F(Paquetes, DescripcionesQueNoSirven) {
  struct Caso {
    const char* descripcion;
    std::optional<std::string_view> version;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"", "2.1.0", "Sin información del paquete \"pos_windows\" 2.1.0"},
      {"", std::nullopt, "Sin información del paquete \"pos_windows\" "},
      {R"({"vers":"1","tipo":"zip"})", std::nullopt,
       "Formato del cuerpo WS recibido incorrecto en \"pos_windows\", missing field `hash` at line 1 column 25"},
      {R"({"ok":true,"error":"","contenido":{"vers":"1","tipo":"zip","hash":"00"}})", std::nullopt,
       "Formato del cuerpo WS recibido incorrecto en \"pos_windows\", missing field `vers` at line 1 column 72"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descripcion);
    paquete("pos_windows", "x", "zip");
    repo.cambiar("pos_windows", [&](auto& q) { q.descripcion = c.descripcion; });
    auto r = actualizar("pos_windows", c.version);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.esperado);
    EXPECT_EQ(repo.descargas("pos_windows"), 0u);
  }
  // A refused description request: the GET's own text.
  repo.cambiar("pos_windows", [](auto& q) { q.descripcion.reset(); q.rechazar_descripcion = true; });
  auto r = actualizar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), fmt::format("Respuesta HTTP 404 Not Found en \"{}/pos_windows/\"", nube_->base()));
}

TEST_F(Paquetes, UnTipoQueSaldriaDeLaCarpetaSeRechazaSinEscribir) {
  for (const char* tipo : {"a/b", "..", "C:x", "a\\b", "../../x"}) {
    SCOPED_TRACE(tipo);
    paquete("pos_windows", "x", tipo);
    auto r = actualizar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), fmt::format("Tipo de paquete no permitido \"{}\" en \"pos_windows\"", tipo));
    EXPECT_EQ(repo.descargas("pos_windows"), 0u);
    EXPECT_TRUE(prueba::nombres_en(repo_dir()).empty());
  }
  EXPECT_EQ(prueba::nombres_en(datos()), (std::vector<std::string>{"repo"}));
}

TEST_F(Paquetes, UnaCarpetaEnLugarDelArchivoSeInformaSinDescargar) {
  paquete("pos_windows", "x", "zip");
  fs::create_directories(local());
  auto r = actualizar();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("No se pudo leer el paquete local \"pos_windows\", ")) << r.error();
  EXPECT_EQ(repo.descargas("pos_windows"), 0u);
  EXPECT_TRUE(fs::is_directory(local()));
}

TEST_F(Paquetes, ElPasoDelSincronizadorPideBrelixSinVersionYSeDetieneEnSuFalla) {
  paquete("brelix", "actualizador");
  paquete("pos_windows", "programa", "zip", "2.1.0");
  ASSERT_TRUE(sincronizador::actualizar_paquetes(datos(), "2.1.0"));
  EXPECT_EQ(repo.pedidos("brelix").front(), "/brelix/");
  EXPECT_EQ(repo.pedidos("pos_windows").front(), "/pos_windows/?v=2.1.0");
  EXPECT_EQ(leer(repo_dir() / "brelix.exe"), "actualizador");

  repo.cambiar("brelix", [](auto& q) { q.rechazar_descripcion = true; });
  const auto antes = repo.pedidos("pos_windows").size();
  auto r = sincronizador::actualizar_paquetes(datos(), "2.2.0");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), fmt::format("Respuesta HTTP 404 Not Found en \"{}/brelix/\"", nube_->base()));
  EXPECT_EQ(repo.pedidos("pos_windows").size(), antes);
}

}  // namespace paquetes_test
