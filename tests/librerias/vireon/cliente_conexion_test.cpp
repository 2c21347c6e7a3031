// The sync client's connection: the handle's states, the plain request and
// "post_orden" against raw stand-ins, the connection step's reconnections
// and the server search among stand-ins (real echo, real sockets).
#include <gtest/gtest.h>

#include "basedatos/ordenes.hpp"
#include "cliente_comun.hpp"

namespace {

using namespace prueba_cliente;
using datos_demo::Rol;

TEST(ConexionCliente, EstadosDeUnaConexionNueva) {
  const auto sin = cli::Conexion::nueva();
  const auto e = sin.estado->copia();
  EXPECT_FALSE(e.error);
  // Starting at 6 puts a handle with no address past the five tries at a known one, so its first
  // connection step goes straight to the search.
  EXPECT_EQ(e.intentos, 6u);
  EXPECT_TRUE(e.reconectar);
  EXPECT_EQ(e.ocupado, 0u);
  EXPECT_FALSE(sin.flujo->bloquear()->has_value());
  // Clones share every part.
  const auto clon = sin;
  clon.estado->bloquear()->intentos = 9;
  EXPECT_EQ(sin.estado->copia().intentos, 9u);

  // An empty slot: the request fails and the handle is broken.
  auto r = cli::solicitar(sin, "id");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se ha establecido una conexión para VN (3127)");
  EXPECT_TRUE(sin.estado->copia().reconectar);
  // A failed request sets the count back to 0, even over the 9 written through the clone, so the
  // next connection steps count from the start.
  EXPECT_EQ(sin.estado->copia().intentos, 0u);
}

TEST(ConexionCliente, EnviarOrdenYSusRespuestas) {
  struct Caso {
    std::string respuesta;
    std::string esperado;  // "=N" a version, else the failure text (prefix)
  };
  const std::vector<Caso> casos = {
      {"1\t7", "=7"},
      {error("Clave no permitida"), "Clave no permitida"},
      {"1\t\"siete\"", "Error al deserializar CuerpoVn: "},
      {"1", "Error al deserializar CuerpoVn: "},
  };
  Nodo t(Rol::terminal);
  for (std::size_t i = 0; i < casos.size(); ++i) {
    const std::string a = ip(1, static_cast<int>(10 + i));
    Talon talon(a, 0, [&](const std::string&) { return casos[i].respuesta; });
    auto c = conectada(a, talon.puerto);
    basedatos::ordenes::Orden o;
    // The quote inside the key makes the test cover JSON escaping as well as the reply.
    o.id_ord = "O\"1";
    auto v = cli::enviar_orden(t.ctx, c, "O\"1", o);
    if (casos[i].esperado.starts_with("=")) {
      ASSERT_TRUE(v) << v.error();
      // The leading "=" only marks success in the table: "=7" is compared as "7" with the version
      // returned.
      EXPECT_EQ(std::to_string(*v), casos[i].esperado.substr(1));
    } else {
      ASSERT_FALSE(v);
      EXPECT_TRUE(v.error().starts_with(casos[i].esperado)) << v.error();
    }
    // Replies that are failures leave the handle as it was.
    EXPECT_FALSE(c.estado->copia().reconectar) << i;
    // The body: key escaped, the order's compact JSON, no spaces around.
    ASSERT_EQ(talon.pedidos().size(), 1u);
    const std::string p = talon.pedidos()[0];
    EXPECT_TRUE(p.starts_with("post_orden\t[\"O\\\"1\",{")) << p;
    EXPECT_TRUE(p.ends_with("}]")) << p;
  }
}

TEST(ConexionCliente, ReconexionesALaMismaDireccionYLuegoBusqueda) {
  // The sixth connection step searches the network by echo, so the test can't run without ICMP.
  SALTAR_SIN_ICMP();
  auto red = entorno(2, 0);
  const std::string a = ip(2, 20);
  // Held by pointer so that it can be destroyed halfway through, leaving the address known but
  // with no listener.
  auto talon = std::make_unique<Talon>(a, 0, [](const std::string&) { return Talon::CERRAR; });
  red->puerto = talon->puerto;
  Nodo t(Rol::terminal, 0, red);
  auto c = t.conexion();
  {
    // The handle is filled by hand to look connected: a live flow in the slot, no reconnection
    // pending and a count of 0. The inner scope releases the state's lock before `solicitar` has
    // to change that state.
    auto f = cli::conectar(a, *red);
    ASSERT_TRUE(f) << f.error();
    *c.flujo->bloquear() = std::move(*f);
    auto e = c.estado->bloquear();
    e->reconectar = false;
    e->intentos = 0;
  }
  // The peer closes: the handle is broken.
  auto r = cli::solicitar(c, "id");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Ya no se recibirá ningun mensaje");
  EXPECT_TRUE(t.estado().reconectar);
  EXPECT_EQ(t.estado().intentos, 0u);
  talon.reset();  // nobody listens there any more

  // Each failed step adds one to `intentos` and keeps the flow, whose address is the one to retry.
  // At 5 the slot is emptied, which is what sends the next step to the search. The 1 in the
  // message doesn't follow the count.
  for (std::uint32_t i = 1; i <= 5; ++i) {
    auto p = cli::asegurar_conexion(t.ctx, c);
    ASSERT_FALSE(p);
    EXPECT_TRUE(p.error().starts_with("Conexión fallida 1: ")) << p.error();
    EXPECT_EQ(t.estado().intentos, i);
    EXPECT_EQ(c.flujo->bloquear()->has_value(), i < 5) << "the fifth drops the address";
  }
  auto sexto = cli::asegurar_conexion(t.ctx, c);
  ASSERT_FALSE(sexto);
  const std::string esperado = vn::id_red_esperado(t.ctx);
  // The message shows just the last eight characters of the expected identity.
  EXPECT_EQ(sexto.error(), "Servidor " + esperado.substr(esperado.size() - 8) + " no encontrado");
  EXPECT_EQ(t.estado().intentos, 6u);
}

TEST(ConexionCliente, ReconexionAlTercerIntento) {
  auto red = entorno(3, 0);
  const std::string a = ip(3, 20);
  std::uint16_t puerto = 0;
  {
    // Listens only to obtain a free port number, then closes at the end of the scope so that the
    // first two steps find nobody there.
    Talon previo(a, 0, [](const std::string&) { return Talon::CERRAR; });
    puerto = previo.puerto;
  }
  red->puerto = puerto;
  Nodo t(Rol::terminal, 0, red);
  auto c = t.conexion();
  *c.flujo->bloquear() = cli::Flujo{plataforma::Socket(), a, 3s};
  {
    // The flow has an unopened socket but a known address. With `reconectar` set and the count at
    // 0, the next steps retry that address instead of searching, so this test needs no ICMP.
    auto e = c.estado->bloquear();
    e->reconectar = true;
    e->intentos = 0;
  }
  EXPECT_FALSE(cli::asegurar_conexion(t.ctx, c));
  EXPECT_FALSE(cli::asegurar_conexion(t.ctx, c));
  // Listens on the same address and port as before, so the third step succeeds. Success clears
  // `reconectar` but leaves `intentos` at 3.
  Talon talon(a, puerto, [](const std::string&) { return ok_texto("x"); });
  ASSERT_TRUE(cli::asegurar_conexion(t.ctx, c));
  EXPECT_FALSE(t.estado().reconectar);
  EXPECT_EQ(t.estado().intentos, 3u);
  EXPECT_EQ(cli::solicitar(c, "id"), Resultado<std::string>("x"));
}

TEST(ConexionCliente, UnServidorQueNoContestaAgotaLaLectura) {
  const std::string a = ip(4, 20);
  Talon talon(a, 0, [](const std::string&) { return Talon::CALLAR; });
  red::EntornoRed e = red::entorno_real();
  e.puerto = talon.puerto;
  e.espera_red = 300ms;
  auto f = cli::conectar(a, e);
  ASSERT_TRUE(f) << f.error();
  auto c = cli::Conexion::nueva(std::move(*f));
  auto r = cli::solicitar(c, "id");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Lectura TCP fallida: ")) << r.error();
  EXPECT_TRUE(c.estado->copia().reconectar);
}

/// The search among stand-ins: the server on .9 of the test's /24.
TEST(BusquedaServidor, ElServidorEntreTalones) {
  SALTAR_SIN_ICMP();
  Nodo s(Rol::servidor);
  s.servir(ip(5, 9));
  auto red = entorno(5, s.puerto);
  Nodo t(Rol::terminal, 0, red);
  // A precondition of the search: the terminal accepts a server by comparing identities, so both
  // nodes must derive the same one.
  ASSERT_EQ(vn::id_red_esperado(t.ctx), vn::id_red_propio(s.ctx));
  Talon otro(ip(5, 2), s.puerto, [](const std::string&) { return ok_texto("otra identidad"); });
  Talon callado(ip(5, 3), s.puerto, [](const std::string&) { return Talon::CALLAR; });
  Talon cierra(ip(5, 4), s.puerto, [](const std::string&) { return Talon::CERRAR; });
  Talon cero(ip(5, 6), s.puerto, [](const std::string&) { return error("no"); });
  Talon sin_tab(ip(5, 7), s.puerto, [](const std::string&) { return std::string("1"); });

  const auto hosts = red::escanear_red_local(*red);
  EXPECT_EQ(hosts.size(), 256u) << "loopback answers every echo";
  int con_id = 0;
  for (const auto& h : hosts) {
    if (h.id) ++con_id;
    if (h.ip == ip(5, 2)) {
      EXPECT_EQ(h.id, std::optional<std::string>("otra identidad"));
    }
    if (h.ip == ip(5, 9)) {
      EXPECT_EQ(h.id, std::optional<std::string>(vn::id_red_propio(s.ctx)));
    }
  }
  // The two are .2 and .9. Silence, a closed connection, a "0" reply and a reply with no TAB all
  // leave the host listed without an identity.
  EXPECT_EQ(con_id, 2);

  // A new handle: the first step adds 1 to `intentos` and searches.
  auto c = t.conexion();
  ASSERT_TRUE(cli::asegurar_conexion(t.ctx, c));
  EXPECT_FALSE(t.estado().reconectar);
  // 6 at creation plus this step; finding the server doesn't reset the count.
  EXPECT_EQ(t.estado().intentos, 7u);
  EXPECT_EQ(c.flujo->bloquear()->value().ip, ip(5, 9));
  EXPECT_EQ(cli::solicitar(c, "id"), Resultado<std::string>(vn::id_red_propio(s.ctx)));
}

TEST(BusquedaServidor, DosQueContestanGanaElPrimero) {
  SALTAR_SIN_ICMP();
  Nodo t(Rol::terminal);
  const std::string id = vn::id_red_esperado(t.ctx);
  // The slow one has the lower address, so a search that went by address order would choose .3
  // instead of .200. Its 2.5 s delay is still under the 3 s `espera_red`, which leaves it a valid
  // answer that merely comes late.
  Talon lento(ip(6, 3), 0, [&](const std::string&) {
    std::this_thread::sleep_for(2500ms);  // well past the other's answer, even under a sanitizer
    return ok_texto(id);
  });
  Talon rapido(ip(6, 200), lento.puerto, [&](const std::string&) { return ok_texto(id); });
  auto red = entorno(6, lento.puerto);
  t.ctx.entorno_red = red;
  auto f = cli::buscar_servidor(t.ctx);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->ip, ip(6, 200));
}

