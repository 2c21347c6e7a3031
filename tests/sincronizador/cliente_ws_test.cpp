/*
 * Drives the web-service client against local servers and checks both sides: the result or exact
 * error text the caller gets, and the request as the server recorded it. A test usually installs a
 * handler with rol() or rol_prefijo(), calls enviar() or the typed enviar_ws(), then reads
 * peticiones(). nube() serves https, nube_http() plain http, and crudo() sends back fixed bytes
 * that a normal server would not produce. Some tests change environment settings between calls, so
 * the order of their steps matters.
 */
#include "sincronizador/cliente_ws.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "entorno.hpp"
#include "modelo/archivos_nube.hpp"
#include "modelo/facturacion.hpp"

namespace cliente_ws_test {

using namespace std::chrono_literals;
using nube_local::Peticion;
using nube_local::Respuesta;
using prueba::EntornoNube;
using prueba::ID;
using prueba::enviar;
using sincronizador::Encabezados;

// Distinctive values, so finding either one in an error text means that a header value leaked into
// it.
constexpr std::string_view SECRETO_TKN = "tkn-muy-secreto-7781";
constexpr std::string_view SECRETO_HLL = "hll-muy-secreto-3390";

// The full set of headers a device sends, two of them carrying the marker values. The redirect
// test looks for these same five names on the second host, so a header added here belongs in that
// list too.
Encabezados cabeceras_de_dispositivo() {
  return Encabezados{{"Disp-Tip", "Trm"},
                     {"Disp-Id", "-7"},
                     {"Hll", std::string(SECRETO_HLL)},
                     {"Tkn", std::string(SECRETO_TKN)},
                     {"Usu", "0"}};
}

// Called on error texts and on headers that reached another host; a failure prints the whole text
// searched.
void sin_secretos(const std::string& texto) {
  EXPECT_EQ(texto.find(SECRETO_TKN), std::string::npos) << texto;
  EXPECT_EQ(texto.find(SECRETO_HLL), std::string::npos) << texto;
}

// The path the client should ask for: tests pass a base ending in /_celvo, and the client adds "/"
// and the identifier.
std::string ruta() { return fmt::format("/_celvo/{}", ID); }

using ClienteWs = EntornoNube;

// ---------------------------------------------------------------------------
// Status × body → result
// ---------------------------------------------------------------------------

// The base is used as the link stored it: a "/" at its end gives two in a row.
TEST(DireccionWs, BaseBarraEIdentificador) {
  EXPECT_EQ(sincronizador::direccion_ws("https://nube.example/api/", "pisos"), "https://nube.example/api//pisos");
  EXPECT_EQ(sincronizador::direccion_ws("https://nube.example/api", "pisos"), "https://nube.example/api/pisos");
}

// The status decides first: with 200, 201 or 299 the payload is returned even when ok is false,
// and the envelope's error is ignored. With other statuses the call fails, with the envelope's
// error text if it can be read, even an empty one, or else with the status line. A 500 whose
// contenido is null or absent counts as unreadable, so "se pierde" does not reach the caller.
TEST_F(ClienteWs, EstadoYCuerpoDecidenElResultado) {
  struct Caso {
    Respuesta respuesta;
    bool exito;
    std::string esperado;  // contenido, or the error text
  };
  const std::string id(ID);
  // The bytes are checked as UTF-8 before the status or the JSON matter, which is why the 404 with
  // a bad byte does not give the 404 text. Positions count from 0 in the body: in the last case 20
  // bytes come before \xC3. JSON columns count to where reading stopped: {"ok":true} is 11
  // characters long, hence column 11.
  const Caso casos[] = {
      {nube_local::sobre(true, "", "\"hola\""), true, "\"hola\""},
      {nube_local::sobre(false, "no se consulta", "{\"v\":\"2.0.7\"}"), true, "{\"v\":\"2.0.7\"}"},
      {nube_local::sobre(true, "", "1", 201), true, "1"},
      {nube_local::sobre(true, "", "[]", 299), true, "[]"},
      {nube_local::cruda(200, ""), false,
       "Formato del cuerpo WS recibido incorrecto en \"" + id +
           "\", EOF while parsing a value at line 1 column 0"},
      {nube_local::cruda(200, "{\"ok\":true}"), false,
       "Formato del cuerpo WS recibido incorrecto en \"" + id + "\", missing field `error` at line 1 column 11"},
      {nube_local::cruda(404, ""), false, "Respuesta HTTP 404 Not Found en \"" + id + "\""},
      {nube_local::sobre(false, "Sucursal sin licencia", "\"\"", 500), false, "Sucursal sin licencia"},
      {nube_local::sobre(false, "", "\"\"", 403), false, ""},
      {nube_local::sobre(false, "se pierde", "null", 500), false,
       "Respuesta HTTP 500 Internal Server Error en \"" + id + "\""},
      {nube_local::cruda(500, "{\"ok\":false,\"error\":\"se pierde\"}"), false,
       "Respuesta HTTP 500 Internal Server Error en \"" + id + "\""},
      {nube_local::sobre(false, "Elija uno", "\"\"", 300), false, "Elija uno"},
      {nube_local::cruda(302, "sin destino"), false, "Respuesta HTTP 302 Found en \"" + id + "\""},
      {nube_local::cruda(404, "a\xFFz"), false,
       "Respuesta \"" + id + "\" no esta en UTF-8, byte UTF-8 no válido en el índice 1"},
      {nube_local::cruda(200, "{\"ok\":true,\"error\":\"\xC3\"}"), false,
       "Respuesta \"" + id + "\" no esta en UTF-8, byte UTF-8 no válido en el índice 20"},
  };
  auto n = nube();
  for (const auto& c : casos) {
    // Each round replaces the handler on the same server. It holds c by reference, which is enough
    // because the call below finishes within the round.
    n->rol(ruta(), [&](const Peticion&) { return c.respuesta; });
    auto r = enviar(n->base() + "/_celvo", ID, cabeceras_de_dispositivo());
    SCOPED_TRACE(fmt::format("{} {}", c.respuesta.estado, c.respuesta.cuerpo));
    ASSERT_EQ(r.has_value(), c.exito) << (r ? *r : r.error());
    EXPECT_EQ(c.exito ? *r : r.error(), c.esperado);
    if (!r) sin_secretos(r.error());
  }
}

TEST_F(ClienteWs, LineasDeEstadoQueUnServidorNormalNoManda) {
  const std::string id(ID);
  struct Caso {
    std::string cruda;
    std::string esperado;
  };
  // The reason is repeated as the server sent it. An empty one leaves two spaces after 404, and a
  // byte that is not UTF-8 becomes U+FFFD, so the error text can still be shown or written as
  // JSON.
  const Caso casos[] = {
      {"HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", "Respuesta HTTP 404  en \"" + id + "\""},
      {"HTTP/1.1 503 Ocupado por ahora\r\nContent-Length: 0\r\n\r\n",
       "Respuesta HTTP 503 Ocupado por ahora en \"" + id + "\""},
      {"HTTP/1.1 503 Ocupado\xFF\r\nContent-Length: 0\r\n\r\n",  // error texts stay UTF-8
       "Respuesta HTTP 503 Ocupado\uFFFD en \"" + id + "\""},
      {"", "Error de conexión (Es)"},  // closed without a word
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"ok\"", "Error de conexión (Es)"},  // cut
  };
  for (const auto& c : casos) {
    auto s = crudo(c.cruda);
    auto r = enviar(s->base(), ID, cabeceras_de_dispositivo());
    ASSERT_FALSE(r) << c.cruda;
    EXPECT_EQ(r.error(), c.esperado);
  }
  // Garbage is a failure of the exchange, not of the connection.
  auto s = crudo("esto no es HTTP\r\n\r\n");
  auto r = enviar(s->base(), ID, cabeceras_de_dispositivo());
  ASSERT_FALSE(r);
  // Only the beginning is compared; what follows the colon is the detail of the failure and is not
  // fixed here.
  EXPECT_TRUE(r.error().starts_with("Error en \"" + id + "\": ")) << r.error();
  sin_secretos(r.error());
}

