/*
 * Checks the guard that keeps test traffic on loopback, and the TCP functions behind it, with real
 * sockets on this machine. The policy outlives a test: main in tests/principal.cpp sets it before
 * the run, so a test that opens it must set it back. The socket tests listen on port 0, read the
 * assigned port from direccion_local() and connect to it. Failures come back as results holding a
 * text.
 */
#include "plataforma/red.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace red_test {

using namespace std::chrono_literals;
using plataforma::PoliticaRed;

TEST(GuardiaRed, LosProgramasDePruebaLaEncienden) {
  EXPECT_EQ(plataforma::politica_red(), PoliticaRed::solo_loopback);
}

TEST(GuardiaRed, SoloLoopbackEsLocal) {
  for (const char* ip : {"127.0.0.1", "127.0.0.2", "127.255.1.9", "::1", "[::1]", "::ffff:127.0.0.1"})
    EXPECT_TRUE(plataforma::es_loopback(ip)) << ip;
  for (const char* ip : {"10.0.0.1", "192.0.2.1", "128.0.0.1", "0.0.0.0", "::", "::ffff:10.0.0.1",
                         "fe80::1", "localhost", "127.0.0.1.example", ""})
    EXPECT_FALSE(plataforma::es_loopback(ip)) << ip;
}

TEST(GuardiaRed, RechazaDestinosFueraDeLoopbackSinAbrirNada) {
  auto c = plataforma::conectar_tcp("192.0.2.1", 80, 100ms);
  ASSERT_FALSE(c);
  // The text tells a refusal by the guard from a plain time-out, which would leave c just as
  // empty.
  EXPECT_NE(c.error().find("bloqueado en pruebas"), std::string::npos) << c.error();
  EXPECT_FALSE(plataforma::escuchar_tcp("0.0.0.0", 0));
  EXPECT_FALSE(plataforma::conectar_tcp("::ffff:10.1.2.3", 80, 100ms));

  EXPECT_TRUE(plataforma::verificar_host("127.0.0.2"));
  EXPECT_TRUE(plataforma::verificar_host("[::1]"));
  // A name passes here though es_loopback("localhost") is false: this check takes hosts, not only
  // addresses.
  EXPECT_TRUE(plataforma::verificar_host("localhost"));
  EXPECT_FALSE(plataforma::verificar_host("nube.quovi.example"));
  EXPECT_FALSE(plataforma::verificar_host("10.0.0.7"));
}

TEST(GuardiaRed, AbiertaDejaPasarTodo) {
  plataforma::poner_politica_red(PoliticaRed::abierta);
  EXPECT_TRUE(plataforma::verificar_host("nube.quovi.example"));
  // Put back before the test ends, or later tests would run with the network open. The check above
  // is an EXPECT, so a failure there still reaches this line.
  plataforma::poner_politica_red(PoliticaRed::solo_loopback);
  EXPECT_FALSE(plataforma::verificar_host("nube.quovi.example"));
}

TEST(GuardiaRed, EspacioDeRedPropioSoloParaSuHilo) {
  std::optional<std::string> no_disponible;
  bool dentro_permitido = false, dentro_loopback = false;
  // On Linux a network namespace belongs to a thread, so the work gets a thread of its own.
  // Results go into locals read after join(), since GTEST_SKIP in here would only leave the
  // lambda.
  std::thread h([&] {
    if (auto r = plataforma::crear_espacio_de_red_propio(); !r) {
      no_disponible = r.error();
      return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(80);
    ::inet_pton(AF_INET, "192.0.2.1", &a.sin_addr);
    dentro_permitido = static_cast<bool>(
        plataforma::verificar_destino(reinterpret_cast<sockaddr*>(&a), sizeof a));
    // Its own loopback is up and usable.
    auto s = plataforma::escuchar_tcp("127.0.0.1", 0);
    if (!s) return;
    auto c = plataforma::conectar_tcp("127.0.0.1", s->direccion_local()->puerto, 1s);
    dentro_loopback = static_cast<bool>(c);
  });
  h.join();
  if (no_disponible) GTEST_SKIP() << *no_disponible;
  EXPECT_TRUE(dentro_permitido);
  EXPECT_TRUE(dentro_loopback);
  EXPECT_FALSE(plataforma::en_espacio_de_red_propio());
  EXPECT_FALSE(plataforma::verificar_host("192.0.2.1"));
}

TEST(Sockets, ConectanLeenYEscribenEnLoopback) {
  auto servidor = plataforma::escuchar_tcp("127.0.0.1", 0);
  ASSERT_TRUE(servidor) << servidor.error();
  auto local = servidor->direccion_local();
  ASSERT_TRUE(local) << local.error();
  // Connects before anyone accepts: the kernel completes the handshake and queues the connection,
  // so one thread can play both sides.
  auto cliente = plataforma::conectar_tcp("127.0.0.1", local->puerto, 1s);
  ASSERT_TRUE(cliente) << cliente.error();
  auto par = plataforma::aceptar(*servidor, 1s);
  ASSERT_TRUE(par) << par.error();

  ASSERT_TRUE(cliente->escribir("hola", 1s));
  char buf[16];
  auto n = par->leer(buf, sizeof buf, 1s);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buf, *n), "hola");

  // Silence runs into the read time-out; a closed peer reads as 0 bytes.
  auto nada = cliente->leer(buf, sizeof buf, 30ms);
  ASSERT_FALSE(nada);
  EXPECT_EQ(nada.error(), "Tiempo agotado al leer");
  par->cerrar();
  auto fin = cliente->leer(buf, sizeof buf, 1s);
  ASSERT_TRUE(fin);
  EXPECT_EQ(*fin, 0u);
}

