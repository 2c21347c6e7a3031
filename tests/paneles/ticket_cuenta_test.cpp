// The account ticket from top to cut: one whole open ticket, then the
// blocks that depend on the account's state, country, data, lines,
// discounts, currencies, payments, taxes, staff and options.
#include <gtest/gtest.h>

#include "sistema/textos.hpp"
#include "ticket_apoyo.hpp"

namespace ticket_cuenta_test {

using namespace ticket_prueba;
using modelo::ClasePago;
using modelo::Pais;
using modelo::TipoDescuento;
using prueba_impresion::contiene;
using prueba_impresion::contiene_en_orden;

// Each TEST_F gets a fresh fixture, so a printer or language set through t does not carry over to
// the next test's Terminal. The catalogue is loaded up front because lines hold only ids, while
// the expected rows carry names: article 10 prints as Tacos and user 7 as ANA.
class TicketCuenta : public ::testing::Test {
 protected:
  TicketCuenta() : t("127.0.0.72") { t.catalogo(); }
  // For tickets that must print and be sent; cases that expect an error call imprimir directly.
  // Account and options are taken by value, so a test can alter the same ones and print again.
  V ticket(Cuenta c, modelo::config::ConfiguracionTicket cfg = {}, Pais pais = Pais::MEX) {
    auto r = imprimir(t, std::move(c), std::move(cfg), pais);
    EXPECT_TRUE(r.resultado) << (r.resultado ? "" : r.resultado.error());
    if (r.resultado) {
      EXPECT_EQ(*r.resultado, imp::Entrega::Enviado);
    }
    return r.elementos;
  }
  Terminal t;
};

TEST_F(TicketCuenta, UnaCuentaAbiertaCompleta) {
  // The leading numbers of the cells in a C row add up to 100, as in 12 + 52 + 15 + 21. The USD
  // row is 50 / 17.5 = 2.857, shown as 2.86. Comparing the entire vector also fixes the order, the
  // blank spaces and the absence of rows for folio, table, payments and taxes.
  EXPECT_EQ(ticket(cuenta()), (V{"P|Tacos Don Ruiz|22|1|1",
                                 "E1",
                                 "P|Ruiz y Asociados SA|14|1|0",
                                 "P|RFC: RAS010101AAA|14|1|0",
                                 "P|Sucursal: Centro|14|1|0",
                                 "E0.6",
                                 "P|CUENTA ABIERTA|20|1|1",
                                 "E0.6",
                                 "C|26:Cuenta::14:0:0|49:C-001:18:0:1|25:12 Ago 2025:14:2:0",
                                 "P|12:30|14|2|0",
                                 "C|26:Nombre::14:0:0|74:C12:14:0:0",
                                 "C|26:Cliente::14:0:0|74:---:14:0:0",
                                 "E0.6",
                                 "E0.5",
                                 "C|12:Cant:11:1:0|52:Artículos:11:0:0|15:P.U.:11:2:0|21:Monto:11:2:0",
                                 "L",
                                 "C|12:2:14:2:0|52:Tacos:14:0:0|15:25:14:2:0|21:50:14:2:0",
                                 "L",
                                 "C|66:Total:20:2:1|34:50:20:2:1",
                                 "C|66:Total USD (x17.5 MXN):14:2:0|34:2.86:14:2:0",
                                 "E0.6",
                                 "E0.6",
                                 "P|Le atendió:  ANA|14|0|0",
                                 "P|Impresión no. 1  •  12 Ago 2025  12:00  •  ANA|14|0|0",
                                 "P|Importes expresados en MXN|14|0|0",
                                 "E0.6",
                                 "E0.5",
                                 "X"}));
}

TEST_F(TicketCuenta, EstadoFolioYPais) {
  Cuenta c = cuenta();
  cerrar(c);
  auto v = ticket(c);
  // Once closed, the heading takes the closing stamp, 13 Aug at 13:15, in place of the opening
  // one, 12 Aug at 12:30, and the folio row appears with the name of the closing terminal.
  EXPECT_TRUE(contiene_en_orden(v, {"P|CUENTA CERRADA|20|1|1", "C|26:Cuenta::14:0:0|49:C-001:18:0:1|25:13 Ago 2025:14:2:0",
                                    "P|13:15|14|2|0", "C|26:Folio::14:0:0|74:5 - Caja 1:14:0:0"}));
  c.respon_cierre->trm = 9;
  EXPECT_TRUE(contiene(ticket(c), "C|26:Folio::14:0:0|74:5 - ???:14:0:0"));

  // Costa Rica: the electronic titles instead of the state, no folio row.
  c.cli = "1";
  v = ticket(c, {}, Pais::CRI);
  EXPECT_TRUE(contiene_en_orden(v, {"P|Cédula: RAS010101AAA|14|1|0", "E0.6", "P|Tiquete Electrónico|14|1|0",
                                    "P|Versión XML: 4.3|14|1|0", "E0.6"}));
  EXPECT_FALSE(contiene(v, "P|CUENTA CERRADA|20|1|1"));
  EXPECT_TRUE(std::none_of(v.begin(), v.end(), [](const std::string& s) { return s.starts_with("C|26:Folio:"); }));
  EXPECT_TRUE(contiene_en_orden(v, {"P|Autorizado mediante resolución|14|1|0", "P|N. DGT-R-033-2019|14|1|0",
                                    "P|20-06-2019 08:25|14|1|0"}));
  // The customer id picks the title: C1 gives an invoice, while 1 gave a tiquete above.
  c.cli = "C1";
  EXPECT_TRUE(contiene(ticket(c, {}, Pais::CRI), "P|Factura Electrónica|14|1|0"));
  // An open account in Costa Rica keeps the plain title.
  EXPECT_TRUE(contiene(ticket(cuenta(), {}, Pais::CRI), "P|CUENTA ABIERTA|20|1|1"));
}

TEST_F(TicketCuenta, LogoIdentidadYOpciones) {
  modelo::config::ConfiguracionTicket cfg;
  cfg.logo = "0";
  cfg.enca = "Bienvenidos";
  cfg.ocultar_razon_social = true;
  auto v = ticket(cuenta(), cfg);
  EXPECT_EQ(v[0], "P|Tacos Don Ruiz|22|1|1");
  EXPECT_FALSE(contiene(v, "P|Ruiz y Asociados SA|14|1|0"));
  EXPECT_TRUE(contiene_en_orden(v, {"P|Sucursal: Centro|14|1|0", "P|Bienvenidos|14|1|0"}));
  // A logo file that is missing: only the space, no trade name.
  cfg.logo = "no_hay.png";
  v = ticket(cuenta(), cfg);
  // The picture is requested and traced although the file does not exist, and ticket() still
  // expects Enviado: a missing logo does not stop the print.
  EXPECT_EQ(v[0], "Ino_hay.png");
  EXPECT_EQ(v[1], "E1");
  EXPECT_FALSE(contiene(v, "P|Tacos Don Ruiz|22|1|1"));
  // A file that is not a picture: nothing sent.
  std::ofstream(t.dir / "data" / "p" / "tick" / "roto.png") << "x";
  cfg.logo = "roto.png";
  // A file that exists but cannot be read as a picture is an error, unlike a missing one, so this
  // goes through imprimir, which does not demand success.
  auto r = imprimir(t, cuenta(), cfg);
  ASSERT_FALSE(r.resultado);
  EXPECT_TRUE(r.resultado.error().starts_with("No se pudo leer")) << r.resultado.error();
  EXPECT_FALSE(t.trazas().back().enviado);
}

TEST_F(TicketCuenta, DatosDeLaCuenta) {
  Cuenta c = cuenta();
  c.cli = "C1";
  c.ms = 4;
  c.nom_ms = "Terraza 4";
  c.num_comensales = 3;
  modelo::config::ConfiguracionTicket cfg;
  // Customer notes are printed on request: the same account without this option has no such row.
  cfg.mostrar_notas_cliente = true;
  EXPECT_TRUE(contiene_en_orden(ticket(c, cfg), {"C|26:Nombre::14:0:0|74:C12:14:0:0",
                                                 "C|26:Cliente::14:0:0|74:Juan Pérez:14:0:0",
                                                 "C|26:Notas::14:0:0|74:Sin picante:14:0:0",
                                                 "C|26:Mesa::14:0:0|37:Terraza 4:14:0:0|37:Comensales: 3:14:2:0"}));
  EXPECT_FALSE(contiene(ticket(c), "C|26:Notas::14:0:0|74:Sin picante:14:0:0"));
  // The table number decides, not its name: nom_ms is still set, yet with ms 0 the guest count
  // moves to a row of its own. With one guest that row is dropped.
  c.ms = 0;
  EXPECT_TRUE(contiene(ticket(c), "C|26:Comensales::14:0:0|74:3:14:0:0"));
  c.num_comensales = 1;
  EXPECT_FALSE(contiene(ticket(c), "C|26:Comensales::14:0:0|74:1:14:0:0"));

  // An app account: its own rows, then the catalogue's customer row.
  c.precuenta = basedatos::cuentas::Precuenta{};
  c.precuenta->nom_appex = "Pidelo";
  c.precuenta->nom_c = "A-77";
  c.precuenta->nom_cli = "Luisa";
  c.precuenta->fecha_creado = {{2025, 8, 12}, {11, 5, 0, 0}};
  c.precuenta->notas = "Tocar timbre";
  // With no customer id the catalogue row prints ---, while the name in the app order still has
  // its own row. The order's notes print too, though the default options withhold the catalogue
  // customer's notes.
  c.cli = "";
  const auto v = ticket(c);
  EXPECT_TRUE(contiene_en_orden(v, {"C|26:Aplicación::14:0:0|74:Pidelo:14:0:1", "C|26:Orden::14:0:0|74:A-77:14:0:1",
                                    "C|26:Fecha::14:0:0|74:12 Ago 2025  11:05:14:0:0",
                                    "C|26:Cliente::14:0:0|74:Luisa:14:0:0", "C|26:Notas::14:0:0|74:Tocar timbre:14:0:0",
                                    "C|26:Cliente::14:0:0|74:---:14:0:0"}));
  EXPECT_FALSE(contiene(v, "C|26:Nombre::14:0:0|74:C12:14:0:0"));
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& s) { return s.find("Dirección") != s.npos; }));
}