TEST_F(ClienteWs, FallasDeConexion) {
  auto n = nube();
  // A reply that stops halfway.
  n->rol(ruta(), [](const Peticion&) {
    auto r = nube_local::sobre(true, "", "\"un contenido algo largo\"");
    // The reply is cut before its end. The client must not hand over a partial payload, and it
    // reports the cut like any lost connection.
    r.cortar = true;
    return r;
  });
  EXPECT_EQ(enviar(n->base() + "/_celvo", ID).error(), "Error de conexión (Es)");
  // A server slower than the time-out.
  n->rol(ruta(), [](const Peticion&) {
    auto r = nube_local::sobre(true, "", "1");
    r.demora = 5s;
    return r;
  });
  // The last argument is the time-out, which runs out well before the 5 s delay.
  EXPECT_EQ(enviar(n->base() + "/_celvo", ID, {}, std::string("{}"), 1).error(), "Error de conexión (Es)");
  // Nobody listening.
  const std::string base = n->base();
  // The address was copied first, so the call goes to a port that was in use a moment ago and now
  // has no listener.
  n->detener();
  EXPECT_EQ(enviar(base, ID).error(), "Error de conexión (Es)");
}

// ---------------------------------------------------------------------------
// Trust
// ---------------------------------------------------------------------------

