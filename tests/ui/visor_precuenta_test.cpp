// The pre-account viewer: the buttons by the order's status and the
// operator's rights, the reason dialog's check, closing when the order's
// account was closed, and a cancellation against the stand-in cloud on
// 127.0.0.1 whose integrated payment the cloud refuses to cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "interface/pantalla.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/ventas/cuenta/visor_precuenta.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"
#include "widgets_comun.hpp"

namespace visor_precuenta_test {

namespace precuenta = paneles::ventas::precuenta;
using basedatos::cuentas::Cuenta;
using basedatos::precuentas::DetallePrecuenta;
using librerias::Decimal;

// Draws the pre-account viewer headless and checks which buttons it shows, what their clicks do
// and what becomes of the order and its account. The base fixture keeps the viewer in an optional
// that is drawn on each frame; tests change the detail, the rights or the account between frames
// and then look up the buttons by text. The viewer closes by emptying that optional. Two derived
// fixtures add a local cloud whose refusals are scripted: one cancels with a direct call, the
// other accepts through the worker slot, which its drawing callback also collects.
struct Visor : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1280, 1000)};
  sistema::Contexto& ctx = b.ctx;
  std::optional<paneles::ventas::VisorPrecuenta> v;
  sistema::Parte<Cuenta> parte;

  Visor() {
    // The links are copied, one entry is replaced and the pointer is swapped, so the other links
    // stay as the bench set them.
    auto e = std::make_shared<sistema::Enlaces>(*ctx.enlaces);
    e->guardar_registro = [](const sistema::Contexto&, modelo::TipoArchivoLocal, std::string_view,
                             std::optional<std::uint64_t>,
                             const std::function<Resultado<std::string>()>& json) -> Resultado<std::uint64_t> {
      // The record is still serialised, so a failure to build its JSON reaches the caller as an
      // error; otherwise a save reports 1 and stores nothing.
      if (!json()) return std::unexpected(std::string("json"));
      return 1;
    };
    ctx.enlaces = std::move(e);
    permisos({"v"});
    v.emplace();
    v->entrada.id_prc = 12;
    v->entrada.nom_appex_prc = "Pedidos";
    v->entrada.nom_c_prc = "Pedido 12";
    // The callback reads `v` anew on each frame, so a test can see the drawing empty it.
    b.dibujar = [this] { paneles::ventas::mostrar_modal_visor_precuenta(v, ctx); };
  }
  // Members are destroyed after this body, so whatever a test left in the pending-screen slot is
  // released while the bench and its context still exist.
  ~Visor() override { ctx.pantalla_pendiente->bloquear()->reset(); }

  // Sets the operator's whole set of rights: user 5 points to level 2 and the level holds the
  // keys. A later call replaces the set and adds nothing to it, because the level table is emptied
  // first; passing "v" and "v.can_prod" after a set with "v.crr" takes that right away.
  void permisos(std::vector<std::string> claves) {
    modelo::usuarios::Usuario u;
    u.id_usu = 5;
    u.prm_usu = 2;
    ctx.sistema.usuarios->bloquear()->insertar(5, u);
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    for (auto& k : claves) nivel.mapas.insertar(k, "true");
    *ctx.sistema.permisos->bloquear() = {};
    ctx.sistema.permisos->bloquear()->insertar(2, nivel);
    ctx.usuario->poner(5);
  }
  // Puts a detail of order 12 straight into the viewer, with no worker or cloud involved. An empty
  // `id_c` means that the order names no account.
  void detalle(modelo::EstadoPrecuenta estado, std::string id_c = "") {
    DetallePrecuenta d;
    d.id_prc = 12;
    d.status = estado;
    d.id_c = std::move(id_c);
    d.monto = Decimal(100);
    basedatos::precuentas::Articulo a;
    a.id_art = 99;
    a.cant = Decimal(2);
    a.pu = Decimal(50);
    basedatos::precuentas::SubArticulo s;
    s.id_art = 98;
    // A negative quantity is drawn as "SIN" (without) and no number, while the article's 2 is
    // drawn as "x2".
    s.cant = Decimal(-1);
    a.subarts.push_back(s);
    d.articulos.push_back(a);
    v->detalle->poner(d);
  }
  // Adds an open account linked to order 12 under the key "c12", the `id_c` that the tests give.
  // `parte` shares that account with the table, so later changes through it are seen by the
  // viewer.
  void cuenta(std::int32_t tipo_pago) {
    Cuenta c;
    c.id = "c12";
    basedatos::cuentas::Precuenta p;
    p.id_prc = 12;
    p.tipo_pago = tipo_pago;
    c.precuenta = p;
    parte = sistema::nueva_parte<Cuenta>(std::move(c));
    ctx.sistema.cuentas->bloquear()->insertar("c12", parte);
  }
};