TEST_F(TicketCuenta, LineasAgrupadasCantidadesYCodigos) {
  Cuenta c = cuenta();
  // The first two lines merge into 2 for 50: 25 equals 25.00 as a number, the notes match once
  // their order is ignored, and the different users do not matter. The third has another note and
  // stays apart. Article 30 is half a unit, 180 x 0.5 = 90, and shows its measure after the name.
  c.partidas = {linea(10, "1", "25", "25", 7, {"b", "a"}), linea(10, "1", "25.00", "25", 8, {"a", "b"}),
                linea(10, "1", "25", "25", 7, {"c"}), linea(30, "1", "180", "90", 7, {}, {}, "0.5", 2),
                linea(40, "1", "20", "20", 9), linea(40, "1", "20", "20", 7)};
  c.partidas[4].activo = false;  // cancelled: not printed and not staff
  modelo::config::ConfiguracionTicket cfg;
  cfg.mostrar_unidad_de_medida = true;
  const auto v = ticket(c, cfg);
  EXPECT_TRUE(contiene_en_orden(v, {"C|12:2:14:2:0|52:pz  Tacos:14:0:0|15:25:14:2:0|21:50:14:2:0",
                                    "C|20:•:12:2:0|57:a:12:0:0|23::12:0:0", "C|20:•:12:2:0|57:b:12:0:0|23::12:0:0",
                                    "C|12:1:14:2:0|52:pz  Tacos:14:0:0|15:25:14:2:0|21:25:14:2:0",
                                    "C|20:•:12:2:0|57:c:12:0:0|23::12:0:0",
                                    "C|12:1:14:2:0|52:Queso (0.5kg):14:0:0|15:180:14:2:0|21:90:14:2:0",
                                    "C|15::10:0:0|62:Q-30:10:0:2|23::10:0:0",
                                    "C|12:1:14:2:0|52:pz  Refresco:14:0:0|15:20:14:2:0|21:20:14:2:0"}));
  EXPECT_TRUE(contiene_en_orden(v, {"P|Aperturó:  ANA|14|0|0", "P|Ordenó:  ANA, BETO|14|0|0"}));

  // Only cancelled lines: the error, nothing sent.
  for (auto& p : c.partidas) p.activo = false;
  auto r = imprimir(t, c);
  ASSERT_FALSE(r.resultado);
  EXPECT_EQ(r.resultado.error(), "La cuenta no tiene artículos");
  EXPECT_FALSE(t.trazas().back().enviado);
}

