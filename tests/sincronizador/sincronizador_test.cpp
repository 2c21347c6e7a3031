// The cloud synchronizer against the stand-in: what it sends, how the
// published version is acted upon, that failing packages do not stop the
// backup, the runner's 10 s cadence, and the clock glyph.
#include <gtest/gtest.h>

#include "basedatos/guardar.hpp"
#include "librerias/vireon/estado.hpp"
#include "sincro_entorno.hpp"
#include "sincronizador/servicios_nube.hpp"
#include "sincronizador/sincronizador.hpp"
#include "sistema/hilos.hpp"

namespace sincronizador_test {

using sincronizador::PuntoNube;
namespace fs = std::filesystem;

class Sincronizador : public sincro_entorno::EntornoSincro {
 protected:
  Resultado<void> correr() { return sincronizador::sincronizar(p.ctx); }
  std::string ruta(PuntoNube rol) const { return fmt::format("/_celvo/{}", sincronizador::id_punto(rol)); }
  void version_actual(std::string v) { p.ctx.pandora->bloquear()->version_aplicacion = std::move(v); }
  std::string version() const { return p.ctx.pandora->bloquear()->version_aplicacion; }
  /// The version saved in "pandora", or nothing when it was never saved.
  std::optional<std::string> version_en_disco() const {
    auto r = basedatos::leer_fijo<modelo::pandora::Pandora>(datos(), "", "pandora", *p.reloj);
    if (!r || !*r) return std::nullopt;
    return (*r)->version_aplicacion;
  }
  void publicar(std::optional<std::string> v) {
    auto g = celvo.bloquear();
    celvo.guion().v = std::move(v);
  }
};

TEST_F(Sincronizador, SinTipoDeDispositivoNoEnviaNada) {
  p.ctx.pandora->bloquear()->tipo_disp = modelo::TipoDisp::Ninguno;
  auto r = correr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Dispositivo no soportado para Celvo");
  EXPECT_TRUE(nube_->peticiones().empty());
}

TEST_F(Sincronizador, TerminalYPantallaUsanSuIdConElMismoCuerpo) {
  {
    auto g = p.ctx.pandora->bloquear();
    g->id_panel = 7;
    g->id_disp = -1;
  }
  ASSERT_TRUE(correr());
  p.ctx.pandora->bloquear()->tipo_disp = modelo::TipoDisp::Vid;
  ASSERT_TRUE(correr());
  const auto r = celvo.recibidos();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].first, ruta(PuntoNube::celvo_terminal));
  EXPECT_EQ(r[1].first, ruta(PuntoNube::celvo_kds));
  for (const auto& [ruta, cuerpo] : r) EXPECT_EQ(cuerpo, R"({"b":7,"i":-1})");
  for (const auto& q : nube_->peticiones())
    if (q.ruta.starts_with("/_celvo/")) {
      EXPECT_FALSE(q.encabezado("Tkn") || q.encabezado("Disp-Id"));
    }
}

TEST_F(Sincronizador, LaVersionPublicada) {
  publicar_brelix();
  struct Caso {
    const char* nombre;
    std::string actual;
    std::optional<std::string> publicada;
    bool paquetes;               // the packages are asked for
    std::string consulta;        // the program package's query
    std::string queda;           // version_aplicacion afterwards
    std::optional<std::string> en_disco;
  };
  const std::vector<Caso> casos = {
      {"igual", "2.1.0", "2.1.0", false, "", "2.1.0", std::nullopt},
      {"la propia", "2.0.6", "2.0.7", false, "", "2.0.7", "2.0.7"},
      {"nueva", "2.0.7", "2.1.0", true, "?v=2.1.0", "2.1.0", "2.1.0"},
      {"con un espacio", "2.0.7", "2.0.7 ", true, "?v=2.0.7%20", "2.0.7 ", "2.0.7 "},
      {"con un cero", "2.0.7", "2.0.07", true, "?v=2.0.07", "2.0.07", "2.0.07"},
      {"con signos", "2.0.7", "2.1.0+1", true, "?v=2.1.0+1", "2.1.0+1", "2.1.0+1"},
      {"sin v", "2.0.7", std::nullopt, true, "?v=", "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove_all(datos());
    fs::create_directories(datos());
    version_actual(c.actual);
    publicar(c.publicada);
    const auto antes_brelix = repo.pedidos("brelix").size();
    const auto antes_pos = repo.pedidos("pos_windows");
    const auto informes = respaldo.informes().size();
    p.ctx.sistema.info_sistema_enviada->poner(false);
    auto r = correr();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(version(), c.queda);
    EXPECT_EQ(version_en_disco(), c.en_disco);
    EXPECT_EQ(repo.pedidos("brelix").size() > antes_brelix, c.paquetes);
    const auto pos = repo.pedidos("pos_windows");
    if (c.paquetes) {
      ASSERT_GT(pos.size(), antes_pos.size());
      EXPECT_EQ(pos[antes_pos.size()], "/pos_windows/" + c.consulta);
      EXPECT_TRUE(fs::exists(repo_dir() / "brelix.exe"));
      EXPECT_TRUE(fs::exists(repo_dir() / "pos_windows.zip"));
    } else {
      EXPECT_EQ(pos.size(), antes_pos.size());
    }
    EXPECT_EQ(respaldo.informes().size(), informes + 1);  // the backup ran
  }
}

TEST_F(Sincronizador, UnPaqueteFallidoNoDetieneElRespaldoYSeReintenta) {
  publicar_brelix();
  repo.cambiar("brelix", [](auto& q) { q.rechazar_archivo = true; });
  version_actual("2.0.7");
  publicar("2.1.0");
  auto r = correr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), fmt::format("Respuesta HTTP 500 Internal Server Error en \"{}/brelix/1.0.exe\"", nube_->base()));
  EXPECT_TRUE(repo.pedidos("pos_windows").empty());
  EXPECT_EQ(version(), "2.0.7");
  EXPECT_FALSE(version_en_disco());
  EXPECT_EQ(respaldo.informes().size(), 1u);  // the backup still ran
  EXPECT_TRUE(p.ctx.sistema.info_sistema_enviada->copia());

  repo.cambiar("brelix", [](auto& q) { q.rechazar_archivo = false; });
  ASSERT_TRUE(correr());
  EXPECT_EQ(version(), "2.1.0");
  EXPECT_EQ(version_en_disco(), "2.1.0");
}

