// The report header and footer, the cash-movement ticket, the drawer, the
// test page, the printer candidates and the default-printer setting.
#include "librerias/impresion_escpos/documentos.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <thread>

#include "basedatos/cortes.hpp"
#include "comun/impresion_prueba.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "paneles/funciones/selector_impresora.hpp"
#include "sistema/contexto.hpp"
#include "sistema/impresora_predet.hpp"

namespace documentos_test {

using namespace librerias::impresion_escpos;
using prueba_impresion::D;
using prueba_impresion::Terminal;
using V = std::vector<std::string>;
using namespace std::chrono_literals;

// The tail that pie_reporte adds, in the trace notation: E is blank space with its factor, L a
// rule, P a paragraph with text, size, alignment and style, X the cut. "P|Final|14|1|0" is
// therefore size 14, centred, regular style. The date and the name have to match the clock and
// user that the terminal sets up.
const V kPie = {"E0.5", "L", "P|Impresión:  12 Ago 2025  12:00|14|2|0", "P|Por  Ana López|14|2|0", "L",
                "P|Final|14|1|0", "E0.5", "X"};

// One terminal serves the three countries, so the traces pile up from case to case and the last
// one is compared. The country changes the label in front of the tax number and nothing else in
// the expected document.
TEST(Reportes, EncabezadoPorPaisYPie) {
  Terminal t("127.0.0.56");
  t.catalogo();
  struct Caso {
    modelo::Pais pais;
    const char* fiscal;
  };
  for (const auto& c : {Caso{modelo::Pais::GTM, "P|NIT/CUI: RAS010101AAA|14|1|0"},
                        Caso{modelo::Pais::SLV, "P|RFC: RAS010101AAA|14|1|0"},
                        Caso{modelo::Pais::CRI, "P|Cédula: RAS010101AAA|14|1|0"}}) {
    t.ctx().pandora->bloquear()->pais = c.pais;
    auto doc = encabezado_reporte(t.ctx());
    ASSERT_TRUE(doc);
    // Counted before the send because the trace arrives later, when the send ends; waiting for one
    // more than this keeps the previous country's trace from passing as the new one.
    const auto antes = t.trazas().size();
    // The header hands its open document over by move and the footer closes and sends it, so both
    // halves end in a single trace.
    ASSERT_TRUE(pie_reporte(t.ctx(), std::move(*doc), true));
    ASSERT_TRUE(t.esperar_trazas(antes + 1));
    V esperado = {"P|Tacos Don Ruiz|14|1|1", "P|Ruiz y Asociados SA|14|1|0", c.fiscal, "P|Sucursal: Centro|14|1|0",
                  "E1"};
    esperado.insert(esperado.end(), kPie.begin(), kPie.end());
    EXPECT_EQ(t.ultima(), esperado);
  }
}

TEST(Reportes, SinImpresoraOSinConfiguracionNoHayDocumento) {
  Terminal t("127.0.0.56");
  t.quitar_predeterminada();
  EXPECT_FALSE(encabezado_reporte(t.ctx()));
  // The printer is put back so that the missing configuration is the one reason left for refusing
  // the document.
  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, t.impresora->direccion());
  t.ctx().pandora->bloquear()->configurado = false;
  EXPECT_FALSE(encabezado_reporte(t.ctx()));
  const auto avisos = t.avisos();
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[0].texto, "Impresora predeterminada no establecida");
  EXPECT_EQ(avisos[1].texto, "Sin configurción");
  EXPECT_EQ(avisos[0].color, mensajes::kAmbar);
  EXPECT_TRUE(t.trazas().empty());
}

