// The start-up load on a demo installation: the application built on the
// folder reads "pandora", and the loader brings the catalogue and (on the
// local server) the local records into memory, sets the completion flag and
// records the start of the system once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "basedatos/archivos.hpp"
#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "interface/arranque.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/enums.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "basedatos/ordenes.hpp"
#include "sistema/prueba.hpp"
#include "sistema/texturas.hpp"

namespace {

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
  auto r = interface::arranque(p.ctx);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_FALSE(p.ctx.sistema.usuarios->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.config_interfaces->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.dir_ordenes->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.indice_local->bloquear()->empty());
  EXPECT_FALSE(p.ctx.sistema.config_interfaz->copia().aplicada);  // applied again next frame
}

TEST_F(Arranque, UnCatalogoIlegibleNoDetieneElArranque) {
  fs::create_directories(dir_ / "data" / "b");
  { std::ofstream(dir_ / "data" / "b" / "cat") << "esto no se descifra"; }
  auto p = sistema::prueba::contexto_de_prueba();
  p.ctx.carpeta = dir_;
  p.ctx.sistema.arranque_completo->poner(false);
  interface::carga_inicial(p.ctx);
  EXPECT_TRUE(p.ctx.sistema.arranque_completo->copia());
  EXPECT_TRUE(p.ctx.mensajes->copia().mensajes.empty());
}

TEST_F(Arranque, UnRegistroLocalIlegibleSeAvisaYNoCompleta) {
  ASSERT_TRUE(datos_demo::escribir_demo(dir_, datos_demo::Rol::servidor));
  { std::ofstream(dir_ / "data" / "b" / "00vl", std::ios::trunc) << "esto no se descifra"; }
  auto p = sistema::prueba::contexto_de_prueba();
  p.ctx.carpeta = dir_;
  p.ctx.pandora->poner(datos_demo::pandora(datos_demo::Rol::servidor));
  p.ctx.sistema.arranque_completo->poner(false);
  interface::carga_inicial(p.ctx);
  EXPECT_FALSE(p.ctx.sistema.arranque_completo->copia());
  const auto m = p.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].texto.starts_with("Error de arranque: 00vl")) << m[0].texto;
  EXPECT_TRUE(m[0].temporal);
  EXPECT_EQ(m[0].duracion_ms, 6000.0f);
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