TEST(BusquedaServidor, UnEcoSinServidorNoEsElServidor) {
  SALTAR_SIN_ICMP();
  std::uint16_t puerto = 0;
  {
    // Borrows a free port and releases it on leaving the scope, so that connections to it are
    // refused while the address still answers echoes.
    Talon libre(ip(7, 9), 0, [](const std::string&) { return Talon::CERRAR; });
    puerto = libre.puerto;
  }
  auto red = entorno(7, puerto);
  // The server's address answers the echo but nobody listens there.
  auto h = red::sondear_host(*red, ip(7, 9));
  // An echo reply is enough for the host to be returned; the missing listener shows only as an
  // empty `id`.
  ASSERT_TRUE(h);
  EXPECT_EQ(h->ip, ip(7, 9));
  EXPECT_FALSE(h->id);
  Nodo t(Rol::terminal, 0, red);
  auto f = cli::buscar_servidor(t.ctx);
  ASSERT_FALSE(f);
  EXPECT_TRUE(f.error().starts_with("Servidor ") && f.error().ends_with(" no encontrado")) << f.error();
  EXPECT_EQ(f.error().size(), std::string("Servidor ").size() + 8 + std::string(" no encontrado").size());
}

}  // namespace

namespace {

using namespace prueba_cliente;

TEST(ConexionCliente, ConcurrenciaDeIntercambiosEnClonesNoSeMezcla) {
  const std::string a = ip(8, 20);
  // Replies with the command name, the text before the TAB, so a reply delivered to the wrong
  // caller would show up: "id\tnull" gives "id".
  Talon talon(a, 0, [](const std::string& p) { return ok_texto(p.substr(0, p.find('\t'))); });
  auto c = conectada(a, talon.puerto);
  talon.retener();
  const cli::Conexion clon = c;
  std::promise<Resultado<std::string>> r1, r2;
  std::thread uno([&] { r1.set_value(cli::solicitar(c, "id")); });
  ASSERT_TRUE(talon.esperar_pedidos(1));
  std::thread dos([&] { r2.set_value(cli::solicitar(clon, "obt_tiempo")); });
  // The second waits for the slot while the first reply is held: nothing
  // of it reaches the peer.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(talon.pedidos().size(), 1u);
  talon.soltar();
  uno.join();
  dos.join();
  EXPECT_EQ(r1.get_future().get(), Resultado<std::string>("id"));
  EXPECT_EQ(r2.get_future().get(), Resultado<std::string>("obt_tiempo"));
  // The order proves that the second request was sent only after the first reply. A request
  // without a body travels with "null" after the TAB.
  EXPECT_EQ(talon.pedidos(), (std::vector<std::string>{"id\tnull", "obt_tiempo\tnull"}));
}

}  // namespace