TEST_F(TicketCuenta, OtroIdiomaTraduceLasColumnas) {
  // The language has to be set before printing, because imprimir hands the job a clone of this
  // context.
  t.ctx().idioma->poner(sistema::IDIOMA_INGLES);
  EXPECT_TRUE(contiene(ticket(cuenta()), "C|12:Qty:11:1:0|52:Items:11:0:0|15:Price:11:2:0|21:Amount:11:2:0"));
}

TEST_F(TicketCuenta, DescuentosDeCuentaYServiciosExtras) {
  Cuenta c = cuenta();
  // The first Sub total is 100 - 10 = 90, after desc_indv, and the second is 90 - 12.50 = 77.5,
  // after desc_glob. The second comes from the account's sums and not from adding up the discount
  // rows, and Total prints c.total as stored.
  c.subtotal = D("100");
  c.desc_indv = D("10");
  c.desc_glob = D("12.50");
  c.total = D("97.5");
  c.descuentos.insertar("a", descuento("a", 1, "Manual", "Cliente frecuente", TipoDescuento::C, "12.50"));
  // A stored amount of -3 prints as -3, just as 12.50 prints as -12.5: the row shows the size of
  // the discount behind one minus sign. This one is labelled by its name, whereas the discount
  // with id 1 is labelled by its description.
  c.descuentos.insertar("b", descuento("b", 7, "Cumpleaños", "ignorado", TipoDescuento::C, "-3"));
  c.descuentos.insertar("c", descuento("c", 8, "Línea", "", TipoDescuento::I, "10"));
  c.descuentos.insertar("d", descuento("d", 9, "Anulado", "", TipoDescuento::C, "1", false));
  basedatos::cuentas::ServExtra s;
  s.activo = true;
  s.id_art = 40;
  s.montos.total = D("10");
  c.servicios_extras.insertar("s1", s);
  s.activo = false;
  c.servicios_extras.insertar("s2", s);
  const auto v = ticket(c);
  EXPECT_TRUE(contiene_en_orden(v, {"L", "C|66:Sub total:14:2:0|34:90:14:2:0",
                                    "C|66:Cliente frecuente:14:2:0|34:-12.5:14:2:0",
                                    "C|66:Cumpleaños:14:2:0|34:-3:14:2:0", "C|66:Sub total:14:2:0|34:77.5:14:2:0",
                                    "C|66:Refresco:14:2:0|34:+10:14:2:0", "C|66:Total:20:2:1|34:97.5:20:2:1"}));
  // The plus sign marks extra services, so a count of one proves that the inactive s2 printed
  // nothing.
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](const std::string& e) { return e.find(":+") != e.npos; }), 1);
  EXPECT_FALSE(contiene(v, "C|66:Anulado:14:2:0|34:-1:14:2:0"));
}

