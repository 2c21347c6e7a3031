// The start-up load on a demo installation: the application built on the
// folder reads "pandora", and the loader brings the catalogue and (on the
// local server) the local records into memory, sets the completion flag and
// records the start of the system once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "basedatos/archivos.hpp"
#include "basedatos/diario.hpp"
#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "basedatos/arranque.hpp"
#include "interface/arranque.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/demo_config.hpp"
#include "modelo/enums.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "paneles/vincular.hpp"
#include "basedatos/ordenes.hpp"
#include "sistema/prueba.hpp"
#include "sistema/texturas.hpp"

namespace arranque_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Arranque : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("quovi_arranque_" + std::to_string(rd()) + std::to_string(rd()));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(Arranque, LaConstruccionLeePandoraYRegistraLosIconos) {
  ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
  interface::OpcionesAplicacion op;
  op.carpeta = dir_;
  op.servicios = false;
  op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
  op.cola = std::make_shared<mensajes::ColaMensajes>();
  op.cargador = false;
  op.servicios = false;
  const sistema::Contexto ctx = interface::Aplicacion::nuevo(op);
  EXPECT_EQ(ctx.pandora->copia(), datos_demo::pandora(datos_demo::Rol::servidor));
  EXPECT_TRUE(ctx.mensajes->copia().mensajes.empty());
  auto g = ctx.texturas->bloquear();
  EXPECT_EQ(g->texturas.size(), 56u);
  for (const auto& n : sistema::texturas::nombres_iconos()) {
    const auto* t = g->texturas.buscar(n);
    ASSERT_NE(t, nullptr) << n;
    EXPECT_TRUE(t->fija && t->vigente && t->hash.empty()) << n;
  }
}

TEST_F(Arranque, SinPandoraQuedaSinConfigurarYLoAvisa) {
  fs::create_directories(dir_);
  interface::OpcionesAplicacion op;
  op.carpeta = dir_;
  op.servicios = false;
  op.cola = std::make_shared<mensajes::ColaMensajes>();
  op.cargador = false;
  op.servicios = false;
  op.iconos = false;
  const sistema::Contexto ctx = interface::Aplicacion::nuevo(op);
  EXPECT_FALSE(ctx.pandora->copia().configurado);
  const auto m = ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].texto.starts_with("Pandora: L: ")) << m[0].texto;
  EXPECT_FALSE(m[0].temporal);
}

TEST_F(Arranque, LaCargaDelServidorLocalLeeCatalogoYRegistrosLocales) {
  ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
  auto p = sistema::prueba::contexto_de_prueba();
  p.ctx.carpeta = dir_;
  p.ctx.pandora->poner(datos_demo::pandora(datos_demo::Rol::servidor));
  p.ctx.sistema.arranque_completo->poner(false);
  p.ctx.sistema.config_interfaz->bloquear()->aplicada = true;
  auto r = basedatos::arranque(p.ctx.sistema, p.ctx);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_FALSE(p.ctx.sistema.usuarios->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.config_interfaces->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.dir_ordenes->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.indice_local->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.config_interfaz->copia().aplicada);  // applied again next frame
}

// A damaged "cat" used to leave a terminal running as a client with no
// branch, no records and not a word: now one red toast that stays names the
// file, which is kept aside, and the start-up goes on with the records the
// folder keeps, for the next catalogue download to bring the tables back.
TEST_F(Arranque, UnCatalogoIlegibleSeNombraYSigueConLosRegistros) {
  ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
  { std::ofstream(dir_ / "data" / "b" / "cat", std::ios::trunc) << "esto no se descifra"; }
  auto p = sistema::prueba::contexto_de_prueba();
  p.ctx.carpeta = dir_;
  p.ctx.pandora->poner(datos_demo::pandora(datos_demo::Rol::servidor));
  p.ctx.sistema.arranque_completo->poner(false);
  testing::internal::CaptureStderr();
  interface::carga_inicial(p.ctx);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_NE(err.find("\"data\\b\\cat\""), std::string::npos) << err;
  const auto m = p.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].texto.starts_with("Catálogo: no se pudo leer data\\b\\cat: no se pudo descifrar: clave de datos "
                                     "incorrecta o archivo dañado; se apartó como \"cat.roto."))
      << m[0].texto;
  EXPECT_NE(m[0].texto.find("no se sabe si esta terminal es el servidor local"), std::string::npos);
  EXPECT_FALSE(m[0].temporal);
  EXPECT_EQ(m[0].color, mensajes::kRojo);
  EXPECT_FALSE(fs::exists(dir_ / "data" / "b" / "cat"));
  EXPECT_FALSE(p.ctx.sistema.config_interfaces->bloquear()->empty());  // the server's records
  EXPECT_EQ(p.ctx.sistema.vars->copia(), datos_demo::vars_local());
}