TEST(Sockets, ErroresClaros) {
  EXPECT_EQ(plataforma::conectar_tcp("127.0.0.300", 1, 1s).error(), "Dirección IP no válida: \"127.0.0.300\"");
  // A port nobody listens on.
  std::uint16_t libre = 0;
  {
    // Learns a port number the system just gave out; the end of the block drops the listener, so
    // the connection below is refused.
    auto s = plataforma::escuchar_tcp("127.0.0.1", 0);
    ASSERT_TRUE(s);
    libre = s->direccion_local()->puerto;
  }
  auto c = plataforma::conectar_tcp("127.0.0.1", libre, 1s);
  ASSERT_FALSE(c);
  EXPECT_TRUE(c.error().starts_with("No se pudo conectar con 127.0.0.1:")) << c.error();
  auto servidor = plataforma::escuchar_tcp("127.0.0.1", 0);
  ASSERT_TRUE(servidor);
  EXPECT_EQ(plataforma::aceptar(*servidor, 20ms).error(), "Tiempo agotado esperando una conexión");
}

// The accept loop's wait has no timer: a connection or the wake-up ends it.
TEST(Sockets, AceptarOAvisoTerminaConLaConexionOConElAviso) {
  auto servidor = plataforma::escuchar_tcp("127.0.0.1", 0);
  ASSERT_TRUE(servidor);
  plataforma::Aviso aviso;
  ASSERT_TRUE(aviso.valido());
  // Given before the wait (as a stop may come): the wait without limit
  // returns at once, with no connection.
  aviso.avisar();
  // Three outcomes are kept apart: an error, a result without a connection, and a connection. Were
  // the earlier notice lost, this call would never return.
  auto nada = plataforma::aceptar_o_aviso(*servidor, aviso.fd(), std::nullopt);
  ASSERT_TRUE(nada) << nada.error();
  EXPECT_FALSE(nada->has_value());
  // Once taken it no longer wakes; a pending connection is accepted.
  aviso.consumir();
  auto c = plataforma::conectar_tcp("127.0.0.1", servidor->direccion_local()->puerto, 1s);
  ASSERT_TRUE(c) << c.error();
  auto llegada = plataforma::aceptar_o_aviso(*servidor, aviso.fd(), std::nullopt);
  ASSERT_TRUE(llegada) << llegada.error();
  EXPECT_TRUE(llegada->has_value());
  // With a limit and nothing coming: none, not a failure.
  auto vencida = plataforma::aceptar_o_aviso(*servidor, aviso.fd(), 20ms);
  // Unlike aceptar(), which reports the same wait as an error.
  ASSERT_TRUE(vencida);
  EXPECT_FALSE(vencida->has_value());
}

// libcurl's sockets open through the guard: a name pinned to an outside
// address is refused before any connection is attempted.
TEST(GuardiaRed, CubreLosSocketsDeCurl) {
  auto servidor = plataforma::escuchar_tcp("127.0.0.1", 0);
  ASSERT_TRUE(servidor);
  const auto puerto = servidor->direccion_local()->puerto;
  auto intentar = [&](const std::string& ip) {
    CURL* c = curl_easy_init();
    const std::string fijo = "prueba.invalid:" + std::to_string(puerto) + ":" + ip;
    curl_slist* resolver = curl_slist_append(nullptr, fijo.c_str());
    const std::string url = "http://prueba.invalid:" + std::to_string(puerto) + "/";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_RESOLVE, resolver);
    // Stops once connected, because the listener never answers HTTP.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 2000L);
    plataforma::conectar_curl_a_guardia(c);
    const CURLcode r = curl_easy_perform(c);
    curl_easy_cleanup(c);
    // libcurl keeps the pointer to the list, not a copy, so it is freed after the handle.
    curl_slist_free_all(resolver);
    return r;
  };
  EXPECT_EQ(intentar("127.0.0.1"), CURLE_OK);
  EXPECT_EQ(intentar("192.0.2.1"), CURLE_COULDNT_CONNECT);
  auto llegada = plataforma::aceptar(*servidor, 1s);
  EXPECT_TRUE(llegada);
  EXPECT_FALSE(plataforma::aceptar(*servidor, 20ms));  // the refused one never arrived anywhere
}

}  // namespace
