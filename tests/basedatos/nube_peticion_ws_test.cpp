// The request with device headers, seen from the stand-in cloud's log.
#include <gtest/gtest.h>

#include "basedatos/peticion_ws.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "nube_entorno.hpp"
#include "nube_local/crudo.hpp"
#include "plataforma/red.hpp"

#include <thread>

namespace nube_peticion_ws_test {

using basedatos::peticion_ws;
using basedatos::RespuestaWs;
using nube_local::Peticion;
using sincronizador::PuntoNube;

class PeticionWs : public nube_prueba::EntornoVentasNube {
 protected:
  /// Serves the role with `respuesta` and sends one request to it.
  Resultado<RespuestaWs> enviar(nube_local::Respuesta respuesta,
                                std::optional<sincronizador::Encabezados> extra = std::nullopt) {
    nube_->rol(nube_local::ruta_punto(PuntoNube::reabrir_cuenta),
               [respuesta](const Peticion&) { return respuesta; });
    return peticion_ws<RespuestaWs>(e.ctx, PuntoNube::reabrir_cuenta, modelo::ValorJson{"{\"a\":1}"},
                                    std::move(extra));
  }
  Peticion ultima() {
    auto todas = nube_->peticiones();
    EXPECT_FALSE(todas.empty());
    return todas.empty() ? Peticion{} : todas.back();
  }
};

TEST_F(PeticionWs, SinConfiguracionNoAbreConexion) {
  e.ctx.pandora->bloquear()->configurado = false;
  auto r = enviar(nube_local::sobre(true, "", "1"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sin configuración");
  EXPECT_TRUE(nube_->peticiones().empty());
}

TEST_F(PeticionWs, EncabezadosDelDispositivo) {
  {
    auto p = e.ctx.pandora->bloquear();
    p->id_disp = -7;
    p->tipo_disp = modelo::TipoDisp::Ninguno;
    p->hll.clear();
    p->tkn.clear();
  }
  e.ctx.usuario->poner(0);
  auto r = enviar(nube_local::sobre(true, "", "\"Hecho\""));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Hecho");
  const Peticion p = ultima();
  EXPECT_EQ(p.metodo, "POST");
  EXPECT_EQ(p.ruta, "/" + sincronizador::id_punto(PuntoNube::reabrir_cuenta));
  EXPECT_EQ(p.cuerpo, "{\"a\":1}");
  EXPECT_EQ(p.encabezado("Usu"), "0");
  EXPECT_EQ(p.encabezado("Disp-Id"), "-7");
  EXPECT_EQ(p.encabezado("Disp-Tip"), "None");
  // The stand-in's HTTP server drops empty headers: the raw responder sees
  // the request line by line.
  {
    ::setenv("QUOVI_HTTP_LOOPBACK", "1", 1);
    nube_local::RespondedorCrudo crudo(
        "HTTP/1.1 200 OK\r\nContent-Length: 36\r\nConnection: close\r\n\r\n{\"ok\":true,\"error\":\"\",\"contenido\":1}");
    ASSERT_TRUE(crudo.activo()) << crudo.error_inicio();
    e.ctx.pandora->bloquear()->host = crudo.base();
    auto cr = peticion_ws<modelo::ValorJson>(e.ctx, PuntoNube::reabrir_cuenta, sincronizador::SinCuerpo{});
    ASSERT_TRUE(cr) << cr.error();
    ASSERT_EQ(crudo.peticiones().size(), 1u);
    const std::string bruto = crudo.peticiones()[0];
    EXPECT_NE(bruto.find("\r\nHll:"), std::string::npos) << bruto;
    EXPECT_NE(bruto.find("\r\nTkn:"), std::string::npos) << bruto;
    EXPECT_NE(bruto.find("\r\n\r\nnull"), std::string::npos) << bruto;
    e.ctx.pandora->bloquear()->host = nube_->base();
    ::unsetenv("QUOVI_HTTP_LOOPBACK");
  }

  // A logged-in user, the installation's token, and a caller's token that wins.
  e.ctx.usuario->poner(42);
  e.ctx.pandora->bloquear()->tkn = "propio";
  ASSERT_TRUE(enviar(nube_local::sobre(true, "", "\"1\"")));
  EXPECT_EQ(ultima().encabezado("Usu"), "42");
  // A negative user id goes out with its sign, never as its unsigned reading.
  e.ctx.usuario->poner(static_cast<std::uint32_t>(-3));
  ASSERT_TRUE(enviar(nube_local::sobre(true, "", "\"1\"")));
  EXPECT_EQ(ultima().encabezado("Usu"), "-3");
  EXPECT_EQ(ultima().encabezado("Tkn"), "propio");
  ASSERT_TRUE(enviar(nube_local::sobre(true, "", "\"1\""), sincronizador::Encabezados{{"Tkn", "del llamador"},
                                                                                   {"Trn-Local-Id", "c1"}}));
  EXPECT_EQ(ultima().encabezado("Tkn"), "del llamador");
  EXPECT_EQ(ultima().encabezado("Trn-Local-Id"), "c1");
}

TEST_F(PeticionWs, SobreDeLaRespuesta) {
  // 200 with `ok` false still gives the content; its error text is lost.
  auto r = enviar(nube_local::sobre(false, "se pierde", "\"Hecho\""));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(basedatos::texto_respuesta(*r), "Hecho");
  // A text reply whose content is not a JSON string is not a reply.
  for (const char* contenido : {"{\"x\":1}", "17", "null", "[\"Hecho\"]"}) {
    r = enviar(nube_local::sobre(true, "", contenido));
    ASSERT_FALSE(r) << contenido;
    EXPECT_TRUE(r.error().starts_with(fmt::format("Formato del cuerpo WS recibido incorrecto en \"{}\"",
                                                  sincronizador::id_punto(PuntoNube::reabrir_cuenta))))
        << r.error();
  }
  // 500 with a null content cannot be read as a text envelope.
  r = enviar(nube_local::sobre(false, "no se ve", "null", 500));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), fmt::format("Respuesta HTTP 500 Internal Server Error en \"{}\"",
                                   sincronizador::id_punto(PuntoNube::reabrir_cuenta)));
  r = enviar(nube_local::sobre(false, "Cuenta bloqueada", "\"\"", 409));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Cuenta bloqueada");
}

TEST_F(PeticionWs, TablaDeLosPuntos) {
  // The synchronizer's three and the 62 requests with device headers, each
  // with a distinct built-in id and setting.
  EXPECT_EQ(sincronizador::TABLA_PUNTOS_NUBE.size(), 65u);
  std::set<std::string_view> ids;
  std::set<std::string_view> variables;
  for (const auto& f : sincronizador::TABLA_PUNTOS_NUBE) {
    ids.insert(f.id);
    variables.insert(f.variable);
  }
  EXPECT_EQ(ids.size(), 65u);
  EXPECT_EQ(variables.size(), 65u);
  ::setenv("QUOVI_ID_LISTA_PREPAGOS", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", 1);
  EXPECT_EQ(sincronizador::id_punto(PuntoNube::lista_prepagos), "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
  ::unsetenv("QUOVI_ID_LISTA_PREPAGOS");
}

TEST_F(PeticionWs, UnNombreSinResolverEsUnaFallaDeConexion) {
  // The lookup runs in a network namespace of our own that holds only its
  // loopback: the resolver's query cannot leave the machine, and fails.
  std::optional<std::string> no_disponible;
  Resultado<RespuestaWs> r = falla("sin llamar");
  std::thread h([&] {
    if (auto ok = plataforma::crear_espacio_de_red_propio(); !ok) {
      no_disponible = ok.error();
      return;
    }
    e.ctx.pandora->bloquear()->host = "https://nube.invalid";
    r = peticion_ws<RespuestaWs>(e.ctx, PuntoNube::reabrir_cuenta, modelo::ValorJson{"{}"});
  });
  h.join();
  if (no_disponible) GTEST_SKIP() << *no_disponible;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Error de conexión (Es)");
}

TEST_F(PeticionWs, CuerpoDelDetalleYPagosDeLaNube) {
  precuenta(12345, nube_prueba::detalle_json(12345, nube_prueba::articulo_json(nube_prueba::HAMBURGUESA, "1", "50")));
  auto d = basedatos::precuentas::obt_detalle_precuenta(e.ctx, 12345);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->id_prc, 12345);
  auto enviadas = peticiones(PuntoNube::detalle_precuenta);
  ASSERT_EQ(enviadas.size(), 1u);
  EXPECT_EQ(enviadas[0].cuerpo, "{\"id_prc\":12345}");

  // The payments an integrated service registered: the default hook asks the cloud.
  nube_->rol(nube_local::ruta_punto(PuntoNube::pagos_cuenta), [](const Peticion&) {
    return nube_local::sobre(true, "", "[]");
  });
  basedatos::AccionesVentas acciones;
  auto pagos = acciones.pagos_nube(e.ctx, "C77");
  ASSERT_TRUE(pagos) << pagos.error();
  EXPECT_TRUE(pagos->empty());
  ASSERT_EQ(peticiones(PuntoNube::pagos_cuenta).size(), 1u);
  EXPECT_EQ(peticiones(PuntoNube::pagos_cuenta)[0].cuerpo, "{\"id_c\":\"C77\"}");
}

}  // namespace
