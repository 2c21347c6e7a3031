// Children spoken to over pipes: whole lines through the 8 KiB buffer, a
// wait that runs out, the end of the stream, a write to a child that has
// gone (an error, never SIGPIPE), and the start time that guards a pid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "plataforma/procesos.hpp"

namespace procesos_tubos_test {

namespace pp = plataforma::procesos;
using namespace std::chrono_literals;

TEST(ProcesosTubos, LineasEnterasEsperaYFin) {
  auto h = pp::iniciar_con_tubos("/bin/cat", "/");
  ASSERT_TRUE(h) << h.error();
  pp::LectorLineas lector(h->salida);
  const std::string larga(9000, 'x');
  ASSERT_TRUE(pp::escribir_todo(h->entrada, larga + "\nb\nsin fin"));
  auto a = lector.leer();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->estado, pp::LectorLineas::Estado::linea);
  EXPECT_EQ(a->linea, larga + "\n");
  auto b = lector.leer(2s);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->linea, "b\n");
  auto c = lector.leer(50ms);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->estado, pp::LectorLineas::Estado::agotado) << "a line without its feed is not given yet";
  ::close(h->entrada);
  auto d = lector.leer();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->linea, "sin fin") << "the last bytes of the stream";
  auto e = lector.leer();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->estado, pp::LectorLineas::Estado::fin);
  EXPECT_TRUE(pp::cosechar(h->pid, true));
  ::close(h->salida);
}

TEST(ProcesosTubos, UnaLineaLargaSeCortaA64KiB) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // 4 MiB without a line feed, then its end and a short line; then a long
  // last line that the end of the stream closes.
  std::thread escritor([w = fds[1]] {
    const std::string bloque(1 << 16, 'x');
    for (int i = 0; i < 64; ++i) pp::escribir_todo(w, bloque);
    pp::escribir_todo(w, "yyy\ncorta\n" + std::string(100'000, 'z'));
    ::close(w);
  });
  pp::LectorLineas lector(fds[0]);
  auto a = lector.leer(10s);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->estado, pp::LectorLineas::Estado::linea);
  EXPECT_EQ(a->linea, std::string(pp::LectorLineas::MAX_LINEA, 'x') + "\n");
  auto b = lector.leer(10s);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->linea, "corta\n");
  auto c = lector.leer(10s);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->linea, std::string(pp::LectorLineas::MAX_LINEA, 'z'));
  auto d = lector.leer(10s);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->estado, pp::LectorLineas::Estado::fin);
  escritor.join();
  ::close(fds[0]);
}

TEST(ProcesosTubos, EscribirAUnHijoIdoEsUnError) {
  auto h = pp::iniciar_con_tubos("/bin/true", "/");
  ASSERT_TRUE(h) << h.error();
  pp::cosechar(h->pid, true);
  auto r = pp::escribir_todo(h->entrada, "MODO_VERIFICAR\n");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("os error 32"), std::string::npos) << r.error();
  ::close(h->entrada);
  ::close(h->salida);
}

TEST(ProcesosTubos, RutaRelativaOInexistente) {
  EXPECT_FALSE(pp::iniciar_con_tubos("bin/cat", "/"));
  EXPECT_FALSE(pp::iniciar_con_tubos("/no/existe/qhll.exe", "/"));
}

TEST(ProcesosTubos, TerminarHijoYAjenoPorSuInicio) {
  auto h = pp::iniciar_con_tubos("/bin/cat", "/");
  ASSERT_TRUE(h);
  const auto inicio = pp::inicio_proceso(h->pid);
  ASSERT_TRUE(inicio);
  EXPECT_FALSE(pp::terminar_ajeno(h->pid, *inicio + 1, 100ms)) << "another start time: left alone";
  EXPECT_FALSE(pp::cosechar(h->pid, false));
  pp::terminar_hijo(h->pid, 1s);
  EXPECT_FALSE(pp::inicio_proceso(h->pid)) << "ended and collected";
  ::close(h->entrada);
  ::close(h->salida);
}

}  // namespace procesos_tubos_test
