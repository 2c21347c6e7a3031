// Golden pictures of the documents as the virtual printer receives them:
// an open ticket, a closed ticket with payments, a kitchen ticket, a cut
// summary and the test page. Each picture is compared pixel by pixel with
// tests/fixtures/tickets/<name>.png; a mismatch writes the actual picture
// and a diff (red where they differ) to $QUOVI_GOLDENS_SALIDA (default
// /tmp/quovi_goldens). QUOVI_REGENERAR_GOLDENS=1 rewrites the goldens.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

#include "basedatos/ordenes.hpp"
#include "librerias/impresion_escpos/comanda.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/impresoras.hpp"
#include "paneles/funciones/cortes/impresion.hpp"
#include "ticket_apoyo.hpp"

namespace {

using namespace ticket_prueba;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pixels are stored row by row, one byte each, so px holds w * h values and (x, y) is at y * w +
// x.
struct Imagen {
  int w = 0, h = 0;
  std::vector<std::uint8_t> px;  // grey
};

std::optional<Imagen> leer(const fs::path& p) {
  int w = 0, h = 0, n = 0;
  // The last argument makes stb return one grey channel whatever the PNG holds, so the buffer is
  // exactly w * h bytes, the range copied below. A file that is missing or can't be decoded gives
  // null and so nullopt.
  std::uint8_t* d = stbi_load(p.c_str(), &w, &h, &n, 1);
  if (!d) return std::nullopt;
  Imagen i{w, h, std::vector<std::uint8_t>(d, d + static_cast<std::size_t>(w) * h)};
  // The vector has its own copy by now; the buffer belongs to stb and must go back through its own
  // release function.
  stbi_image_free(d);
  return i;
}

/// Compares the last document the printer received with its golden.
void comparar(Terminal& t, std::size_t documentos, const std::string& nombre) {
  // `documentos` counts from the start of the test, not from the last call: the second comparison
  // on the same terminal passes 2. The exact count below makes docs.back() the document just
  // printed. A failed ASSERT here leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(t.impresora->esperar_flujos(documentos, 10s));
  ASSERT_EQ(t.impresora->cuentas().errores, 0u);
  const auto docs = t.impresora->documentos();
  ASSERT_EQ(docs.size(), documentos);
  const fs::path tmp = t.dir / "png";
  ASSERT_TRUE(impresora_virtual::escribir_png(docs.back(), 576, tmp, nombre));
  const fs::path hecho = tmp / (nombre + "_documento.png");
  const auto actual = leer(hecho);
  ASSERT_TRUE(actual);
  const fs::path golden = fs::path(QUOVI_FIXTURES) / "tickets" / (nombre + ".png");
  const char* regenerar = std::getenv("QUOVI_REGENERAR_GOLDENS");
  // The value must be exactly "1". The golden is overwritten with the new picture and nothing is
  // compared, so a regenerating run passes whatever the picture shows.
  if (regenerar && std::string(regenerar) == "1") {
    fs::create_directories(golden.parent_path());
    fs::copy_file(hecho, golden, fs::copy_options::overwrite_existing);
    return;
  }
  const auto esperado = leer(golden);
  const char* salida_env = std::getenv("QUOVI_GOLDENS_SALIDA");
  const fs::path salida = salida_env ? fs::path(salida_env) : fs::path("/tmp/quovi_goldens");
  const auto guardar_diferencia = [&] {
    fs::create_directories(salida);
    fs::copy_file(hecho, salida / (nombre + "_actual.png"), fs::copy_options::overwrite_existing);
    // Without a golden there is nothing to diff, so the actual picture is all that gets written.
    if (!esperado) return;
    // The diff canvas takes the larger width and height. Pictures of 576x800 and 576x820 give
    // 576x820, and the last 20 rows are compared against blank paper.
    const int w = std::max(actual->w, esperado->w), h = std::max(actual->h, esperado->h);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3, 255);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto en = [&](const Imagen& i) -> int {
          // Outside its own picture a pixel reads as white, so an extra strip turns red where it
          // has ink and stays white where it is blank. The bounds test also keeps the index inside
          // px.
          return x < i.w && y < i.h ? i.px[static_cast<std::size_t>(y) * i.w + x] : 255;
        };
        const int a = en(*actual), e = en(*esperado);
        auto* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        if (a != e) p[0] = 255, p[1] = 0, p[2] = 0;
        else p[0] = p[1] = p[2] = static_cast<std::uint8_t>(a ? 255 : 160);
      }
    stbi_write_png((salida / (nombre + "_diff.png")).c_str(), w, h, 3, rgb.data(), w * 3);
  };
  if (!esperado) {
    guardar_diferencia();
    FAIL() << "no golden " << golden << "; actual in " << salida << " (QUOVI_REGENERAR_GOLDENS=1 writes it)";
  }
  // The sizes are compared as well as the pixels because px alone doesn't carry the shape: 2x3 and
  // 3x2 pictures can hold the same six bytes.
  if (actual->w != esperado->w || actual->h != esperado->h || actual->px != esperado->px) {
    guardar_diferencia();
    FAIL() << nombre << " differs from its golden: see " << salida / (nombre + "_actual.png") << " and "
           << salida / (nombre + "_diff.png");
  }
}

