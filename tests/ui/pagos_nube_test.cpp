// Integrated payments through the cloud, against the stand-in cloud on
// 127.0.0.1 with its test authority: the start, the polls on the test's
// fixed clock (each sleep advances it), every outcome, the retry texts and
// the check of an earlier attempt before a new charge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basedatos/cortes.hpp"
#include "basedatos/pagos_nube.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/pagos_cuenta.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/prueba.hpp"

namespace pagos_nube_test {

namespace pagos = paneles::ventas::cuenta::pagos;
using basedatos::cuentas::Cuenta;
using librerias::Decimal;

// The fixture runs a whole integrated payment on the test's own thread. A test scripts the cloud's
// answers in `local.guion()`, builds an entry with `entrada`, and runs it with `intentar`, which
// returns when the attempt is over. The outcome is then read from the last message, the entry's
// `terminado`, the payment's state in the account and the requests the cloud counted.
struct Nube : ::testing::Test {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  // A reference into `p`, so `p` has to stay declared before it.
  sistema::Contexto& ctx = p.ctx;
  sistema::Parte<Cuenta> cuenta;
  nube_local::PagosCuentaLocal local;  // outlives the server that calls it
  std::unique_ptr<nube_local::NubeLocal> nube;
  std::filesystem::path carpeta;
  pagos::ModalPagos m;
  basedatos::AccionesVentas acciones;

  void SetUp() override {
    {
      // The links are copied, changed and put back as a new object, which leaves the original set
      // untouched for other holders.
      auto e = std::make_shared<sistema::Enlaces>(*ctx.enlaces);
      // Saving is replaced by a stub that writes nothing. It still calls `json`, so an account
      // that cannot be serialized fails here, and otherwise reports version 1.
      e->guardar_registro = [](const sistema::Contexto&, modelo::TipoArchivoLocal, std::string_view,
                               std::optional<std::uint64_t>,
                               const std::function<Resultado<std::string>()>& json) -> Resultado<std::uint64_t> {
        if (!json()) return std::unexpected(std::string("json"));
        return 1;
      };
      ctx.enlaces = std::move(e);
    }
    static std::atomic<unsigned> serie{0};
    // Process id plus a counter gives each fixture its own folder, so tests running in parallel do
    // not share certificates.
    carpeta = std::filesystem::temp_directory_path() / fmt::format("quovi-pagosnube-{}-{}", ::getpid(), serie++);
    auto n = nube_local::nube_de_prueba(carpeta / "certs");
    ASSERT_TRUE(n) << n.error();
    nube = std::move(*n);
    local.instalar(*nube);
    {
      auto pd = ctx.pandora->bloquear();
      // From here the context's cloud calls go to the local server.
      pd->host = nube->base();
      pd->hll = "hll-1";
      pd->tkn = "tkn-1";
    }
    Cuenta c;
    c.id = "a1";
    c.total = Decimal(100);
    cuenta = sistema::nueva_parte<Cuenta>(std::move(c));
    // The same shared part goes into the context's accounts, so what a payment changes through
    // `ctx` is visible through `cuenta`.
    ctx.sistema.cuentas->bloquear()->insertar("a1", cuenta);
    basedatos::cortes::Corte k;
    k.id = "K1";
    k.es_abierto = true;
    k.trm = 1;
    ctx.sistema.cortes->bloquear()->insertar("K1", k);
    m = pagos::nuevo_modal(ctx, "a1", cuenta);
  }
  // GoogleTest runs TearDown even after a fatal failure in SetUp, so `nube` may still be null.
  void TearDown() override {
    if (nube) nube->detener();
    ::unsetenv("QUOVI_CA_ARCHIVO");
    std::error_code ec;
    // The error code overload does not throw, so a folder that was never created or cannot be
    // removed does not fail the test.
    std::filesystem::remove_all(carpeta, ec);
  }

