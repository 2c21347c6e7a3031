// Line operations: duplicating, discounts and service extras with their
// save rule, the line of a line dialog, moving lines between accounts, and
// the catalogue lookups.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "basedatos/ordenes.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/catalogo.hpp"
#include "sistema/textos.hpp"
#include "ventas1_entorno.hpp"

namespace ventas1_partidas_test {

using namespace ventas1_prueba;
using namespace basedatos::cuentas;
using modelo::Perspectiva;
using modelo::TipoDescuento;

Descuento de_linea(std::string clave, std::int32_t id_dsc, Perspectiva persp, std::string_view valor) {
  Descuento d;
  d.activo = true;
  d.id_trans = std::move(clave);
  d.id_dsc = id_dsc;
  d.tipo = TipoDescuento::I;
  d.persp = persp;
  d.valor_persp = D(valor);
  return d;
}

// GoogleTest builds a new fixture for each test, so the environment and the account start fresh.
// The account gets the fixed id "CTA" so that its saves can be told apart by key.
class OperacionesPartidas : public ::testing::Test {
 protected:
  Entorno e;
  Cuenta c;

  OperacionesPartidas() { c.id = "CTA"; }

  // Counts the entries recorded under one key. Every save leaves its own entry, so saving the same
  // account twice counts as 2 and the tests can check the exact number of saves.
  std::size_t guardados_de(const std::string& id) {
    std::size_t n = 0;
    for (const auto& g : e.guardados()) n += g.clave == id ? 1 : 0;
    return n;
  }
};

// -----------------------------------------------------------------------------
// Building and duplicating
// -----------------------------------------------------------------------------

TEST_F(OperacionesPartidas, NuevaPartida) {
  e.articulo(5, "0.16", "0", 2);
  // The catalogue is copied after article 5 is registered, because nueva_partida looks the article
  // up in the copy it is given.
  auto arts = e.ctx.sistema.articulos->copia();
  Partida p = nueva_partida("L1", e.ctx, arts, 5, D("2"), D("0.5"), D("40"), 3, 2, 1);
  EXPECT_EQ(p.id, "L1");
  EXPECT_TRUE(p.activo);
  EXPECT_FALSE(p.seleccionada);
  EXPECT_EQ(p.med, 2);
  EXPECT_EQ(p.tasas_imp.imp1, D("0.16"));
  EXPECT_EQ(p.mult, D("2"));
  EXPECT_EQ(p.cant, D("0.5"));
  EXPECT_EQ(p.mod_ord, 3);
  EXPECT_EQ(p.comensal, 2u);
  EXPECT_EQ(p.tiempo, 1);
  // The business date is not a parameter of nueva_partida, so it has to come from the context.
  EXPECT_EQ(p.dob, (librerias::tiempo::Fecha{2025, 8, 12}));
  EXPECT_TRUE(p.montos.subtotal.es_cero());
  // Article 6 is not in the copied catalogue. The line is still built, with med 0 and a zero tax
  // rate, instead of the call failing.
  Partida falta = nueva_partida("L2", e.ctx, arts, 6, D("1"), D("1"), D("1"), 0, 0, 0);
  EXPECT_EQ(falta.med, 0);
  EXPECT_TRUE(falta.tasas_imp.imp1.es_cero());
}

TEST_F(OperacionesPartidas, DuplicarLasSeleccionadas) {
  c.partidas = {e.linea(1, "1", "10"), e.linea(2, "2", "5"), e.linea(3, "1", "7")};
  SubPartida sp;
  sp.id = "s1";
  sp.mu = D("1");
  sp.notas = {basedatos::cuentas::Nota{modelo::TipoNota::Manual, "", "sin sal"}};
  // The child is copied before sp receives its own child and its discount, so it has neither.
  // Copied any later, it would carry them along and change both the depth and the total.
  SubPartida hija = sp;
  hija.id = "s2";
  sp.sub_partidas = {hija};
  sp.descuentos = {DescuentoPartida{}};
  c.partidas[0].sub_partidas = {sp};
  c.partidas[0].seleccionada = true;
  c.partidas[0].id_ord = "ORD";
  c.partidas[0].activo = false;
  c.partidas[2].seleccionada = true;
  c.partidas[2].descuentos = {DescuentoPartida{}};
  auto r = duplicar_partidas(c, e.ctx);
  ASSERT_TRUE(r);
  EXPECT_TRUE(*r);
  ASSERT_EQ(c.partidas.size(), 5u);
  // Copies are appended after the existing lines in the order of their sources. The references are
  // taken only now because growing the vector may move its elements.
  const Partida& a = c.partidas[3];
  const Partida& b = c.partidas[4];
  EXPECT_EQ(a.id_art, 1);
  EXPECT_EQ(b.id_art, 3);
  EXPECT_NE(a.id, c.partidas[0].id);
  EXPECT_TRUE(a.activo);
  // The source was already sent under "ORD". Its copy has an empty order id, so it counts as a
  // line still to be sent.
  EXPECT_TRUE(a.id_ord.empty());
  EXPECT_TRUE(b.descuentos.empty());
  // The selection passes from the sources to the copies, so a following operation on the selected
  // lines acts on the new ones.
  EXPECT_TRUE(a.seleccionada && b.seleccionada);
  EXPECT_FALSE(c.partidas[0].seleccionada || c.partidas[2].seleccionada);
  ASSERT_EQ(a.sub_partidas.size(), 1u);
  EXPECT_NE(a.sub_partidas[0].id, "s1");
  EXPECT_TRUE(a.sub_partidas[0].descuentos.empty());
  EXPECT_EQ(a.sub_partidas[0].notas, sp.notas);
  ASSERT_EQ(a.sub_partidas[0].sub_partidas.size(), 1u);
  // Ids are renewed at every depth, not just on the first level of sub-lines. The nested copy must
  // differ from its source and also from its new parent.
  EXPECT_NE(a.sub_partidas[0].sub_partidas[0].id, "s2");
  EXPECT_NE(a.sub_partidas[0].sub_partidas[0].id, a.sub_partidas[0].id);
  // Recomputed: the cancelled source counts nothing, its copy does (with
  // its two sub-lines).
  EXPECT_EQ(c.total, D("36"));
  EXPECT_TRUE(e.guardados().empty());
}

TEST_F(OperacionesPartidas, DuplicarSinSeleccionNoCambiaNada) {
  c.partidas = {e.linea(1, "1", "10")};
  const Cuenta antes = c;
  auto r = duplicar_partidas(c, e.ctx);
  // The outer result says that nothing failed, and the inner false says that nothing was
  // duplicated. Callers have to read both.
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_EQ(c, antes);
  EXPECT_TRUE(c.total.es_cero());  // not even recomputed
}

// -----------------------------------------------------------------------------
// Cancelling
// -----------------------------------------------------------------------------

TEST_F(OperacionesPartidas, AnularAvisaALaCocinaYGuarda) {
  // Article 1 goes to printer 3 through its kitchen category 5 from terminal 1.
  e.articulo(1);
  // The guard returned by bloquear is a temporary that lives until the end of this statement, so
  // the article is changed under the lock and the lock is free again on the next line.
  e.ctx.sistema.articulos->bloquear()->buscar(1)->cat_comandas = {modelo::Dispositivo::imp(5)};
  basedatos::ordenes::DireccionOrden regla;
  regla.origen = modelo::Origen::term(1);
  regla.categoria = 5;
  regla.destino = modelo::Dispositivo::imp(3);
  e.ctx.sistema.dir_ordenes->bloquear()->push_back(regla);
  modelo::anulaciones::TipoAnulacionPart razon;
  razon.id_tip_an_art = 2;
  razon.nom_tip_an_art = "Cliente";
  e.ctx.sistema.tipo_anulacion_art->bloquear()->insertar(2, razon);

  // The first two lines share article 1 but differ in price and multiplier, which shows that the
  // kitchen order merges lines regardless of price. The third stays unselected and must survive
  // untouched.
  c.partidas = {e.linea(1, "2", "10"), e.linea(1, "1", "5"), e.linea(1, "1", "7")};
  c.partidas[0].seleccionada = true;
  c.partidas[1].seleccionada = true;
  c.partidas[1].id_ord = "ENVIO-ANTERIOR";
  // One call cancels both selected lines under a single cancellation record, sends one order and
  // saves the account once.
  ASSERT_TRUE(anular_partidas(c, e.ctx, 2, "se quejó"));

  ASSERT_EQ(c.anulaciones.size(), 1u);
  const Anulacion& a = c.anulaciones.en(0).second;
  EXPECT_EQ(a.tipo, 2);
  EXPECT_EQ(a.motivo, "se quejó");
  for (int i : {0, 1}) {
    EXPECT_FALSE(c.partidas[i].activo);
    EXPECT_EQ(c.partidas[i].anulacion, a.id);
    EXPECT_FALSE(c.partidas[i].seleccionada);
  }
  EXPECT_EQ(c.partidas[0].id_ord, c.partidas[1].id_ord);
  // Both lines end up with the id of the cancellation order. The one sent earlier loses its
  // previous order id.
  EXPECT_NE(c.partidas[1].id_ord, "ENVIO-ANTERIOR");
  EXPECT_TRUE(c.partidas[2].activo);
  EXPECT_TRUE(c.partidas[2].id_ord.empty());
  EXPECT_EQ(c.total, D("7"));
  EXPECT_EQ(guardados_de("CTA"), 1u);

  auto ordenes = e.ctx.sistema.ordenes->copia();
  ASSERT_EQ(ordenes.size(), 1u);
  const auto& orden = ordenes.en(0).second;
  EXPECT_EQ(orden.titulo, "Anulación");
  EXPECT_EQ(orden.subtitulo, "Cliente: se quejó");
  EXPECT_EQ(orden.id_ord, c.partidas[0].id_ord);
  ASSERT_EQ(orden.partidas.size(), 1u);  // the two equal lines merged
  // The merged line adds up the multipliers of the cancelled lines, 2 + 1 = 3.
  EXPECT_EQ(orden.partidas[0].mult, D("3"));
  EXPECT_FALSE(orden.partidas[0].activo) << "the kitchen reads a cancellation by its lines";

  // A reason missing from the table is named "---".
  c.partidas[2].seleccionada = true;
  ASSERT_TRUE(anular_partidas(c, e.ctx, 9, "error"));
  EXPECT_EQ(e.ctx.sistema.ordenes->copia().en(1).second.subtitulo, "---: error");
  EXPECT_EQ(c.anulaciones.size(), 2u);
  // The third line was the last active one, worth 7, so cancelling it leaves nothing to add up.
  EXPECT_TRUE(c.total.es_cero());
}

// -----------------------------------------------------------------------------
// Discounts and service extras
// -----------------------------------------------------------------------------

TEST_F(OperacionesPartidas, MismoDescuentoDeLineaDosVeces) {
  c.partidas = {e.linea(1, "1", "100"), e.linea(2, "1", "50")};
  c.partidas[0].seleccionada = true;
  ASSERT_TRUE(agregar_descuento(c, e.ctx, de_linea("K1", 9, Perspectiva::Porc, "10")));
  // The value is compared as a number, so "10.0" equals "10". The selected line already has this
  // discount, so K2 is dropped: no second entry, no second share, and the amount stays at 10.
  ASSERT_TRUE(agregar_descuento(c, e.ctx, de_linea("K2", 9, Perspectiva::Porc, "10.0")));
  ASSERT_EQ(c.descuentos.size(), 1u);
  ASSERT_EQ(c.partidas[0].descuentos.size(), 1u);
  EXPECT_EQ(c.partidas[0].descuentos[0].id_trans, "K1");
  EXPECT_EQ(c.descuentos.buscar("K1")->monto, D("10"));

  // A second line later joins the first discount's key.
  c.partidas[0].seleccionada = false;
  // With only the second line selected, the first keeps its share as it was.
  c.partidas[1].seleccionada = true;
  // K3 never becomes an entry, because an equal discount is already on the account as K1. The
  // amount of K1 grows to 10 % of 100 plus 10 % of 50, that is 15, and the total is 150 - 15 =
  // 135.
  ASSERT_TRUE(agregar_descuento(c, e.ctx, de_linea("K3", 9, Perspectiva::Porc, "10")));
  EXPECT_EQ(c.descuentos.size(), 1u);
  ASSERT_EQ(c.partidas[1].descuentos.size(), 1u);
  EXPECT_EQ(c.partidas[1].descuentos[0].id_trans, "K1");
  EXPECT_EQ(c.descuentos.buscar("K1")->monto, D("15"));
  EXPECT_EQ(c.total, D("135"));
}

TEST_F(OperacionesPartidas, OtroValorDelMismoDescuentoReapuntaLasPartes) {
  c.partidas = {e.linea(1, "1", "100")};
  c.partidas[0].seleccionada = true;
  ASSERT_TRUE(agregar_descuento(c, e.ctx, de_linea("K1", 9, Perspectiva::Porc, "10")));
  // The catalogue id is again 9 but the value differs, so a second entry is created and the line's
  // share moves over to it. K1 stays in the table without any share and therefore computes to 0,
  // which leaves 100 - 30 = 70.
  ASSERT_TRUE(agregar_descuento(c, e.ctx, de_linea("K2", 9, Perspectiva::Monto, "30")));
  EXPECT_EQ(c.descuentos.size(), 2u);
  ASSERT_EQ(c.partidas[0].descuentos.size(), 1u);
  EXPECT_EQ(c.partidas[0].descuentos[0].id_trans, "K2");
  EXPECT_EQ(c.descuentos.buscar("K1")->monto, D("0"));
  EXPECT_EQ(c.descuentos.buscar("K2")->monto, D("30"));
  EXPECT_EQ(c.total, D("70"));
}

TEST_F(OperacionesPartidas, DescuentosSeGuardanSoloConTodoEnviado) {
  c.partidas = {e.linea(1, "1", "100")};
  // A type C discount applies to the whole account, so no line has to be selected: 10 % of 100
  // leaves 90.
  Descuento cuenta;
  cuenta.activo = true;
  cuenta.id_trans = "C1";
  cuenta.tipo = TipoDescuento::C;
  cuenta.persp = Perspectiva::Porc;
  cuenta.valor_persp = D("10");
  ASSERT_TRUE(agregar_descuento(c, e.ctx, cuenta));
  EXPECT_EQ(c.total, D("90"));
  // The only line has an empty order id, so it has not been sent yet. The totals change in memory
  // but the account is not saved.
  EXPECT_EQ(guardados_de("CTA"), 0u);
  ASSERT_TRUE(cancelar_descuento(c, e.ctx, "C1"));
  // A cancelled discount keeps its entry. It is marked inactive, respon_can is set, and it no
  // longer lowers the total.
  EXPECT_FALSE(c.descuentos.buscar("C1")->activo);
  EXPECT_TRUE(c.descuentos.buscar("C1")->respon_can);
  EXPECT_EQ(c.total, D("100"));
  EXPECT_EQ(guardados_de("CTA"), 0u);

  c.partidas[0].id_ord = "ORD";
  // An unknown key is not an error. The save still happens, because it depends on every line
  // having been sent and not on whether a discount was found.
  ASSERT_TRUE(cancelar_descuento(c, e.ctx, "no-existe"));
  EXPECT_EQ(guardados_de("CTA"), 1u);
  ASSERT_TRUE(agregar_descuento(c, e.ctx, cuenta));
  EXPECT_EQ(guardados_de("CTA"), 2u);

  // A failed save is reported and the change stays.
  e.fallar(true);
  // The cancellation is applied and the totals recomputed before the save is tried, so the error
  // concerns only the save. A caller must not take it to mean that the discount is still active.
  auto r = cancelar_descuento(c, e.ctx, "C1");
  ASSERT_FALSE(r);
  EXPECT_FALSE(c.descuentos.buscar("C1")->activo);
  EXPECT_EQ(c.total, D("100"));
}

TEST_F(OperacionesPartidas, ServiciosExtras) {
  e.articulo(50, "0.16", "0", 4);
  c.partidas = {e.linea(1, "1", "200")};
  c.partidas[0].id_ord = "ORD";
  modelo::servicios::ServExtra def;
  def.id_art = 50;
  def.persp = Perspectiva::Porc;
  def.valor_persp = D("10");
  // 10 % of the 200 line adds 20, giving 220. The 0.16 rate copied from the article is stored with
  // the extra but does not raise the total further. The line was already sent, so the account is
  // saved at once.
  ASSERT_TRUE(agregar_serv_extra(c, e.ctx, 3, def));
  ASSERT_EQ(c.servicios_extras.size(), 1u);
  // The key is generated inside the call, so it is read back here and kept for the cancellation
  // below.
  const std::string k = c.servicios_extras.en(0).first;
  const ServExtra sx = c.servicios_extras.en(0).second;
  EXPECT_TRUE(sx.activo);
  EXPECT_EQ(sx.id_srvex, 3);
  EXPECT_EQ(sx.id_med, 4);
  EXPECT_EQ(sx.tasas_imp.imp1, D("0.16"));
  EXPECT_EQ(c.total, D("220"));
  EXPECT_EQ(guardados_de("CTA"), 1u);

  def.id_art = 51;  // not in the catalogue: nothing added
  // A missing article is reported as success, so a caller can only tell from the number of extras
  // that nothing was added.
  ASSERT_TRUE(agregar_serv_extra(c, e.ctx, 4, def));
  EXPECT_EQ(c.servicios_extras.size(), 1u);

  ASSERT_TRUE(cancelar_serv_extra(c, e.ctx, k));
  EXPECT_FALSE(c.servicios_extras.buscar(k)->activo);
  EXPECT_TRUE(c.servicios_extras.buscar(k)->respon_can);
  EXPECT_EQ(c.total, D("200"));
}

TEST_F(OperacionesPartidas, DesbordamientoNoAplicaElDescuento) {
  c.partidas = {e.linea(1, "1", "79228162514264337593543950335")};
  // Computing the amounts first proves that the line fits on its own. The failure below can then
  // come only from adding the extra.
  ASSERT_TRUE(calcular_montos(c, e.ctx));
  modelo::servicios::ServExtra def;
  e.articulo(50);
  def.id_art = 50;
  def.persp = Perspectiva::Monto;
  def.valor_persp = D("1");
  const Cuenta antes = c;
  // The extra would add 1 to a total of 79228162514264337593543950335, which no longer fits.
  auto r = agregar_serv_extra(c, e.ctx, 3, def);
  ASSERT_FALSE(r);
  // The whole account is compared, so neither the new extra nor any half-updated amount may remain
  // after the failure.
  EXPECT_EQ(c, antes);
}

// -----------------------------------------------------------------------------
// The line of a line dialog
// -----------------------------------------------------------------------------

TEST_F(OperacionesPartidas, PartidaSeleccionadaNoOrdenada) {
  // The two texts are pinned to their wording first, so that the cases below can tell the errors
  // apart by comparing strings.
  const std::string t146(sistema::texto(e.ctx, 146));
  const std::string t34(sistema::texto(e.ctx, 34));
  ASSERT_EQ(t146, "Seleccione solo artículos no ordenados");
  ASSERT_EQ(t34, "Seleccione un artículo no ordenado");
  c.partidas = {e.linea(1, "1", "10"), e.linea(2, "1", "10"), e.linea(3, "1", "10")};
  c.partidas[2].id_ord = "ORD";
  struct Caso {
    std::vector<int> seleccion;
    std::string error;  // empty: the line is returned
  };
  // No selection, only the sent line, or a mix of sent and unsent lines all give text 146. Two
  // unsent lines give text 34, because the dialog works on a single line. Only the last case, one
  // unsent line, succeeds.
  for (const Caso& caso : {Caso{{}, t146}, Caso{{2}, t146}, Caso{{0, 2}, t146}, Caso{{0, 1}, t34}, Caso{{1}, ""}}) {
    // The flag is written on all three lines in each round, so no selection is left over from the
    // previous case.
    for (std::size_t i = 0; i < 3; ++i)
      c.partidas[i].seleccionada =
          std::find(caso.seleccion.begin(), caso.seleccion.end(), int(i)) != caso.seleccion.end();
    auto r = obt_partidas_sel_no_ordenadas(c, e.ctx, false);
    if (caso.error.empty()) {
      ASSERT_TRUE(r);
      // The result points into c.partidas and not to a copy, so changes made through it reach the
      // account. It is valid only while the vector is not resized.
      EXPECT_EQ(*r, &c.partidas[1]);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), caso.error);
    }
  }
  // With false as the last argument the five calls only return their errors, and nothing reaches
  // the message queue.
  EXPECT_TRUE(e.ctx.mensajes->copia().mensajes.empty());
  for (auto& p : c.partidas) p.seleccionada = false;
  // With true the same error is also queued for the screen, as a temporary message lasting 6000
  // ms.
  EXPECT_FALSE(obt_partidas_sel_no_ordenadas(c, e.ctx, true));
  auto cola = e.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(cola.size(), 1u);
  EXPECT_EQ(cola[0].texto, t146);
  EXPECT_TRUE(cola[0].temporal);
  EXPECT_EQ(cola[0].duracion_ms, 6000.0f);
}