// A record folder that is not a folder used to be told on stderr alone, and
// the run completed without reading "00vl": the end of day then rewrote it
// with empty folios. It now fails the start-up as a damaged record does,
// every attempt, until the folder is sound; nothing is written meanwhile.
TEST_F(Arranque, UnaCarpetaDeRegistrosQueNoEsCarpetaDetieneElArranque) {
  struct Caso {
    const char* nombre;
    const char* carpeta;  // as the error names it
    std::function<void(const fs::path&)> danar;
    std::function<void(const fs::path&)> reparar;
  };
  const std::vector<Caso> casos = {
      {"data/l un enlace", "\"data\\l\\\"", [](const fs::path& d) {
         fs::create_directories(d.parent_path() / "fuera");
         fs::remove_all(d / "data" / "l");
         fs::create_directory_symlink(d.parent_path() / "fuera", d / "data" / "l");
       },
       [](const fs::path& d) { fs::remove(d / "data" / "l"); }},
      {"data/e un enlace a data/c", "\"data\\e\\\"", [](const fs::path& d) {
         fs::remove_all(d / "data" / "e");
         fs::create_directories(d / "data" / "c");
         fs::create_directory_symlink("c", d / "data" / "e");
       },
       [](const fs::path& d) { fs::remove(d / "data" / "e"); }},
      {"data/c un archivo", "\"data\\c\\\"", [](const fs::path& d) {
         fs::remove_all(d / "data" / "c");
         std::ofstream(d / "data" / "c") << "x";
       },
       [](const fs::path& d) { fs::remove(d / "data" / "c"); }},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const fs::path d = dir_ / ("caso" + std::to_string(++n)) / "instalacion";
    fs::create_directories(d);
    ASSERT_TRUE(datos_demo::escribir_demo(d, datos_demo::Rol::servidor));
    c.danar(d);
    std::string vars_antes;
    {
      std::ifstream f(d / "data" / "b" / "00vl", std::ios::binary);
      vars_antes.assign(std::istreambuf_iterator<char>(f), {});
    }
    auto p = sistema::prueba::contexto_de_prueba();
    p.ctx.carpeta = d;
    p.ctx.pandora->poner(datos_demo::pandora(datos_demo::Rol::servidor));
    p.ctx.sistema.arranque_completo->poner(false);
    for (int intento = 0; intento < 2; ++intento) {
      p.ctx.mensajes->bloquear()->mensajes.clear();
      testing::internal::CaptureStderr();
      interface::carga_inicial(p.ctx);
      testing::internal::GetCapturedStderr();
      EXPECT_FALSE(p.ctx.sistema.arranque_completo->copia());
      const auto m = p.ctx.mensajes->copia().mensajes;
      ASSERT_EQ(m.size(), 1u);
      EXPECT_TRUE(m[0].texto.starts_with("Error de arranque: Registros locales no cargados: ")) << m[0].texto;
      EXPECT_NE(m[0].texto.find(c.carpeta), std::string::npos) << m[0].texto;
      EXPECT_EQ(m[0].color, mensajes::kRojo);
    }
    std::string vars_despues;
    {
      std::ifstream f(d / "data" / "b" / "00vl", std::ios::binary);
      vars_despues.assign(std::istreambuf_iterator<char>(f), {});
    }
    EXPECT_EQ(vars_despues, vars_antes);
    c.reparar(d);
    testing::internal::CaptureStderr();
    interface::carga_inicial(p.ctx);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
    EXPECT_EQ(p.ctx.sistema.vars->copia(), datos_demo::vars_local());
  }
}

TEST_F(Arranque, UnRegistroLocalIlegibleSeAvisaYNoCompleta) {
  ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
  { std::ofstream(dir_ / "data" / "b" / "00vl", std::ios::trunc) << "esto no se descifra"; }
  auto p = sistema::prueba::contexto_de_prueba();
  p.ctx.carpeta = dir_;
  p.ctx.pandora->poner(datos_demo::pandora(datos_demo::Rol::servidor));
  p.ctx.sistema.arranque_completo->poner(false);
  testing::internal::CaptureStderr();
  interface::carga_inicial(p.ctx);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(p.ctx.sistema.arranque_completo->copia());
  const auto m = p.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].texto.starts_with("Error de arranque: 00vl")) << m[0].texto;
  EXPECT_TRUE(m[0].temporal);
  EXPECT_EQ(m[0].duracion_ms, 6000.0f);
}