// One viewer goes through all the states in turn, so the order of the steps matters: the rights
// and the account set in one step still hold in the next.
TEST_F(Visor, BotonesSegunEstadoYPermisos) {
  detalle(modelo::EstadoPrecuenta::P);
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("rechazar"));
  EXPECT_TRUE(b.a.existe("aceptar pedido"));
  EXPECT_FALSE(b.a.existe("pagos"));
  EXPECT_TRUE(b.a.existe("x2  ???"));
  EXPECT_TRUE(b.a.existe("⚪ SIN ???"));
  // A reason of three letters is refused.
  ASSERT_TRUE(b.a.clic("rechazar"));
  b.a.cuadro();
  // Five characters with the outer spaces, three without them. The refusal leaves the dialog open,
  // so it has to be cancelled before the next states are drawn.
  v->modal_motivo->bloquear()->texto = " abc ";
  ASSERT_TRUE(b.a.clic("motivo/aceptar"));
  EXPECT_EQ(ctx.mensajes->bloquear()->mensajes.back().texto, "Ingrese un motivo válido");
  EXPECT_TRUE(v->modal_motivo->bloquear()->abierto);
  ASSERT_TRUE(b.a.clic("motivo/cancelar"));
  for (auto e : {modelo::EstadoPrecuenta::R, modelo::EstadoPrecuenta::C}) {
    detalle(e);
    b.a.cuadro(2);
    EXPECT_FALSE(b.a.existe("rechazar"));
    EXPECT_FALSE(b.a.existe("cancelar pedido"));
  }
  // Accepted, its account not here: only "Cancelar Pedido".
  detalle(modelo::EstadoPrecuenta::A, "c12");
  // The detail names "c12" but the accounts table has no such entry yet, so the right "v" alone is
  // enough to cancel.
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("cancelar pedido"));
  EXPECT_FALSE(b.a.existe("pagos"));
  // Its account open here: the right "v.can_prod" is needed to cancel.
  cuenta(0);
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("cancelar pedido"));
  EXPECT_TRUE(b.a.existe("pagos"));
  permisos({"v", "v.can_prod", "v.crr"});
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("cancelar pedido"));
  ASSERT_TRUE(b.a.clic("pagos"));
  EXPECT_TRUE(v->modal_pagos->bloquear()->has_value());
  v->modal_pagos->bloquear()->reset();
  // The app named a payment type: "Cerrar cuenta" with "v.crr" only.
  parte->bloquear()->precuenta->tipo_pago = 3;
  // Only the account's payment type changed, not the viewer's detail, so the choice between
  // "pagos" and "cerrar cuenta" is read from the account.
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("cerrar cuenta"));
  EXPECT_FALSE(b.a.existe("pagos"));
  permisos({"v", "v.can_prod"});
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("cerrar cuenta"));
  // Closed elsewhere: the viewer goes.
  parte->bloquear()->cerrado = true;
  // The drawing itself empties the optional, so `v` must not be dereferenced after this frame.
  b.a.cuadro();
  EXPECT_FALSE(v);
}

TEST_F(Visor, SinDetalleNiTrabajadorSeCierra) {
  b.a.cuadro();
  EXPECT_FALSE(v);
}

// The two roles are declared before the server and so outlive it. `cancelaciones` is declared
// after it and relies on TearDown having stopped the server first.
struct CancelarConNube : Visor {
  nube_local::PrecuentasLocal listas;
  nube_local::PagosIntegradosLocal integrados;
  std::unique_ptr<nube_local::NubeLocal> nube;
  std::filesystem::path carpeta;
  std::vector<std::string> cancelaciones;