// The ticket joins two records: the corte gives the terminal, the opening time and the user who
// opened, the movement its own folio, time and user. Users 7 and 8 differ, so swapping the records
// would show the wrong name.
TEST(Reportes, TicketDeMovimientoDeEfectivo) {
  Terminal t("127.0.0.56");
  t.catalogo();
  basedatos::cortes::Corte corte;
  corte.id = "CRT-9";
  corte.trm = 1;
  corte.registro = {{2025, 8, 12}, {8, 30, 0, 0}, 7, 1};
  struct Caso {
    modelo::TipoMovimiento tipo;
    const char* monto;
    std::string titulo, importe;
  };
  // The amounts cover the number format: 150.5 is padded to 150.50, 1234 gains a thousands
  // separator and becomes 1,234.00, and zero prints as "--". The type picks the title, S for money
  // going out and E for money coming in.
  for (const auto& c : {Caso{modelo::TipoMovimiento::S, "150.5", "P|SALIDA DE EFECTIVO|22|1|1", "150.50"},
                        Caso{modelo::TipoMovimiento::E, "1234", "P|ENTRADA DE EFECTIVO|22|1|1", "1,234.00"},
                        Caso{modelo::TipoMovimiento::E, "0", "P|ENTRADA DE EFECTIVO|22|1|1", "--"}}) {
    auto mov = basedatos::cortes::nuevo_movimiento("MOV-1", c.tipo, D(c.monto), "Cambio para caja",
                                                   {{2025, 8, 12}, {11, 45, 10, 0}, 8, 1});
    const auto antes = t.trazas().size();
    ticket_movimiento(t.ctx(), corte, mov);
    ASSERT_TRUE(t.esperar_trazas(antes + 1));
    // In a C row the cells are split by "|" and hold weight, text, size, alignment and style split
    // by ":". The labels end in a colon of their own, which is why "35:Corte::14:0:0" shows two.
    // The row under Aperturó has an empty label and carries the user.
    EXPECT_EQ(t.ultima(), (V{c.titulo,
                             "L",
                             "C|35:Corte::14:0:0|65:CRT-9:14:0:0",
                             "C|35:Caja::14:0:0|65:Caja 1:14:0:0",
                             "C|35:Aperturó::14:0:0|65:12 Ago 2025  08:30:14:0:0",
                             "C|35::14:0:0|65:Ana López:14:0:0",
                             "L",
                             "C|35:Folio::14:0:0|65:MOV-1:14:0:0",
                             "C|35:Fecha::14:0:0|65:12 Ago 2025:14:0:0",
                             "C|35:Hora::14:0:0|65:11:45:14:0:0",
                             "C|35:Usuario::14:0:0|65:Beto Ruiz:14:0:0",
                             "E0.5",
                             "C|35:Monto::14:0:0|65:" + c.importe + ":18:0:1",
                             "C|35:Concepto::14:0:0|65:Cambio para caja:18:0:1",
                             "E4",
                             "P|______________________________|14|1|0",
                             "P|Firma|14|1|0",
                             "L",
                             "E0.5",
                             "X"}));
  }
  // An unknown terminal is "???"; with no default printer nothing is built.
  corte.trm = 42;
  auto mov = basedatos::cortes::nuevo_movimiento("MOV-2", modelo::TipoMovimiento::E, D("1"), "x",
                                                 {{2025, 8, 12}, {11, 45, 10, 0}, 8, 1});
  const auto antes = t.trazas().size();
  ticket_movimiento(t.ctx(), corte, mov);
  ASSERT_TRUE(t.esperar_trazas(antes + 1));
  EXPECT_EQ(t.ultima()[3], "C|35:Caja::14:0:0|65:???:14:0:0");
  t.quitar_predeterminada();
  ticket_movimiento(t.ctx(), corte, mov);
  EXPECT_EQ(t.trazas().size(), antes + 1);
}

TEST(Reportes, ElCajonEnviaOnceBytesYSinImpresoraNadaNiAviso) {
  Terminal t("127.0.0.57");
  lanzar_abrir_cajon(t.ctx());
  ASSERT_TRUE(t.impresora->esperar_flujos(1, 10s));
  const auto flujos = t.impresora->flujos();
  ASSERT_EQ(flujos.size(), 1u);
  // The six bytes of initialisation, then ESC p: connector 0, on time 0x0F and off time 0x96. The
  // times count in steps of 2 ms, so the pulse lasts 30 ms and the pause 300 ms. No raster or cut
  // goes with it.
  EXPECT_EQ(flujos[0], (std::vector<std::uint8_t>{0x1B, 0x40, 0x1B, 0x53, 0x1B, 0x32, 0x1B, 0x70, 0x00, 0x0F, 0x96}));
  EXPECT_EQ(t.impresora->cuentas().pulsos, 1u);
  // The send ends, and leaves its trace, once the printer has acknowledged it.
  ASSERT_TRUE(t.esperar_trazas(1));
  t.quitar_predeterminada();
  // Without a printer this returns quietly, unlike encabezado_reporte, which leaves a notice for
  // the same cause.
  abrir_cajon_predet(t.ctx());
  EXPECT_EQ(t.trazas().size(), 1u);
  EXPECT_TRUE(t.avisos().empty());
}

