// Kitchen orders: sending an account, routing by the rules (first match,
// table or terminal origin, printer and display split), merging equal lines,
// sub-lines routed to another destination, storing, and the two answers to
// the kitchen displays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "modelo/registro.hpp"
#include "ventas2_entorno.hpp"

namespace ventas2 {
namespace ventas2_ordenes_test {

using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Nota;
using basedatos::cuentas::Partida;
using basedatos::cuentas::SubPartida;
using basedatos::ordenes::ArtGrup;
using basedatos::ordenes::Orden;
using modelo::Dispositivo;
using modelo::Origen;
using modelo::TipoArchivoLocal;

constexpr std::int32_t MESA = 7;
constexpr std::int32_t HAMBURGUESA = 10;  // kitchen printer category 5
constexpr std::int32_t REFRESCO = 20;     // bar display category 2
constexpr std::int32_t COMBO = 30;        // both
constexpr std::int32_t HIELO = 21;        // bar display category 2 as well
constexpr std::int32_t SIN_CATEGORIA = 40;

// Builds an unsent line: id_ord stays empty, which is what comandar looks for. Every line costs
// 10, so subtotals can be read from the multipliers, and mod_ord ends up as the last part of the
// order key.
Partida linea(const std::string& id, std::int32_t art, const char* mult = "1", const char* cant = "1",
              std::vector<std::string> notas = {}, std::int32_t mod_ord = 1) {
  Partida p;
  p.id = id;
  p.activo = true;
  p.id_art = art;
  p.mult = dec(mult);
  p.cant = dec(cant);
  p.pu = dec("10");
  p.mod_ord = mod_ord;
  for (auto& n : notas) p.notas.push_back(Nota{modelo::TipoNota::Manual, "", n});
  return p;
}

// A sub-line gets a quantity but no multiplier here; when it is routed on its own, the multiplier
// comes from the line above it.
SubPartida sub(const std::string& id, std::int32_t art, const char* cant = "1", std::vector<SubPartida> debajo = {}) {
  SubPartida s;
  s.id = id;
  s.id_art = art;
  s.cant = dec(cant);
  s.sub_partidas = std::move(debajo);
  return s;
}

// Gives each test a fresh context with the same articles and rules. A rule joins an origin (table
// or terminal) and a category number to a destination, and the resulting orders are stored under
// "sending id.destination.category.order mode", for example ".Imp(3).5.1" after the sending id.
class VentasOrdenes : public ::testing::Test {
 protected:
  VentasOrdenes() {
    e.articulo(HAMBURGUESA, {Dispositivo::imp(5)});
    e.articulo(REFRESCO, {Dispositivo::vid(2)});
    e.articulo(HIELO, {Dispositivo::vid(2)});
    // Three categories on one article: printer 5 and display 2 have rules for the table, while
    // printer 0 has none.
    e.articulo(COMBO, {Dispositivo::imp(5), Dispositivo::vid(2), Dispositivo::imp(0)});
    e.articulo(SIN_CATEGORIA);
    // The order of insertion matters: this rule and the next have the same origin and category,
    // and the first match decides.
    e.regla(Origen::mesa(MESA), 5, Dispositivo::imp(3));
    e.regla(Origen::mesa(MESA), 5, Dispositivo::imp(8));  // never used: the first rule wins
    e.regla(Origen::mesa(MESA), 2, Dispositivo::vid(9));
    e.regla(Origen::term(1), 5, Dispositivo::imp(4));
    e.regla(Origen::term(1), 2, Dispositivo::imp(6));      // a printer rule never takes a display category
  }