TEST_F(ClienteWs, ConfiaSoloEnLaAutoridadIndicada) {
  auto buena = nube();
  buena->rol(ruta(), [](const Peticion&) { return nube_local::sobre(true, "", "\"si\""); });
  EXPECT_EQ(enviar(buena->base() + "/_celvo", ID).value_or("falló"), "\"si\"");

  // The second argument gives this server a certificate from an authority the client was not told
  // about.
  auto falsa = nube("127.0.0.1", true);
  falsa->rol(ruta(), [](const Peticion&) { return nube_local::sobre(true, "", "\"si\""); });
  EXPECT_EQ(enviar(falsa->base() + "/_celvo", ID).error(), "Error de conexión (Es)");
  // The refusal comes during the TLS handshake, before the headers with their credentials are
  // sent, so the server has recorded no request.
  EXPECT_TRUE(falsa->peticiones().empty());

  // Without the setting the system's authorities do not know the test one.
  ::unsetenv("QUOVI_CA_ARCHIVO");
  // The same server answered a moment ago, so the setting must be read again for each call; a
  // value kept from the first one would make this pass.
  EXPECT_EQ(enviar(buena->base() + "/_celvo", ID).error(), "Error de conexión (Es)");
}

TEST_F(ClienteWs, SoloHttpsSalvoLoopbackConElAjusteDePrueba) {
  auto n = nube_http();
  n->rol(ruta(), [](const Peticion&) { return nube_local::sobre(true, "", "7"); });
  EXPECT_EQ(enviar(n->base() + "/_celvo", ID).value_or("falló"), "7");

  ::unsetenv("QUOVI_HTTP_LOOPBACK");
  const std::string id(ID);
  EXPECT_EQ(enviar(n->base() + "/_celvo", ID).error(), "Error en \"" + id + "\": solo se admite https");
  ::setenv("QUOVI_HTTP_LOOPBACK", "1", 1);
  // With the setting on, plain http still needs a loopback host. The text is the https one and not
  // the guard's, so the scheme is judged before the network guard has a say.
  EXPECT_EQ(enviar("http://192.0.2.1/_celvo", ID).error(), "Error en \"" + id + "\": solo se admite https");
  // Only the first call got through; the one made with the setting off did not reach the server.
  EXPECT_EQ(n->peticiones().size(), 1u);

  // A redirect to plain http is refused just the same.
  auto segura = nube();
  // The first hop is valid https, so only a check repeated at each hop can stop the second. The
  // setting is turned off before the call, since with it on this loopback target would be allowed.
  segura->rol(ruta(), [&](const Peticion&) { return nube_local::redireccion(n->base() + "/otra", 302); });
  ::unsetenv("QUOVI_HTTP_LOOPBACK");
  EXPECT_EQ(enviar(segura->base() + "/_celvo", ID).error(), "Error en \"" + id + "\": solo se admite https");
}

