// Eight clients, each on its own 127.0.0.x, post one account while asking
// "ivloc" and "data": nothing sticks, every acknowledged version is new and
// each client's rise, and the file and "data" end as the last acknowledged post.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "basedatos/almacen.hpp"
#include "basedatos/cuentas.hpp"
#include "comun/vigilante.hpp"
#include "nodo.hpp"

namespace concurrencia_servidor_test {

using namespace prueba_vireon;

// Runs one job per client against the same account and gathers what the server acknowledged in a
// Banco shared by the jobs. A job talks through its own connection without holding the mutex, so
// the requests can overlap on the server, and takes the mutex only to record a version or a
// failure. Once the jobs are done, the highest acknowledged version decides which name the account
// must have, both on disk and in the server's answer.
struct Banco {
  Nodo n;
  std::mutex m;
  std::map<std::uint64_t, std::string> acuses;  // version → the posted name
  std::vector<std::unique_ptr<Cliente>> clientes;
  std::vector<std::uint64_t> ultima;            // per client, its last acknowledged version
  int fallas = 0;
};

TEST(ConcurrenciaServidor, OchoClientesUnaCuenta) {
  auto b = std::make_shared<Banco>();
  for (int i = 0; i < 8; ++i) b->clientes.push_back(std::make_unique<Cliente>(b->n, fmt::format("127.0.0.{}", 10 + i)));
  b->ultima.assign(8, 0);
  std::vector<std::function<void(Banco&, int)>> trabajos;
  for (int i = 0; i < 8; ++i) {
    trabajos.push_back([i](Banco& b, int vuelta) {
      Cliente& c = *b.clientes[static_cast<std::size_t>(i)];
      // Two posts, then one round of reads: rounds 0 and 1 post, round 2 reads. Round 2 accepts
      // that "CC1" is still unknown; from round 5 on that answer counts as a failure.
      if (vuelta % 3 == 2) {
        const bool ok = c.texto("ivloc", "null").starts_with("[") &&
                        (vuelta < 3 || !c.texto("data", "\"CC1\"").starts_with("0: Índice"));
        if (!ok) {
          std::lock_guard<std::mutex> g(b.m);
          ++b.fallas;
        }
        return;
      }
      basedatos::cuentas::Cuenta cuenta;
      cuenta.id = "CC1";
      cuenta.nom = fmt::format("c{}-{}", i, vuelta);
      const std::string r =
          c.texto("post_cuenta", modelo::serializar(vn::CuerpoPost<basedatos::cuentas::Cuenta>{"CC1", cuenta}));
      std::lock_guard<std::mutex> g(b.m);
      std::uint64_t v = 0;
      // Checked before stoull, which would read a refusal such as "0: ..." as version 0 instead of
      // failing.
      if (r.empty() || r.find_first_not_of("0123456789") != std::string::npos) {
        ++b.fallas;
        return;
      }
      v = std::stoull(r);
      // emplace refuses a version already acknowledged to another client. Since ultima starts at
      // 0, a first version of 0 also counts as a failure.
      if (!b.acuses.emplace(v, cuenta.nom).second || v <= b.ultima[static_cast<std::size_t>(i)]) ++b.fallas;
      b.ultima[static_cast<std::size_t>(i)] = v;
    });
  }
  ASSERT_TRUE(vigilante::sin_trabarse(b, trabajos, 30, std::chrono::seconds(120)));
  EXPECT_EQ(b->fallas, 0);
  ASSERT_FALSE(b->acuses.empty());
  // The map is ordered by version, so its last element is the newest post, whichever client made
  // it.
  const auto& [version, nom] = *b->acuses.rbegin();
  auto archivo = basedatos::leer_archivo<basedatos::cuentas::Cuenta>(b->n.dir(), "data\\c\\", "CC1", true);
  ASSERT_TRUE(archivo && *archivo);
  EXPECT_EQ((*archivo)->nom, nom);
  const std::string d = b->clientes[0]->texto("data", "\"CC1\"");
  EXPECT_NE(d.find(fmt::format("\"version_local\":{}", version)), std::string::npos) << d;
  EXPECT_NE(d.find(fmt::format("\"nom\":\"{}\"", nom)), std::string::npos) << d;
}

}  // namespace