  /// Sends an account of `ms` holding `lineas` and returns it.
  Cuenta enviar(std::vector<Partida> lineas, std::int32_t ms = MESA) {
    // Puts the account in the open-accounts map under the fixed id "C1", so a test that sends
    // several times must clear that map in between.
    auto parte = e.cuenta("C1", "0", ms);
    auto c = parte->bloquear();
    c->partidas = std::move(lineas);
    // comandar changes the account it is given, and the lock taken above is held until the copy is
    // returned. Tests therefore read the sending id from the returned copy.
    auto r = basedatos::cuentas::comandar(*c, e.ctx);
    EXPECT_TRUE(r) << r.error();
    return *c;
  }
  // Copies the orders in the table's own order, the same that claves() follows, so an index means
  // the same order in both lists.
  std::vector<Orden> ordenes() const {
    std::vector<Orden> r;
    for (const auto& [k, o] : e.ctx.sistema.ordenes->copia()) r.push_back(o);
    return r;
  }
  std::vector<std::string> claves() const {
    std::vector<std::string> r;
    for (const auto& [k, o] : e.ctx.sistema.ordenes->copia()) r.push_back(k);
    return r;
  }

  Entorno e;
};

TEST_F(VentasOrdenes, LineasIgualesSeJuntanYLasNotasSeOrdenan) {
  // Lines a and b carry the same notes in opposite order and merge only because notes are sorted
  // first: 1 + 2 = 3. Line c has a quantity of 0.5 and no notes, so it stays apart.
  const Cuenta c = enviar({linea("a", HAMBURGUESA, "1", "1", {"sin sal", "con queso"}),
                           linea("b", HAMBURGUESA, "2", "1", {"con queso", "sin sal"}),
                           linea("c", HAMBURGUESA, "1", "0.5")});
  const auto os = ordenes();
  ASSERT_EQ(os.size(), 1u);
  ASSERT_EQ(os[0].partidas.size(), 2u);  // another quantity is another line
  EXPECT_EQ(os[0].partidas[0].mult, dec("3"));
  EXPECT_EQ(os[0].partidas[0].notas, (std::vector<std::string>{"con queso", "sin sal"}));
  EXPECT_EQ(os[0].partidas[1].cant, dec("0.5"));
  // The sending id is made up during the sending, so the key is rebuilt from the line: printer 3,
  // category 5, order mode 1.
  EXPECT_EQ(claves()[0], c.partidas[0].id_ord + ".Imp(3).5.1");
  EXPECT_EQ(os[0].id_c, "C1");
  EXPECT_EQ(os[0].ms, MESA);
  EXPECT_FALSE(os[0].fue_impreso);
  EXPECT_TRUE(os[0].titulo.empty());
}

TEST_F(VentasOrdenes, OtroModoDeOrdenEsOtraOrden) {
  // Article, table and destination are equal, so only the order mode in the last part of the key
  // separates the two orders.
  const Cuenta c = enviar({linea("a", HAMBURGUESA, "1", "1", {}, 1), linea("b", HAMBURGUESA, "1", "1", {}, 2)});
  const std::string envio = c.partidas[0].id_ord;
  EXPECT_EQ(claves(), (std::vector<std::string>{envio + ".Imp(3).5.1", envio + ".Imp(3).5.2"}));
}

TEST_F(VentasOrdenes, UnArticuloDeImpresoraYPantallaVaALasDos) {
  const Cuenta c = enviar({linea("a", COMBO)});
  const std::string envio = c.partidas[0].id_ord;
  // The first matching rule only (Imp(3), not Imp(8)); category 0 ignored.
  EXPECT_EQ(claves(), (std::vector<std::string>{envio + ".Imp(3).5.1", envio + ".Vid(9).2.1"}));
  // tip_disp_cat keeps the article category that was routed, not the destination: 5 for the order
  // at printer 3 and 2 for the one at display 9.
  for (const auto& o : ordenes()) EXPECT_EQ(o.tip_disp_cat.id, o.dispositivo.tipo == Dispositivo::Tipo::Imp ? 5 : 2);
}

TEST_F(VentasOrdenes, OrigenMesaOTerminal) {
  struct Caso {
    std::int32_t ms;
    std::int32_t art;
    std::vector<std::string> sufijos;
  };
  const std::vector<Caso> casos = {
      {MESA, HAMBURGUESA, {".Imp(3).5.1"}},
      {0, HAMBURGUESA, {".Imp(4).5.1"}},  // counter sale: the terminal of the line's stamp
      {0, REFRESCO, {}},                  // Term(1) has only a printer rule for category 2
      {8, HAMBURGUESA, {}},               // a table without rules
      {MESA, SIN_CATEGORIA, {}},
  };
  for (const auto& caso : casos) {
    // The fixture is shared by all cases of the loop, so orders of the previous case would show up
    // in claves() if they were not cleared.
    e.ctx.sistema.ordenes->bloquear()->clear();
    const Cuenta c = enviar({linea("a", caso.art)}, caso.ms);
    std::vector<std::string> esperadas;
    // A case without suffixes expects no orders at all, yet its line must still get a sending id.
    for (const auto& s : caso.sufijos) esperadas.push_back(c.partidas[0].id_ord + s);
    EXPECT_EQ(claves(), esperadas) << "table " << caso.ms << ", article " << caso.art;
    EXPECT_FALSE(c.partidas[0].id_ord.empty()) << "a line that routes nowhere is still sent";
    e.ctx.sistema.cuentas->bloquear()->clear();
  }
}

TEST_F(VentasOrdenes, SubPartidaDeOtroDestinoLlevaLoVendido) {
  // Three burgers, each with a drink for the bar and a patty for the kitchen.
  Partida p = linea("a", HAMBURGUESA, "3");
  // s2 has the same category as its burger, so it goes to the same destination and needs no line
  // of its own; s1 belongs to the display and does.
  p.sub_partidas = {sub("s1", REFRESCO, "1"), sub("s2", HAMBURGUESA, "2")};
  const Cuenta c = enviar({p});
  const auto os = ordenes();
  ASSERT_EQ(os.size(), 2u);
  // The kitchen: the line with both modifiers inside, the patty not again.
  ASSERT_EQ(os[0].partidas.size(), 1u);
  // The kitchen line keeps the drink as well, even though the bar also gets it, so the kitchen
  // sees the whole burger.
  EXPECT_EQ(os[0].partidas[0].sub_partidas.size(), 2u);
  // The bar: the drink as its own line, three of them.
  EXPECT_EQ(os[1].dispositivo, Dispositivo::vid(9));
  ASSERT_EQ(os[1].partidas.size(), 1u);
  EXPECT_EQ(os[1].partidas[0].id_art, REFRESCO);
  // The multiplier is the burger's 3 and the quantity the drink's own 1, kept as two values and
  // not multiplied together.
  EXPECT_EQ(os[1].partidas[0].mult, dec("3"));
  EXPECT_EQ(os[1].partidas[0].cant, dec("1"));
  // The account's own sub-lines are not changed.
  EXPECT_EQ(c.partidas[0].sub_partidas.size(), 2u);
}

TEST_F(VentasOrdenes, SubPartidasAnidadasNoLleganDosVeces) {
  Partida p = linea("a", HAMBURGUESA, "2");
  // Drink and ice both have display category 2. The drink is lifted out of the burger with the ice
  // inside, so lifting the ice out too would show it twice.
  p.sub_partidas = {sub("s1", REFRESCO, "1", {sub("s11", HIELO, "1")})};
  enviar({p});
  const auto os = ordenes();
  ASSERT_EQ(os.size(), 2u);
  ASSERT_EQ(os[1].partidas.size(), 1u) << "the ice travels inside its drink only";
  ASSERT_EQ(os[1].partidas[0].sub_partidas.size(), 1u);
  EXPECT_EQ(os[1].partidas[0].sub_partidas[0].id_art, HIELO);
}

TEST_F(VentasOrdenes, ConvertirSubPartidasOrdenaPorArticuloYCantidad) {
  SubPartida b = sub("b", 5, "2");
  b.notas = {Nota{modelo::TipoNota::Manual, "", "zz"}, Nota{modelo::TipoNota::Manual, "", "z"}};
  // Sorted by article and then by quantity: (5, -1), (5, 2), (9, 1). Nested sub-lines are sorted
  // too, so article 1 comes before 3 inside the first, and notes are sorted as text, "z" before
  // "zz".
  const auto r = basedatos::ordenes::convertir_sub_partidas(
      {sub("a", 9, "1"), b, sub("c", 5, "-1", {sub("d", 3), sub("e", 1)})});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].cant, dec("-1"));
  EXPECT_EQ(r[0].sub_partidas[0].id_art, 1);
  EXPECT_EQ(r[1].notas, (std::vector<std::string>{"z", "zz"}));
  EXPECT_EQ(r[2].id_art, 9);
}

