// Two more faults across the branch: the cloud down while the branch sells
// (the sale completes, the synchronizer reports the failure in its status
// and backs everything up once the cloud is back), and the local server, a
// real child process, killed with SIGKILL while it saves what the terminal
// pushes (its folder reads whole after the kill, the terminal keeps its
// pending changes and pushes them once the server runs again).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "comun/sucursal.hpp"
#include "librerias/reloj.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "plataforma/procesos.hpp"
#include "sincronizador/sincronizador.hpp"
#include "sistema/instalacion.hpp"
#include "sistema/prueba.hpp"
#include "sistema/servicios.hpp"

extern char** environ;

namespace nube_matar_test {

namespace fs = std::filesystem;
namespace cli = librerias::vireon::cliente;
namespace cu = basedatos::cuentas;
using namespace std::chrono_literals;
using prueba_sucursal::hasta;
using prueba_sucursal::Nodo;
using prueba_sucursal::Sucursal;

constexpr std::int32_t MESA = 7;
constexpr std::int32_t ART_TACOS = 10;
constexpr std::int32_t MODO_COMEDOR = 1;

/// A new account with one line of tacos on `ctx`, not sent; its id.
std::string cuenta_nueva(const sistema::Contexto& ctx, bool comandar) {
  auto nueva = cu::nueva_cuenta(ctx, MESA, 1);
  EXPECT_TRUE(nueva) << nueva.error();
  if (!nueva) return {};
  auto c = nueva->cuenta->bloquear();
  {
    auto art = ctx.sistema.articulos->bloquear();
    auto r = cu::agregar_partida(*c, ctx, *art, ART_TACOS, librerias::Decimal(), MODO_COMEDOR, 1, 0);
    EXPECT_TRUE(r) << r.error();
  }
  if (comandar) {
    auto r = cu::comandar(*c, ctx);
    EXPECT_TRUE(r) << r.error();
  } else {
    auto r = cu::guardar_cuenta(ctx, *c);
    EXPECT_TRUE(r) << r.error();
  }
  return nueva->id;
}

// =============================================================================
// The cloud down
// =============================================================================

/// One run of the synchronizer as its supervisor runs it: the result goes
/// into the service's status record.
sistema::servicios::EstadoServicio pasada_sincronizador(const sistema::Contexto& ctx) {
  auto estado = ctx.vireon->bloquear()->sincronizador;
  int corridas = 0;
  sistema::servicios::Condiciones cond;
  cond.configurado = [] { return true; };
  cond.arranque_completo = [] { return true; };
  cond.detener = [&] { return corridas > 0; };
  cond.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
  estado->bloquear()->contador = 0;
  sistema::servicios::repetir_tarea(*estado, cond, [&] {
    ++corridas;
    return sincronizador::sincronizar(ctx);
  });
  return estado->copia();
}

class NubeCaida : public ::testing::Test {
 protected:
  void SetUp() override {
    carpeta_ = prueba_sucursal::carpeta_nueva("quovi_nube_caida_");
    prueba_sucursal::OpcionesSucursal op;
    op.reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado());
    op.kds = false;
    auto s = Sucursal::crear(op);
    ASSERT_TRUE(s) << s.error();
    s_ = std::move(*s);
    ASSERT_TRUE(catalogo_.cargar_carpeta(s_->servidor->dir()));
  }
  void TearDown() override {
    s_.reset();
    if (nube_) nube_->detener();
    ::unsetenv("QUOVI_CELVO_URL");
    ::unsetenv("QUOVI_CA_ARCHIVO");
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
  }

  /// The stand-in on a new port, the server's installation and the
  /// synchronizer pointed at it.
  void nube_arriba() {
    if (nube_) nube_->detener();
    auto n = nube_local::nube_de_prueba(carpeta_ / fmt::format("certs{}", ++arranques_));
    ASSERT_TRUE(n) << n.error();
    nube_ = std::move(*n);
    celvo_.instalar(*nube_);
    catalogo_.instalar(*nube_);
    respaldo_.instalar(*nube_);
    apuntar(nube_->base());
  }
  /// The cloud gone: its port on loopback closed.
  void nube_abajo() {
    nube_arriba();
    const std::string base = nube_->base();
    nube_->detener();
    nube_.reset();
    apuntar(base);
  }
  void apuntar(const std::string& base) {
    ::setenv("QUOVI_CELVO_URL", base.c_str(), 1);
    sistema::bloquear_pandora(s_->servidor->ctx)->host = base;
  }