// An empty "00vl" read as absent: the day counters restarted at 0 (duplicate
// folios) and the business date fell to 1970, silently. The journal is
// compacted first: while it holds the file's bytes, the start-up load writes
// an empty file back from it (a power cut's empty file, not damage).
TEST_F(Arranque, UnContadorDelDiaVacioEsDanoNoAusencia) {
  ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
  {
    auto indice = basedatos::diario::leer_indice(dir_);
    ASSERT_TRUE(indice) << indice.error();
    ASSERT_TRUE(basedatos::diario::escribir_entero(dir_, *indice));
  }
  { std::ofstream(dir_ / "data" / "b" / "00vl", std::ios::trunc); }
  auto p = sistema::prueba::contexto_de_prueba();
  p.ctx.carpeta = dir_;
  p.ctx.pandora->poner(datos_demo::pandora(datos_demo::Rol::servidor));
  p.ctx.sistema.arranque_completo->poner(false);
  testing::internal::CaptureStderr();
  auto r = basedatos::arranque(p.ctx.sistema, p.ctx);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("00vl: el archivo está vacío; se apartó como \"00vl.roto.")) << r.error();
  EXPECT_FALSE(p.ctx.sistema.arranque_completo->copia());
  int apartados = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "data" / "b"))
    apartados += e.path().filename().string().starts_with("00vl.roto.");
  EXPECT_EQ(apartados, 1);
}

// With a wrong data key "pandora" did not decipher, and linking again wrote
// a record under the wrong key over the good one.
TEST_F(Arranque, PandoraConClaveEquivocadaSeApartaYNoSeSobrescribe) {
  ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
  std::string bueno;
  {
    std::ifstream f(dir_ / "pandora", std::ios::binary);
    bueno.assign(std::istreambuf_iterator<char>(f), {});
  }
  const char* antes = std::getenv("QUOVI_CLAVE_DATOS");
  const std::string guardada = antes ? antes : "";
  ::setenv("QUOVI_CLAVE_DATOS", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 1);
  interface::OpcionesAplicacion op;
  op.carpeta = dir_;
  op.cola = std::make_shared<mensajes::ColaMensajes>();
  op.cargador = false;
  op.iconos = false;
  testing::internal::CaptureStderr();
  const sistema::Contexto ctx = interface::Aplicacion::nuevo(op);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ctx.pandora->copia().configurado);
  const auto m = ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].texto.starts_with("Pandora: L: no se pudo leer \"pandora\": no se pudo descifrar: clave de datos "
                                     "incorrecta o archivo dañado; se apartó como \"pandora.roto."))
      << m[0].texto;
  // Linking under the wrong key writes a new record beside the kept one.
  ASSERT_TRUE(sistema::guardar_pandora(ctx.carpeta, datos_demo::pandora(datos_demo::Rol::servidor), *ctx.reloj));
  if (antes) ::setenv("QUOVI_CLAVE_DATOS", guardada.c_str(), 1);
  else ::unsetenv("QUOVI_CLAVE_DATOS");
  int apartados = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (!e.path().filename().string().starts_with("pandora.roto.")) continue;
    ++apartados;
    std::ifstream f(e.path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), bueno);  // the good record, whole
  }
  EXPECT_EQ(apartados, 1);
}

TEST_F(Arranque, ElCargadorEsperaLaConfiguracionYRegistraElInicioUnaVez) {
  ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
  sistema::prueba::Opciones op;
  op.configurado = false;
  op.arranque_completo = false;
  auto p = sistema::prueba::contexto_de_prueba(sistema::prueba::inicio_predeterminado(), op);
  p.ctx.carpeta = dir_;
  std::thread cargador([c = p.ctx] { interface::cargador_inicial(c); });
  // The clock advances as the loader sleeps: it checks every 7 s.
  for (int i = 0; i < 1000000 && p.reloj->ahora() < sistema::prueba::inicio_predeterminado() + 30s; ++i)
    std::this_thread::yield();
  EXPECT_FALSE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_TRUE(p.almacen->registro->copia().logs.empty());
  auto pandora = datos_demo::pandora(datos_demo::Rol::servidor);
  p.ctx.pandora->poner(pandora);
  cargador.join();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  const auto logs = p.almacen->registro->copia().logs;
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].first, modelo::EventoLog::InicioSistema);
}

}  // namespace