TEST_F(TicketCuenta, PagosYSaldo) {
  // Payments get the keys p1, p2 and so on in the order given. The paid amount is passed in
  // separately, while the tip total is summed here from payments in state A, so a cancelled one
  // adds nothing.
  const auto con_pagos = [](std::vector<Pago> pagos, std::string_view pagado) {
    Cuenta c = cuenta();
    int i = 0;
    for (auto& p : pagos) c.pagos.insertar("p" + std::to_string(++i), std::move(p));
    c.monto_pagado = D(pagado);
    for (const auto& [_, p] : c.pagos)
      if (p.estado == modelo::EstadoPago::A) c.monto_prop = c.monto_prop.sumar(p.prop).value();
    return c;
  };
  const std::string cabeza = "C|62:Pagos:11:0:0|16::11:0:0|22:Monto:11:2:0";
  // No payment: no header and no balance, though 50 is due.
  auto v = ticket(cuenta());
  EXPECT_FALSE(contiene(v, cabeza));
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.find("Saldo") != e.npos; }));

  // Paid in full, a logical card payment: its row only, no balance.
  v = ticket(con_pagos({pago(2, "50", "MXN", "1", ClasePago::L)}, "50"));
  EXPECT_TRUE(contiene_en_orden(v, {"E0.5", cabeza, "L", "C|4::14:0:0|76:Tarjeta:14:0:0|20:50:14:2:0", "L", "E0.6"}));
  // A peso payment of class L shows no Recibido row; the cash payments below, of class F, do.
  EXPECT_FALSE(contiene(v, "C|8::14:0:0|34:Recibido:14:0:0|18:50:14:2:0|40::14:0:0"));

  // Overpaid in cash with change 0: "Recibido" and "Cambio" all the same.
  v = ticket(con_pagos({pago(1, "60")}, "60"));
  EXPECT_TRUE(contiene_en_orden(v, {"C|4::14:0:0|76:Efectivo:14:0:0|20:60:14:2:0",
                                    "C|8::14:0:0|34:Recibido:14:0:0|18:60:14:2:0|40::14:0:0",
                                    "C|8::14:0:0|34:Cambio:14:0:0|18:0:14:2:0|40::14:0:0", "L", "E0.5",
                                    "C|66:Saldo sobrante:20:2:1|34:10:20:2:1", "E0.5"}));

  // Partly paid, with a tip on one payment and none on the other, and a
  // cancelled payment that prints no row.
  auto cancelado = pago(1, "999");
  cancelado.estado = modelo::EstadoPago::C;
  // What was received is sale, tip and change together: 20 + 5 + 0.50 = 25.5.
  auto con_propina = pago(1, "20", "MXN", "1", ClasePago::F, "5", "0.50");
  con_propina.refer = "mesa 4";
  // The 30 paid is 20 + 10 without the tip, so 50 - 30 = 20 is still due. One tip is enough to
  // give the header its Propina column, yet the payment without a tip keeps a single amount.
  v = ticket(con_pagos({con_propina, pago(2, "10", "MXN", "1", ClasePago::L), cancelado}, "30"));
  EXPECT_TRUE(contiene_en_orden(v, {"C|62:Pagos:11:0:0|16:Propina:11:2:0|22:Consumo:11:2:0", "L",
                                    "C|4::14:0:0|58:Efectivo (mesa 4):14:0:0|16:5:14:2:0|22:20:14:2:0",
                                    "C|8::14:0:0|34:Recibido:14:0:0|18:25.5:14:2:0|40::14:0:0",
                                    "C|8::14:0:0|34:Cambio:14:0:0|18:0.5:14:2:0|40::14:0:0",
                                    "C|4::14:0:0|76:Tarjeta:14:0:0|20:10:14:2:0", "L",
                                    "C|66:Saldo Pendiente:20:2:1|34:20:20:2:1"}));
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.find("999") != e.npos; }));

  // Only a cancelled payment: the header and the balance still appear.
  v = ticket(con_pagos({cancelado}, "0"));
  EXPECT_TRUE(contiene_en_orden(v, {cabeza, "L", "L", "E0.5", "C|66:Saldo Pendiente:20:2:1|34:50:20:2:1"}));
}

