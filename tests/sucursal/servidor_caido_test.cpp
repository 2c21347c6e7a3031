// The local server gone while the second terminal sells: what the operator
// adds meanwhile is kept and reaches the server once it is back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "modelo/archivos.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "librerias/reloj.hpp"
#include "mensajes/mensajes.hpp"
#include "paneles/entrar.hpp"
#include "sistema/nombres.hpp"
#include "sistema/prueba.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "sucursal/rama_pantallas.hpp"

namespace servidor_caido_test {

namespace cli = librerias::vireon::cliente;
using namespace rama_pantallas;

class ServidorCaido : public RamaEnPantallas {
 protected:
  void TearDown() override {
    parar_servicio();
    RamaEnPantallas::TearDown();
  }

  /// The terminal's sync client service, as the program runs it: one run
  /// after another on a thread of its own.
  void iniciar_servicio() {
    servicio_ = std::thread([this] {
      while (!parar_) {
        (void)cli::ejecutar(trm());
        std::this_thread::sleep_for(5ms);
      }
    });
  }
  void parar_servicio() {
    parar_ = true;
    if (servicio_.joinable()) {
      // A run that retries stops once the sync layer is told to.
      trm().vireon->bloquear()->detener = true;
      servicio_.join();
    }
  }

  void entrar_y_abrir_mesa() {
    entrar("1111");
    abrir_mesa("Terraza", "T7", "2");
  }

  /// The lines of account `id` as the server holds it.
  std::size_t lineas_en_servidor(const std::string& id) {
    auto mapa = s_->servidor->ctx.sistema.cuentas->bloquear();
    const auto* h = mapa->buscar(id);
    return h ? (*h)->copia().partidas.size() : 0;
  }

  /// What the terminal's link and index hold, for a failure's message.
  std::string estado(const std::string& id, std::uint64_t en_servidor) {
    const auto e = trm().vireon->bloquear()->conexion.estado->copia();
    const auto t = trm_entrada(id);
    const auto sv = s_->servidor->entrada(id);
    return fmt::format("\nlink: reconectar {} ocupado {} intentos {} error {}\nterminal v {} server v {} (expected {}) "
                       "screen nom {} lines {} pending {}",
                       e.reconectar, e.ocupado, e.intentos, e.error.value_or("-"), t ? t->version_local : 0,
                       sv ? sv->version_local : 0, en_servidor, cuenta_en_pantalla().nom,
                       cuenta_en_pantalla().partidas.size(), prueba_sucursal::pendientes(trm()));
  }

