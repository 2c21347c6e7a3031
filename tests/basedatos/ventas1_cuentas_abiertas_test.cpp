// The open accounts: creating, registering and finding accounts, adding
// and replacing lines with the diner/course order, article counts, nesting
// limits and failed saves.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "basedatos/cuentas_abiertas.hpp"
#include "modelo/config.hpp"
#include "modelo/pisos.hpp"
#include "ventas1_entorno.hpp"

namespace {

using namespace ventas1_prueba;
using namespace basedatos::cuentas;

class CuentasAbiertas : public ::testing::Test {
 protected:
  Entorno e;

  // Fails the test if no account is created. A failed save is a separate matter: the account still
  // comes back, with the error in its guardado field.
  CuentaNueva nueva(std::int32_t mesa = 0, std::uint32_t comensales = 1) {
    auto n = nueva_cuenta(e.ctx, mesa, comensales);
    EXPECT_TRUE(n);
    return std::move(*n);
  }
};

TEST_F(CuentasAbiertas, NuevasCuentasConUnContadorParaTodas) {
  e.ctx.sistema.configuracion->bloquear()->usa_separacion_tiempos = true;
  // The three accounts differ in table and diners, yet their names run C1, C2, C3, so the counter
  // is not kept per table.
  auto a = nueva(0, 1);
  auto b = nueva(4, 3);
  auto c = nueva(0, 1);
  EXPECT_EQ(a.cuenta->copia().nom, "C1");
  EXPECT_EQ(b.cuenta->copia().nom, "C2");
  EXPECT_EQ(c.cuenta->copia().nom, "C3");

  const Cuenta ca = a.cuenta->copia();
  EXPECT_EQ(ca.id, a.id);
  EXPECT_EQ(ca.ms, 0);
  EXPECT_EQ(ca.nom_ms, "");
  EXPECT_EQ(ca.num_comensales, 1u);
  EXPECT_EQ(ca.cli, "1");
  EXPECT_EQ(ca.folio, 0u);
  EXPECT_EQ(ca.dob, (librerias::tiempo::Fecha{2025, 8, 12}));
  EXPECT_EQ(ca.registro.trm, 1);
  EXPECT_FALSE(ca.usa_sep_comensales);
  // Course separation follows the setting turned on at the top, while diner separation starts off.
  EXPECT_TRUE(ca.usa_sep_tiempos);
  EXPECT_FALSE(ca.respon_cierre);
  EXPECT_FALSE(ca.precuenta);
  EXPECT_EQ(b.cuenta->copia().num_comensales, 3u);

  // Registered in creation order, each saved once without expiry.
  auto mapa = e.ctx.sistema.cuentas->copia();
  ASSERT_EQ(mapa.size(), 3u);
  // The map keeps insertion order and can be read by position.
  EXPECT_EQ(mapa.en(0).first, a.id);
  EXPECT_EQ(mapa.en(2).first, c.id);
  auto g = e.guardados();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].tipo, modelo::TipoArchivoLocal::Cuentas);
  EXPECT_EQ(g[0].clave, a.id);
  EXPECT_EQ(g[0].caducidad, std::nullopt);
  auto leida = modelo::deserializar<Cuenta>(g[0].json);
  ASSERT_TRUE(leida);
  // The saved text must read back as an equal account, so a field lost in serialization would show
  // here.
  EXPECT_EQ(*leida, ca);
}

TEST_F(CuentasAbiertas, NombreDeLaMesa) {
  modelo::pisos::Piso piso;
  modelo::pisos::Mesa mesa;
  mesa.id = 4;
  mesa.nom = "Terraza 4";
  piso.mesas.insertar(4, mesa);
  // Tables live inside floors, so the name is looked up through them. Table 5 is on no floor, and
  // its account gets an empty name instead of an error.
  e.ctx.sistema.pisos->bloquear()->insertar(1, piso);
  EXPECT_EQ(nueva(4, 2).cuenta->copia().nom_ms, "Terraza 4");
  EXPECT_EQ(nueva(5, 2).cuenta->copia().nom_ms, "");
}

TEST_F(CuentasAbiertas, GuardadoFallidoSeInformaYLaCuentaQueda) {
  e.fallar(true);
  auto n = nueva();
  EXPECT_FALSE(n.guardado);
  EXPECT_NE(n.guardado.error().find("falla de prueba"), std::string::npos);
  // The account stays registered after the failed save, so the sale can go on in memory.
  EXPECT_EQ(e.ctx.sistema.cuentas->copia().size(), 1u);
}

