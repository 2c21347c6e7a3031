// The sync server on a real socket: the dispatch, the peer rule and the
// caps, and the methods over the demo branch's server folder.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "basedatos/almacen.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/ordenes.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/archivos.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "nodo.hpp"

namespace servidor_test {

using namespace prueba_vireon;
using namespace std::chrono_literals;
using modelo::archivos::TipoArchivoLocal;
namespace srv = librerias::vireon::servidor;

TEST(ParAdmitido, LoopbackYLaMismaRed) {
  const plataforma::DireccionIp local{"192.168.77.9", 6453, false};
  struct Caso {
    const char* ip;
    bool v6;
    bool servido;
  };
  for (const Caso& c : {Caso{"192.168.77.5", false, true}, Caso{"127.0.0.1", false, true},
                        Caso{"127.9.9.9", false, true}, Caso{"::1", true, true},
                        Caso{"192.168.78.5", false, false}, Caso{"10.0.0.1", false, false},
                        Caso{"fe80::1", true, false}})
    EXPECT_EQ(srv::par_admitido({c.ip, 1000, c.v6}, local), c.servido) << c.ip;
}

/// The connection records, copied.
std::vector<vn::ClienteServidor> registros(const sistema::Contexto& ctx) {
  std::vector<vn::ClienteServidor> r;
  auto v = ctx.vireon->bloquear();
  auto t = v->clientes->bloquear();
  for (const auto& [id, c] : *t) r.push_back(c->copia());
  return r;
}

/// Waits (bounded) until the server's records satisfy `cond`.
template <class F>
bool esperar(const sistema::Contexto& ctx, F cond) {
  for (int i = 0; i < 2000; ++i) {
    if (cond(registros(ctx))) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(Servidor, DespachoYRegistroDeLaConexion) {
  Nodo n;
  EXPECT_FALSE(n.ctx.vireon->bloquear()->servidor->copia().con_error);
  Cliente c(n, "127.0.0.2");
  auto id = c.pedir("id", "null");
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(id->nombre, "1");
  EXPECT_EQ(id->cuerpo, "\"" + vn::id_red_propio(n.ctx) + "\"");
  EXPECT_EQ(c.texto("obt_tiempo", ""), "\"2025-08-12 12:00:00\"");
  EXPECT_EQ(c.texto("ID", "null"), "0: Metodo inválido: ID");
  EXPECT_EQ(c.texto("data", "\"no-hay\""), "0: Índice no-hay no existente");
  // A name that is not UTF-8 gets no reply; the connection goes on.
  ASSERT_TRUE(vn::escribir_mensaje(c.socket, std::string("\xff\tnull", 6)));
  EXPECT_EQ(c.texto("id", "null").size(), 66u);

  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) { return r.size() == 1 && r[0].log.size() == 2; }));
  auto r = registros(n.ctx)[0];
  EXPECT_TRUE(r.dir.starts_with("127.0.0.2:")) << r.dir;
  EXPECT_TRUE(r.conectado);
  EXPECT_EQ(r.log[0].second, "Metodo inválido: ID");
  EXPECT_TRUE(r.log[1].second.starts_with("Error en mensaje rec VN: ")) << r.log[1].second;
  // "id\tnull" is 7 bytes; the handler's failure ("data") is not logged.
  EXPECT_EQ(r.bytes_rec, 7u + 11u + 7u + 13u + 6u + 7u);

  c.socket.cerrar();
  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) { return r.size() == 1 && !r[0].conectado; }));
  EXPECT_TRUE(registros(n.ctx)[0].desconectado_en.has_value());
}

TEST(Servidor, LogDeOnceFallas) {
  Nodo n;
  Cliente c(n);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(c.texto(fmt::format("m{}", i), "").starts_with("0: "));
  // The log holds 11 lines from the 11th failure on: wait for the 12th.
  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) {
    return r.size() == 1 && !r[0].log.empty() && r[0].log.back().second == "Metodo inválido: m11";
  }));
  auto r = registros(n.ctx)[0];
  EXPECT_EQ(r.log.size(), 11u);
  EXPECT_EQ(r.log.front().second, "Metodo inválido: m1");
  EXPECT_EQ(r.log.back().second, "Metodo inválido: m11");
}