TEST_F(VentasOrdenes, ComandarMarcaGuardaYNoReenvia) {
  Partida inactiva = linea("b", HAMBURGUESA);
  inactiva.activo = false;
  Partida enviada = linea("c", HAMBURGUESA);
  // A filled id_ord is what marks a line as already sent; comandar must leave both the line and
  // its id alone.
  enviada.id_ord = "ANTES";
  Partida nueva = linea("a", HAMBURGUESA, "2");
  nueva.seleccionada = true;
  e.ctx.sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{2025, 8, 12};
  const Cuenta c = enviar({nueva, inactiva, enviada});
  EXPECT_EQ(c.partidas[2].id_ord, "ANTES");
  // All lines of one sending share one id, and the inactive one gets it too.
  EXPECT_EQ(c.partidas[0].id_ord, c.partidas[1].id_ord);
  EXPECT_EQ(c.partidas[0].dob, (librerias::tiempo::Fecha{2025, 8, 12}));
  EXPECT_FALSE(c.partidas[0].seleccionada);
  // 2 x 10 + 1 x 10 = 30: the inactive line adds nothing to the subtotal although it is sent.
  EXPECT_EQ(c.subtotal, dec("30")) << "recomputed: 2 unsent and 1 sent at 10";
  ASSERT_EQ(ordenes().size(), 1u);
  // 2 from the new line + 1 from the inactive one = 3; the line sent before is not in the order.
  EXPECT_EQ(ordenes()[0].partidas[0].mult, dec("3")) << "the inactive unsent line is sent too";
  const auto gs = e.guardados(TipoArchivoLocal::Ordenes);
  ASSERT_EQ(gs.size(), 1u);
  // Orders are saved with an expiry of one day. The account is saved once as well, which gives the
  // two saves counted at the end.
  EXPECT_EQ(gs[0].caducidad, std::optional<std::uint64_t>(1));
  EXPECT_EQ(e.guardados(TipoArchivoLocal::Cuentas).size(), 1u);

  // Nothing unsent: nothing stored, nothing saved.
  auto parte = e.ctx.sistema.cuentas->bloquear()->buscar("C1");
  ASSERT_NE(parte, nullptr);
  auto cuenta = (*parte)->bloquear();
  // Every line now has an id_ord, so the call succeeds without doing anything, and the counts stay
  // at one order and two saves.
  ASSERT_TRUE(basedatos::cuentas::comandar(*cuenta, e.ctx));
  EXPECT_EQ(ordenes().size(), 1u);
  EXPECT_EQ(e.registro->copia().guardados.size(), 2u);
}