TEST_F(ClienteWs, DireccionesFueraDeLoopbackNoSalen) {
  const std::string id(ID);
  auto r = enviar("https://nube.quovi.example/_celvo", ID);
  ASSERT_FALSE(r);
  // "Red: host" is the guard's own text, which shows that the guard refused the name and not a
  // failed lookup.
  EXPECT_TRUE(r.error().starts_with("Error en \"" + id + "\": Red: host")) << r.error();
  // Text that is not an address gets its own message instead of the https one.
  EXPECT_EQ(enviar("no es una dirección", ID).error(), "Error en \"" + id + "\": dirección no válida");
}

// ---------------------------------------------------------------------------
// The request as sent
// ---------------------------------------------------------------------------

TEST_F(ClienteWs, LaPeticionLlevaCuerpoYCabeceras) {
  auto n = nube();
  n->rol(ruta(), [](const Peticion&) { return nube_local::sobre(true, "", "null"); });
  ASSERT_TRUE(enviar(n->base() + "/_celvo", ID, cabeceras_de_dispositivo(), std::string("{\"b\":7,\"i\":-1}")));
  // at(0) throws when nothing was recorded, so a missing request fails the test instead of reading
  // past the end.
  const auto p = n->peticiones().at(0);
  EXPECT_EQ(p.metodo, "POST");
  EXPECT_EQ(p.destino, ruta());
  EXPECT_EQ(p.cuerpo, "{\"b\":7,\"i\":-1}");
  EXPECT_EQ(p.encabezado("Content-Type"), "application/json; charset=UTF-8");
  EXPECT_EQ(p.encabezado("Content-Length"), "14");
  EXPECT_EQ(p.encabezado("Tkn"), SECRETO_TKN);
  EXPECT_EQ(p.encabezado("Disp-Id"), "-7");
  // With an Expect header the client would wait for an interim reply before sending the body.
  EXPECT_FALSE(p.encabezado("Expect"));
}