TEST_F(TicketCuenta, MonedasExtranjeras) {
  Cuenta c = cuenta();
  c.pagos.insertar("p1", pago(3, "35", "USD", "17.5", ClasePago::F, "0", "5"));
  // Class L in pesos has no Recibido row, but this payment has one because it was made in another
  // currency.
  c.pagos.insertar("p2", pago(4, "18", "USD", "18", ClasePago::L));
  c.pagos.insertar("p3", pago(5, "10", "EUR", "0", ClasePago::F));
  // The three sales add up to 35 + 18 + 10 = 63, which is 13 more than the total of 50.
  c.monto_pagado = D("63");
  const auto v = ticket(c);
  // One conversion row per foreign currency, at the first type's rate; none at rate 0.
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](const std::string& e) { return e.find("Total USD") != e.npos; }), 1);
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.find("Total EUR") != e.npos; }));
  EXPECT_TRUE(contiene_en_orden(
      v, {"C|4::14:0:0|76:Dólares:14:0:0|20:35:14:2:0", "C|8::14:0:0|34:Recibido:14:0:0|18:2:14:2:0|40:USD:14:0:0",
          "C|8::14:0:0|34:Conversión:14:0:0|18:40:14:2:0|40:MXN:14:0:0",
          "C|8::14:0:0|34:Cambio:14:0:0|18:5:14:2:0|40:MXN:14:0:0", "C|4::14:0:0|76:Dólar 2:14:0:0|20:18:14:2:0",
          "C|8::14:0:0|34:Recibido:14:0:0|18:1:14:2:0|40:USD:14:0:0", "C|4::14:0:0|76:Euros:14:0:0|20:10:14:2:0",
          "C|8::14:0:0|34:Recibido:14:0:0|18:???:14:2:0|40:EUR:14:0:0",
          "C|8::14:0:0|34:Conversión:14:0:0|18:10:14:2:0|40:MXN:14:0:0", "L",
          "C|66:Saldo sobrante:20:2:1|34:13:20:2:1"}));
}