TEST(PaginaDePrueba, ElementosYCeldasDeTresColumnas) {
  Terminal t("127.0.0.58");
  t.catalogo();
  t.ctx().sistema.configuracion->bloquear()->config_ticket.logo = "0";
  imprimir_prueba(t.ctx());
  ASSERT_TRUE(t.esperar_trazas(1));
  const std::string dir = t.impresora->direccion();
  // The C rows take one style each (0 regular, 1 bold, 2 italic), and inside a row the cells take
  // alignments 0, 1 and 2. A QR entry ends in its factor of the paper width, here 0.6.
  EXPECT_EQ(t.ultima(), (V{"P|Tacos Don Ruiz|14|1|1", "P|Ruiz y Asociados SA|14|1|0", "P|RFC: RAS010101AAA|14|1|0",
                           "P|Sucursal: Centro|14|1|0", "E1", "L", "P|Prueba de impresión|22|1|1", "L",
                           "P|Impresora: " + dir + "|18|1|0", "P|Ancho: 576 puntos|18|1|0", "L",
                           "C|1:Texto regular.:16:0:0|1:Texto regular.:16:1:0|1:Texto regular.:16:2:0",
                           "C|1:Texto bold.:16:0:1|1:Texto bold.:16:1:1|1:Texto bold.:16:2:1",
                           "C|1:Texto italic.:16:0:2|1:Texto italic.:16:1:2|1:Texto italic.:16:2:2", "L",
                           "QZZZZZZZZZZZZZ@0.6", "L", "E0.4", "BZZZZZZZZZZZZZ", "E0.4", "L", "E0.5", "X"}));
  // On 576 dots the three cells wrap at 182 dots, from 0, 197 and 394.
  auto doc = ImpresionEscpos::nueva(modelo::MetodoCom::TcpIpv4, dir, 576, 1);
  FilaColumnas f;
  for (std::uint8_t al = 0; al < 3; ++al) f.agregar({1, "Texto regular.", 16, al, 0});
  const auto d = disponer_fila(f, {&doc.cara(0), &doc.cara(1), &doc.cara(2)}, doc.escala, 576);
  ASSERT_EQ(d.celdas.size(), 3u);
  // Three texts of 182 dots and two gaps of 15 fill the paper: 3 x 182 + 2 x 15 = 576. The starts
  // are then 0, 182 + 15 = 197 and 2 x 197 = 394.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d.celdas[i].ancho_texto, 182u);
    EXPECT_EQ(d.celdas[i].x, std::vector<std::uint64_t>({0, 197, 394})[i]);
  }
}