TEST(Servidor, LosTopesDeConexiones) {
  srv::OpcionesServidor op;
  op.max_por_par = 2;
  op.max_total = 3;
  Nodo n(op);
  std::vector<std::unique_ptr<Cliente>> abiertos;
  for (const char* o : {"127.0.0.2", "127.0.0.2", "127.0.0.3"}) {
    abiertos.push_back(std::make_unique<Cliente>(n, o));
    EXPECT_EQ(abiertos.back()->texto("id", "null").size(), 66u) << o;
  }
  // The third from one address is closed unread.
  {
    Cliente c(n, "127.0.0.2");
    EXPECT_FALSE(c.pedir("id", "null"));
  }
  EXPECT_EQ(n.ctx.vireon->bloquear()->rechazadas, 1u);
  EXPECT_EQ(registros(n.ctx).size(), 3u);
  // The fourth in all is served: the one idle since the oldest request makes room.
  Cliente cuarta(n, "127.0.0.4");
  EXPECT_EQ(cuarta.texto("id", "null").size(), 66u);
  EXPECT_FALSE(vn::leer_mensaje(abiertos[0]->socket, vn::LIMITE_MENSAJE, 5s));
  EXPECT_EQ(abiertos[1]->texto("id", "null").size(), 66u);
  EXPECT_EQ(n.ctx.vireon->bloquear()->rechazadas, 1u);
}

TEST(Servidor, GuardaSoloLosCerradosMasRecientes) {
  srv::OpcionesServidor op;
  op.max_cerrados = 2;
  Nodo n(op);
  Cliente abierta(n, "127.0.0.2");
  EXPECT_EQ(abierta.texto("id", "null").size(), 66u);
  // Four more, closed out of their order of acceptance: 5, 3, 6, 4.
  std::vector<std::unique_ptr<Cliente>> c;
  for (int i = 0; i < 4; ++i) {
    c.push_back(std::make_unique<Cliente>(n, fmt::format("127.0.0.{}", 3 + i)));
    EXPECT_EQ(c.back()->texto("id", "null").size(), 66u);
  }
  std::size_t abiertas = 5;
  for (int i : {2, 0, 3, 1}) {
    c[static_cast<std::size_t>(i)].reset();
    --abiertas;
    ASSERT_TRUE(esperar(n.ctx, [&](const auto& r) {
      return std::count_if(r.begin(), r.end(), [](const auto& x) { return x.conectado; }) ==
             static_cast<std::ptrdiff_t>(abiertas);
    }));
  }
  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) { return r.size() == 3; }));
  // Kept: the open one and the two closed last, in order of acceptance.
  auto r = registros(n.ctx);
  EXPECT_TRUE(r[0].dir.starts_with("127.0.0.2:"));
  EXPECT_TRUE(r[0].conectado);
  EXPECT_TRUE(r[1].dir.starts_with("127.0.0.4:")) << r[1].dir;
  EXPECT_TRUE(r[2].dir.starts_with("127.0.0.6:")) << r[2].dir;
}

TEST(Servidor, CortaLaConexionQuietaATreintaSegundosDeSuReloj) {
  Nodo n;
  Cliente c(n, "127.0.0.2");
  // Quiet for 29 s on the server's clock: still served.
  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) { return r.size() == 1; }));
  n.reloj->avanzar(29s);
  auto a = c.pedir("id", "null");
  ASSERT_TRUE(a) << a.error();
  auto b = c.pedir("ID", "null");
  ASSERT_TRUE(b) << b.error();
  // A reply counts its status, TAB, body and end byte; the reply to a
  // request that failed (a name that is no method, logged) is not counted.
  EXPECT_EQ(b->nombre, "0");
  const std::size_t enviados = a->nombre.size() + 1 + a->cuerpo.size() + 1;
  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) { return r[0].log.size() == 1; }));
  EXPECT_EQ(registros(n.ctx)[0].bytes_env, enviados);
  EXPECT_EQ(registros(n.ctx)[0].bytes_rec, 14u);
  // 29 s after the last request: still open; 30 s: cut.
  n.reloj->avanzar(29s);
  EXPECT_TRUE(registros(n.ctx)[0].conectado);
  n.reloj->avanzar(1s);
  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) { return !r[0].conectado; }));
  auto r = registros(n.ctx)[0];
  EXPECT_TRUE(r.desconectado_en.has_value());
  EXPECT_EQ(r.bytes_env, enviados);
  EXPECT_EQ(r.log.size(), 1u) << "the cut is not a failure of the connection";
  auto fin = vn::leer_mensaje(c.socket, vn::LIMITE_MENSAJE, 5s);
  ASSERT_FALSE(fin);
  EXPECT_EQ(fin.error(), "Ya no se recibirá ningun mensaje");
}

