// Raw jobs through a real CUPS queue: the suite starts its own cupsd in a
// temporary folder on a socket of its own (never the system's spooler),
// adds raw queues that point at a virtual printer, and only then lets any
// CUPS call happen, through CUPS_SERVER. When cupsd cannot start, the tests
// skip and say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "comun/cupsd_prueba.hpp"
#include "impresora_virtual/impresora_virtual.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/impresion_escpos/transporte.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "sistema/contexto.hpp"

namespace cups_test {

using namespace std::chrono_literals;
using namespace librerias::impresion_escpos;
namespace fs = std::filesystem;

using cupsd_prueba::leer;

/// One cupsd of our own for the whole suite, with a queue that accepts and
/// one that rejects.
struct Servidor : cupsd_prueba::Servidor {
  void iniciar() {
    cupsd_prueba::Servidor::iniciar("quovi_cups_", "127.0.0.41", {"quovi_prueba", "quovi_rechaza"});
    if (!motivo.empty() || !error.empty()) return;
    const fs::path out = dir / "log/lpadmin.out";
    if (cupsd_prueba::ejecutar({"/usr/sbin/cupsreject", "quovi_rechaza"}, out) != 0)
      error = "lpadmin falló: " + leer(out);
  }
  /// Why the suite skips, when it does.
  std::string por_que() const { return motivo.empty() ? error : motivo; }
};

Servidor* g_servidor = nullptr;

class Cups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_servidor = new Servidor;
    g_servidor->iniciar();
  }
  static void TearDownTestSuite() {
    g_servidor->detener();
    delete g_servidor;
    g_servidor = nullptr;
  }
  void SetUp() override {
    if (const std::string r = g_servidor->por_que(); !r.empty()) GTEST_SKIP() << r;
  }
  sistema::Contexto ctx =
      sistema::Contexto::nuevo(librerias::reloj_actual(), std::make_shared<mensajes::ColaMensajes>());
};

TEST_F(Cups, LosBytesLleganIgualesPorUnaColaCruda) {
  auto d = ImpresionEscpos::nueva(MetodoCom::WinSis, "quovi_prueba", 576, 1);
  d.parrafo({"Ticket por CUPS", 16, 1, 1});
  FilaColumnas f;
  f.agregar({30, "2", 14, 0, 0});
  f.agregar({70, "Café americano", 14, 2, 0});
  d.columnas(f);
  d.cortar();
  const auto bytes = d.bytes;
  ASSERT_TRUE(d.enviar(ctx, true)) << leer(g_servidor->dir / "log/error_log");
  EXPECT_EQ(ctx.vireon->bloquear()->log.back().second, "Imprimiendo en Windows -> \"quovi_prueba\"");
  ASSERT_TRUE(g_servidor->impresora->esperar_flujos(1, 30s)) << leer(g_servidor->dir / "log/error_log");
  EXPECT_EQ(g_servidor->impresora->flujos().at(0), bytes);
  EXPECT_EQ(g_servidor->impresora->cuentas().cortes, 1u);
}

TEST_F(Cups, LaListaMuestraLasColas) {
  auto lista = impresoras_del_sistema();
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_NE(std::find(lista->begin(), lista->end(), "quovi_prueba"), lista->end());
  EXPECT_NE(std::find(lista->begin(), lista->end(), "quovi_rechaza"), lista->end());
}

TEST_F(Cups, ColaDesconocidaYColaQueRechaza) {
  auto d = ImpresionEscpos::nueva(MetodoCom::WinSis, "no_existe", 576, 1);
  auto r = d.cortar_y_enviar(ctx, true);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Error al seleccionar la impresora: ")) << r.error();
  EXPECT_EQ(ctx.mensajes->bloquear()->mensajes.back().texto, r.error());

  auto rechazo = ImpresionEscpos::nueva(MetodoCom::WinSis, "quovi_rechaza", 576, 1);
  r = rechazo.cortar_y_enviar(ctx, false);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Error al iniciar el documento de la impresora: ")) << r.error();
  EXPECT_GT(r.error().size(), std::string("Error al iniciar el documento de la impresora: ").size());
  EXPECT_EQ(ctx.mensajes->bloquear()->mensajes.size(), 1u);
}

}  // namespace

namespace cups_test {

TEST_F(Cups, LosCandidatosWindowsSonLasColasDelServidor) {
  const auto lista = librerias::impresion_escpos::candidatos(ctx, modelo::MetodoCom::WinSis);
  using librerias::impresion_escpos::ImpresoraEncontrada;
  EXPECT_NE(std::find(lista.begin(), lista.end(), ImpresoraEncontrada{"quovi_prueba", "quovi_prueba"}), lista.end());
  EXPECT_NE(std::find(lista.begin(), lista.end(), ImpresoraEncontrada{"quovi_rechaza", "quovi_rechaza"}), lista.end());
}

}  // namespace