TEST_F(CuentasAbiertas, RegistrarUnaCuentaConocidaReemplazaSuContenido) {
  auto a = nueva();
  auto b = nueva();
  Cuenta recibida = a.cuenta->copia();
  recibida.nom = "Recibida";
  recibida.partidas = {e.linea(7, "2", "10")};
  // An empty index arrives with the new lines, so the counts checked below can only come from a
  // recount during registration.
  recibida.indice_articulos = IndiceArticulos{};
  auto reg = registrar_cuenta_abierta(e.ctx, recibida);
  // The same handle comes back: the content is replaced inside the existing account, so whoever
  // already holds it sees the change.
  EXPECT_EQ(reg.cuenta, a.cuenta);
  EXPECT_EQ(a.cuenta->copia().nom, "Recibida");
  auto mapa = e.ctx.sistema.cuentas->copia();
  ASSERT_EQ(mapa.size(), 2u);
  // A replacement keeps its place in the map and does not move to the end.
  EXPECT_EQ(mapa.en(0).first, a.id);
  EXPECT_EQ(mapa.en(1).first, b.id);
  // The counts the holders see follow the new lines.
  auto conteo = a.cuenta->copia().indice_articulos.copia();
  ASSERT_NE(conteo.buscar(7), nullptr);
  EXPECT_EQ(conteo.buscar(7)->sin_enviar, D("2"));
}

TEST_F(CuentasAbiertas, RegistrarUnaCuentaConocidaConservaSuMarcaDeImpresion) {
  auto a = nueva();
  Cuenta recibida = a.cuenta->copia();  // as read from a sync body: not printing
  a.cuenta->bloquear()->imprimiendo = true;
  recibida.num_impr = 4;
  registrar_cuenta_abierta(e.ctx, recibida);
  EXPECT_TRUE(a.cuenta->copia().imprimiendo);
  // Other fields do follow the received account; the printing mark is the exception, as it belongs
  // to a job running here.
  EXPECT_EQ(a.cuenta->copia().num_impr, 4u);
  a.cuenta->bloquear()->imprimiendo = false;
  recibida.imprimiendo = true;  // nor does a received mark start one
  registrar_cuenta_abierta(e.ctx, recibida);
  EXPECT_FALSE(a.cuenta->copia().imprimiendo);
}

TEST_F(CuentasAbiertas, CuentaAbiertaDeUnaMesa) {
  auto cerrada = nueva(4);
  cerrada.cuenta->bloquear()->cerrado = true;
  auto primera = nueva(4);
  primera.cuenta->bloquear()->num_impr = 2;
  auto segunda = nueva(4);
  auto r = obt_cuenta_abierta_mesa(e.ctx, 4);
  ASSERT_TRUE(r);
  // The closed account is passed over, and of the two open ones the first created wins. Once that
  // one closes, the answer moves on to segunda.
  EXPECT_EQ(r->id, primera.id);
  EXPECT_EQ(r->num_impr, 2u);
  EXPECT_EQ(r->fecha, primera.cuenta->copia().registro.fecha);
  EXPECT_FALSE(obt_cuenta_abierta_mesa(e.ctx, 5));
  primera.cuenta->bloquear()->cerrado = true;
  EXPECT_EQ(obt_cuenta_abierta_mesa(e.ctx, 4)->id, segunda.id);
}

TEST_F(CuentasAbiertas, AgregarPartidaOrdenaPorComensalYTiempo) {
  e.articulo(7, "0.16", "0.08", 3);
  auto arts = e.ctx.sistema.articulos->copia();
  for (bool separa : {false, true}) {
    Cuenta c;
    c.usa_sep_comensales = separa;
    // The last two arguments are the diner and the course. The prices identify the lines: 10 is
    // diner 2 course 1, 11 is diner 1 course 2, and 12 is diner 1 course 1. Sorted, that gives 12,
    // 11, 10; without separation they stay as added.
    ASSERT_TRUE(agregar_partida(c, e.ctx, arts, 7, D("10"), 1, 2, 1));
    ASSERT_TRUE(agregar_partida(c, e.ctx, arts, 7, D("11"), 1, 1, 2));
    ASSERT_TRUE(agregar_partida(c, e.ctx, arts, 99, D("12"), 1, 1, 1));
    ASSERT_EQ(c.partidas.size(), 3u);
    std::vector<std::string> precios;
    for (const auto& p : c.partidas) precios.push_back(p.pu.a_texto());
    if (separa) {
      EXPECT_EQ(precios, (std::vector<std::string>{"12", "11", "10"}));
    } else {
      EXPECT_EQ(precios, (std::vector<std::string>{"10", "11", "12"}));
    }
    // The new line is the only one selected; its figures come from the article.
    for (const auto& p : c.partidas) EXPECT_EQ(p.seleccionada, p.pu == D("12"));
    // The line priced at 10 is last when sorted and first otherwise.
    const Partida& p7 = separa ? c.partidas[2] : c.partidas[0];
    EXPECT_EQ(p7.med, 3);
    EXPECT_EQ(p7.tasas_imp.imp1, D("0.16"));
    EXPECT_EQ(p7.tasas_imp.imp2, D("0.08"));
    EXPECT_EQ(p7.mult, D("1"));
    EXPECT_TRUE(p7.activo);
    EXPECT_TRUE(p7.id_ord.empty());
    const Partida& p99 = c.partidas[separa ? 0 : 2];
    // Article 99 is not in the catalogue, so its line is still added, with no measure and zero tax
    // rates.
    EXPECT_EQ(p99.med, 0);
    EXPECT_TRUE(p99.tasas_imp.imp1.es_cero());
    EXPECT_EQ(c.total, D("33"));
  }
}

