// The updater launcher with a stand-in updater (a shell script that logs its
// folder and arguments): what it is started with, that only a checked copy
// starts, with the repository up or down, and the day routine's three
// launches 15 s apart on the fake clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "basedatos/entorno.hpp"
#include "basedatos/rutina_dia.hpp"
#include "librerias/sgr.hpp"
#include "mensajes/mensajes.hpp"
#include "sincro_entorno.hpp"
#include "sincronizador/brelix.hpp"
#include "sincronizador/paquetes.hpp"

namespace brelix_test {

using sincro_entorno::escribir;
using sincro_entorno::leer;
namespace fs = std::filesystem;

class Brelix : public sincro_entorno::EntornoSincro {
 protected:
  Resultado<void> lanzar(fs::path ejecutable = "/opt/quovi/quovi-pos") {
    sincronizador::OpcionesBrelix op;
    op.carpeta = datos();
    op.ejecutable = std::move(ejecutable);
    op.reloj = p.reloj;
    return sincronizador::ejecutar_brelix(op);
  }
  /// The updater fetched into repo/ as the synchronizer does.
  void traer() {
    publicar_brelix();
    auto r = sincronizador::actualizar_paquete(datos(), "brelix");
    ASSERT_TRUE(r) << r.error();
  }
  fs::path copia() const { return datos() / "brelix.exe"; }
  /// What a start looks like in the log.
  std::vector<std::string> esperado(const std::string& nombre = "quovi-pos") const {
    return {fs::canonical(datos()).string(), copia().string(), nombre, "repo/pos_windows.zip"};
  }
};

TEST_F(Brelix, SinOrigenNoEscribeNada) {
  auto r = lanzar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Archivo origen de brelix en repo no existente");
  EXPECT_EQ(prueba::nombres_en(datos()), (std::vector<std::string>{"repo"}));
  EXPECT_TRUE(repo.pedidos("brelix").empty());
}

TEST_F(Brelix, ArrancaLaCopiaConSusArgumentosEnLaCarpetaDelPrograma) {
  traer();
  const auto inicio = p.reloj->ahora();
  ASSERT_TRUE(lanzar());
  EXPECT_EQ(p.reloj->ahora() - inicio, std::chrono::seconds(15));
  auto a = arranques(1);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0], esperado());
  struct stat st {};
  ASSERT_EQ(::stat(copia().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(leer(copia()), leer(repo_dir() / "brelix.exe"));

  // A copy beside the executable is replaced on every call.
  escribir(copia(), "viejo");
  ASSERT_TRUE(lanzar("/opt/quovi/Añejo Café.exe"));
  a = arranques(2);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1], esperado("Añejo Café.exe"));
  EXPECT_EQ(leer(copia()), leer(repo_dir() / "brelix.exe"));
}

TEST_F(Brelix, ConElRepositorioUnaCopiaManipuladaSeReemplazaOSeRechaza) {
  traer();
  const std::string bueno = leer(repo_dir() / "brelix.exe");
  // Tampered in repo/: the repository's digest differs, the good file comes again.
  escribir(repo_dir() / "brelix.exe", "#!/bin/sh\necho malo\n");
  ASSERT_TRUE(lanzar());
  EXPECT_EQ(leer(copia()), bueno);
  EXPECT_EQ(arranques(1).size(), 1u);

  // The repository serves other bytes than its digest: nothing starts.
  fs::remove(copia());
  escribir(repo_dir() / "brelix.exe", "#!/bin/sh\necho malo\n");
  repo.cambiar("brelix", [](auto& q) { q.bytes_servidos = "#!/bin/sh\necho malo\n"; });
  auto r = lanzar();
  ASSERT_FALSE(r);
  EXPECT_FALSE(fs::exists(copia()));
  EXPECT_EQ(arranques(1).size(), 1u);
}

TEST_F(Brelix, SinRepositorioArrancaSoloUnaCopiaQueCoincideConSuRegistro) {
  traer();
  const std::string bueno = leer(repo_dir() / "brelix.exe");
  nube_->detener();  // after a restart, offline

  testing::internal::CaptureStderr();
  ASSERT_TRUE(lanzar());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(fmt::format("Error en \"{}/brelix/\"", nube_->base())), std::string::npos) << err;
  EXPECT_EQ(arranques(1).size(), 1u);

  struct Caso {
    const char* nombre;
    std::function<void()> preparar;
  };
  const std::vector<Caso> casos = {
      {"manipulada", [&] { escribir(repo_dir() / "brelix.exe", "#!/bin/sh\necho malo\n"); }},
      {"sin registro",
       [&] {
         escribir(repo_dir() / "brelix.exe", bueno);
         fs::remove(repo_dir() / "brelix.exe.sha256");
       }},
      {"registro ilegible", [&] { escribir(repo_dir() / "brelix.exe.sha256", "no es un hash"); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    c.preparar();
    fs::remove(copia());
    auto r = lanzar();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "El paquete \"brelix\" no coincide con su hash");
    EXPECT_FALSE(fs::exists(copia()));
  }
  EXPECT_EQ(arranques(1).size(), 1u);
}

TEST_F(Brelix, LosFallosDeArranqueSeInforman) {
  traer();
  auto r = lanzar("/");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no se puede obtener el nombre del ejecutable corriendo");
  // Without a folder there is no repo/.
  sincronizador::OpcionesBrelix op;
  op.reloj = p.reloj;
  auto s = sincronizador::ejecutar_brelix(op);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Carpeta de datos no asignada");
}

TEST_F(Brelix, LaRutinaDelDiaLoLanzaTresVecesConQuinceSegundosEntreCadaUna) {
  traer();
  const auto inicio = p.reloj->ahora();
  sincronizador::OpcionesBrelix op{datos(), fs::path("/opt/quovi/quovi-pos"), p.reloj};
  basedatos::precuentas::trabajo_actualizar(p.ctx, [op] { return sincronizador::ejecutar_brelix(op); });
  EXPECT_EQ(p.reloj->ahora() - inicio, std::chrono::seconds(45));
  auto a = arranques(3);
  ASSERT_EQ(a.size(), 3u);
  for (const auto& b : a) EXPECT_EQ(b, esperado());
  EXPECT_TRUE(p.ctx.mensajes->copia().mensajes.empty());
}

}  // namespace brelix_test