// -----------------------------------------------------------------------------
// Moving lines
// -----------------------------------------------------------------------------

TEST_F(OperacionesPartidas, TrasladarLasSeleccionadas) {
  auto origen = nueva_cuenta(e.ctx, 1, 2);
  auto destino = nueva_cuenta(e.ctx, 2, 2);
  ASSERT_TRUE(origen && destino);
  {
    // The guard is confined to this block, so the origin is unlocked before trasladar_partidas
    // works on it.
    auto o = origen->cuenta->bloquear();
    o->partidas = {e.linea(1, "1", "10"), e.linea(2, "1", "20"), e.linea(3, "1", "30")};
    o->partidas[0].seleccionada = true;
    o->partidas[2].seleccionada = true;
    o->partidas[2].id_ord = "ORD";
    destino->cuenta->bloquear()->partidas = {e.linea(4, "1", "1")};
  }
  // The ids are read before the move, because afterwards these lines are no longer in the origin.
  const auto ids = std::vector<std::string>{origen->cuenta->copia().partidas[0].id,
                                            origen->cuenta->copia().partidas[2].id};
  const std::size_t antes = e.guardados().size();
  ASSERT_TRUE(trasladar_partidas(e.ctx, origen->cuenta, destino->cuenta));
  const Cuenta o = origen->cuenta->copia();
  const Cuenta d = destino->cuenta->copia();
  ASSERT_EQ(o.partidas.size(), 1u);
  EXPECT_EQ(o.total, D("20"));
  ASSERT_EQ(d.partidas.size(), 3u);
  // Moved lines keep their ids and are appended after the destination's own line, in their
  // original order.
  EXPECT_EQ(d.partidas[1].id, ids[0]);
  EXPECT_EQ(d.partidas[2].id, ids[1]);
  // A line already sent can be moved too, and it keeps its order id.
  EXPECT_EQ(d.partidas[2].id_ord, "ORD");
  EXPECT_TRUE(d.partidas[2].seleccionada);
  ASSERT_EQ(d.partidas[1].traslados.size(), 1u);
  // Each move leaves a record on the line naming the account it came from.
  EXPECT_EQ(d.partidas[1].traslados[0].id_c_org, o.id);
  // The destination's own 1 plus the moved 10 and 30. Both accounts are recomputed by the move.
  EXPECT_EQ(d.total, D("41"));
  EXPECT_EQ(d.indice_articulos.copia().size(), 3u);
  EXPECT_EQ(e.guardados().size(), antes + 2);
  // Creating the account saved it once and the move saved it again. The same holds for the
  // destination.
  EXPECT_EQ(guardados_de(o.id), 2u);
  EXPECT_EQ(guardados_de(d.id), 2u);
}