TEST(Goldens, TicketAbiertoYCerradoConPagos) {
  Terminal t("127.0.0.80");
  t.catalogo();
  Cuenta c = cuenta();
  c.partidas.push_back(linea(40, "1", "20", "20", 8, {"Sin hielo"}, {sub(12, "-1", "0")}));
  c.partidas.push_back(linea(30, "1", "180", "90", 7, {}, {}, "0.5", 2));
  // The totals are set by hand; nothing in this test adds up the lines.
  c.subtotal = D("160");
  c.total = D("160");
  c.imp1 = D("22.07");
  ASSERT_TRUE(imprimir(t, c).resultado);
  comparar(t, 1, "ticket_abierto");

  // The same account goes on to its closed state, so the second picture has the same lines plus
  // the payments and the ticket settings below.
  cerrar(c, 8);
  c.pagos.insertar("p1", pago(1, "100", "MXN", "1", modelo::ClasePago::F, "10", "40"));
  c.pagos.insertar("p2", pago(3, "60", "USD", "17.5", modelo::ClasePago::F));
  c.monto_pagado = D("160");
  c.monto_prop = D("10");
  modelo::config::ConfiguracionTicket cfg;
  cfg.mostrar_codigo_barras_id_c = true;
  cfg.url_fact = "https://factura.example";
  cfg.mostrar_qr_facturacion = true;
  cfg.pie = "¡Gracias por su visita!";
  ASSERT_TRUE(imprimir(t, c, cfg).resultado);
  comparar(t, 2, "ticket_cerrado");
}

TEST(Goldens, Comanda) {
  Terminal t("127.0.0.81");
  t.catalogo();
  basedatos::ordenes::Orden o;
  o.id_c = "C-001";
  o.nom_c = "C12";
  o.mod_ord = 1;
  o.ms = 4;
  o.nom_ms = "Terraza 4";
  o.registro = {{2025, 8, 12}, {13, 5, 0, 0}, 7, 1};
  o.tip_disp_cat = modelo::Dispositivo::imp(5);
  basedatos::ordenes::ArtGrup a;
  a.mult = D("2");
  a.cant = D("1");
  a.id_art = 10;
  a.tiempo = 1;
  a.notas = {"Sin salsa"};
  // A component with quantity -1 is one taken out of the article, the same form the modifiers
  // dialog leaves.
  a.sub_partidas = {basedatos::ordenes::SubArtGrup{D("-1"), 12, {}, {}}};
  // The copy keeps a's multiplier of 2 but also its note and component, which is why both are
  // emptied below.
  basedatos::ordenes::ArtGrup b = a;
  b.id_art = 30;
  b.cant = D("0.5");
  b.med = 2;
  b.tiempo = 2;
  b.notas = {};
  b.sub_partidas = {};
  o.partidas = {a, b};
  // The print call gets just the key "k1", so the order has to be in the shared table before it.
  t.ctx().sistema.ordenes->bloquear()->insertar("k1", o);
  modelo::impresoras::Impresora imp_cocina;
  imp_cocina.id = 3;
  imp_cocina.metodo_com = modelo::MetodoCom::TcpIpv4;
  imp_cocina.direccion = t.impresora->direccion();
  imp_cocina.ancho_puntos = 576;
  ASSERT_TRUE(librerias::impresion_escpos::imprimir_comanda(t.ctx(), imp_cocina, {"k1"}));
  comparar(t, 1, "comanda");
}

TEST(Goldens, ResumenDeCorte) {
  Terminal t("127.0.0.82");
  t.catalogo();
  basedatos::cortes::Corte c;
  c.id = "CRT-9";
  c.dob = {2025, 8, 12};
  c.trm = 1;
  c.registro = {{2025, 8, 12}, {8, 0, 0, 0}, 7, 1};
  // The cash figures agree with the movement below: 500 + 90 - 100 = 490.
  c.saldo_fs_ini = D("500");
  c.ventas_fs = D("90");
  c.saldo_fs_fin = D("490");
  c.movimientos_fs = {basedatos::cortes::nuevo_movimiento("m1", modelo::TipoMovimiento::S, D("100"), "Hielo",
                                                          {{2025, 8, 12}, {9, 5, 0, 0}, 8, 1})};
  c.tipos_pago = {basedatos::cortes::TipoPago{1, D("90"), D("10"), 1},
                  basedatos::cortes::TipoPago{2, D("250"), D("0"), 3}};
  // No result is checked here; a print that never reaches the printer shows up as the timeout in
  // comparar.
  paneles::funciones::cortes::impresion::imprimir_corte(t.ctx(), c, false);
  comparar(t, 1, "corte_resumen");
}

TEST(Goldens, PaginaDePrueba) {
  Terminal t("127.0.0.83", 19183);  // a fixed port: the page prints the address
  t.catalogo();
  librerias::impresion_escpos::imprimir_prueba(t.ctx());
  comparar(t, 1, "pagina_prueba");
}

}  // namespace