TEST_F(VentasOrdenes, UnGuardadoFallidoSeDevuelveYElEnvioQueda) {
  e.fallar(true);
  auto parte = e.cuenta("C1", "0", MESA);
  auto c = parte->bloquear();
  c->partidas = {linea("a", HAMBURGUESA)};
  auto r = basedatos::cuentas::comandar(*c, e.ctx);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(FALLA), std::string::npos);
  // The line counts as sent after the error, so calling comandar again would not send it a second
  // time.
  EXPECT_FALSE(c->partidas[0].id_ord.empty());
  EXPECT_EQ(ordenes().size(), 1u) << "published although its save failed";
}

TEST_F(VentasOrdenes, AnidamientoExcesivoSeRechazaSinCambiarNada) {
  SubPartida hondo = sub("x", REFRESCO);
  // Each pass wraps the previous sub-line in a new one, giving 41 levels below the line.
  for (int i = 0; i < 40; ++i) hondo = sub("x" + std::to_string(i), REFRESCO, "1", {hondo});
  Partida p = linea("a", HAMBURGUESA);
  p.sub_partidas = {hondo};
  auto parte = e.cuenta("C1", "0", MESA);
  auto c = parte->bloquear();
  c->partidas = {p};
  EXPECT_FALSE(basedatos::cuentas::comandar(*c, e.ctx));
  // The depth has to be checked before any line is marked. Otherwise the line would count as sent
  // with no order in the table, and a later sending would skip it.
  EXPECT_TRUE(c->partidas[0].id_ord.empty());
  EXPECT_TRUE(ordenes().empty());
}

