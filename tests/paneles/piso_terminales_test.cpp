// The floor on a terminal that is not the local server: the demo branch's
// server in-process on 127.19.77.9 and terminal 2 finding it on its
// loopback /24, each with its own folder and context. A table held on the
// server is refused on the terminal with the holder's names, the job still
// pushes, and the connection window covers the terminal while the job
// runs; a join made on the terminal reaches the server's day counters and
// account files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/almacen.hpp"
#include "controles_ui/modal.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "modelo/vars.hpp"
#include "paneles/ventas/modo_restaurante/abrir_mesa.hpp"
#include "paneles/ventas/modo_restaurante/mapa.hpp"
#include "sistema/contadores.hpp"
#include "sistema/textos.hpp"
#include "sistema/volatil.hpp"
#include "ui/arnes.hpp"

namespace piso_terminales_test {

namespace mr = paneles::ventas::modo_restaurante;
using basedatos::cuentas::Cuenta;
using modelo::pisos::Mesa;
using namespace std::chrono_literals;

struct DosTerminales : ::testing::Test, prueba_cliente::ServidorYTerminal {
  static constexpr int kRed = 77;

  void SetUp() override {
    SALTAR_SIN_ICMP();
    ASSERT_NO_FATAL_FAILURE(unir(kRed));
    // María works on the server (terminal 1), the administrator here.
    s.ctx.sesiones->poner({{2, 1, {}}, {1, 2, {}}});
    ASSERT_TRUE(sistema::volatil::tomar_mesa(s.ctx, 2, 7));
    t->ctx.usuario->poner(1);
  }

  Mesa mesa(std::int32_t piso, std::int32_t id) {
    return *t->ctx.sistema.pisos->bloquear()->buscar(piso)->mesas.buscar(id);
  }
  std::uint32_t ocupado() { return t->estado().ocupado; }
  std::vector<std::string> avisos() {
    std::vector<std::string> v;
    for (const auto& m : t->ctx.mensajes->copia().mensajes) v.push_back(m.texto);
    return v;
  }
};

TEST_F(DosTerminales, MesaEnUsoEnElServidor) {
  // A change of the terminal's own that only a push takes to the server.
  {
    auto v = t->ctx.sistema.vars->bloquear();
    ASSERT_TRUE(basedatos::guardar_vars(*v, t->ctx));
  }
  ASSERT_EQ(t->entrada("00vl")->version_local, 0u);

  // The job waits for the turn, held here, while the window is drawn.
  auto turno = t->conexion().turno;
  std::unique_lock espera(*turno);
  auto e = mr::nuevo_modo_restaurante(t->ctx);
  const Mesa t7 = mesa(2, 7);
  mr::abrir_mesa(e, t->ctx, t7, t7, false);
  EXPECT_GE(ocupado(), 1u);
  {
    t->ctx.sistema.arranque_completo->poner(true);
    arnes::Arnes a;
    a.dibujar = [&] {
      librerias::vireon::cliente::modal_conexion(t->ctx);
      controles_ui::elevar_capas(*t->ctx.capas_modal);
    };
    a.cuadro(2);
    // The window is up (not yet connected, it says so rather than
    // "Procesando").
    bool ventana = false;
    for (const auto& x : a.entradas())
      ventana |= x.clase == "etiqueta" && x.ventana.find("d8f55277-7e5e-4854-8149-1ed7146e38c9") != std::string::npos;
    EXPECT_TRUE(ventana);
  }
  espera.unlock();
  ASSERT_TRUE(mr::esperar_trabajos_piso(60s));

  EXPECT_EQ(avisos(), std::vector<std::string>{fmt::format("{} \"MARIA\", \"Caja 1\"", sistema::texto(t->ctx, 300))});
  EXPECT_EQ(ocupado(), 0u);
  EXPECT_NE(t->entrada("00vl")->version_local, 0u) << "the refused job still pushed";
  EXPECT_FALSE(e.modal_nueva_cuenta->copia());
  // The server's sessions are as they were.
  const auto sesiones = s.ctx.sesiones->copia();
  EXPECT_EQ(sesiones[0].mesas, std::vector<std::int32_t>{7});
  EXPECT_TRUE(sesiones[1].mesas.empty());
}

TEST_F(DosTerminales, UnaUnionHechaEnLaTerminalLlegaAlServidor) {
  auto nueva = basedatos::cuentas::nueva_cuenta(s.ctx, 5, 2);
  ASSERT_TRUE(nueva);
  const std::string id = nueva->id;

  auto e = mr::nuevo_modo_restaurante(t->ctx);
  e.modo = 1;
  mr::abrir_mesa(e, t->ctx, mesa(1, 1), mesa(1, 1), true);  // the main table
  ASSERT_TRUE(mr::esperar_trabajos_piso(60s));
  ASSERT_TRUE(e.mesa_principal->copia());
  mr::abrir_mesa(e, t->ctx, mesa(1, 5), mesa(1, 5), false);
  ASSERT_TRUE(mr::esperar_trabajos_piso(60s));
  EXPECT_TRUE(avisos().empty()) << ::testing::PrintToString(avisos());

  // The server's memory and files.
  EXPECT_EQ(*s.ctx.sistema.vars->bloquear()->agrupacion_mesas.buscar(5), 1);
  auto vars = basedatos::leer_archivo<modelo::vars::VarsLocal>(s.ctx.carpeta, "data\\b\\", "00vl", true);
  ASSERT_TRUE(vars && *vars);
  ASSERT_TRUE((**vars).agrupacion_mesas.buscar(5));
  EXPECT_EQ(*(**vars).agrupacion_mesas.buscar(5), 1);
  auto archivo = basedatos::leer_archivo<Cuenta>(s.ctx.carpeta, "data\\c\\", id, true);
  ASSERT_TRUE(archivo && *archivo);
  EXPECT_EQ((**archivo).ms, 1);
  EXPECT_EQ((**archivo).nom_ms, "M1");
  ASSERT_EQ((**archivo).traslados_mesa.size(), 1u);
  EXPECT_EQ((**archivo).traslados_mesa[0].ms, 5);
  EXPECT_EQ((**archivo).traslados_mesa[0].registro.trm, 2);
  EXPECT_EQ((*s.ctx.sistema.cuentas->bloquear()->buscar(id))->copia().ms, 1);
  // Both tables are held by the administrator's session, there too.
  auto mesas = s.ctx.sesiones->copia()[1].mesas;
  std::sort(mesas.begin(), mesas.end());
  EXPECT_EQ(mesas, (std::vector<std::int32_t>{1, 5}));
  EXPECT_EQ(ocupado(), 0u);
}

}  // namespace piso_terminales_test