TEST_F(TicketCuenta, ImpuestosConDosDecimales) {
  Cuenta c = cuenta();
  c.total = D("116");
  c.imp1 = D("16");
  c.imp2 = D("2.345");
  auto v = ticket(c);
  EXPECT_TRUE(contiene(v, "C|66:Total:20:2:1|34:116:20:2:1"));
  // Taxes keep two decimals, so 16 prints as 16.00, where the total prints as plain 116. The tie
  // 2.345 is expected as 2.34, not 2.35: it goes to the even digit.
  EXPECT_TRUE(contiene_en_orden(v, {"E0.6", "P|I.V.A. (Incluido):  16.00|14|0|0", "P|I.E.P.S. (Incluido):  2.34|14|0|0",
                                    "E0.5", "P|Le atendió:  ANA|14|0|0"}));
  // For Guatemala the second tax has no label, and --- takes its place while the amount still
  // prints.
  EXPECT_TRUE(contiene(ticket(c, {}, Pais::GTM), "P|--- (Incluido):  2.34|14|0|0"));
  modelo::config::ConfiguracionTicket cfg;
  cfg.ocultar_impuestos = true;
  v = ticket(c, cfg);
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.find("Incluido") != e.npos; }));
  EXPECT_TRUE(contiene_en_orden(v, {"E0.6", "E0.6", "P|Le atendió:  ANA|14|0|0"}));
}