TEST_F(VentasOrdenes, LasPantallasVenSusOrdenesYSusVersiones) {
  // The drink inside neither line is nested here: the combo's display category and the soft drink
  // meet in one order at display 9, while the combo also makes a printer order that the display
  // must not see.
  const Cuenta c = enviar({linea("a", COMBO), linea("b", REFRESCO)});
  const std::string vid = c.partidas[0].id_ord + ".Vid(9).2.1";
  auto versiones = basedatos::ordenes::vid_obt_vers_ord(e.ctx, R"({"id_disp":{"Vid":9}})");
  ASSERT_TRUE(versiones) << versiones.error();
  // The version comes from the local file index, which each save raises by one; a single save
  // gives 1.
  EXPECT_EQ(*versiones, "{\"" + vid + "\":1}");
  // A display without orders gets an empty object, not an error.
  EXPECT_EQ(*basedatos::ordenes::vid_obt_vers_ord(e.ctx, R"({"id_disp":{"Vid":4}})"), "{}");

  auto detalle = basedatos::ordenes::vid_obt_detalle_ord(e.ctx, R"({"id_hash":")" + vid + "\"}");
  ASSERT_TRUE(detalle) << detalle.error();
  auto leida = modelo::deserializar<basedatos::ordenes::OrdenVid>(*detalle);
  ASSERT_TRUE(leida) << leida.error();
  EXPECT_EQ(leida->version, 1u);
  EXPECT_FALSE(leida->borrar);
  // The answer, once read back from its JSON text, must equal the stored order field by field.
  EXPECT_EQ(leida->o, *e.ctx.sistema.ordenes->bloquear()->buscar(vid));

  // Without its index entry the order is neither listed nor given.
  e.ctx.sistema.indice_local->bloquear()->quitar(vid);
  EXPECT_EQ(*basedatos::ordenes::vid_obt_vers_ord(e.ctx, R"({"id_disp":{"Vid":9}})"), "{}");
  // An order without index entry and a key that never existed give the same error, so a display
  // handles them alike.
  for (const std::string& clave : {vid, std::string("NO.Vid(9).2.1")}) {
    auto r = basedatos::ordenes::vid_obt_detalle_ord(e.ctx, R"({"id_hash":")" + clave + "\"}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Orden no encontrada");
  }
}

TEST_F(VentasOrdenes, UnCuerpoMalformadoDaElTextoDelLector) {
  // Four ways to fail: an empty body, a cut-off object, a value of the wrong type and a missing
  // field. Each must come back as an error with the reader's position text.
  for (const char* cuerpo : {"", "{", R"({"id_disp":3})", R"({"otro":1})"}) {
    auto r = basedatos::ordenes::vid_obt_vers_ord(e.ctx, cuerpo);
    ASSERT_FALSE(r) << cuerpo;
    EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
  }
  auto r = basedatos::ordenes::vid_obt_detalle_ord(e.ctx, R"({"id_hash":5})");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
}

}  // namespace
}  // namespace ventas2