TEST_F(ClienteWs, UnaCabeceraVaciaSeMandaIgual) {
  // The raw responder shows the request as it came over the wire.
  auto s = crudo("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  (void)enviar(s->base(), ID, Encabezados{{"Hll", ""}, {"Tkn", ""}});
  // The bodyless 200 makes the call itself fail as a format error, so its result was dropped; only
  // the recorded bytes matter. Both headers must be there with nothing after the colon, not left
  // out for being empty.
  const std::string cruda = s->peticiones().at(0);
  EXPECT_NE(cruda.find("\r\nHll:\r\n"), std::string::npos) << cruda;
  EXPECT_NE(cruda.find("\r\nTkn:\r\n"), std::string::npos) << cruda;
}

TEST_F(ClienteWs, CuerpoNuloBarraFinalYTipoDelLlamador) {
  auto n = nube();
  n->rol_prefijo("/", [](const Peticion&) { return nube_local::sobre(true, "", "null"); });
  // The base already ends in "/", and the client adds its own without tidying, so the path carries
  // two. The caller's content-type, though in lower case, must take the place of the default one.
  ASSERT_TRUE(enviar(n->base() + "/_celvo/", ID, Encabezados{{"content-type", "text/plain"}},
                     std::string(sincronizador::CUERPO_NULO)));
  const auto p = n->peticiones().at(0);
  EXPECT_EQ(p.destino, fmt::format("/_celvo//{}", ID));
  EXPECT_EQ(p.cuerpo, "null");
  EXPECT_EQ(p.encabezado("Content-Length"), "4");
  EXPECT_EQ(p.encabezado("Content-Type"), "text/plain");
  int tipos = 0;
  // Counts both spellings: a default header sent beside the caller's would make 2.
  for (const auto& [nombre, valor] : p.encabezados) tipos += nombre == "Content-Type" || nombre == "content-type";
  EXPECT_EQ(tipos, 1);
}

TEST_F(ClienteWs, FallaDelEscritorYCabecerasMalasNoMandanNada) {
  auto n = nube();
  // The body is given as a failed result, standing for a writer that could not produce it. Its
  // text comes back unchanged, without the "Error en" prefix, and no request is made.
  EXPECT_EQ(enviar(n->base(), ID, {}, falla("no se pudo escribir el cuerpo")).error(),
            "no se pudo escribir el cuerpo");
  // A line break inside a value would end that header and start another, X-Inyectada. The whole
  // call is refused, and the text names the identifier but not the value, which holds a secret.
  auto r = enviar(n->base(), ID, Encabezados{{"Tkn", std::string(SECRETO_TKN) + "\r\nX-Inyectada: 1"}});
  EXPECT_EQ(r.error(), fmt::format("Error en \"{}\": encabezado no válido", ID));
  sin_secretos(r.error());
  EXPECT_TRUE(n->peticiones().empty());
}

// ---------------------------------------------------------------------------
// Redirects
// ---------------------------------------------------------------------------

/// "/r/N" sends on to "/r/N-1"; "/r/0" answers.
void cadena(nube_local::NubeLocal& n, int estado) {
  n.rol_prefijo("/r/", [estado](const Peticion& p) {
    // Drops the three characters of "/r/" and reads the rest: "/r/100" gives 100 and sends on to
    // "/r/99". The Location has no host, so the client must resolve it against the address it just
    // asked.
    const int k = std::stoi(p.ruta.substr(3));
    if (k == 0) return nube_local::sobre(true, "", "\"fin\"");
    return nube_local::redireccion(fmt::format("/r/{}", k - 1), estado);
  });
}

TEST_F(ClienteWs, SigueHastaCienRedirecciones) {
  auto n = nube_http();
  cadena(*n, 307);
  // The identifier is the starting number, so "100" needs exactly 100 redirects to reach "/r/0":
  // 101 requests counting the first. Starting from "101" needs one more than the limit and fails.
  EXPECT_EQ(enviar(n->base() + "/r", "100", {}, std::string("{\"a\":1}")).value_or("falló"), "\"fin\"");
  const auto ps = n->peticiones();
  ASSERT_EQ(ps.size(), 101u);
  EXPECT_EQ(ps.back().metodo, "POST");  // 307 keeps the method and the body
  EXPECT_EQ(ps.back().cuerpo, "{\"a\":1}");
  EXPECT_EQ(enviar(n->base() + "/r", "101").error(), "Error en \"101\": más de 100 redirecciones");
}

TEST_F(ClienteWs, TresCientosTresPasaAGetSinCuerpo) {
  auto n = nube();
  cadena(*n, 303);
  // Starts at "/r/1", so there is one redirect and two requests.
  EXPECT_EQ(enviar(n->base() + "/r", "1", cabeceras_de_dispositivo()).value_or("falló"), "\"fin\"");
  const auto ps = n->peticiones();
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[1].metodo, "GET");
  EXPECT_EQ(ps[1].cuerpo, "");
  // The type described a body that is no longer sent, so it goes with it.
  EXPECT_FALSE(ps[1].encabezado("Content-Type"));
  EXPECT_EQ(ps[1].encabezado("Tkn"), SECRETO_TKN);  // same host: headers stay
}