  void SetUp() override {
    static std::atomic<unsigned> serie{0};
    // The process id and the counter give each test its own folder, so parallel runs and
    // successive tests do not share certificates.
    carpeta = std::filesystem::temp_directory_path() / fmt::format("quovi-visor-{}-{}", ::getpid(), serie++);
    auto n = nube_local::nube_de_prueba(carpeta / "certs");
    ASSERT_TRUE(n) << n.error();
    nube = std::move(*n);
    listas.instalar(*nube);
    integrados.instalar(*nube);
    // This handler keeps each request's raw body and accepts every cancellation, so a refusal in
    // the test can come only from the integrated payment.
    nube->rol(nube_local::ruta_punto(sincronizador::PuntoNube::rechazar_precuenta), [this](const nube_local::Peticion& p) {
      cancelaciones.push_back(p.cuerpo);
      return nube_local::sobre(true, "", "\"Pedido cancelado\"");
    });
    auto pd = ctx.pandora->bloquear();
    pd->host = nube->base();
    pd->hll = "h";
    pd->tkn = "t";
  }
  // Runs even when SetUp stopped at its assertion, hence the null check. The server stops before
  // its folder is removed, and the error code keeps a failed removal from throwing. The
  // environment variable belongs to the whole process, so it is cleared for the tests that follow.
  void TearDown() override {
    if (nube) nube->detener();
    ::unsetenv("QUOVI_CA_ARCHIVO");
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
  }
};

// A refused payment does not hold back the rest: the order is cancelled, the other payment and the
// line are cancelled too, and the refusal is only reported as a message.
TEST_F(CancelarConNube, UnPagoIntegradoRechazadoQuedaAplicado) {
  cuenta(0);
  {
    modelo::catalogo::TipoPago t;
    t.id = 7;
    t.activo = true;
    t.appag = modelo::catalogo::TipoPagoAppag{"XYZ", "", "", "", ""};
    ctx.sistema.tipos_pago->bloquear()->insertar(7, t);
    // The lock ends with this block, because the cancellation has to change this same account.
    auto g = parte->bloquear();
    basedatos::cuentas::Pago p;
    p.id = "p1";
    p.tipo = 7;
    p.estado = modelo::EstadoPago::A;
    g->pagos.insertar("p1", p);
    // The same object is reused, so "p2" also starts in state A and its later C comes from the
    // cancellation.
    p.id = "p2";
    p.tipo = 1;
    g->pagos.insertar("p2", p);
    basedatos::cuentas::Partida l;
    l.id = "l1";
    l.activo = true;
    l.id_ord = "o1";
    l.mult = l.cant = Decimal(1);
    g->partidas.push_back(l);
  }
  integrados.guion().rechazar_anular = "No se puede anular";
  auto r = precuenta::cancelar_pedido(ctx, 12, "c12", "cliente", 4);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(cancelaciones.size(), 1u);
  EXPECT_EQ(cancelaciones[0], R"({"id_prc":12,"motivo":"cliente"})");
  const Cuenta c = parte->copia();
  EXPECT_EQ(c.pagos.buscar("p1")->estado, modelo::EstadoPago::A);
  EXPECT_EQ(c.pagos.buscar("p2")->estado, modelo::EstadoPago::C);
  EXPECT_FALSE(c.partidas[0].activo);
  bool aviso = false;
  for (const auto& m : ctx.mensajes->bloquear()->mensajes) aviso = aviso || m.texto.find("No se puede anular") != std::string::npos;
  EXPECT_TRUE(aviso);
}