TEST_F(Sincronizador, UnaPeticionFallidaTerminaLaCorrida) {
  {
    auto g = celvo.bloquear();
    celvo.guion().rechazar = "Terminal desconocida";
  }
  auto r = correr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Terminal desconocida");
  EXPECT_TRUE(respaldo.informes().empty());
}

TEST_F(Sincronizador, UnaEsperaDeMasDeQuinceSegundosEsUnErrorDeConexion) {
  {
    auto g = celvo.bloquear();
    celvo.guion().demora = std::chrono::seconds(30);
  }
  const auto inicio = std::chrono::steady_clock::now();
  auto r = correr();
  const auto duracion = std::chrono::steady_clock::now() - inicio;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Error de conexión (Es)");
  EXPECT_GE(duracion, std::chrono::seconds(14));
  EXPECT_LT(duracion, std::chrono::seconds(25));
  EXPECT_TRUE(respaldo.informes().empty());
}

TEST_F(Sincronizador, ElServicioCorreCadaDiezSegundos) {
  std::vector<librerias::Instante> corridas;
  std::size_t terminadas = 0;
  std::mutex m;
  sistema::TareasServicios tareas;
  tareas.sincronizar = [&](const sistema::Contexto& ctx) {
    {
      std::lock_guard<std::mutex> g(m);
      corridas.push_back(p.reloj->ahora());
      if (corridas.size() == 3) ctx.vireon->bloquear()->detener = true;
    }
    auto r = sincronizador::sincronizar(ctx);
    std::lock_guard<std::mutex> g(m);
    ++terminadas;
    return r;
  };
  sistema::lanzar_servicios(p.ctx, tareas);
  // Waits for the third run to end, after which the runner only stops.
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard<std::mutex> g(m);
      if (terminadas >= 3) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the service's own thread
  }
  std::lock_guard<std::mutex> g(m);
  ASSERT_EQ(corridas.size(), 3u);
  EXPECT_EQ(corridas[1] - corridas[0], std::chrono::seconds(10));
  EXPECT_EQ(corridas[2] - corridas[1], std::chrono::seconds(10));
  EXPECT_GE(celvo.recibidos().size(), 2u);
}

TEST(RelojSincronizador, GlifoPorCuentaYMarcaDeFalla) {
  auto p = sistema::prueba::contexto_de_prueba();
  auto estado = p.ctx.vireon->bloquear()->sincronizador;
  const char* glifos[] = {"🕚", "🕙", "🕘", "🕗", "🕖", "🕕", "🕔", "🕓", "🕒", "🕛"};
  for (std::uint32_t i = 0; i < 10; ++i) {
    {
      auto g = estado->bloquear();
      g->contador = i;
      g->con_error = false;
      g->error = "no se muestra";
    }
    EXPECT_EQ(sincronizador::reloj(p.ctx, true), glifos[i]);
  }
  {
    auto g = estado->bloquear();
    g->contador = 9;
    g->con_error = true;
    g->error = "Error de conexión (Es)";
  }
  EXPECT_EQ(sincronizador::reloj(p.ctx, false), "🕛  ⚠");
  EXPECT_EQ(sincronizador::reloj(p.ctx, true), "🕛  ⚠ Error de conexión (Es)");
}

}  // namespace sincronizador_test
