// The kitchen order ticket on the virtual printer: the whole layout of one
// order, the daily numbers, marking and saving, the print log, a missing
// id, a failed send, and the indentation of nested modifiers.
#include "librerias/impresion_escpos/comanda.hpp"

#include <gtest/gtest.h>

#include "basedatos/ordenes.hpp"
#include "comun/impresion_prueba.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/vars.hpp"
#include "sistema/contexto.hpp"

namespace {

using namespace librerias::impresion_escpos;
using basedatos::ordenes::ArtGrup;
using basedatos::ordenes::Orden;
using basedatos::ordenes::SubArtGrup;
using prueba_impresion::D;
using prueba_impresion::Terminal;
using V = std::vector<std::string>;

// Amounts come in as text so that each test controls the trailing zeros, as in "1.000" or
// "2.0000", which the ticket must not show.
ArtGrup linea(std::int32_t tiempo, std::string_view mult, std::string_view cant, std::int32_t art, std::int32_t med,
              std::vector<std::string> notas = {}, std::vector<SubArtGrup> subs = {}) {
  ArtGrup a;
  a.tiempo = tiempo;
  a.mult = D(mult);
  a.cant = D(cant);
  a.id_art = art;
  a.med = med;
  a.notas = std::move(notas);
  a.sub_partidas = std::move(subs);
  return a;
}

// Builds an order with a fixed date, user and terminal, so the header rows can be compared as
// exact text. An ms of 0 means no table and leaves its name empty. Printer 3 and category 5
// together make the "3-5" key under which the daily number is kept.
Orden orden(std::string id_c, std::int32_t ms, std::vector<ArtGrup> partidas) {
  Orden o;
  o.id_ord = "S1";
  o.id_c = std::move(id_c);
  o.nom_c = "C12";
  o.mod_ord = 1;
  o.ms = ms;
  o.nom_ms = ms ? std::to_string(ms) : "";
  o.registro.fecha = {2025, 8, 12};
  o.registro.hora = {13, 5, 0, 0};
  o.registro.usu = 7;
  o.registro.trm = 1;
  o.tip_disp_cat = modelo::Dispositivo::imp(5);
  o.dispositivo = modelo::Dispositivo::imp(3);
  o.partidas = std::move(partidas);
  return o;
}

class Comanda : public ::testing::Test {
 protected:
  // Points the printer record at the virtual printer's own address, so a print goes through a real
  // connection. The catalogue is loaded first because the ticket looks up names for articles,
  // users, modes and categories by id.
  Comanda() : t("127.0.0.54") {
    t.catalogo();
    impresora.activo = true;
    impresora.id = 3;
    impresora.nom = "Cocina fría";
    impresora.metodo_com = modelo::MetodoCom::TcpIpv4;
    impresora.direccion = t.impresora->direccion();
    impresora.ancho_puntos = 576;
  }
  // Orders are printed by key, so a test has to store one here before calling imprimir_comanda.
  void guardar(const std::string& clave, Orden o) { t.ctx().sistema.ordenes->bloquear()->insertar(clave, std::move(o)); }
  // Dereferences the lookup directly, so the key must belong to a stored order.
  bool impreso(const std::string& clave) { return t.ctx().sistema.ordenes->bloquear()->buscar(clave)->fue_impreso; }
  V log() {
    V r;
    for (const auto& [_, l] : t.ctx().vireon->bloquear()->log) r.push_back(l);
    return r;
  }
  Terminal t;
  modelo::impresoras::Impresora impresora;
};

TEST_F(Comanda, UnaOrdenCompletaPorTiemposConNotasYModificadores) {
  const SubArtGrup queso{D("1"), 30, {"Extra"}, {}};
  const SubArtGrup sin_cebolla{D("-1"), 12, {}, {queso}};
  // The lines arrive with tiempo 2, 0, 1, 2 and print as 0, 1, 2, 2. The two with tiempo 2 keep
  // their arrival order, and tiempo 0 gets no heading. A quantity of 1 is left out, so the unknown
  // unit 99 never shows; 0.5 and 1234.5 appear with their units. The modifier of -1 prints as SIN.
  guardar("k1", orden("0001", 4,
                      {linea(2, "1", "1.000", 10, 1, {"Sin salsa"}, {sin_cebolla}), linea(0, "2.0000", "0.5", 30, 2),
                       linea(1, "1", "1234.5", 40, 1), linea(2, "3", "1", 40, 99)}));
  ASSERT_TRUE(imprimir_comanda(t.ctx(), impresora, {"k1"}));
  // Waits for the trace to arrive before reading it; ultima() would otherwise have nothing certain
  // to return.
  ASSERT_TRUE(t.esperar_trazas(1));
  EXPECT_EQ(t.ultima(), (V{"L",
                           "P|Cocina:  1|20|0|0",
                           "C|53:Comedor:23:0:1|47:Mesa: 4:22:2:1",
                           "L",
                           "C|2:Cuenta::14:0:0|4:C12:16:0:0|3:0001:9:2:0",
                           "C|2:Usuario::14:0:0|7:ANA:16:0:0",
                           "C|2:Fecha::14:0:0|7:12 Ago 2025  1:05 PM:16:0:0",
                           "L",
                           "C|14:2:22:2:1|86:Queso (0.5kg):20:0:0",
                           "E0.2",
                           "P|Tiempo 1|22|0|1",
                           "C|14:1:22:2:1|86:Refresco (1,234.5pz):20:0:0",
                           "E0.2",
                           "P|Tiempo 2|22|0|1",
                           "C|14:1:22:2:1|86:Tacos:20:0:0",
                           "C|22:*:18:2:0|78:Sin salsa:18:0:0",
                           "C|22:•:18:2:0|78:SIN Cebolla:18:0:0",
                           "C|27:•:18:2:0|73:Queso:18:0:0",
                           "C|32:*:18:2:0|68:Extra:18:0:0",
                           "E0.2",
                           "C|14:3:22:2:1|86:Refresco:20:0:0",
                           "E0.2",
                           "L",
                           "E0.5",
                           "X"}));
  EXPECT_TRUE(t.trazas().back().enviado);
  EXPECT_TRUE(impreso("k1"));
  // The cut is counted on the printer's side, so the whole stream must have arrived before the
  // totals are compared.
  ASSERT_TRUE(t.impresora->esperar_flujos(1, std::chrono::seconds(10)));
  EXPECT_EQ(t.impresora->cuentas().cortes, 1u);
  EXPECT_EQ(t.impresora->cuentas().errores, 0u);
}

TEST_F(Comanda, SinMesaSinLineasYConTitulos) {
  Orden o = orden("0002", 0, {});
  o.titulo = "CANCELACIÓN";
  o.subtitulo = "Error: de captura";
  o.registro.trm = 9;  // no such terminal
  o.registro.usu = 0;
  o.mod_ord = 77;      // no such mode
  o.tip_disp_cat = modelo::Dispositivo::imp(6);  // no such category
  guardar("k2", o);
  ASSERT_TRUE(imprimir_comanda(t.ctx(), impresora, {"k2"}));
  ASSERT_TRUE(t.esperar_trazas(1));
  EXPECT_EQ(t.ultima(), (V{"L", "P|:  1|20|0|0", "P|CANCELACIÓN|28|0|1", "P|Error: de captura|20|0|0",
                           "C|53:???:23:0:1|47:???:20:2:0", "L", "C|2:Cuenta::14:0:0|4:C12:16:0:0|3:0002:9:2:0",
                           "C|2:Usuario::14:0:0|7:SIS:16:0:0", "C|2:Fecha::14:0:0|7:12 Ago 2025  1:05 PM:16:0:0", "L",
                           "L", "E0.5", "X"}));
}

TEST_F(Comanda, NumerosDelDiaMarcasGuardadosYBitacora) {
  guardar("k1", orden("0001", 4, {linea(0, "1", "1", 10, 1)}));
  guardar("k3", orden("0003", 4, {linea(0, "1", "1", 40, 1)}));
  // The missing id in the middle is logged as OK and skipped. It uses up no daily number, so k3
  // gets 2 rather than 3, and it leaves neither a trace nor a saved file.
  ASSERT_TRUE(imprimir_comanda(t.ctx(), impresora, {"k1", "falta", "k3"}));
  ASSERT_TRUE(t.esperar_trazas(2));
  const auto trazas = t.trazas();
  ASSERT_EQ(trazas.size(), 2u);
  EXPECT_EQ(prueba_impresion::describir(trazas[0])[1], "P|Cocina:  1|20|0|0");
  EXPECT_EQ(prueba_impresion::describir(trazas[1])[1], "P|Cocina:  2|20|0|0");
  EXPECT_EQ(*t.ctx().sistema.vars->bloquear()->folio_diario_ordenes_imp.buscar("3-5"), 2u);
  EXPECT_TRUE(impreso("k1"));
  EXPECT_TRUE(impreso("k3"));
  const auto g = t.guardados();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].tipo, modelo::TipoArchivoLocal::Ordenes);
  EXPECT_EQ(g[0].clave, "k1");
  EXPECT_NE(g[0].json.find("true"), std::string::npos);
  EXPECT_EQ(g[1].clave, "k3");
  // This line is logged once per ticket sent, between the start and the marking, which fixes the
  // order: send first, mark after.
  const std::string envio = "Imprimiendo en TCP/IPv4 -> \"" + t.impresora->direccion() + "\"";
  EXPECT_EQ(log(), (V{"TCP/IPv4: k1: Imprimiendo Comanda...", envio, "TCP/IPv4: k1: Marcando", "TCP/IPv4: k1: OK",
                      "TCP/IPv4: falta: Imprimiendo Comanda...", "TCP/IPv4: falta: OK",
                      "TCP/IPv4: k3: Imprimiendo Comanda...", envio, "TCP/IPv4: k3: Marcando", "TCP/IPv4: k3: OK"}));
}