// "Aceptar Pedido" runs the acceptance in the worker slot against the
// stand-in cloud: on success the order becomes an open account here, the
// cloud's answer is a green toast and the viewer shows the detail the cloud
// sends now; on a refusal nothing is opened, the refusal is a red toast and
// the order can be accepted again.
struct AceptarConNube : CancelarConNube {
  // Collects the worker after drawing each frame. Without this the slot would stay filled and
  // `aceptar` would use up its frames and fail.
  AceptarConNube() {
    b.dibujar = [this] {
      paneles::ventas::mostrar_modal_visor_precuenta(v, ctx);
      ctx.subhilo.revisar(ctx);
    };
  }
  void SetUp() override {
    CancelarConNube::SetUp();
    nube_local::PrecuentasLocal::Entrada e;
    e.id_prc = 12;
    e.nom_c = "Pedido 12";
    e.detalle_json =
        R"({"id_prc":12,"modo_orden":1,"tipo_pago":0,"status":"A","cerrado":false,"id_store":"s1","id_orden":"o1",)"
        R"("articulos":[{"id_art":99,"cant":"2","pu":"50"}],"descuento":"0","monto":"100","dir_entrega":"Calle 5",)"
        R"("lat_entrega":"19.4","lng_entrega":"-99.1","notas":"Tocar el timbre","id_c":""})";
    listas.agregar(e);
  }
  // Taps "Aceptar Pedido" and steps frames until the worker was collected.
  void aceptar() {
    // Starts from state P on each call, so the button is there again for a retry.
    detalle(modelo::EstadoPrecuenta::P);
    b.a.cuadro(2);
    ASSERT_TRUE(b.a.clic("aceptar pedido"));
    EXPECT_TRUE(ctx.subhilo.hilo->bloquear()->has_value()) << "the acceptance runs off the interface thread";
    // The limit counts frames, not time: a worker that never ends fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 200000 && ctx.subhilo.hilo->bloquear()->has_value(); ++i) {
      std::this_thread::yield();
      b.a.cuadro();
    }
    ASSERT_FALSE(ctx.subhilo.hilo->bloquear()->has_value());
  }
  // Counts by the linked order and not by account id, so an order opened twice would give 2.
  std::size_t cuentas_del_pedido() {
    std::size_t n = 0;
    for (const auto& [id, c] : *ctx.sistema.cuentas->bloquear()) {
      auto g = c->bloquear();
      if (g->precuenta && g->precuenta->id_prc == 12) ++n;
    }
    return n;
  }
  // Text and colour must match in the same message. It looks through the whole list, so an earlier
  // toast counts as well.
  bool toast(std::string_view texto, controles_ui::Color color) {
    for (const auto& m : ctx.mensajes->bloquear()->mensajes)
      if (m.texto.find(texto) != std::string::npos && m.color == color) return true;
    return false;
  }
};

TEST_F(AceptarConNube, AceptadoAbreLaCuentaYRecargaElDetalle) {
  aceptar();
  EXPECT_EQ(listas.aceptadas(), std::vector<std::int32_t>{12});
  EXPECT_EQ(cuentas_del_pedido(), 1u);
  EXPECT_TRUE(toast("Precuenta aceptada", mensajes::kVerde));
  // `aceptar` had set state P and no notes, so this state and the notes below can only come from
  // the reloaded detail.
  EXPECT_EQ(v->detalle->copia()->status, modelo::EstadoPrecuenta::A) << "the detail as the cloud sends it now";
  EXPECT_EQ(v->detalle->copia()->notas, "Tocar el timbre");
  EXPECT_TRUE(ctx.precuentas_aceptadas->bloquear()->contains(12));
}

TEST_F(AceptarConNube, RechazadoNoAbreNadaYSePuedeReintentar) {
  listas.guion().rechazar_aceptar = "Pedido ya no disponible";
  aceptar();
  EXPECT_TRUE(listas.aceptadas().empty());
  EXPECT_EQ(cuentas_del_pedido(), 0u);
  EXPECT_TRUE(toast("Pedido ya no disponible", mensajes::kRojo));
  EXPECT_FALSE(ctx.precuentas_aceptadas->bloquear()->contains(12));
  // Once the cloud takes it, the same order is accepted.
  listas.guion().rechazar_aceptar.reset();
  aceptar();
  // One entry after two attempts: the refused one is not listed.
  EXPECT_EQ(listas.aceptadas(), std::vector<std::int32_t>{12});
  EXPECT_EQ(cuentas_del_pedido(), 1u);
}

}  // namespace visor_precuenta_test
