// The branch in one process: a kitchen send from the terminal reaching the
// server, its printer and the display; then the faults across it: the server
// stopped while the terminal sells, the kitchen printer closed or slow.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "basedatos/rutina_dia.hpp"
#include "comun/sucursal.hpp"
#include "librerias/impresion_escpos/comanda.hpp"
#include "librerias/reloj.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/impresoras.hpp"
#include "sistema/prueba.hpp"

namespace fallas_test {

namespace cli = librerias::vireon::cliente;
namespace cu = basedatos::cuentas;
using impresora_virtual::Modo;
using prueba_sucursal::hasta;
using prueba_sucursal::Sucursal;

constexpr std::int32_t MESA_RUTEADA = 7;  // to the kitchen printer 1 and the display
constexpr std::int32_t ART_TACOS = 10;
constexpr std::int32_t MODO_COMEDOR = 1;

std::unique_ptr<Sucursal> sucursal() {
  prueba_sucursal::OpcionesSucursal op;
  op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
  op.kds = false;
  auto s = Sucursal::crear(op);
  EXPECT_TRUE(s) << s.error();
  return s ? std::move(*s) : nullptr;
}

bool impresa(const sistema::Contexto& ctx, const std::string& id);

/// A new account on the routed table with `porciones` lines of tacos, sent
/// to the kitchen on `ctx`; its id.
std::string vender(const sistema::Contexto& ctx, int porciones = 1) {
  auto nueva = cu::nueva_cuenta(ctx, MESA_RUTEADA, 1);
  EXPECT_TRUE(nueva) << nueva.error();
  if (!nueva) return {};
  auto c = nueva->cuenta->bloquear();
  {
    auto art = ctx.sistema.articulos->bloquear();
    for (int i = 0; i < porciones; ++i) {
      auto r = cu::agregar_partida(*c, ctx, *art, ART_TACOS, librerias::Decimal(), MODO_COMEDOR, 1, 0);
      EXPECT_TRUE(r) << r.error();
    }
  }
  auto r = cu::comandar(*c, ctx);
  EXPECT_TRUE(r) << r.error();
  return nueva->id;
}

/// The keys of the orders of account `id`.
std::vector<std::string> ordenes_de(const sistema::Contexto& ctx, const std::string& id) {
  std::vector<std::string> v;
  auto o = ctx.sistema.ordenes->bloquear();
  for (const auto& [k, orden] : *o)
    if (orden.id_c == id) v.push_back(k);
  return v;
}

/// One pass of the day routine on the server with the program's printing,
/// then a wait until its print threads are done.
void pasada(prueba_sucursal::Nodo& srv);

TEST(SucursalEnvio, LaComandaDeLaTerminalLlegaAlServidorALaImpresoraYALaPantalla) {
  prueba_sucursal::OpcionesSucursal op;
  op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
  auto creada = Sucursal::crear(op);
  ASSERT_TRUE(creada) << creada.error();
  auto& s = **creada;
  auto& trm = *s.terminal;
  auto& srv = *s.servidor;

  // The program's job on a client terminal: pull, change, push.
  std::string id;
  cli::cambio_sincronizado(trm.ctx, [&] { id = vender(trm.ctx); });
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(prueba_sucursal::pendientes(trm.ctx), 0u);
  const auto claves = ordenes_de(srv.ctx, id);
  ASSERT_EQ(claves.size(), 2u);
  for (const auto& k : claves) {
    ASSERT_TRUE(srv.entrada(k)) << k;
    EXPECT_EQ(srv.entrada(k)->version_local, trm.entrada(k)->version_local) << k;
  }
  ASSERT_TRUE(srv.entrada(id));
  EXPECT_GT(srv.entrada(id)->version_local, 0u);

  // The server's day routine prints the kitchen ticket on the virtual printer.
  pasada(srv);
  ASSERT_TRUE(s.impresora->esperar_flujos(1, std::chrono::seconds(20)));
  const auto c = s.impresora->cuentas();
  EXPECT_EQ(c.documentos, 1u);
  EXPECT_EQ(c.cortes, 1u);
  EXPECT_EQ(c.errores, 0u);
  EXPECT_TRUE(impresa(srv.ctx, id));

  // The display pulls its order.
  ASSERT_TRUE(cli::recibir_ordenes_vid(s.kds->ctx, s.kds->conexion()));
  const auto e = s.kds->ctx.vireon->bloquear()->ordenes_kds->copia();
  ASSERT_EQ(e.ordenes.size(), 1u);
  const std::string clave = e.ordenes.en(0).first;
  EXPECT_EQ(e.ordenes.en(0).second.o.id_c, id);
  EXPECT_EQ(e.ordenes.en(0).second.version, srv.entrada(clave)->version_local);
}

TEST(SucursalFallas, ServidorDetenidoMientrasLaTerminalVende) {
  auto s = sucursal();
  ASSERT_TRUE(s);
  auto& trm = *s->terminal;
  auto& srv = *s->servidor;
  cli::ejecutar(trm.ctx);  // the first pull
  ASSERT_EQ(prueba_sucursal::pendientes(trm.ctx), 0u);

  srv.detener_servidor();
  const std::string id = vender(trm.ctx, 2);
  ASSERT_FALSE(id.empty());
  const auto claves = ordenes_de(trm.ctx, id);
  ASSERT_EQ(claves.size(), 2u);  // the display's and the kitchen printer's
  const std::size_t espera = prueba_sucursal::pendientes(trm.ctx);
  EXPECT_GE(espera, 3u);  // the account and its two orders, at least

  // The push fails: the entries stay pending and the link shows the error.
  auto r = cli::enviar_datos(trm.ctx, trm.conexion());
  ASSERT_FALSE(r);
  EXPECT_EQ(prueba_sucursal::pendientes(trm.ctx), espera);
  EXPECT_TRUE(trm.conexion().estado->copia().reconectar) << r.error();
  EXPECT_FALSE(srv.ctx.sistema.cuentas->bloquear()->buscar(id));

  // Back on its address: the next run of the client pushes everything once.
  ASSERT_TRUE(srv.servir(prueba_sucursal::IP_SERVIDOR, srv.puerto));
  cli::ejecutar(trm.ctx);
  EXPECT_EQ(prueba_sucursal::pendientes(trm.ctx), 0u);
  EXPECT_FALSE(trm.conexion().estado->copia().error.has_value());
  {
    auto mapa = srv.ctx.sistema.cuentas->bloquear();
    const auto* h = mapa->buscar(id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ((*h)->copia().partidas.size(), 2u);
  }
  EXPECT_EQ(ordenes_de(srv.ctx, id), claves);
  const auto cuenta = srv.entrada(id);
  ASSERT_TRUE(cuenta);
  EXPECT_GT(cuenta->version_local, 0u);
  EXPECT_EQ(trm.entrada(id)->version_local, cuenta->version_local);

  // Nothing is sent twice: another run changes no version on the server.
  cli::ejecutar(trm.ctx);
  EXPECT_EQ(srv.entrada(id)->version_local, cuenta->version_local);
  for (const auto& k : claves) EXPECT_EQ(srv.entrada(k)->version_local, trm.entrada(k)->version_local) << k;
  EXPECT_EQ(ordenes_de(srv.ctx, id).size(), 2u);
}

// Down long enough that the terminal lets go of the server's address: once
// the server is back, the next push finds it by a search of its /24
// (by the identity it expects) and pushes what waited.
TEST(SucursalFallas, SinLaDireccionDelServidorLaTerminalLoBuscaYEmpuja) {
  auto s = sucursal();
  ASSERT_TRUE(s);
  auto& trm = *s->terminal;
  auto& srv = *s->servidor;
  cli::ejecutar(trm.ctx);  // the first pull
  const auto c = trm.conexion();

  srv.detener_servidor();
  const std::string id = vender(trm.ctx);
  ASSERT_FALSE(id.empty());
  for (int i = 0; i < 10 && c.flujo->bloquear()->has_value(); ++i) EXPECT_FALSE(cli::enviar_datos(trm.ctx, c));
  ASSERT_FALSE(c.flujo->bloquear()->has_value()) << "the address was kept";
  EXPECT_GE(prueba_sucursal::pendientes(trm.ctx), 1u);

  ASSERT_TRUE(srv.servir(prueba_sucursal::IP_SERVIDOR, srv.puerto));
  auto r = cli::enviar_datos(trm.ctx, c);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(c.estado->copia().reconectar);
  {
    auto f = c.flujo->bloquear();
    ASSERT_TRUE(f->has_value());
    EXPECT_EQ((*f)->ip, prueba_sucursal::IP_SERVIDOR);
  }
  EXPECT_EQ(prueba_sucursal::pendientes(trm.ctx), 0u);
  ASSERT_TRUE(srv.entrada(id));
  EXPECT_EQ(trm.entrada(id)->version_local, srv.entrada(id)->version_local);
}

void pasada(prueba_sucursal::Nodo& srv) {
  basedatos::precuentas::AccionesRutina a;
  a.imprimir_comanda = &librerias::impresion_escpos::imprimir_comanda;
  auto r = basedatos::precuentas::rutina_diaria(srv.ctx, a);
  EXPECT_TRUE(r) << r.error();
  EXPECT_TRUE(hasta([&] { return srv.ctx.impresoras_imprimiendo->bloquear()->empty(); }));
}

bool impresa(const sistema::Contexto& ctx, const std::string& id) {
  auto o = ctx.sistema.ordenes->bloquear();
  for (const auto& [k, orden] : *o)
    if (orden.id_c == id && orden.dispositivo == modelo::Dispositivo::imp(1)) return orden.fue_impreso;
  return false;
}

TEST(SucursalFallas, ImpresoraCerradaLaComandaSeImprimeUnaVezAlVolver) {
  auto s = sucursal();
  ASSERT_TRUE(s);
  auto& srv = *s->servidor;
  ASSERT_TRUE(s->reiniciar_impresora(Modo::Cerrada));
  const std::string id = vender(srv.ctx);
  pasada(srv);
  EXPECT_FALSE(impresa(srv.ctx, id));
  {
    auto t = srv.ctx.sistema.impresoras->bloquear();
    EXPECT_TRUE(modelo::impresoras::estado(*t->buscar(1)).error.has_value());
  }
  EXPECT_EQ(s->impresora->cuentas().documentos, 0u);

  ASSERT_TRUE(s->reiniciar_impresora(Modo::Normal));
  pasada(srv);
  ASSERT_TRUE(s->impresora->esperar_flujos(1, std::chrono::seconds(20)));
  EXPECT_TRUE(impresa(srv.ctx, id));
  pasada(srv);
  pasada(srv);
  const auto c = s->impresora->cuentas();
  EXPECT_EQ(c.documentos, 1u);
  EXPECT_EQ(c.cortes, 1u);
  EXPECT_EQ(c.errores, 0u);
}

TEST(SucursalFallas, ImpresoraLentaPasadasDuranteLaImpresionNoRepiten) {
  prueba_sucursal::OpcionesSucursal op;
  op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
  op.kds = false;
  op.impresora.modo = Modo::Lenta;
  op.impresora.pausa_lenta = std::chrono::milliseconds(5);
  auto creada = Sucursal::crear(op);
  ASSERT_TRUE(creada) << creada.error();
  auto& s = **creada;
  auto& srv = *s.servidor;
  const std::string id = vender(srv.ctx);

  basedatos::precuentas::AccionesRutina a;
  a.imprimir_comanda = &librerias::impresion_escpos::imprimir_comanda;
  ASSERT_TRUE(basedatos::precuentas::rutina_diaria(srv.ctx, a));
  // Passes while the slow printer still reads start no second print.
  int durante = 0;
  for (; durante < 3 && !srv.ctx.impresoras_imprimiendo->bloquear()->empty(); ++durante)
    ASSERT_TRUE(basedatos::precuentas::rutina_diaria(srv.ctx, a));
  EXPECT_GT(durante, 0) << "the slow printer took the ticket before a second pass";
  ASSERT_TRUE(s.impresora->esperar_flujos(1, std::chrono::seconds(60)));
  ASSERT_TRUE(hasta([&] { return srv.ctx.impresoras_imprimiendo->bloquear()->empty(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(impresa(srv.ctx, id));
  pasada(srv);
  const auto c = s.impresora->cuentas();
  EXPECT_EQ(c.documentos, 1u);
  EXPECT_EQ(c.errores, 0u);
}

TEST(SucursalFallas, UnaImpresoraQueNoTomaLaComandaNoLaDaPorImpresaNiLaRecibeDosVeces) {
  using namespace std::chrono_literals;
  struct Caso {
    const char* nombre;
    Modo modo;
    bool impresa;  // what the order records after two passes
  };
  const Caso casos[] = {
      {"cierra sin leer tras 1 s", Modo::CierraTarde, false},
      {"lee 2 KiB cada 1.5 s", Modo::Lenta, false},
      // Indistinguishable from a printer that printed: the job fits its buffer.
      {"nunca lee, búfer del sistema", Modo::SinLeerBufferSistema, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    prueba_sucursal::OpcionesSucursal op;
    op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
    op.kds = false;
    op.impresora.modo = c.modo;
    // 2 KiB per 20 s against the 30 s time-out, at a faster scale.
    op.impresora.bytes_lentos = 2048;
    op.impresora.pausa_lenta = 1500ms;
    auto creada = Sucursal::crear(op);
    ASSERT_TRUE(creada) << creada.error();
    auto& s = **creada;
    auto& srv = *s.servidor;
    auto p = srv.ctx.impresion->parametros();
    p.escritura = 2000ms;
    srv.ctx.impresion->poner_parametros(p);
    const std::string id = vender(srv.ctx, 3);
    pasada(srv);
    EXPECT_EQ(impresa(srv.ctx, id), c.impresa);
    pasada(srv);
    EXPECT_EQ(impresa(srv.ctx, id), c.impresa);
    const auto cuentas = s.impresora->cuentas();
    if (c.impresa) {
      EXPECT_EQ(cuentas.conexiones, 1u);
      continue;
    }
    // Each pass sent it again, and each failed send was cut: no connection
    // goes on taking the job after its failure.
    EXPECT_EQ(cuentas.conexiones, 2u);
    if (c.modo == Modo::Lenta) {
      EXPECT_TRUE(s.impresora->esperar_flujos(2, 10s));
    }
    EXPECT_EQ(s.impresora->cuentas().documentos, 0u);
  }
}

}  // namespace fallas_test