TEST(Servidor, LosQuietosNoDejanFueraALasTerminales) {
  Nodo n;
  // 200 peers from 25 addresses, 8 from each, each asks "id" once and then
  // stays silent: the total of 128 is passed many times over.
  std::vector<std::unique_ptr<Cliente>> pares;
  auto par = [&](std::size_t i) {
    auto c = std::make_unique<Cliente>(n, fmt::format("127.0.1.{}", 10 + i % 25));
    (void)c->pedir("id", "null");
    return c;
  };
  for (std::size_t i = 0; i < 200; ++i) pares.push_back(par(i));
  // The oldest idle ones made room: the first peer reads the end.
  EXPECT_FALSE(vn::leer_mensaje(pares.front()->socket, vn::LIMITE_MENSAJE, 5s));
  // A terminal connects and is served at once.
  Cliente terminal(n, "127.0.0.3");
  auto servida = [&] {
    if (!vn::escribir_mensaje(terminal.socket, vn::armar_mensaje("id", "null"))) return false;
    auto r = vn::leer_mensaje(terminal.socket, vn::LIMITE_MENSAJE, 1s);
    return r && r->starts_with("1\t");
  };
  ASSERT_TRUE(servida());
  // The peers keep coming back, each asking once more: the terminal, asking
  // between them, keeps its connection and is served each time.
  for (std::size_t i = 0; i < 200; ++i) {
    pares[i] = par(i);
    if (i % 10 == 0) {
      ASSERT_TRUE(servida()) << i;
    }
  }
  ASSERT_TRUE(servida());
  EXPECT_EQ(n.ctx.vireon->bloquear()->rechazadas, 0u);
}

/// The resident memory of this process, in bytes, once freed memory is
/// given back.
std::size_t residente() {
  ::malloc_trim(0);
  std::ifstream f("/proc/self/statm");
  std::size_t total = 0, residentes = 0;
  f >> total >> residentes;
  return residentes * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(Servidor, LaMemoriaNoCreceConLoQueEnvianLosPares) {
  // Buffers this large are mapped and given back when freed: without this
  // the allocator raises its threshold after the first round and keeps the
  // next rounds' freed buffers in a thread's heap, which reads as growth.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  Nodo n;
  constexpr std::size_t kTrama = std::size_t{16} << 20;
  std::string respuesta_nombre, respuesta_cuerpo;
  auto ronda = [&] {
    // Per connection, a method name of 16 MiB without a TAB, then a body of
    // 16 MiB that does not decode.
    for (int i = 0; i < 4; ++i) {
      Cliente c(n, fmt::format("127.0.0.{}", 2 + i));
      respuesta_nombre = c.texto(std::string(kTrama, 'm'), "");
      respuesta_cuerpo = c.texto("post_vars", std::string(kTrama, '\x01'));
    }
  };
  ronda();
  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) {
    return r.size() == 4 && std::none_of(r.begin(), r.end(), [](const auto& x) { return x.conectado; });
  }));
  const std::size_t inicio = residente();
  ronda();
  ronda();
  ASSERT_TRUE(esperar(n.ctx, [](const auto& r) {
    return r.size() == 12 && std::none_of(r.begin(), r.end(), [](const auto& x) { return x.conectado; });
  }));
  const std::size_t fin = residente();
  // A server that kept what its peers sent would hold 2 × 4 × 2 × 16 MiB
  // more after the two rounds; one frame's worth is the allocator's slack.
  EXPECT_LT(fin, inicio + kTrama) << "from " << inicio << " to " << fin;
  // The replies keep their texts, the peer's bytes cut to 200 and "…".
  EXPECT_EQ(respuesta_nombre, "0: Metodo inválido: " + std::string(200, 'm') + "…");
  EXPECT_TRUE(respuesta_cuerpo.starts_with("0: Error al deserializar CuerpoVn: ")) << respuesta_cuerpo.substr(0, 300);
  EXPECT_LT(respuesta_cuerpo.size(), 1000u);
  EXPECT_TRUE(respuesta_cuerpo.ends_with("…|")) << respuesta_cuerpo;
  // So do the connection records.
  for (const auto& r : registros(n.ctx)) {
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].second, "Metodo inválido: " + std::string(200, 'm') + "…");
  }
}