TEST(PaginaDePrueba, LogoPresenteRotoYFallaDelQr) {
  Terminal t("127.0.0.58");
  const auto carpeta = t.dir / "data" / "p" / "tick";
  std::filesystem::create_directories(carpeta);
  std::vector<std::uint8_t> px(30 * 10 * 4, 0);
  // Sets the alpha byte of each RGBA pixel; with the buffer's zeros this gives an opaque black
  // picture, since a fully transparent one would print as white.
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  ASSERT_NE(stbi_write_png((carpeta / "logo.png").c_str(), 30, 10, 4, px.data(), 30 * 4), 0);
  // The temporary stream closes at the end of the statement, so the one-byte file is on disk
  // before the page tries to decode it as a picture.
  std::ofstream(carpeta / "roto.png") << "x";
  t.ctx().sistema.configuracion->bloquear()->config_ticket.logo = "logo.png";
  imprimir_prueba(t.ctx());
  ASSERT_TRUE(t.esperar_trazas(1));
  EXPECT_TRUE(prueba_impresion::contiene_en_orden(t.ultima(), {"L", "Ilogo.png", "L", "QZZZZZZZZZZZZZ@0.6"}));
  EXPECT_TRUE(t.trazas().back().enviado);

  t.ctx().sistema.configuracion->bloquear()->config_ticket.logo = "roto.png";
  imprimir_prueba(t.ctx());
  ASSERT_TRUE(t.esperar_trazas(2));
  // A page abandoned halfway still leaves its trace, marked as not sent, which lets the test wait
  // for a failure the same way as for a success.
  EXPECT_FALSE(t.trazas().back().enviado);
  ASSERT_EQ(t.avisos().size(), 1u);
  EXPECT_TRUE(t.avisos()[0].texto.starts_with("No se pudo leer")) << t.avisos()[0].texto;
  EXPECT_FALSE(t.avisos()[0].temporal);
  EXPECT_EQ(t.avisos()[0].color, mensajes::kRojo);

  // A paper too narrow for the QR code abandons the page with its error.
  t.ctx().sistema.configuracion->bloquear()->config_ticket.logo = "";
  // At 30 dots a QR code of factor 0.6 gets 18 dots per side, fewer than the 21 modules of the
  // smallest symbol, so not even one dot per module fits.
  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, t.impresora->direccion(), 30);
  imprimir_prueba(t.ctx());
  ASSERT_TRUE(t.esperar_trazas(3));
  EXPECT_FALSE(t.trazas().back().enviado);
  EXPECT_TRUE(t.avisos().back().texto.starts_with("No se pudo generar el código QR, ")) << t.avisos().back().texto;
}

/// Waits for the background-worker slot's job to end and collects it.
void esperar_subhilo(const sistema::Contexto& ctx) {
  // At least 10 ms for each of 6000 turns: a hung job fails the test after about a minute instead
  // of blocking the suite.
  for (int i = 0; i < 6000; ++i) {
    if (ctx.subhilo.revisar([](const std::string&, sistema::Compartido<std::string>&) {}) !=
        librerias::subhilo::Revision::EnCurso)
      return;
    std::this_thread::sleep_for(10ms);  // a real thread runs the job
  }
  ADD_FAILURE() << "el trabajo no terminó";
}