  // The stand-in's roles outlive the server that calls them.
  nube_local::CelvoLocal celvo_;
  nube_local::CatalogoLocal catalogo_;
  nube_local::RespaldoLocal respaldo_;
  std::unique_ptr<nube_local::NubeLocal> nube_;
  int arranques_ = 0;
  fs::path carpeta_;
  std::unique_ptr<Sucursal> s_;
};

TEST_F(NubeCaida, LaVentaSigueYElRespaldoSePoneAlDiaCuandoVuelve) {
  auto& srv = *s_->servidor;
  auto& trm = *s_->terminal;
  nube_abajo();

  // A sale on the terminal and one on the server while the cloud is down.
  std::string en_terminal;
  cli::cambio_sincronizado(trm.ctx, [&] { en_terminal = cuenta_nueva(trm.ctx, true); });
  const std::string en_servidor = cuenta_nueva(srv.ctx, true);
  ASSERT_EQ(prueba_sucursal::pendientes(trm.ctx), 0u);
  for (const auto& id : {en_terminal, en_servidor}) {
    ASSERT_TRUE(srv.entrada(id)) << id;
    EXPECT_GT(srv.entrada(id)->version_local, 0u);
  }

  // The synchronizer's run fails: its status says why (the status line's
  // clock shows it), nothing is marked backed up, selling goes on.
  auto e = pasada_sincronizador(srv.ctx);
  EXPECT_TRUE(e.con_error);
  EXPECT_FALSE(e.error.empty());
  EXPECT_NE(sincronizador::reloj(srv.ctx, true).find("⚠ " + e.error), std::string::npos)
      << sincronizador::reloj(srv.ctx, true);
  for (const auto& id : {en_terminal, en_servidor}) EXPECT_EQ(srv.entrada(id)->version_nube, 0u) << id;
  const std::string despues = cuenta_nueva(srv.ctx, false);
  ASSERT_TRUE(srv.entrada(despues));

  // Back: the next run backs every pending record up, each once; the one
  // after it sends nothing again.
  nube_arriba();
  e = pasada_sincronizador(srv.ctx);
  EXPECT_FALSE(e.con_error) << e.error;
  EXPECT_EQ(sincronizador::reloj(srv.ctx, true).find("⚠"), std::string::npos);
  std::map<std::string, int> veces;
  for (const auto& u : respaldo_.subidas()) ++veces[u.id];
  for (const auto& id : {en_terminal, en_servidor, despues}) {
    EXPECT_EQ(veces[id], 1) << id;
    EXPECT_EQ(srv.entrada(id)->version_nube, srv.entrada(id)->version_local) << id;
  }
  {
    auto i = srv.ctx.sistema.indice_local->bloquear();
    for (const auto& [k, en] : *i) {
      if (en.tipo == modelo::TipoArchivoLocal::Volatil || en.borrar) continue;
      EXPECT_EQ(en.version_nube, en.version_local) << k;
    }
  }
  const std::size_t subidas = respaldo_.num_subidas();
  e = pasada_sincronizador(srv.ctx);
  EXPECT_FALSE(e.con_error) << e.error;
  EXPECT_EQ(respaldo_.num_subidas(), subidas);
}

// =============================================================================
// The server killed during a save
// =============================================================================

/// The headless node as a child process serving `dir` on `ip`:`puerto`.
class NodoHijo {
 public:
  ~NodoHijo() { terminar(); }