TEST(Servidor, UnaTramaMayorQueElPresupuestoSeAtiendeSola) {
  srv::OpcionesServidor op;
  op.presupuesto = std::size_t{1} << 20;
  Nodo n(op);
  Cliente c(n, "127.0.0.2");
  // Four times the budget, with nothing else held: read whole and answered.
  const std::string r = c.texto("post_vars", std::string(std::size_t{4} << 20, '\x01'));
  EXPECT_TRUE(r.starts_with("0: Error al deserializar CuerpoVn: ")) << r.substr(0, 100);
  EXPECT_EQ(c.texto("id", "null").size(), 66u);
}

TEST(CortarCita, DoscientosBytesSinPartirUnCaracter) {
  EXPECT_EQ(vn::cortar_cita(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(vn::cortar_cita(std::string(201, 'a')), std::string(200, 'a') + "…");
  // "ñ" is two bytes: the 200th byte would split one.
  std::string enies;
  for (int i = 0; i < 150; ++i) enies += "ñ";
  EXPECT_EQ(vn::cortar_cita("a" + enies), "a" + enies.substr(0, 198) + "…");
}

TEST(Servidor, ElPuertoOcupadoSeReintentaCadaDiezSegundos) {
  auto ocupado = plataforma::escuchar_tcp("127.0.0.1", 0);
  ASSERT_TRUE(ocupado);
  const std::uint16_t puerto = ocupado->direccion_local()->puerto;

  Nodo n;  // a node whose own server runs elsewhere; the service under test below
  auto estado = n.ctx.vireon->bloquear()->servidor;
  auto control = std::make_shared<srv::ControlServidor>();
  srv::OpcionesServidor op;
  op.ip = "127.0.0.1";
  op.puerto = puerto;
  op.control = control;
  auto reloj = std::make_shared<librerias::RelojFijo>(sistema::prueba::inicio_predeterminado(), 0, false);
  sistema::servicios::Condiciones cond;
  cond.configurado = [] { return true; };
  cond.arranque_completo = [] { return true; };
  cond.detener = [control] { return control->detenido(); };
  cond.reloj = reloj;
  std::atomic<int> corridas{0};
  std::atomic<bool> terminado{false};
  std::thread servicio([&] {
    sistema::servicios::repetir_tarea(*estado, cond, [&]() -> Resultado<void> {
      ++corridas;
      return srv::servir(n.ctx, op);
    });
    terminado = true;
  });
  ASSERT_TRUE(reloj->esperar_durmientes(1));
  EXPECT_EQ(corridas.load(), 1);
  {
    auto e = estado->copia();
    EXPECT_TRUE(e.con_error);
    EXPECT_NE(e.error.find("Address already in use"), std::string::npos) << e.error;
  }
  // Ten ticks later the next run: still busy.
  for (int i = 0; i < 10; ++i) {
    reloj->avanzar(1s);
    ASSERT_TRUE(reloj->esperar_durmientes(1));
  }
  EXPECT_EQ(corridas.load(), 2);
  ocupado->cerrar();
  for (int i = 0; i < 10; ++i) {
    reloj->avanzar(1s);
    if (i < 9) {
      ASSERT_TRUE(reloj->esperar_durmientes(1));
    }
  }
  // The third run binds and stays up.
  for (int i = 0; i < 2000 && estado->copia().con_error; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(corridas.load(), 3);
  EXPECT_FALSE(estado->copia().con_error);
  auto c = plataforma::conectar_tcp("127.0.0.1", puerto, 5s);
  ASSERT_TRUE(c) << c.error();
  ASSERT_TRUE(vn::escribir_mensaje(*c, vn::armar_mensaje("id", "null")));
  EXPECT_TRUE(vn::leer_mensaje(*c));
  control->detener();
  for (int i = 0; i < 4000 && !terminado; ++i) {
    reloj->avanzar(1s);
    std::this_thread::sleep_for(5ms);
  }
  servicio.join();
}

TEST(Servidor, OtraTerminalNoEscucha) {
  Nodo n;
  n.ctx.sistema.configuracion->bloquear()->servidor_local = 9;
  srv::OpcionesServidor op;
  op.ip = "127.0.0.1";
  op.puerto = 0;
  EXPECT_TRUE(srv::servir(n.ctx, op));  // returns at once
}

}  // namespace