TEST_F(CuentasAbiertas, InsertarPartidaReemplazaEnSuLugar) {
  Cuenta c;
  c.partidas = {e.linea(1, "1", "10"), e.linea(2, "1", "20"), e.linea(3, "1", "30")};
  c.partidas[0].seleccionada = true;
  // The copy keeps the line's id, which is what makes the insertion a replacement at position 1.
  // The total becomes 10 + 25 + 30 = 65.
  Partida cambiada = c.partidas[1];
  cambiada.pu = D("25");
  ASSERT_TRUE(insertar_partida(c, e.ctx, cambiada));
  ASSERT_EQ(c.partidas.size(), 3u);
  EXPECT_EQ(c.partidas[1].pu, D("25"));
  EXPECT_FALSE(c.partidas[0].seleccionada);
  EXPECT_TRUE(c.partidas[1].seleccionada);
  EXPECT_EQ(c.total, D("65"));

  Partida otra = e.linea(4, "1", "1");
  ASSERT_TRUE(insertar_partida(c, e.ctx, otra));
  // A line with an unknown id is appended.
  EXPECT_EQ(c.partidas.size(), 4u);
  EXPECT_EQ(c.partidas[3].id, otra.id);
}

TEST_F(CuentasAbiertas, InsertarRechazaSubPartidasDemasiadoHondas) {
  // Builds from the inside out: each turn wraps the list so far in a new sub-line. With 2 levels,
  // s1 contains s0; with 0 the list is empty.
  auto anidar = [](std::size_t niveles) {
    std::vector<SubPartida> lista;
    for (std::size_t i = 0; i < niveles; ++i) {
      SubPartida sp;
      sp.id = "s" + std::to_string(i);
      sp.mu = D("1");
      sp.sub_partidas = std::move(lista);
      lista = {std::move(sp)};
    }
    return lista;
  };
  Cuenta c;
  Partida p = e.linea(1, "1", "10");
  p.sub_partidas = anidar(MAX_NIVELES_SUB_PARTIDAS);
  EXPECT_EQ(niveles_sub_partidas(p.sub_partidas), MAX_NIVELES_SUB_PARTIDAS);
  ASSERT_TRUE(insertar_partida(c, e.ctx, p));
  // The line's own 10 plus 32 from the nested sub-lines.
  EXPECT_EQ(c.total, D("42"));

  // The account as saved reads back.
  auto leida = modelo::deserializar<Cuenta>(modelo::serializar(c));
  ASSERT_TRUE(leida) << leida.error();

  Partida honda = e.linea(1, "1", "10");
  honda.sub_partidas = anidar(MAX_NIVELES_SUB_PARTIDAS + 1);
  // Kept to show that a rejected insertion changes nothing: the lines, selection and total must
  // match afterwards.
  const Cuenta antes = c;
  auto r = insertar_partida(c, e.ctx, honda);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ERROR_ANIDAMIENTO);
  EXPECT_EQ(c, antes);
}

TEST_F(CuentasAbiertas, ConteoDeArticulos) {
  Cuenta c;
  c.partidas = {e.linea(7, "2", "1"), e.linea(7, "3", "1"), e.linea(7, "5", "1"), e.linea(8, "1", "1")};
  c.partidas[0].id_ord = "enviada";
  c.partidas[2].activo = false;
  // The lines were assigned directly, so the index has to be rebuilt by hand. For article 7, the
  // line with an order id counts 2 as sent, the next counts 3 as unsent, and the inactive 5 is
  // left out.
  reindexar_partidas(c);
  auto conteo = c.indice_articulos.copia();
  ASSERT_EQ(conteo.size(), 2u);
  EXPECT_EQ(conteo.en(0).first, 7);
  EXPECT_EQ(conteo.buscar(7)->sin_enviar, D("3"));
  EXPECT_EQ(conteo.buscar(7)->enviadas, D("2"));
  EXPECT_EQ(conteo.buscar(8)->sin_enviar, D("1"));

  // A recomputation rebuilds it; a copy shares it.
  Cuenta copia = c;
  c.partidas.pop_back();
  ASSERT_TRUE(calcular_montos(c, e.ctx));
  // Dropping the last line removes article 8, which leaves one entry. The copy sees it although
  // only c was recomputed.
  EXPECT_EQ(copia.indice_articulos.copia().size(), 1u);
}

TEST_F(CuentasAbiertas, CrearDesdeVariosHilos) {
  std::vector<std::thread> hilos;
  for (int i = 0; i < 4; ++i)
    hilos.emplace_back([&] {
      // Four threads with 25 accounts each make 100, spread over tables 0, 1 and 2.
      for (int j = 0; j < 25; ++j) (void)nueva_cuenta(e.ctx, j % 3, 1);
    });
  for (auto& h : hilos) h.join();
  auto mapa = e.ctx.sistema.cuentas->copia();
  ASSERT_EQ(mapa.size(), 100u);
  std::set<std::string> nombres;
  for (const auto& [id, c] : mapa) nombres.insert(c->copia().nom);
  // A set drops repeats, so 100 names means that no two threads got the same number from the
  // counter.
  EXPECT_EQ(nombres.size(), 100u);
}

}  // namespace