TEST(Selector, SinImpresoraAbreEnWindowsYLosCandidatosDeRed) {
  Terminal t("127.0.0.59");
  // The Windows search of the first selector asks a spooler that is not there, never the system's.
  ::setenv("CUPS_SERVER", (t.dir / "sin_cups.sock").c_str(), 1);
  // Undoes the process-wide variable on leaving the test, a failed ASSERT included; otherwise
  // later tests of the same program would inherit the dead socket.
  struct Quitar {
    ~Quitar() { ::unsetenv("CUPS_SERVER"); }
  } quitar;
  t.quitar_predeterminada();
  t.vecinos({{"127.0.0.9", "00:11:22:33:44:55"}, {"127.0.0.22", "aa:bb:cc:dd:ee:0f"}});
  auto s = paneles::funciones::selector_impresora::mostrar(t.ctx());
  EXPECT_EQ(s.metodos, (std::vector<modelo::MetodoCom>{modelo::MetodoCom::WinSis, modelo::MetodoCom::RsTcpIp,
                                                        modelo::MetodoCom::TcpIpv4}));
  EXPECT_EQ(s.metodo_com, modelo::MetodoCom::WinSis);
  EXPECT_EQ(s.direccion, "");
  EXPECT_EQ(s.ancho_puntos, 576u);
  EXPECT_FALSE(s.cerrar);
  // The first search has to be collected before the second mostrar further down asks the same
  // worker slot for its own.
  esperar_subhilo(t.ctx());

  auto mac = candidatos(t.ctx(), modelo::MetodoCom::RsTcpIp);
  std::sort(mac.begin(), mac.end(), [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
  EXPECT_EQ(mac, (std::vector<ImpresoraEncontrada>{{"00:11:22:33:44:55", "00:11:22:33:44:55"},
                                                   {"AA:BB:CC:DD:EE:0F", "AA:BB:CC:DD:EE:0F"}}));
  const auto ip = candidatos(t.ctx(), modelo::MetodoCom::TcpIpv4);
  const auto tiene = [&](const std::string& d) {
    return std::find(ip.begin(), ip.end(), ImpresoraEncontrada{d, d}) != ip.end();
  };
  EXPECT_TRUE(tiene("127.0.0.9"));
  EXPECT_TRUE(tiene("127.0.0.30"));  // no neighbour row: still a TCP/IPv4 candidate
  EXPECT_TRUE(candidatos(t.ctx(), modelo::MetodoCom::AndrBluetooth).empty());

  // The selector's search fills its list through the worker slot.
  t.poner_predeterminada(modelo::MetodoCom::RsTcpIp, "AA:BB:CC:DD:EE:0F", 384);
  auto m = paneles::funciones::selector_impresora::mostrar(t.ctx());
  EXPECT_EQ(m.metodo_com, modelo::MetodoCom::RsTcpIp);
  EXPECT_EQ(m.direccion, "AA:BB:CC:DD:EE:0F");
  EXPECT_EQ(m.ancho_puntos, 384u);
  esperar_subhilo(t.ctx());
  EXPECT_EQ(m.lista->bloquear()->size(), 2u);
}

TEST(ImpresoraPredeterminada, FijarCreaLaEntradaYQuitarlaDejaSinImpresora) {
  Terminal t("127.0.0.59");
  t.ctx().sistema.config_interfaz->bloquear()->factoraje_zoom = 1.25f;
  t.ctx().sistema.config_interfaz->bloquear()->aplicada = true;
  const modelo::interfaz::InfoImpresora nueva{modelo::MetodoCom::TcpIpv4, t.impresora->direccion(), 384};
  ASSERT_TRUE(sistema::fijar_impresora_predet(t.ctx(), nueva));
  {
    // The pointer from buscar reaches into the table, so the guard has to outlive its use; the
    // block then releases it before the next fijar_impresora_predet changes that table.
    auto tabla = t.ctx().sistema.config_interfaces->bloquear();
    const auto* e = tabla->buscar(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->impresora_predet, nueva);
    EXPECT_FLOAT_EQ(e->factoraje_zoom, 1.25f);  // the terminal's current settings
  }
  EXPECT_FALSE(t.ctx().sistema.config_interfaz->bloquear()->aplicada);
  EXPECT_TRUE(std::filesystem::exists(t.dir / "data" / "b" / "01vl"));

  ASSERT_TRUE(sistema::fijar_impresora_predet(t.ctx(), std::nullopt));
  EXPECT_FALSE(t.ctx().sistema.config_interfaces->bloquear()->buscar(1)->impresora_predet);
  // The interface applies its entry again: the next document has no printer.
  auto tabla = t.ctx().sistema.config_interfaces->copia();
  t.ctx().sistema.config_interfaz->poner(*tabla.buscar(1));
  EXPECT_FALSE(sistema::obt_impresora_predet(t.ctx()));
  EXPECT_FALSE(nueva_impresion_predet(t.ctx(), true));
  EXPECT_EQ(t.avisos().back().texto, "Impresora predeterminada no establecida");
}

TEST(ImpresoraPredeterminada, UnGuardadoFallidoSeMuestra) {
  Terminal t("127.0.0.59");
  t.ctx().carpeta.clear();  // no data folder: the save fails
  auto r = sistema::fijar_impresora_predet(t.ctx(), std::nullopt);
  ASSERT_FALSE(r);
  ASSERT_EQ(t.avisos().size(), 1u);
  // The same text reaches the caller as the error and the user as one red notice, so a caller that
  // showed it again would duplicate it.
  EXPECT_EQ(t.avisos()[0].texto, r.error());
  EXPECT_EQ(t.avisos()[0].color, mensajes::kRojo);
}

}  // namespace