TEST_F(TicketCuenta, PersonalDeLaCuenta) {
  Cuenta c = cuenta();
  // User 7 opened the account, took the order and closed it, so a single row covers all three and
  // Cerró is left out.
  cerrar(c, 7);
  auto v = ticket(c);
  EXPECT_TRUE(contiene(v, "P|Le atendió:  ANA|14|0|0"));
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.starts_with("P|Cerró"); }));
  cerrar(c, 8);
  EXPECT_TRUE(contiene_en_orden(ticket(c), {"P|Le atendió:  ANA|14|0|0", "P|Cerró:  BETO|14|0|0"}));
  // User 0 shows as SIS. With a second person ordering, the roles are listed one by one, so ANA
  // also gets a Cerró row although the same user opened the account.
  c.partidas.push_back(linea(40, "1", "20", "20", 0));
  cerrar(c, 7);
  EXPECT_TRUE(contiene_en_orden(ticket(c), {"P|Aperturó:  ANA|14|0|0", "P|Ordenó:  ANA, SIS|14|0|0",
                                            "P|Cerró:  ANA|14|0|0"}));
}

TEST_F(TicketCuenta, CodigoDireccionesFacturacionYPie) {
  modelo::config::ConfiguracionTicket cfg;
  cfg.mostrar_codigo_barras_id_c = true;
  cfg.dir_cntrb = "Av. Reforma 1";
  cfg.dir_suc = "Calle 5";
  cfg.url_fact = "https://factura.example";
  cfg.mostrar_qr_facturacion = true;
  cfg.mostrar_leyenda_facturacion = true;
  cfg.pie = "Gracias";
  // An open account prints no invoicing block.
  auto v = ticket(cuenta(), cfg);
  EXPECT_TRUE(contiene_en_orden(v, {"P|Importes expresados en MXN|14|0|0", "E0.6", "BC-001", "E0.6",
                                    "P|Dirección fiscal:|14|1|0", "P|Av. Reforma 1|14|1|0", "E0.6",
                                    "P|Expedido en:|14|1|0", "P|Calle 5|14|1|0", "E0.6", "E0.6", "P|Gracias|14|1|0",
                                    "E0.5", "X"}));
  EXPECT_FALSE(std::any_of(v.begin(), v.end(), [](const std::string& e) { return e.starts_with("Q"); }));
  Cuenta c = cuenta();
  cerrar(c);
  v = ticket(c, cfg);
  // The QR holds the address with the account id added, so a scan carries C-001 along; the printed
  // line has only the address, for typing by hand.
  EXPECT_TRUE(contiene_en_orden(v, {"P|Calle 5|14|1|0", "E0.6", "E0.6", "P|Escanea para facturar|12|1|0",
                                    "Qhttps://factura.example/C-001@0.5", "P|O entra a la página web:|12|1|0",
                                    "P|https://factura.example|14|1|0", "E0.6", "P|Gracias|14|1|0"}));
  cfg.mostrar_qr_facturacion = false;
  EXPECT_TRUE(contiene_en_orden(ticket(c, cfg), {"P|Para facturar entra a:|12|1|0", "P|https://factura.example|14|1|0"}));
  // A QR code that cannot be made: the error, nothing sent.
  cfg.mostrar_qr_facturacion = true;
  // A QR code in byte mode, which lower-case letters need, holds at most 2953 bytes, so 4000
  // letters cannot fit in any size.
  cfg.url_fact = std::string(4000, 'u');
  auto r = imprimir(t, c, cfg);
  ASSERT_FALSE(r.resultado);
  EXPECT_TRUE(r.resultado.error().starts_with("No se pudo generar el código QR, "));
  EXPECT_FALSE(t.trazas().back().enviado);
}

TEST_F(TicketCuenta, UnEnvioFallidoSeDistingue) {
  impresora_virtual::Opciones o;
  o.ip = "127.0.0.73";
  o.modo = impresora_virtual::Modo::Cerrada;
  auto cerrada = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(cerrada);
  // The default printer has to be swapped before imprimir, which opens its document on whichever
  // printer is the default at that moment.
  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, (*cerrada)->direccion());
  auto r = imprimir(t, cuenta());
  // The result is a success holding EnvioFallido: the ticket was built and only the delivery
  // failed. The error results in the tests above are for tickets that could not be built.
  ASSERT_TRUE(r.resultado);
  EXPECT_EQ(*r.resultado, imp::Entrega::EnvioFallido);
}

}  // namespace
