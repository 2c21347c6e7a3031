// Reopening a closed account from a terminal that is not the local server:
// the demo branch's server in-process on 127.19.86.9, the terminal finding it
// on its loopback /24, and the stand-in cloud on 127.0.0.1. A second
// "Aceptar" while the first reopening waits for the cloud asks nothing more
// and adds no second reopening on the server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "basedatos/cortes.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "controles_ui/disposicion.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "sistema/contadores.hpp"
#include "ui/arnes.hpp"

namespace reabrir_cliente_test {

namespace cc = paneles::funciones::cuentas_cerradas;
using basedatos::cuentas::Cuenta;
using namespace std::chrono_literals;

struct ReabrirEnTerminal : ::testing::Test, prueba_cliente::ServidorYTerminal {
  static constexpr int kRed = 86;
  std::string id;
  sistema::Parte<Cuenta> parte;
  std::filesystem::path carpeta;
  std::unique_ptr<nube_local::NubeLocal> nube;

  void SetUp() override {
    SALTAR_SIN_ICMP();
    ASSERT_NO_FATAL_FAILURE(unir(kRed));
    carpeta = std::filesystem::temp_directory_path() / fmt::format("quovi-reabrir-cliente-{}", ::getpid());
    auto n = nube_local::nube_de_prueba(carpeta / "certs");
    ASSERT_TRUE(n) << n.error();
    nube = std::move(*n);
    prueba_cliente::corte_abierto({&s.ctx, &t->ctx}, "K2", 2);
    // A closed account, on the server as on the terminal.
    librerias::vireon::cliente::cambio_sincronizado(t->ctx, [&] {
      auto c = basedatos::cuentas::nueva_cuenta(t->ctx, 7, 2);
      ASSERT_TRUE(c);
      id = c->id;
      parte = c->cuenta;
      auto b = parte->bloquear();
      b->cerrado = true;
      ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(t->ctx, *b));
    });
    ASSERT_TRUE(parte);
    ASSERT_TRUE(del_servidor().cerrado);
    t->ctx.pandora->bloquear()->host = nube->base();
  }
  void TearDown() override {
    nube.reset();
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
  }

  Cuenta del_servidor() { return cuenta_del_servidor(id); }
};

TEST_F(ReabrirEnTerminal, UnSegundoAceptarNoPideOtraReapertura) {
  auto soltar = std::make_shared<std::atomic<bool>>(false);
  nube->rol(nube_local::ruta_punto(sincronizador::PuntoNube::reabrir_cuenta), [soltar](const nube_local::Peticion&) {
    for (int i = 0; i < 2000 && !soltar->load(); ++i) std::this_thread::sleep_for(5ms);
    return nube_local::sobre(true, "", nube_local::cadena_json("Reapertura autorizada"));
  });
  cc::DialogoReabrir d{"Cobro equivocado", sistema::nueva_parte<bool>(false), parte, false,
                       sistema::nueva_parte<bool>(false)};
  arnes::Arnes a;
  a.dibujar = [&] {
    controles_ui::disposicion::panel_central("p", {}, [&] { cc::dialogo_reabrir(t->ctx, d); });
  };
  a.cuadro(2);
  ASSERT_TRUE(a.clic("aceptar"));
  EXPECT_TRUE(*d.ocupado->bloquear());
  // The terminal's check runs against the server first; the cloud is asked
  // once that is through. The second press lands while it waits.
  ASSERT_TRUE(prueba_cliente::hasta([&] { return nube->peticiones().size() == 1; }));
  ASSERT_TRUE(a.clic("aceptar"));
  a.cuadro(2);
  soltar->store(true);
  ASSERT_TRUE(prueba_cliente::hasta([&] { return !*d.ocupado->bloquear(); })) << "the mark is lowered at the end";
  ASSERT_TRUE(prueba_cliente::hasta([&] { return !del_servidor().cerrado; }));
  EXPECT_EQ(nube->peticiones().size(), 1u);
  const Cuenta c = del_servidor();
  ASSERT_EQ(c.reaperturas.size(), 1u);
  EXPECT_EQ(c.reaperturas[0].motivo, "Cobro equivocado");
  EXPECT_EQ(c.reaperturas[0].registro.trm, 2);
  EXPECT_TRUE(*d.cerrar_visor->bloquear());
}

}  // namespace reabrir_cliente_test