TEST_F(ClienteWs, LasCabecerasNoSiguenAOtroHost) {
  // Two loopback addresses stand for two hosts, which lets the test cross hosts without leaving
  // the machine.
  auto otra = nube("127.0.0.2");
  otra->rol("/destino", [](const Peticion&) { return nube_local::sobre(true, "", "\"llegó\""); });
  auto primera = nube("127.0.0.1");
  primera->rol(ruta(), [&](const Peticion&) { return nube_local::redireccion(otra->base() + "/destino", 302); });
  EXPECT_EQ(enviar(primera->base() + "/_celvo", ID, cabeceras_de_dispositivo()).value_or("falló"), "\"llegó\"");

  ASSERT_EQ(primera->peticiones().size(), 1u);
  EXPECT_EQ(primera->peticiones()[0].encabezado("Tkn"), SECRETO_TKN);
  const auto ps = otra->peticiones();
  ASSERT_EQ(ps.size(), 1u);
  // Confirms that the request arrived at the second address and not back at the first.
  EXPECT_EQ(ps[0].direccion_local, "127.0.0.2");
  EXPECT_EQ(ps[0].metodo, "GET");  // a POST answered with 302 goes on as a GET without its body
  EXPECT_EQ(ps[0].cuerpo, "");
  for (const char* nombre : {"Tkn", "Hll", "Disp-Tip", "Disp-Id", "Usu"})
    EXPECT_FALSE(ps[0].encabezado(nombre)) << nombre;
  // Searches the values of the remaining headers too, in case a secret travelled under another
  // name.
  for (const auto& [nombre, valor] : ps[0].encabezados) sin_secretos(valor);
}

// A 307 or 308 repeats the POST with its body (a device-link code): it was
// re-sent to whatever host the reply named. Now only within the first origin.
TEST_F(ClienteWs, TresCientosSieteYOchoNoLlevanElCuerpoAOtroOrigen) {
  for (int estado : {307, 308}) {
    auto otra = nube("127.0.0.2");
    otra->rol("/destino", [](const Peticion&) { return nube_local::sobre(true, "", "\"llegó\""); });
    auto primera = nube("127.0.0.1");
    primera->rol(ruta(), [&](const Peticion&) { return nube_local::redireccion(otra->base() + "/destino", estado); });
    // Unlike the 302 above, which goes on as a GET with nothing to give away, these statuses must
    // repeat the body. Dropping it would change the request, so the call ends with an error
    // instead of going on.
    auto r = enviar(primera->base() + "/_celvo", ID, {}, std::string(R"({"x":"CODIGO-123"})"));
    ASSERT_FALSE(r) << estado;
    EXPECT_NE(r.error().find(fmt::format("redirección {} a otro origen rechazada", estado)), std::string::npos)
        << r.error();
    EXPECT_EQ(primera->peticiones().size(), 1u);
    EXPECT_TRUE(otra->peticiones().empty()) << estado;  // nothing was sent there
  }
}

// ---------------------------------------------------------------------------
// Typed calls: the body written by the JSON layer, the payload read by it
// ---------------------------------------------------------------------------

TEST_F(ClienteWs, UnRegistroVaComoCuerpoYOtroVuelveComoContenido) {
  auto n = nube();
  n->rol(ruta(), [](const Peticion&) {
    return nube_local::sobre(false, "no se consulta", R"({"mensaje":"Timbrada","es_facturado":true})");
  });
  modelo::facturacion::DatosFacturaMex cuerpo;
  cuerpo.id_c = "c_1";
  cuerpo.razon = "Café \"Luz\"";
  // The record is written as JSON for the body, and contenido is read into the type named in the
  // call. The reply has ok false with status 200, which still counts as success.
  auto r = sincronizador::enviar_ws<modelo::facturacion::FacturarResp>(n->base() + "/_celvo", ID,
                                                                       cabeceras_de_dispositivo(), cuerpo, 30);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->es_facturado);
  EXPECT_EQ(r->mensaje, "Timbrada");
  const auto p = n->peticiones().at(0);
  EXPECT_EQ(p.cuerpo, modelo::serializar(cuerpo));
  // The literal fixes what the comparison with serializar() cannot: the field order, empty fields
  // written as "", the quotes escaped and the é left as UTF-8.
  EXPECT_EQ(p.cuerpo,
            R"({"id_c":"c_1","rfc":"","razon":"Café \"Luz\"","cp":"","reg_fiscal":"","forma_pago":"","uso_cfdi":"","correo":""})");
  // The length is in bytes, not characters: é counts as two.
  EXPECT_EQ(p.encabezado("Content-Length"), std::to_string(p.cuerpo.size()));
}