  std::atomic<bool> parar_{false};
  std::thread servicio_;
};

// The server's process dies while terminal 2 sells, and the server's own
// screen changes the account meanwhile (a newer copy there): the line tapped
// on terminal 2 during the outage stays on its account through the pull
// that brings that copy, and reaches the server when it is sent.
TEST_F(ServidorCaido, LaLineaTocadaSinServidorLlegaCuandoVuelve) {
  entrar_y_abrir_mesa();
  const std::string id = cuenta_en_pantalla().id;
  ASSERT_TRUE(clic("Bebidas"));
  ASSERT_TRUE(clic("Cerveza"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas.size() == 1; })) << avisos();
  ASSERT_TRUE(clic("edicion/barra/edicion/enviar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    const Cuenta c = cuenta_en_pantalla();
    return c.partidas.size() == 1 && basedatos::cuentas::todas_enviadas(c);
  })) << avisos();
  ASSERT_TRUE(paneles::ventas::cuenta::esperar_acciones(20s));
  ASSERT_EQ(prueba_sucursal::pendientes(trm()), 0u);
  ASSERT_EQ(lineas_en_servidor(id), 1u);
  iniciar_servicio();

  // The server goes; terminal 2 shows "Conectando" once its link fails.
  auto& srv = *s_->servidor;
  srv.detener_servidor();
  ASSERT_TRUE(clic("Refresco"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas.size() == 2; })) << avisos();
  ASSERT_TRUE(a_.cuadros_hasta([&] { return trm().vireon->bloquear()->conexion.estado->copia().reconectar; }));

  // The account changed on the server before its process ended.
  {
    sistema::Parte<Cuenta> h;
    {
      auto mapa = srv.ctx.sistema.cuentas->bloquear();
      h = *mapa->buscar(id);
    }
    auto c = h->bloquear();
    c->nom = "Cumpleaños";
    ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(srv.ctx, *c));
  }
  const std::uint64_t en_servidor = srv.entrada(id)->version_local;

  // Its process starts again over its folder; the terminal's pull brings
  // the newer copy, and the line tapped meanwhile is still there, unsent.
  ASSERT_TRUE(srv.reiniciar());
  ASSERT_TRUE(srv.servir(prueba_sucursal::IP_SERVIDOR, srv.puerto));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    auto e = trm_entrada(id);
    return e && e->version_local == en_servidor && cuenta_en_pantalla().nom == "Cumpleaños";
  })) << avisos() << estado(id, en_servidor);
  {
    const Cuenta c = cuenta_en_pantalla();
    ASSERT_EQ(c.partidas.size(), 2u) << "the line tapped during the outage was replaced by the pull";
    EXPECT_TRUE(c.partidas[0].id_ord.empty() != c.partidas[1].id_ord.empty());
  }

  // Sent: the server stores both lines.
  ASSERT_TRUE(a_.cuadros_hasta([&] { return !trm().vireon->bloquear()->conexion.estado->copia().reconectar; }));
  ASSERT_TRUE(clic("edicion/barra/edicion/enviar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return lineas_en_servidor(id) == 2; })) << avisos();
  auto archivo = basedatos::leer_archivo<Cuenta>(
      srv.dir(), modelo::archivos::carpeta_local(modelo::TipoArchivoLocal::Cuentas), id, true);
  ASSERT_TRUE(archivo && *archivo) << (archivo ? "no file" : archivo.error());
  EXPECT_EQ((**archivo).partidas.size(), 2u);
  EXPECT_TRUE(basedatos::cuentas::todas_enviadas(**archivo));
  EXPECT_EQ((**archivo).nom, "Cumpleaños");
}

// A copy that comes closed (the account was closed on another terminal)
// cannot take the lines this terminal had not sent: the pull says at once,
// in a red toast, which articles were not taken.
TEST(ServidorCaidoCerrada, LaCopiaCerradaNoTomaLasLineasSinEnviarYLoDice) {
  prueba_sucursal::OpcionesSucursal op;
  op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
  op.kds = false;
  auto creada = prueba_sucursal::Sucursal::crear(op);
  ASSERT_TRUE(creada) << creada.error();
  auto& srv = *(*creada)->servidor;
  auto& trm = *(*creada)->terminal;
  std::string id;
  cli::cambio_sincronizado(trm.ctx, [&] {
    auto nueva = basedatos::cuentas::nueva_cuenta(trm.ctx, 7, 1);
    ASSERT_TRUE(nueva);
    id = nueva->id;
  });
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(prueba_sucursal::pendientes(trm.ctx), 0u);
  {
    auto h = *trm.ctx.sistema.cuentas->bloquear()->buscar(id);
    auto c = h->bloquear();
    auto art = trm.ctx.sistema.articulos->bloquear();
    ASSERT_TRUE(basedatos::cuentas::agregar_partida(*c, trm.ctx, *art, 10, librerias::Decimal(), 1, 1, 0));
  }
  {
    auto h = *srv.ctx.sistema.cuentas->bloquear()->buscar(id);
    auto c = h->bloquear();
    c->cerrado = true;
    ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(srv.ctx, *c));
  }
  ASSERT_TRUE(cli::recibir_datos(trm.ctx, trm.conexion()));
  const Cuenta c = (*trm.ctx.sistema.cuentas->bloquear()->buscar(id))->copia();
  EXPECT_TRUE(c.cerrado);
  EXPECT_TRUE(c.partidas.empty());
  const std::string tacos = sistema::nombre_articulo(trm.ctx, 10);
  bool dicho = false;
  for (const auto& m : trm.ctx.mensajes->copia().mensajes)
    dicho = dicho || (m.color == mensajes::kRojo && m.texto.find(tacos) != std::string::npos &&
                      m.texto.find("No se agregó") != std::string::npos);
  EXPECT_TRUE(dicho) << tacos;
}

}  // namespace servidor_caido_test