TEST_F(Comanda, UnEnvioFallidoDejaLaOrdenSinMarcarYDetiene) {
  guardar("k1", orden("0001", 4, {linea(0, "1", "1", 10, 1)}));
  guardar("k3", orden("0003", 4, {linea(0, "1", "1", 40, 1)}));
  // A second virtual printer, in closed mode and on another address, makes the connection fail
  // while the fixture's own printer stays up.
  impresora_virtual::Opciones o;
  o.ip = "127.0.0.55";
  o.modo = impresora_virtual::Modo::Cerrada;
  auto cerrada = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(cerrada);
  impresora.direccion = (*cerrada)->direccion();
  auto r = imprimir_comanda(t.ctx(), impresora, {"k1", "k3"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Conexión fallida")) << r.error();
  EXPECT_FALSE(impreso("k1"));
  EXPECT_FALSE(impreso("k3"));
  EXPECT_TRUE(t.guardados().empty());
  // One trace means the first ticket was laid out and tried, and k3 was never started after the
  // failure.
  EXPECT_EQ(t.trazas().size(), 1u);
  EXPECT_TRUE(t.avisos().empty());  // kitchen tickets send without toasts
  // The number was taken before the send: the next try gets a new one.
  EXPECT_EQ(*t.ctx().sistema.vars->bloquear()->folio_diario_ordenes_imp.buscar("3-5"), 1u);
  // The log ends at the send, with neither the marking nor the OK line for k1.
  EXPECT_EQ(log(), (V{"TCP/IPv4: k1: Imprimiendo Comanda...",
                      "Imprimiendo en TCP/IPv4 -> \"" + (*cerrada)->direccion() + "\""}));
}

// By the time the save fails the paper is already out, so the call still succeeds and the order
// stays marked in memory, which avoids a second ticket. The failure reaches the user as a red
// notice.
TEST_F(Comanda, UnGuardadoFallidoSeMuestraYLaOrdenQuedaMarcada) {
  guardar("k1", orden("0001", 4, {linea(0, "1", "1", 10, 1)}));
  t.fallar_guardados(true);
  ASSERT_TRUE(imprimir_comanda(t.ctx(), impresora, {"k1"}));
  EXPECT_TRUE(impreso("k1"));
  const auto avisos = t.avisos();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_NE(avisos[0].texto.find(sistema::prueba::FALLA_PRUEBA), std::string::npos);
  EXPECT_EQ(avisos[0].color, mensajes::kRojo);
  EXPECT_EQ(log().back(), "TCP/IPv4: k1: OK");
}

TEST_F(Comanda, LaSangriaDeLosModificadoresTopaEn60) {
  SubArtGrup hoja{D("1"), 40, {"n"}, {}};
  // Each turn wraps the previous modifier in a new one, giving 14 levels, with the note on the
  // innermost. That makes 15 rows in all.
  for (int i = 0; i < 13; ++i) hoja = SubArtGrup{D("1"), 40, {}, {hoja}};
  // This document is only laid out and inspected through its trace; nothing is sent to the
  // address.
  auto doc = ImpresionEscpos::nueva(modelo::MetodoCom::TcpIpv4, "127.0.0.1", 576, 1);
  imprimir_notas_y_subpartidas(t.ctx(), doc, {}, {hoja}, 0);
  std::vector<std::uint32_t> primeras;
  for (const auto& e : doc.traza().elementos) {
    ASSERT_EQ(e.celdas.size(), 2u);
    EXPECT_EQ(e.celdas[0].w + e.celdas[1].w, 100u);
    primeras.push_back(e.celdas[0].w);
  }
  // The first cell is 22 plus 5 per level, with the added part held at 60. Level 12 reaches 22 +
  // 60 = 82, and the last modifier and its note stay there. Without the cap the text cell would
  // keep shrinking, from 18 down to 8 by the note.
  EXPECT_EQ(primeras, (std::vector<std::uint32_t>{22, 27, 32, 37, 42, 47, 52, 57, 62, 67, 72, 77, 82, 82, 82}));
}

}  // namespace