TEST_F(ClienteWs, SinCuerpoMandaNullYLeeLaListaDeRespaldos) {
  auto n = nube();
  n->rol(ruta(), [](const Peticion&) {
    return nube_local::sobre(true, "", R"([{"id":"c_1","tip":"Cuentas","ver":"+3","cad":""}])");
  });
  auto r = sincronizador::enviar_ws<std::vector<modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal>>(
      n->base() + "/_celvo", ID, {}, sincronizador::SinCuerpo{}, 30);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 1u);
  // The version arrives as the text "+3" and is read as the number 3, sign included.
  EXPECT_EQ((*r)[0].ver, 3u);
  const auto p = n->peticiones().at(0);
  // A call without a body still sends the JSON value null, four bytes, rather than an empty
  // request.
  EXPECT_EQ(p.cuerpo, "null");
  EXPECT_EQ(p.encabezado("Content-Length"), "4");
}

TEST_F(ClienteWs, ElContenidoDebeSerDelTipoDeLaLlamada) {
  const std::string id(ID);
  auto n = nube();
  const auto formato = [&](std::string_view causa) {
    return fmt::format("Formato del cuerpo WS recibido incorrecto en \"{}\", {}", id, causa);
  };
  // Nothing: null and only null.
  n->rol(ruta(), [](const Peticion&) { return nube_local::sobre(true, "", "null"); });
  EXPECT_TRUE(sincronizador::enviar_ws<modelo::nube::Nada>(n->base() + "/_celvo", ID, {}, modelo::ValorJson{"{}"}, 30));
  n->rol(ruta(), [](const Peticion&) { return nube_local::sobre(true, "", "\"\""); });
  // Columns count from the start of the envelope, not of the payload:
  // {"ok":true,"error":"","contenido": takes 34 characters, so the two of "" end at column 36. The
  // -1 in the next case ends there as well.
  EXPECT_EQ(sincronizador::enviar_ws<modelo::nube::Nada>(n->base() + "/_celvo", ID, {}, sincronizador::SinCuerpo{}, 30)
                .error(),
            formato("invalid type: string \"\", expected unit at line 1 column 36"));
  // An unsigned number (the version the backup assigned).
  n->rol(ruta(), [](const Peticion&) { return nube_local::sobre(true, "", "-1"); });
  EXPECT_EQ(sincronizador::enviar_ws<std::uint64_t>(n->base() + "/_celvo", ID, {}, sincronizador::SinCuerpo{}, 30)
                .error(),
            formato("invalid value: integer `-1`, expected u64 at line 1 column 36"));
  // Trailing characters after the envelope.
  n->rol(ruta(), [](const Peticion&) { return nube_local::cruda(200, R"({"ok":true,"error":"","contenido":7} 8)"); });
  // The envelope is complete after 36 characters; a space follows, and the stray 8 is at column
  // 38. A valid 7 inside does not save the reply.
  EXPECT_EQ(sincronizador::enviar_ws<std::uint64_t>(n->base() + "/_celvo", ID, {}, sincronizador::SinCuerpo{}, 30)
                .error(),
            formato("trailing characters at line 1 column 38"));
  // A failure reply gives its error text whatever the payload type of the call.
  n->rol(ruta(), [](const Peticion&) { return nube_local::sobre(false, "RFC no válido", "\"\"", 422); });
  // The payload "" could not be read as this type, but with a 422 it is not converted: the caller
  // gets the server's text and not a format error.
  EXPECT_EQ(sincronizador::enviar_ws<modelo::facturacion::mex::Resp>(n->base() + "/_celvo", ID, {},
                                                                     modelo::ValorJson{R"({"rfc":"X"})"}, 30)
                .error(),
            "RFC no válido");
}

}  // namespace