  /// Starts it and waits (bounded) for its "escuchando" line; the port.
  Resultado<std::uint16_t> iniciar(const fs::path& dir, const std::string& ip, std::uint16_t puerto) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return falla("pipe");
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], STDOUT_FILENO);
    const std::string programa = QUOVI_NODO_VIREON;
    const std::string direccion = fmt::format("{}:{}", ip, puerto);
    std::vector<std::string> args = {programa, dir.string(), "--escuchar", direccion, "--rol", "servidor"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int r = ::posix_spawn(&pid_, programa.c_str(), &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    ::close(tubo[1]);
    if (r != 0) {
      ::close(tubo[0]);
      pid_ = -1;
      return falla(fmt::format("posix_spawn: {}", r));
    }
    salida_ = tubo[0];
    plataforma::procesos::LectorLineas lector(salida_);
    for (;;) {
      auto l = lector.leer(20s);
      if (!l) return falla(l.error());
      if (l->estado != plataforma::procesos::LectorLineas::Estado::linea)
        return falla("the node ended or stalled before it listened");
      const std::string_view t = l->linea;
      if (t.starts_with("escuchando ")) {
        const auto dos = t.rfind(':');
        return static_cast<std::uint16_t>(std::stoi(std::string(t.substr(dos + 1))));
      }
    }
  }

  /// SIGKILL, then collects it; whether it died of that signal.
  bool matar() {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGKILL);
    int estado = 0;
    const bool ok = ::waitpid(pid_, &estado, 0) == pid_ && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
    cerrar();
    return ok;
  }
  /// SIGTERM, then collects it.
  void terminar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int estado = 0;
    ::waitpid(pid_, &estado, 0);
    cerrar();
  }

 private:
  void cerrar() {
    pid_ = -1;
    if (salida_ >= 0) ::close(salida_);
    salida_ = -1;
  }
  pid_t pid_ = -1;
  int salida_ = -1;
};

/// The server's folder as a restart reads it: the reconciliation sets
/// nothing aside, and every account it indexes reads back. The index.
modelo::archivos::IndiceLocal leer_carpeta(const fs::path& dir) {
  auto partes = basedatos::partes_nuevas(dir);
  auto r = basedatos::reconciliar(partes);
  EXPECT_TRUE(r) << r.error();
  if (r) {
    EXPECT_FALSE(r->apartado) << *r->apartado;
    EXPECT_FALSE(r->diario_apartado) << *r->diario_apartado;
  }
  const auto indice = partes.indice_local->copia();
  for (const auto& [k, e] : indice) {
    if (e.tipo != modelo::TipoArchivoLocal::Cuentas) continue;
    auto c = basedatos::leer_archivo<cu::Cuenta>(dir, "data\\c\\", k, true);
    EXPECT_TRUE(c && *c) << k << ": " << (c ? "no file" : c.error());
    if (c && *c) {
      EXPECT_EQ((*c)->id, k);
      EXPECT_EQ((*c)->partidas.size(), 1u) << k;
    }
  }
  return indice;
}

