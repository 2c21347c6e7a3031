// The local server started again with an unreadable catalogue and no cloud
// to download it from: it holds the branch's records, so it serves them at
// once and the other terminals keep selling; once a download brings a
// configuration that names another terminal, it stops serving and says so.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/carga.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "comun/sucursal.hpp"
#include "librerias/reloj.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/config.hpp"
#include "sistema/contadores.hpp"
#include "sistema/prueba.hpp"

namespace catalogo_danado_test {

namespace cli = librerias::vireon::cliente;
namespace cu = basedatos::cuentas;
using prueba_sucursal::Sucursal;

constexpr std::int32_t MESA = 7;
constexpr std::int32_t ART_TACOS = 10;

/// A new account on table 7 with one line of tacos, sent; its id.
std::string vender(const sistema::Contexto& ctx) {
  auto nueva = cu::nueva_cuenta(ctx, MESA, 1);
  EXPECT_TRUE(nueva) << nueva.error();
  if (!nueva) return {};
  auto c = nueva->cuenta->bloquear();
  {
    auto art = ctx.sistema.articulos->bloquear();
    auto r = cu::agregar_partida(*c, ctx, *art, ART_TACOS, librerias::Decimal(), 1, 1, 0);
    EXPECT_TRUE(r) << r.error();
  }
  auto r = cu::comandar(*c, ctx);
  EXPECT_TRUE(r) << r.error();
  return nueva->id;
}

bool aviso_con(const sistema::Contexto& ctx, const std::string& que) {
  for (const auto& m : ctx.mensajes->copia().mensajes)
    if (m.texto.find(que) != std::string::npos) return true;
  return false;
}

TEST(CatalogoDanado, ElServidorConSusRegistrosSirveYLaTerminalVende) {
  prueba_sucursal::OpcionesSucursal op;
  op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
  op.kds = false;
  auto creada = Sucursal::crear(op);
  ASSERT_TRUE(creada) << creada.error();
  auto& srv = *(*creada)->servidor;
  auto& trm = *(*creada)->terminal;
  (void)cli::ejecutar(trm.ctx);  // the first pull

  // The server's process ends; when it starts again its catalogue index is
  // garbage, and a later start asks no cloud for it.
  srv.detener_servidor();
  {
    auto b = basedatos::archivos::unir_carpeta(srv.dir(), basedatos::CARPETA_INDICES);
    ASSERT_TRUE(b);
    std::ofstream(*b / "cat", std::ios::binary | std::ios::trunc) << "basura \x01\x02 no es un índice";
  }
  ASSERT_TRUE(srv.reiniciar());
  ASSERT_TRUE(srv.ctx.sistema.configuracion_ilegible->copia());
  EXPECT_TRUE(sistema::es_servidor_local(srv.ctx));
  EXPECT_TRUE(aviso_con(srv.ctx, "espera esa descarga")) << "the server says what waits for the catalogue";

  // Its sync server starts; the terminal, which has let go of its address,
  // finds it by a search of its /24, and its sale reaches it.
  auto escucha = srv.servir(prueba_sucursal::IP_SERVIDOR, srv.puerto);
  ASSERT_TRUE(escucha) << escucha.error();
  {
    const auto c = trm.conexion();
    c.flujo->bloquear()->reset();
    c.estado->bloquear()->reconectar = true;
  }
  std::string id;
  cli::cambio_sincronizado(trm.ctx, [&] { id = vender(trm.ctx); });
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(prueba_sucursal::pendientes(trm.ctx), 0u) << trm.conexion().estado->copia().error.value_or("");
  {
    auto mapa = srv.ctx.sistema.cuentas->bloquear();
    const auto* h = mapa->buscar(id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ((*h)->copia().partidas.size(), 1u);
  }
  auto archivo = basedatos::leer_archivo<cu::Cuenta>(
      srv.dir(), modelo::archivos::carpeta_local(modelo::TipoArchivoLocal::Cuentas), id, true);
  ASSERT_TRUE(archivo && *archivo) << (archivo ? "no file" : archivo.error());
  EXPECT_EQ((**archivo).partidas.size(), 1u);
  ASSERT_TRUE(srv.entrada(id));
  EXPECT_EQ(srv.entrada(id)->version_local, trm.entrada(id)->version_local);

  // A download brings the configuration, and it names another terminal:
  // this one stops serving and says so.
  auto config = srv.ctx.sistema.configuracion->copia();
  config.servidor_local = 9;
  auto instalada = basedatos::instalar_tabla(basedatos::tablas_catalogo(srv.ctx), modelo::TipoArchivoNube::configuracion,
                                             "2", config);
  ASSERT_TRUE(instalada) << instalada.error();
  EXPECT_FALSE(sistema::es_servidor_local(srv.ctx));
  EXPECT_TRUE(prueba_sucursal::hasta([&] { return !srv.ctx.vireon->bloquear()->servidor_activo; }));
  EXPECT_TRUE(prueba_sucursal::hasta([&] { return aviso_con(srv.ctx, "deja de servir"); }));
}

// A day-counters file that does not read is set aside, and every start-up
// refuses without it: the refusal says how the branch is brought back.
TEST(CatalogoDanado, UnFijoApartadoDiceComoSeguir) {
  prueba_sucursal::OpcionesSucursal op;
  op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
  op.kds = false;
  auto creada = Sucursal::crear(op);
  ASSERT_TRUE(creada) << creada.error();
  auto& srv = *(*creada)->servidor;
  srv.detener_servidor();
  auto b = basedatos::archivos::unir_carpeta(srv.dir(), basedatos::CARPETA_INDICES);
  ASSERT_TRUE(b);
  std::ofstream(*b / "00vl", std::ios::binary | std::ios::trunc) << "basura";
  for (int intento = 0; intento < 2; ++intento) {
    testing::internal::CaptureStderr();
    auto r = srv.reiniciar();
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("se apartó como \"00vl.roto."), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("vincule de nuevo esta terminal"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("si el respaldo no tiene copia, borre la copia apartada"), std::string::npos)
        << r.error();
    EXPECT_NE(r.error().find("los folios vuelven a empezar"), std::string::npos) << r.error();
  }
}

}  // namespace catalogo_danado_test