TEST_F(OperacionesPartidas, TrasladarALaMismaCuentaSeRechaza) {
  auto a = nueva_cuenta(e.ctx, 1, 1);
  ASSERT_TRUE(a);
  a->cuenta->bloquear()->partidas = {e.linea(1, "1", "10")};
  // The line is selected so that the refusal can come only from both accounts being the same, not
  // from an empty selection.
  a->cuenta->bloquear()->partidas[0].seleccionada = true;
  auto r = trasladar_partidas(e.ctx, a->cuenta, a->cuenta);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ERROR_TRASLADO_MISMA_CUENTA);
  EXPECT_EQ(a->cuenta->copia().partidas.size(), 1u);
}

TEST_F(OperacionesPartidas, TrasladosOpuestosNoSeBloquean) {
  auto a = nueva_cuenta(e.ctx, 1, 1);
  auto b = nueva_cuenta(e.ctx, 2, 1);
  ASSERT_TRUE(a && b);
  // Four selected lines go into each account. The guard c hides the fixture's account and is
  // released at the end of each round.
  for (auto* n : {&*a, &*b}) {
    auto c = n->cuenta->bloquear();
    for (int i = 0; i < 4; ++i) c->partidas.push_back(e.linea(1, "1", "1"));
    for (auto& p : c->partidas) p.seleccionada = true;
  }
  // A watchdog ends the run if the two movers ever wait on each other.
  std::atomic<bool> fin{false};
  std::thread vigia([&] {
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fin.load()) {
      if (std::chrono::steady_clock::now() > limite) {
        std::fputs("bloqueo mutuo en trasladar_partidas\n", stderr);
        // The stuck threads could never be joined, so the process ends at once without running
        // destructors.
        std::_Exit(3);
      }
      std::this_thread::yield();
    }
  });
  // After each move, whatever the source now holds is selected again, including lines the other
  // thread has just brought. The source may also be empty, and the move must still succeed. The
  // guard is released at the end of each round, before the next move takes its locks.
  auto mover = [&](const sistema::Parte<Cuenta>& de, const sistema::Parte<Cuenta>& a_) {
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(trasladar_partidas(e.ctx, de, a_));
      auto c = de->bloquear();
      for (auto& p : c->partidas) p.seleccionada = true;
    }
  };
  std::thread uno([&] { mover(a->cuenta, b->cuenta); });
  std::thread dos([&] { mover(b->cuenta, a->cuenta); });
  uno.join();
  dos.join();
  // Set only after both movers have joined. Any earlier, the watchdog would stop while a deadlock
  // was still possible.
  fin = true;
  vigia.join();
  // How the lines are split depends on timing, but the sum must stay at 4 + 4.
  EXPECT_EQ(a->cuenta->copia().partidas.size() + b->cuenta->copia().partidas.size(), 8u);
}

