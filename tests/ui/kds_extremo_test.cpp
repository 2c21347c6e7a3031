// From the server's kitchen send to the kitchen display's screen and back:
// the demo branch's server on 127.19.40.2 and its display, each with its own
// context and folder in this process, the display's client pointed at the
// server through its network environment.
#include <gtest/gtest.h>

#include <atomic>

#include "arnes.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "kds/principal.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "sistema/texturas.hpp"

namespace kds_extremo_test {

using namespace prueba_cliente;
using datos_demo::Rol;

// The demo branch's routed table, counted article and order mode.
constexpr std::int32_t MESA_RUTEADA = 7;
constexpr std::int32_t ART_TACOS = 10;
constexpr std::int32_t MODO_COMEDOR = 1;

/// Sends one portion of tacos of a new account on the routed table.
void enviar_a_cocina(const sistema::Contexto& ctx) {
  auto nueva = basedatos::cuentas::nueva_cuenta(ctx, MESA_RUTEADA, 1);
  ASSERT_TRUE(nueva) << nueva.error();
  auto c = nueva->cuenta->bloquear();
  {
    auto art = ctx.sistema.articulos->bloquear();
    auto r = basedatos::cuentas::agregar_partida(*c, ctx, *art, ART_TACOS, librerias::Decimal(), MODO_COMEDOR, 1, 0);
    ASSERT_TRUE(r) << r.error();
  }
  auto r = basedatos::cuentas::comandar(*c, ctx);
  ASSERT_TRUE(r) << r.error();
}

TEST(KdsExtremo, UnaOrdenDelServidorApareceSuenaSeTerminaYVuelve) {
  Nodo servidor(Rol::servidor);
  servidor.servir(ip(40, 2));
  auto red = entorno(40, servidor.puerto);
  Nodo kds(Rol::kds, 0, red);
  {
    // The display knows where the server is (the search is the client's own
    // business, tested apart): a stream to it, as after a search.
    auto f = cli::conectar(ip(40, 2), *red);
    ASSERT_TRUE(f) << f.error();
    auto c = kds.conexion();
    *c.flujo->bloquear() = std::move(*f);
    c.estado->bloquear()->reconectar = false;
  }
  arnes::Arnes a;
  sistema::texturas::registrar_iconos(*kds.ctx.texturas);
  auto pantalla = kds::principal::cargar_estado(kds.ctx);
  std::atomic<int> sonadas{0};
  pantalla.reproductor = [&] {
    ++sonadas;
    return Resultado<void>{};
  };
  a.dibujar = [&] { pantalla.mostrar(kds.ctx); };
  auto estado = kds.ctx.vireon->bloquear()->ordenes_kds;
  auto tacos = [&](bool terminados) {
    auto v = kds.ctx.sistema.videos->bloquear();
    const auto& c = v->begin()->second.contadores[0];
    return (terminados ? c.terminado : c.pendiente).a_texto();
  };

  enviar_a_cocina(servidor.ctx);
  ASSERT_TRUE(cli::ejecutar(kds.ctx));
  EXPECT_FALSE(kds.estado().error) << *kds.estado().error;
  const auto e = estado->copia();
  ASSERT_EQ(e.ordenes.size(), 1u);
  const std::string clave = e.ordenes.en(0).first;
  a.cuadro();
  const auto* encabezado = a.buscar("tarjetas/" + clave + "/encabezado");
  ASSERT_NE(encabezado, nullptr);
  EXPECT_TRUE(encabezado->etiqueta.starts_with("＃ 1   ⏳ ")) << encabezado->etiqueta;
  EXPECT_TRUE(a.existe("Pendientes:   1"));
  EXPECT_TRUE(hasta([&] { return sonadas == 1; }));
  EXPECT_EQ(tacos(false), "1");

  // The text of num1 finishes it; the next pass sends it back.
  const std::uint64_t antes = servidor.entrada(clave)->version_local;
  a.escribir("1");
  a.cuadro();
  ASSERT_TRUE(hasta([&] { return estado->copia().ordenes.en(0).second.o.cierre.has_value(); }));
  EXPECT_EQ(tacos(true), "1");
  EXPECT_EQ(tacos(false), "0");
  ASSERT_TRUE(cli::ejecutar(kds.ctx));
  EXPECT_TRUE(servidor.ctx.sistema.ordenes->copia().buscar(clave)->cierre.has_value());
  const std::uint64_t despues = servidor.entrada(clave)->version_local;
  EXPECT_EQ(despues, antes + 1);
  EXPECT_EQ(estado->copia().ordenes.buscar(clave)->version, despues);
  a.cuadro();
  EXPECT_TRUE(a.existe("Terminadas:   1"));

  // A stopped server: its error in the status bar; back again: cleared.
  servidor.detener();
  ASSERT_TRUE(cli::ejecutar(kds.ctx));
  const auto error = kds.estado().error;
  ASSERT_TRUE(error.has_value());
  a.cuadro();
  EXPECT_TRUE(a.existe("  ⚠ " + *error)) << *error;
  servidor.servir(ip(40, 2), servidor.puerto);
  ASSERT_TRUE(hasta([&] {
    (void)cli::ejecutar(kds.ctx);
    return !kds.estado().error.has_value();
  }));
  a.cuadro();
  for (const auto& en : a.entradas()) EXPECT_FALSE(en.etiqueta.starts_with("  ⚠ ")) << en.etiqueta;
  EXPECT_EQ(estado->copia().ordenes.size(), 1u);
}

}  // namespace kds_extremo_test