  pagos::IntentoPago entrada() {
    modelo::catalogo::TipoPago t;
    t.id = 7;
    t.activo = true;
    t.nom = "App";
    t.tipo = modelo::ClasePago::L;
    t.tipo_cambio = Decimal(1);
    t.appag = modelo::catalogo::TipoPagoAppag{"XYZ", "", "", "", ""};
    auto e = pagos::nuevo_intento(m, t, ctx);
    EXPECT_TRUE(e);
    // 40 of a total of 100: a partial payment, so the account still owes 60 after it is applied.
    e->monto = "40";
    pagos::recalcular_entrada(*e);
    return std::move(*e);
  }
  // One attempt of the entry, run on this thread with its own status text.
  void intentar(pagos::IntentoPago& e, const std::string& id_cp,
                sistema::Parte<std::string> estado = sistema::nueva_parte<std::string>()) {
    auto cuerpo = pagos::cuerpo_pago_integrado(ctx, e, id_cp);
    ASSERT_TRUE(cuerpo);
    // The request shares `terminado`, `ocupado` and `intentos` with the entry. That is how a test
    // sees the result in `e`, and how a second call with the same entry knows the ids tried
    // before.
    pagos::SolicitudIntegrada s{*cuerpo, e.cuenta, e.terminado, e.ocupado, e.intentos, id_cp};
    pagos::esperar_pago_integrado(ctx, s, estado, acciones);
  }
  // Needs at least one message in the list; `back` on an empty one is undefined.
  const mensajes::Mensaje ultimo() { return ctx.mensajes->bloquear()->mensajes.back(); }
  std::optional<modelo::EstadoPago> estado_de(const std::string& id) {
    auto g = cuenta->bloquear();
    // The pointer is only good while `g` is held, so the state is copied out before returning; no
    // such payment gives an empty optional.
    const auto* pg = g->pagos.buscar(id);
    return pg ? std::optional(pg->estado) : std::nullopt;
  }
};

TEST_F(Nube, PendienteDosVecesYLuegoAplicado) {
  local.guion().estados = "PPA";
  auto e = entrada();
  intentar(e, "P1");
  EXPECT_EQ(ultimo().texto, "Pago procesado correctamente");
  EXPECT_EQ(ultimo().color, mensajes::kVerde);
  EXPECT_TRUE(*e.terminado->bloquear());
  // One letter of the script per poll: P, P, then A makes three.
  EXPECT_EQ(local.consultas(), 3u);
  EXPECT_EQ(estado_de("P1"), modelo::EstadoPago::A);
  EXPECT_EQ(cuenta->bloquear()->monto_pagado, Decimal(40));
  ASSERT_EQ(local.iniciados().size(), 1u);
  EXPECT_NE(local.iniciados()[0].find(R"("id_cp":"P1")"), std::string::npos);
}

TEST_F(Nube, CanceladoYDeclinado) {
  local.guion().estados = "C";
  auto e = entrada();
  intentar(e, "P1");
  EXPECT_EQ(ultimo().texto, "Pago cancelado inesperadamente");
  EXPECT_FALSE(ultimo().temporal);
  // A cancelled payment finishes the entry, while the declined ones below leave it open for
  // another try.
  EXPECT_TRUE(*e.terminado->bloquear());

  local.guion().estados = "D";
  local.guion().trans_js = R"({"message":"Tarjeta rechazada"})";
  // A new entry has its own list of attempts, so the earlier P1 plays no part in this one.
  auto d = entrada();
  intentar(d, "P2");
  EXPECT_EQ(ultimo().texto, "Tarjeta rechazada");
  EXPECT_FALSE(*d.terminado->bloquear());
  // The reason shown comes from the `message` field of this JSON; text that does not parse falls
  // back to the fixed wording.
  local.guion().trans_js = "no es json";
  auto sin = entrada();
  intentar(sin, "P3");
  EXPECT_EQ(ultimo().texto, "Error sin motivo");
  EXPECT_FALSE(*sin.terminado->bloquear());
}

TEST_F(Nube, InicioRechazadoNoSondea) {
  local.guion().rechazar_inicio = "Terminal no registrada";
  auto e = entrada();
  intentar(e, "P1");
  EXPECT_NE(ultimo().texto.find("Terminal no registrada"), std::string::npos);
  EXPECT_EQ(local.consultas(), 0u);
  EXPECT_FALSE(*e.terminado->bloquear());
}

TEST_F(Nube, TiempoAgotadoTrasDoscientosCuarentaSondeos) {
  local.guion().estados = "P";
  auto e = entrada();
  const auto antes = p.reloj->ahora();
  intentar(e, "P1");
  EXPECT_EQ(ultimo().texto, "Tiempo de espera agotado");
  EXPECT_EQ(local.consultas(), 240u);
  // Each of the 240 polls moves the test clock one second, so the four minutes pass without real
  // waiting.
  EXPECT_EQ(p.reloj->ahora() - antes, std::chrono::seconds(240));
  EXPECT_FALSE(*e.terminado->bloquear());
  // Running out of time does not cancel: the payment stays registered as pending and may still
  // turn out paid.
  EXPECT_EQ(estado_de("P1"), modelo::EstadoPago::P);
}

TEST_F(Nube, ReconectandoOReintentando) {
  local.guion().estados = "PA";
  auto estado = sistema::nueva_parte<std::string>();
  std::vector<std::string> vistos;
  int llamada = 0;
  acciones.pagos_nube = [&](const sistema::Contexto& c, const std::string& id) -> Resultado<std::vector<basedatos::cuentas::Pago>> {
    ++llamada;
    // The status is read as each fetch begins, so entry n shows the text left by fetch n-1.
    // Fetches 1 and 2 fail without reaching the cloud; the script "PA" therefore starts at fetch
    // 3, and fetch 4 ends the wait.
    vistos.push_back(estado->copia());
    // This exact text selects "Reconectando"; another error, such as the 502 below, gets
    // "Reintentando".
    if (llamada == 1) return falla(std::string(pagos::ERROR_CONEXION));
    if (llamada == 2) return falla(std::string("Error 502"));
    return basedatos::cuentas::pedir_pagos_nube(c, id);
  };
  auto e = entrada();
  intentar(e, "P1", estado);
  ASSERT_EQ(vistos.size(), 4u);
  EXPECT_EQ(vistos[0], "Esperando pago...");
  EXPECT_EQ(vistos[1], "Error de conexión (Es)... Reconectando...");
  EXPECT_EQ(vistos[2], "Error 502... Reintentando...");
  EXPECT_EQ(vistos[3], "Esperando pago...");  // found pending again
  EXPECT_TRUE(*e.terminado->bloquear());
}

TEST_F(Nube, UnIntentoAnteriorPagadoNoSeCobraDeNuevo) {
  local.guion().estados = "P";
  auto e = entrada();
  intentar(e, "P1");
  ASSERT_EQ(ultimo().texto, "Tiempo de espera agotado");
  // Still pending: a new attempt starts.
  intentar(e, "P2");
  EXPECT_EQ(local.iniciados().size(), 2u);
  // The first attempt turns out paid: the next "Procesar" charges nothing.
  local.poner_estado("P1", 'A');
  const auto consultas = local.consultas();
  intentar(e, "P3");
  EXPECT_EQ(local.iniciados().size(), 2u);
  // The one extra query is the check of the earlier attempts; finding P1 paid, it ends there with
  // no start and no polls.
  EXPECT_EQ(local.consultas(), consultas + 1);
  EXPECT_EQ(ultimo().texto, "Pago procesado correctamente");
  EXPECT_TRUE(*e.terminado->bloquear());
  EXPECT_EQ(estado_de("P1"), modelo::EstadoPago::A);
  // P3 is absent because an id joins the list only when its charge is really attempted.
  EXPECT_EQ(e.intentos->copia(), (std::vector<std::string>{"P1", "P2"}));
}

TEST_F(Nube, UnIntentoAnteriorPagadoMientrasSondeaCancelaElNuevo) {
  // Gives the cloud an answer for the cancel request that the new attempt will send.
  nube->rol(nube_local::ruta_punto(sincronizador::PuntoNube::anular_pago), [](const nube_local::Peticion&) {
    return nube_local::sobre(true, "", nube_local::cadena_json("Pago anulado"));
  });
  local.guion().estados = "P";
  auto e = entrada();
  intentar(e, "P1");
  ASSERT_EQ(ultimo().texto, "Tiempo de espera agotado");
  // A new attempt polls; on its third fetch the first one is paid.
  int llamada = 0;
  acciones.pagos_nube = [&](const sistema::Contexto& c, const std::string& id) {
    // The state changes before the fetch, so this same answer already reports P1 as paid, and a
    // count of exactly 3 shows that polling stopped there.
    if (++llamada == 3) local.poner_estado("P1", 'A');
    return basedatos::cuentas::pedir_pagos_nube(c, id);
  };
  intentar(e, "P2");
  EXPECT_EQ(llamada, 3);
  EXPECT_EQ(estado_de("P1"), modelo::EstadoPago::A) << "the earlier attempt is registered";
  EXPECT_EQ(estado_de("P2"), modelo::EstadoPago::C) << "the new one is cancelled";
  std::vector<std::string> anulados;
  for (const auto& pet : nube->peticiones())
    if (pet.ruta == nube_local::ruta_punto(sincronizador::PuntoNube::anular_pago)) anulados.push_back(pet.cuerpo);
  // Exactly one cancellation, and for P2: cancelling P1 would undo the payment that counts.
  EXPECT_EQ(anulados, std::vector<std::string>{R"({"id_cp":"P2"})"});
  EXPECT_EQ(cuenta->bloquear()->monto_pagado, Decimal(40)) << "charged once";
  const auto avisos = ctx.mensajes->copia().mensajes;
  // The whole list is searched because this notice need not be the last one.
  EXPECT_TRUE(std::any_of(avisos.begin(), avisos.end(), [](const mensajes::Mensaje& m) {
    return m.texto == "Pago procesado correctamente (P1)" && m.color == mensajes::kVerde;
  }));
  EXPECT_TRUE(*e.terminado->bloquear());
}

// The account has a pre-bill and owes its full 100, so closing must stop on the local check and
// send the cloud no close request.
TEST_F(Nube, UnaPrecuentaImpagaNoLlegaAlCierreDeLaNube) {
  {
    auto g = cuenta->bloquear();
    basedatos::cuentas::Precuenta pre;
    pre.id_prc = 12;
    g->precuenta = pre;
  }
  // The actions are set for the whole process, not per context; they are put back to empty below
  // so later tests do not inherit them.
  pagos::poner_acciones(basedatos::AccionesVentas{});
  pagos::cerrar(m, ctx);
  // Closing runs on a secondary thread, and `revisar` collects its end from this one. The loop
  // allows 5000 turns of 1 ms, about five seconds of real time; running out is not a failure in
  // itself, the checks below decide.
  for (int i = 0; i < 5000 && ctx.subhilo.hilo->bloquear()->has_value(); ++i) {
    ctx.subhilo.revisar([](const std::string&, sistema::Compartido<std::string>&) {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pagos::poner_acciones(std::nullopt);
  EXPECT_FALSE(cuenta->bloquear()->cerrado);
  EXPECT_EQ(ultimo().texto, "Se debe pagar el monto pendiente");
  for (const auto& pt : nube->peticiones())
    EXPECT_NE(pt.ruta, nube_local::ruta_punto(sincronizador::PuntoNube::cerrar_precuenta));
}

}  // namespace pagos_nube_test