// -----------------------------------------------------------------------------
// Catalogue lookups
// -----------------------------------------------------------------------------

TEST_F(OperacionesPartidas, TiposDePagoYMarcadores) {
  modelo::catalogo::TipoPago t;
  t.id = 2;
  t.nom = "Tarjeta";
  t.tipo = modelo::ClasePago::L;
  e.ctx.sistema.tipos_pago->bloquear()->insertar(2, t);
  EXPECT_EQ(obt_tipo_pago(e.ctx, 2), t);
  EXPECT_FALSE(obt_tipo_pago(e.ctx, 3));
  EXPECT_EQ(obt_nom_catalogo(e.ctx, 2), "Tarjeta");
  EXPECT_EQ(obt_nom_catalogo(e.ctx, 3), "???");

  // The placeholders the screens show for an id the catalogue lacks.
  const auto tp = modelo::por_defecto<modelo::catalogo::TipoPago>();
  EXPECT_EQ(tp.nom, "---");
  EXPECT_EQ(tp.tipo_cambio, D("1"));
  EXPECT_EQ(tp.col_fnd, "#FFFFFF");
  EXPECT_FALSE(tp.appag);
  const auto mo = modelo::por_defecto<modelo::ambitos::ModoOrden>();
  EXPECT_EQ(mo.nom, "???");
  EXPECT_EQ(mo.col_txt, "#000000");
  EXPECT_FALSE(mo.activo);
}

}  // namespace