TEST(SucursalMatar, ServidorMatadoDuranteUnGuardadoLaTerminalEmpujaAlVolver) {
  const fs::path dir = prueba_sucursal::carpeta_nueva("quovi_hijo_");
  struct Borrar {
    fs::path d;
    ~Borrar() {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  } borrar{dir};
  ASSERT_TRUE(datos_demo::escribir_demo(dir, datos_demo::Rol::servidor));
  // The child's cloud synchronizer talks to a closed loopback port.
  const std::string host = "https://127.0.0.1:1/quovi";
  {
    auto p = datos_demo::pandora(datos_demo::Rol::servidor);
    p.host = host;
    ASSERT_TRUE(basedatos::escribir(dir, "", "pandora", p, true));
  }
  ::setenv("QUOVI_CELVO_URL", "https://127.0.0.1:1", 1);
  NodoHijo hijo;
  auto puerto = hijo.iniciar(dir, prueba_sucursal::IP_SERVIDOR, 0);
  ASSERT_TRUE(puerto) << puerto.error();
  auto creado = Nodo::crear(datos_demo::Rol::terminal, 0, nullptr,
                            prueba_sucursal::entorno_cliente(prueba_sucursal::IP_TERMINAL,
                                                             prueba_sucursal::IP_SERVIDOR, *puerto));
  ASSERT_TRUE(creado) << creado.error();
  auto& trm = **creado;
  // The branch's host, as on the server: the identity a search looks for.
  sistema::bloquear_pandora(trm.ctx)->host = host;
  ASSERT_TRUE(trm.conectar(prueba_sucursal::IP_SERVIDOR));

  // The terminal sells without pause until told to stop, each sale a pull,
  // a new account and its push (which the server saves); its jobs retry
  // until they get through. It never runs out of sales before a kill, however
  // long the killer takes to choose its moment.
  std::atomic<int> hechas{0};    // sales pushed
  std::atomic<int> cambios{0};   // accounts made, each with its push next
  std::atomic<bool> basta{false};
  std::thread vendedor([&] {
    while (!basta && !trm.ctx.vireon->bloquear()->detener) {
      cli::cambio_sincronizado(trm.ctx, [&] {
        cuenta_nueva(trm.ctx, false);
        ++cambios;
      });
      ++hechas;
    }
  });
  // However the test ends: the seller's retries stop, then it is joined
  // (before the child and the terminal go).
  struct Unir {
    Nodo& n;
    std::thread& t;
    ~Unir() {
      n.ctx.vireon->bloquear()->detener = true;
      if (t.joinable()) t.join();
    }
  } unir{trm, vendedor};

  std::mt19937 azar(2026);
  std::vector<std::string> locales;  // sold on the terminal while the server was dead
  for (int ronda = 0; ronda < 2; ++ronda) {
    SCOPED_TRACE(ronda);
    // Sells again (after the restart), then a random moment inside the next
    // push and its save.
    const int meta = hechas + std::uniform_int_distribution<int>(1, 3)(azar);
    ASSERT_TRUE(hasta([&] { return hechas >= meta; }, 60s));
    const int antes = cambios;
    ASSERT_TRUE(hasta([&] { return cambios > antes; }, 60s));
    for (int giro = std::uniform_int_distribution<int>(0, 2000)(azar); giro > 0; --giro) ::sched_yield();
    ASSERT_TRUE(hijo.matar());
    leer_carpeta(dir);

    // The terminal keeps what it cannot push, and says so.
    locales.push_back(cuenta_nueva(trm.ctx, false));
    EXPECT_GE(prueba_sucursal::pendientes(trm.ctx), 1u);
    EXPECT_TRUE(hasta([&] { return trm.conexion().estado->copia().error.has_value(); }, 30s));

    auto otra = hijo.iniciar(dir, prueba_sucursal::IP_SERVIDOR, *puerto);
    ASSERT_TRUE(otra) << otra.error();
  }
  const int tras = hechas;
  ASSERT_TRUE(hasta([&] { return hechas >= tras + 2; }, 60s));
  basta = true;
  vendedor.join();
  const int ventas = hechas;
  ASSERT_TRUE(hasta([&] {
    (void)cli::ejecutar(trm.ctx);
    return prueba_sucursal::pendientes(trm.ctx) == 0;
  }, 60s));

  // Stopped cleanly and read back: every account of the terminal once, at
  // the version the terminal holds.
  hijo.terminar();
  const auto servidor = leer_carpeta(dir);
  std::size_t cuentas = 0;
  for (const auto& [k, e] : servidor) cuentas += e.tipo == modelo::TipoArchivoLocal::Cuentas;
  EXPECT_EQ(cuentas, static_cast<std::size_t>(ventas) + locales.size());
  auto indice = trm.ctx.sistema.indice_local->copia();
  std::size_t de_la_terminal = 0;
  for (const auto& [k, e] : indice) {
    if (e.tipo != modelo::TipoArchivoLocal::Cuentas) continue;
    ++de_la_terminal;
    const auto* en = servidor.buscar(k);
    ASSERT_NE(en, nullptr) << k;
    EXPECT_EQ(en->version_local, e.version_local) << k;
  }
  EXPECT_EQ(de_la_terminal, cuentas);
  for (const auto& id : locales) EXPECT_NE(servidor.buscar(id), nullptr) << id;
  ::unsetenv("QUOVI_CELVO_URL");
}

}  // namespace nube_matar_test
