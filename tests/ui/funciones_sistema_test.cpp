// The Sistema section: the interface settings and their "Aplicar", the
// default printer and its selector, the kitchen printers, the print log and
// the network status with the LAN scanner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "arnes.hpp"
#include "basedatos/rutina_dia.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/redibujo.hpp"
#include "interface/aplicacion.hpp"
#include "interface/pantalla.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "paneles/funciones/config_sistema.hpp"
#include "paneles/funciones/funciones.hpp"
#include "paneles/funciones/red.hpp"
#include "paneles/funciones/selector_impresora.hpp"
#include "paneles/funciones/sistema.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/prueba.hpp"
#include "sistema/textos.hpp"

namespace funciones_sistema_test {

namespace fn = paneles::funciones;
namespace sel = paneles::funciones::selector_impresora;
using modelo::MetodoCom;
using modelo::interfaz::InfoImpresora;

// Each test gets a context of its own, a temporary data folder and a known interface
// configuration. The tests call the section's functions directly or, through the derived fixtures,
// draw it in a harness. Slow work such as listing printers or scanning the network runs in the
// context's single background slot; esperar_trabajo empties that slot before results are read and
// before the fixture goes away. Settings are edited in the working copy held by Funciones and
// reach the configuration through aplicar.
struct Sistema : ::testing::Test {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  const sistema::Contexto& ctx = p.ctx;
  std::filesystem::path dir;
  Sistema() {
    // Never the machine's spooler: a server that is not there.
    ::setenv("CUPS_SERVER", "/nonexistent/quovi-cups.sock", 1);
    // mkdtemp writes the folder's name over the X characters, so this has to be a writable array
    // and not a literal.
    char plantilla[] = "/tmp/quovi_funciones_XXXXXX";
    // If no folder can be made, dir stays empty and so does the context's data folder.
    if (::mkdtemp(plantilla) != nullptr) dir = plantilla;
    p.ctx.carpeta = dir;
    // The lock is held to the end of the constructor, so the members of derived fixtures, built
    // afterwards, can take it again.
    auto c = ctx.sistema.config_interfaz->bloquear();
    // The tests measure their changes against this zoom of 1.0 and this width of 10.
    c->factoraje_zoom = 1.0f;
    c->ancho_barra_scroll = 10.0f;
    c->aplicada = true;
  }
  ~Sistema() override {
    // A worker may still be using the context or the folder, so it is joined before either goes.
    esperar_trabajo();
    std::error_code ec;
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(dir, ec);
  }
  /// Waits (bounded, real time: the worker is a real thread) for the slot to empty.
  void esperar_trabajo() {
    // At most 2000 waits of 5 ms, about 10 s; after that it returns with the slot still taken.
    for (int i = 0; i < 2000; ++i) {
      {
        // This inner block frees the lock before the sleep, so that other threads can reach the
        // slot meanwhile.
        auto h = ctx.subhilo.hilo->bloquear();
        if (!h->has_value() || (*h)->terminado()) {
          // The join happens once the job reports its end, so it does not keep the lock for long.
          if (h->has_value()) (*h)->unir();
          h->reset();
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Works on a copy of the messages, oldest first, so back() is the latest one.
  std::vector<std::string> toasts() {
    std::vector<std::string> r;
    for (const auto& m : ctx.mensajes->copia().mensajes) r.push_back(m.texto);
    return r;
  }
};

TEST_F(Sistema, AplicarSeHabilitaConCualquierDiferencia) {
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  const auto activa = ctx.sistema.config_interfaz->copia();
  // The working copy starts out equal to the active configuration, so there is nothing to apply
  // yet.
  EXPECT_FALSE(fn::config_sistema::aplicar_habilitado(f, activa));
  f.factoraje_zoom = 1.01f;
  EXPECT_TRUE(fn::config_sistema::aplicar_habilitado(f, activa));
  f.factoraje_zoom = 1.0f;  // away and back
  EXPECT_FALSE(fn::config_sistema::aplicar_habilitado(f, activa));
  // The next float above 1.0 still rounds to 100 hundredths, whereas 1.01 gives 101 and counts as
  // a change.
  f.factoraje_zoom = std::nextafter(1.0f, 2.0f);
  EXPECT_FALSE(fn::config_sistema::aplicar_habilitado(f, activa)) << "the zoom compares in hundredths";
  f.factoraje_zoom = 1.0f;
  f.pantalla_resistiva = false;
  f.ancho_barra_scroll = 12.0f;  // its slider is hidden, the change still counts
  EXPECT_TRUE(fn::config_sistema::aplicar_habilitado(f, activa));
  f.ancho_barra_scroll = 10.0f;
  f.sin_teclado = !activa.sin_teclado;
  EXPECT_TRUE(fn::config_sistema::aplicar_habilitado(f, activa));
}

// Every step of the zoom slider, reached by dragging, equals the value the
// configuration stores for its two-decimal text: "Aplicar" goes off again.
TEST_F(Sistema, CadaPasoDelZoomIgualaAlValorGuardado) {
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  // Covers 0.50 to 1.50 in 101 steps; n = 105, for example, gives the text 1.05.
  for (int n = 50; n <= 150; ++n) {
    const std::string texto = fmt::format("{}.{:02}", n / 100, n % 100);
    const float guardado = std::stof(texto);
    // Where a drag leaves the slider, stored as the slider stores it.
    controles_ui::piezas::adaptador_valor(f.factoraje_zoom, controles_ui::piezas::en_pasos(guardado + 0.003, 0.5, 1.5, 0.01));
    // Compared exactly and on purpose: a float that is off by its last bit would differ from the
    // one read back from the text.
    EXPECT_EQ(f.factoraje_zoom, guardado) << texto;
    auto activa = ctx.sistema.config_interfaz->copia();
    activa.factoraje_zoom = guardado;
    EXPECT_FALSE(fn::config_sistema::aplicar_habilitado(f, activa)) << texto;
  }
}

// The Interfaz block's sliders, 0.4 of its width: the scroll-bar width only
// while the working copy is resistive, and only ever a whole width from 2
// to 30; the zoom in hundredths. "Aplicar" lights up with a change.
TEST_F(Sistema, LosDeslizadoresDelBloqueInterfaz) {
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  // Set before the first frame, so that the scroll-bar slider is missing from the start.
  f.pantalla_resistiva = false;
  arnes::Arnes a{ImVec2(1024, 700)};
  interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
  a.dibujar = [&] {
    controles_ui::disposicion::panel_central("p", {}, [&] { fn::config_sistema::mostrar("Interfaz", ctx, f); });
  };
  a.cuadro(2);
  EXPECT_FALSE(a.existe("ancho_barra_scroll"));
  const auto* zoom = a.buscar("interfaz/zoom");
  ASSERT_NE(zoom, nullptr);
  EXPECT_FLOAT_EQ(zoom->max.x - zoom->min.x, controles_ui::piezas::ancho_deslizadores(1024));
  // Switches the working copy to resistive; the slider appears in the frame drawn after the click.
  ASSERT_TRUE(a.clic("resistiva"));
  a.cuadro();
  ASSERT_TRUE(f.pantalla_resistiva);
  const auto* barra = a.buscar("interfaz/ancho_barra_scroll");
  ASSERT_NE(barra, nullptr);
  EXPECT_FLOAT_EQ(barra->max.x - barra->min.x, zoom->max.x - zoom->min.x);
  // The fractions run over the slider's width less one point, so 1.0 clicks at max.x - 1, still
  // inside it, and gives the maximum of 30.
  for (float x : {0.0f, 0.31f, 0.5f, 0.93f, 1.0f}) {
    a.clic_en(ImVec2(barra->min.x + x * (barra->max.x - barra->min.x - 1), (barra->min.y + barra->max.y) / 2));
    EXPECT_GE(f.ancho_barra_scroll, 2.0f) << x;
    EXPECT_LE(f.ancho_barra_scroll, 30.0f) << x;
    // A width between two whole numbers would differ from its rounded value.
    EXPECT_EQ(f.ancho_barra_scroll, std::round(f.ancho_barra_scroll)) << x;
  }
  EXPECT_EQ(f.ancho_barra_scroll, 30.0f);
  // On a scale from 0.5 to 1.5, 0.42 of the way lies near 0.92, well clear of the starting 1.0.
  a.clic_en(ImVec2(zoom->min.x + 0.42f * (zoom->max.x - zoom->min.x), (zoom->min.y + zoom->max.y) / 2));
  const double centesimas = static_cast<double>(f.factoraje_zoom) * 100;
  // A float cannot hold most hundredths exactly (0.92 times 100 gives about 92.000002), hence the
  // small tolerance.
  EXPECT_NEAR(centesimas, std::round(centesimas), 1e-3);
  EXPECT_NE(f.factoraje_zoom, 1.0f);
  EXPECT_TRUE(fn::config_sistema::aplicar_habilitado(f, ctx.sistema.config_interfaz->copia()));
}

TEST_F(Sistema, UnGuardadoFallidoDeLaInterfazLaAplicaIgual) {
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  f.factoraje_zoom = 0.8f;
  // dir keeps the path, so the destructor still removes the folder.
  p.ctx.carpeta.clear();  // no data folder: the save of "01vl" fails
  fn::config_sistema::aplicar(f, ctx);
  // The new zoom is in the table in memory although the file could not be written; the failure
  // shows up as a message.
  EXPECT_EQ(ctx.sistema.config_interfaces->copia().buscar(1)->factoraje_zoom, 0.8f);
  EXPECT_FALSE(ctx.sistema.config_interfaz->copia().aplicada) << "the next frame applies it";
  ASSERT_FALSE(toasts().empty());
  EXPECT_NE(toasts()[0].find("Carpeta de datos no asignada"), std::string::npos) << toasts()[0];
}

TEST_F(Sistema, AplicarEnElServidorCreaLaEntradaYSeVuelveAAplicar) {
  // With no entry for this terminal, aplicar has to create one instead of changing one.
  ASSERT_TRUE(ctx.sistema.config_interfaces->bloquear()->empty());
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  f.ancho_barra_scroll = 14.0f;
  f.factoraje_zoom = 1.25f;
  fn::config_sistema::aplicar(f, ctx);
  auto mapa = ctx.sistema.config_interfaces->copia();
  ASSERT_NE(mapa.buscar(1), nullptr) << "the terminal's first entry";
  EXPECT_EQ(mapa.buscar(1)->ancho_barra_scroll, 14.0f);
  EXPECT_EQ(mapa.buscar(1)->factoraje_zoom, 1.25f);
  // The fixture set this flag to true, so it is aplicar that turned it off.
  EXPECT_FALSE(ctx.sistema.config_interfaz->copia().aplicada) << "the next frame applies it";
  EXPECT_TRUE(toasts().empty());
}

TEST_F(Sistema, TextoDeLaImpresoraPredeterminada) {
  EXPECT_EQ(fn::sistema::texto_impresora_predet(ctx), "[Sin establecer]");
  ctx.sistema.config_interfaz->bloquear()->impresora_predet = InfoImpresora{MetodoCom::RsTcpIp, "AA:BB:CC:00:11:22", 576};
  // For this method the address is shown behind a MAC label.
  EXPECT_EQ(fn::sistema::texto_impresora_predet(ctx), "MAC: AA:BB:CC:00:11:22");
}

TEST_F(Sistema, SelectorAlAbrir) {
  auto s = sel::mostrar(ctx);
  // With no default printer the selector opens on the system's own queues, 576 dots wide and with
  // an empty address.
  EXPECT_EQ(s.metodo_com, MetodoCom::WinSis);
  EXPECT_EQ(s.ancho_puntos, 576u);
  EXPECT_EQ(s.direccion, "");
  EXPECT_EQ(s.metodos, (std::vector{MetodoCom::WinSis, MetodoCom::RsTcpIp, MetodoCom::TcpIpv4}));
  EXPECT_TRUE(ctx.subhilo.hilo->bloquear()->has_value()) << "the listing started";
  // The slot holds one job at a time, so the first listing has to be over before the selector
  // opens again.
  esperar_trabajo();
  ctx.sistema.config_interfaz->bloquear()->impresora_predet = InfoImpresora{MetodoCom::AndrBluetooth, "00:11", 384};
  s = sel::mostrar(ctx);
  // A stored method is kept as it is, even one missing from the three that are offered.
  EXPECT_EQ(s.metodo_com, MetodoCom::AndrBluetooth);
  EXPECT_EQ(s.ancho_puntos, 384u);
  esperar_trabajo();
  EXPECT_TRUE(s.lista->bloquear()->empty());
  // The drop-down shows its label while the three others are offered.
  arnes::Arnes a;
  interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
  a.dibujar = [&] {
    // Draws just the method buttons, on the selector state prepared above.
    controles_ui::disposicion::panel_central("p", {}, [&] { sel::botones_metodo(ctx, s); });
  };
  a.cuadro(2);
  const auto* combo = a.buscar("selector metodo comunicacion");
  ASSERT_NE(combo, nullptr);
  a.clic("selector metodo comunicacion");
  a.cuadro();
  // Bluetooth is the current method's label, and Windows is one of the choices that the click
  // opened.
  EXPECT_TRUE(a.existe("Bluetooth"));
  EXPECT_TRUE(a.existe("Windows"));
}

TEST_F(Sistema, AnchoEnCicloYEnlaceSinDireccion) {
  // There are three widths, so three steps from any of them lead back to it.
  for (std::uint32_t inicio : {576u, 512u, 384u}) {
    std::uint32_t w = inicio;
    for (int i = 0; i < 3; ++i) w = sel::siguiente_ancho(w);
    EXPECT_EQ(w, inicio);
  }
  // A width outside the cycle goes to 576.
  EXPECT_EQ(sel::siguiente_ancho(200), 576u);
  ctx.sistema.config_interfaz->bloquear()->impresora_predet = InfoImpresora{MetodoCom::TcpIpv4, "127.0.0.9", 576};
  auto s = sel::mostrar(ctx);
  esperar_trabajo();
  // The address is emptied in the selector alone; the active configuration still holds 127.0.0.9.
  s.direccion.clear();
  sel::pulsar_ancho(ctx, s);
  // The press moves the width from 576 to 512 in the selector even though no printer is stored.
  EXPECT_EQ(s.ancho_puntos, 512u);
  EXPECT_FALSE(ctx.sistema.config_interfaces->copia().buscar(1)->impresora_predet) << "an empty address stores none";
}

TEST_F(Sistema, ElegirUnaLineaYCambiarDeMetodo) {
  ctx.sistema.config_interfaz->bloquear()->impresora_predet = InfoImpresora{MetodoCom::TcpIpv4, "", 576};
  auto s = sel::mostrar(ctx);
  // Without this wait the listing could still replace the lines put in by hand below.
  esperar_trabajo();
  *s.lista->bloquear() = {{"127.0.0.7", "127.0.0.7"}, {"Caja", "cola_caja"}};
  // A queue whose address differs from its name shows both, the address in brackets.
  EXPECT_EQ(sel::texto_linea((*s.lista->bloquear())[1]), "Caja (cola_caja)");
  // Choosing a line stores it at once, with the selector's method and its width of 576.
  sel::elegir(ctx, s, "127.0.0.7");
  auto guardada = ctx.sistema.config_interfaces->copia().buscar(1)->impresora_predet;
  ASSERT_TRUE(guardada);
  EXPECT_EQ(*guardada, (InfoImpresora{MetodoCom::TcpIpv4, "127.0.0.7", 576}));
  EXPECT_FALSE(sel::cambiar_metodo(ctx, s, MetodoCom::TcpIpv4)) << "the same method changes nothing";
  EXPECT_EQ(s.direccion, "127.0.0.7");
  // A real change of method drops the address, since it belonged to the old method, and starts a
  // new listing.
  EXPECT_TRUE(sel::cambiar_metodo(ctx, s, MetodoCom::WinSis));
  EXPECT_EQ(s.direccion, "");
  EXPECT_FALSE(ctx.sistema.config_interfaces->copia().buscar(1)->impresora_predet) << "cleared at once on the server";
  EXPECT_TRUE(ctx.subhilo.hilo->bloquear()->has_value()) << "the new method is listed";
}

TEST_F(Sistema, UnaPruebaQueFallaDejaPanico) {
  // The job throws instead of returning; the slot catches that on the worker's side and turns it
  // into a message carrying the exception's text.
  ASSERT_TRUE(ctx.subhilo.iniciar(ctx, "Imprimiendo", [](const sistema::Contexto&, sistema::Parte<std::string>) {
    throw std::runtime_error("sin papel");
  }));
  esperar_trabajo();
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), "Pánico: sin papel");
  EXPECT_EQ(ctx.mensajes->copia().mensajes.back().temporal, false) << "it stays until closed";
}

TEST_F(Sistema, FilasDeImpresorasDeComandas) {
  // Adds one printer in the given state, with two jobs queued.
  auto imp = [&](std::int32_t id, bool activo, bool imprimiendo, std::optional<std::string> error) {
    modelo::impresoras::Impresora i;
    i.id = id;
    i.activo = activo;
    i.nom = "I" + std::to_string(id);
    i.metodo_com = MetodoCom::TcpIpv4;
    i.direccion = "127.0.0." + std::to_string(id);
    {
      // The lock is confined to this block because the printer is moved into the table right after
      // it.
      auto e = i.estado->bloquear();
      e->imprimiendo = imprimiendo;
      e->error = std::move(error);
      e->en_cola = 2;
    }
    ctx.sistema.impresoras->bloquear()->insertar(id, std::move(i));
  };
  EXPECT_TRUE(fn::sistema::filas_impresoras_comandas(ctx).empty());
  // Printing and in error at once: the row shows it as printing, and the old error's text stays in
  // the last cell.
  imp(1, true, true, "viejo");
  imp(2, false, false, std::nullopt);
  imp(3, true, false, std::nullopt);
  imp(4, true, false, "sin red");
  const auto f = fn::sistema::filas_impresoras_comandas(ctx);
  ASSERT_EQ(f.size(), 3u) << "inactive printers are left out";
  // The cells are icon, name, status, queued jobs, method, address and error.
  EXPECT_EQ(f[0], (fn::sistema::FilaImpresora{"⏳", "I1", "Imprimiendo", "2", "TCP/IPv4", "127.0.0.1", "viejo"}));
  // Printer 2 is inactive and left out, so row 1 is printer 3, which is idle, and row 2 is printer
  // 4, which has an error.
  EXPECT_EQ(f[1][0], "⚪");
  EXPECT_EQ(f[1][2], "En espera");
  EXPECT_EQ(f[2][0], "⚠");
  EXPECT_EQ(f[2][2], "Error");
  float suma = 0;
  for (float w : fn::sistema::anchos_impresoras(1050)) suma += w;
  // Of the 1050 points the columns share 1000, which leaves 50 outside them.
  EXPECT_FLOAT_EQ(suma, 1000);
}

TEST_F(Sistema, LineasDeRedCortasYLargas) {
  // A host without a MAC shows dashes, and the part for its identifier is dropped.
  EXPECT_EQ(fn::red::linea_host({std::nullopt, std::nullopt, "127.0.0.4"}), "127.0.0.4    ->    ------");
  EXPECT_EQ(fn::red::linea_host({"AA:BB:CC:DD:EE:FF", "abc", "127.0.0.4"}),
            "127.0.0.4    ->    AA:BB:CC:DD:EE:FF    ->    abc");
  // An identifier longer than eight characters is cut to its last eight; the shorter one above is
  // shown whole.
  EXPECT_EQ(fn::red::linea_host({"AA:BB:CC:DD:EE:FF", "0123456789abcdef", "127.0.0.4"}),
            "127.0.0.4    ->    AA:BB:CC:DD:EE:FF    ->    89abcdef");
  const std::string propio = librerias::vireon::id_red_propio(ctx);
  EXPECT_EQ(fn::red::linea_identidad(ctx), "Vireon 🖥:    " + propio.substr(propio.size() - 8));
}

// ---- the section drawn ---------------------------------------------------

struct SeccionDibujada : Sistema {
  arnes::Arnes a;
  // The base fixture's constructor has run by now, so this working copy starts from the
  // configuration set there.
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  SeccionDibujada() {
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    a.dibujar = [this] {
      controles_ui::disposicion::panel_central("p", {}, [&] { fn::sistema::mostrar(f, ctx); });
      controles_ui::elevar_capas(*ctx.capas_modal);
    };
    // Three frames let the layout settle before a test looks for widgets.
    a.cuadro(3);
  }
  /// Whether the item `que` lies at the right end of its dialog's title row:
  /// right of every other widget of that row.
  bool al_final(const std::string& que, const std::string& titulo) {
    // buscar returns null for an item that is not drawn, and the result is then false instead of a
    // crash.
    const auto* r = a.buscar(que);
    const auto* t = a.buscar(titulo);
    return r != nullptr && t != nullptr && r->min.x > t->max.x;
  }
};

TEST_F(SeccionDibujada, DialogosQueSeCierranYVuelvenAAbrir) {
  EXPECT_EQ(arnes::ids_repetidos(a.entradas()), "");
  a.clic("listado");
  a.cuadro(2);
  EXPECT_EQ(f.ventana_impresoras_comandas, fn::EstadoVentana::Abierta);
  EXPECT_TRUE(a.existe("Nombre")) << "the header band of an empty list";
  EXPECT_TRUE(al_final("impresoras_comandas/regresar", "Impresoras de comandas"));
  a.clic("impresoras_comandas/regresar");
  EXPECT_EQ(f.ventana_impresoras_comandas, fn::EstadoVentana::Cerrada);
  a.cuadro(2);
  // Opens the list a second time: a closed dialog must not stay closed for good.
  a.clic("listado");
  EXPECT_EQ(f.ventana_impresoras_comandas, fn::EstadoVentana::Abierta);
  a.clic("impresoras_comandas/regresar");

  a.clic("logs");
  a.cuadro(2);
  EXPECT_EQ(f.ventana_logs, fn::EstadoVentana::Abierta);
  // The click already leaves the state at Cerrada, before another frame is drawn.
  a.clic("modal logs/logs/regresar");
  EXPECT_EQ(f.ventana_logs, fn::EstadoVentana::Cerrada);

  a.clic("estado_vireon");
  a.cuadro(2);
  EXPECT_TRUE(a.existe("Activo"));
  EXPECT_TRUE(al_final("regresar vireon", "Estado Vireon"));
  a.clic("regresar vireon");
  EXPECT_EQ(f.ventana_servidor, fn::EstadoVentana::Cerrada);
}

TEST_F(SeccionDibujada, ElEstadoVireonDaASusClientesElEspacioQueQueda) {
  auto r = ::sistema::nueva_parte<librerias::vireon::ClienteServidor>();
  r->bloquear()->dir = "127.0.0.9:5000";
  // The clients have a lock of their own, inside the part that holds the server's state.
  ctx.vireon->bloquear()->clientes->bloquear()->insertar("c1", r);
  a.clic("estado_vireon");
  a.cuadro(3);
  ASSERT_EQ(f.ventana_servidor, fn::EstadoVentana::Abierta);
  // The heading is the dialog's own piece; the rows lie in the clients'
  // drag-scrolling area, under the header band.
  ASSERT_TRUE(a.existe("regresar vireon"));
  const auto* area = a.buscar("clientes vireon");
  ASSERT_TRUE(area);
  EXPECT_EQ(area->clase, "area");
  const auto* fila = a.buscar("127.0.0.9:5000");
  ASSERT_TRUE(fila);
  // An item's path names the containers around it, so this places the row inside the scrolling
  // area.
  EXPECT_NE(fila->ruta.find("clientes vireon"), std::string::npos) << fila->ruta;
  const auto* cli = a.buscar("Cli");
  ASSERT_TRUE(cli);
  // The heading belongs to a table of its own outside that area, so it stays put while the rows
  // scroll.
  EXPECT_NE(cli->ruta.find("tabla estatus vireon clientes"), std::string::npos) << cli->ruta;
  EXPECT_LE(cli->max.y, area->min.y + 0.5f);
  // Not a fixed half screen: the area reaches down to the dialog's bottom
  // margin, the dialog 10 points from the screen's bottom.
  const float alto = 800;  // the harness's screen
  // The bottom edge has to lie between 800 - 60 = 740 and 800 - 40 = 760, plus half a point for
  // rounding.
  EXPECT_GT(area->max.y, alto - 10 - 30 - 20);
  EXPECT_LE(area->max.y, alto - 10 - 30 + 0.5f);
  a.clic("regresar vireon");
  EXPECT_EQ(f.ventana_servidor, fn::EstadoVentana::Cerrada);
}

TEST_F(SeccionDibujada, ElEscanerMuestraLosHostsYEscaneaUnaVez) {
  // Starts from the real network functions and replaces two of them, so the local address is fixed
  // and no host gets scanned.
  auto e = std::make_shared<red::EntornoRed>(red::entorno_real());
  e->ip_local = [] { return std::optional<std::string>("127.0.0.1"); };
  e->escaneable = [](std::string_view) { return false; };  // a scan finds nothing, at once
  // Has to be in place before the scanner opens, because opening it already shows the local
  // address.
  p.ctx.entorno_red = e;
  a.clic("escaner");
  a.cuadro(2);
  ASSERT_TRUE(f.escaner);
  EXPECT_TRUE(a.existe("IP: 127.0.0.1"));
  *f.escaner->hosts->bloquear() = {{"AA:BB:CC:DD:EE:FF", "0123456789abcdef", "127.0.0.8"}};
  // The dialog reads the shared host list when it draws, so one frame is enough to show the line
  // put in by hand.
  a.cuadro();
  EXPECT_TRUE(a.existe("127.0.0.8    ->    AA:BB:CC:DD:EE:FF    ->    89abcdef"));
  // Two starts while the first runs: one scan.
  int corridas = 0;
  // Stands in for a running scan by keeping the slot busy for 100 ms. corridas is read after the
  // thread has been joined, so a plain int will do.
  ASSERT_TRUE(ctx.subhilo.iniciar(ctx, "ocupado", [&](const sistema::Contexto&, sistema::Parte<std::string>) {
    ++corridas;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }));
  // Returns false when the slot is taken, and queues nothing for later.
  EXPECT_FALSE(fn::red::iniciar_escaneo(ctx, *f.escaner));
  EXPECT_FALSE(fn::red::iniciar_escaneo(ctx, *f.escaner));
  esperar_trabajo();
  EXPECT_EQ(corridas, 1);
  EXPECT_FALSE(f.escaner->hosts->bloquear()->empty()) << "no scan replaced the list";
  // With the slot free the scan does run; it finds no host and replaces the list with an empty
  // one.
  ASSERT_TRUE(fn::red::iniciar_escaneo(ctx, *f.escaner));
  esperar_trabajo();
  EXPECT_TRUE(f.escaner->hosts->bloquear()->empty());
  a.cuadro();
  a.clic("escaner/regresar");
  // Closing destroys the scanner's state, whereas the other dialogs keep a state value.
  EXPECT_FALSE(f.escaner);
}

// The kitchen printers at the smallest window, in each language: the status
// word fits its column, each row's cells start under their headings, and the
// list reaches down to the dialog's bottom margin.
// The whole application with the kitchen printers' list open and no input:
// it asks for no frame while nothing changes, and a print thread that
// clears a printer's error asks for the frame that shows it, well within
// 1 s.
struct ProgramaConImpresoras : Sistema {
  // A screen that draws the Sistema section and nothing else. It points to the fixture's Funciones
  // without owning it, so a test can change that state while the application holds the screen.
  struct Seccion final : interface::Pantalla {
    fn::Funciones* f;
    explicit Seccion(fn::Funciones* funciones) : f(funciones) {}
    void mostrar(sistema::Contexto& c) override {
      controles_ui::disposicion::panel_central("p", {}, [&] { fn::sistema::mostrar(*f, c); });
    }
  };
  arnes::Arnes a;
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  // Declared after f, so the application and the screen that points to f are destroyed first.
  interface::Aplicacion app{p.ctx, std::make_unique<Seccion>(&f)};
  ProgramaConImpresoras() {
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});
    // Each harness frame is one full update of the application, so requests for a redraw come
    // about as in the running program.
    a.dibujar = [this] { app.update(); };
  }
};

TEST_F(ProgramaConImpresoras, ElCambioDeOtroHiloSeVeSinEntrada) {
  namespace rd = controles_ui::redibujo;
  modelo::impresoras::Impresora cocina;
  cocina.id = 3;
  cocina.activo = true;
  cocina.nom = "Cocina";
  cocina.metodo_com = MetodoCom::TcpIpv4;
  cocina.direccion = "127.0.0.3";
  cocina.estado->bloquear()->error = "sin papel";
  ctx.sistema.impresoras->bloquear()->insertar(cocina.id, cocina);
  f.ventana_impresoras_comandas = fn::EstadoVentana::Abierta;
  a.cuadro(10);  // the dialog and its table have settled
  ASSERT_TRUE(a.existe("sin papel"));
  // Forgets the requests made while the dialog was settling, so that the next check sees those of
  // one frame alone.
  rd::olvidar();
  a.cuadro();
  // No value means that no frame is asked for; a value is the time left until the next one.
  EXPECT_FALSE(rd::espera(rd::Reloj::now()).has_value()) << "a frame with nothing changed";

  basedatos::precuentas::AccionesRutina acciones;
  // Takes the place of the real printing: it sends nothing and reports success, which lets the
  // routine reach the point where it clears the error.
  acciones.imprimir_comanda = [](const sistema::Contexto&, const modelo::impresoras::Impresora&,
                                 const std::vector<std::string>&) -> Resultado<void> { return {}; };
  // The change has to come from a thread that draws nothing, and joining it at once makes sure it
  // is complete before the request is read.
  std::thread([&] { basedatos::precuentas::imprimir_pendientes_impresora(ctx, cocina, {"o1"}, acciones); }).join();
  const auto espera = rd::espera(rd::Reloj::now());
  ASSERT_TRUE(espera.has_value());
  EXPECT_LE(*espera, std::chrono::seconds(1));
  // A single frame, the one that was asked for, has to show the new state.
  a.cuadro();
  EXPECT_FALSE(a.existe("sin papel"));
  EXPECT_TRUE(a.existe("En espera"));
}

// Draws the section at 1024 by 700 with two kitchen printers, one printing and one with an error
// too long for its column. The parameter is the language, which the test sets before its first
// frame.
struct ImpresorasPequena : Sistema, ::testing::WithParamInterface<std::uint32_t> {
  arnes::Arnes a{ImVec2(1024, 700)};
  fn::Funciones f = fn::Funciones::nuevo(ctx);
  ImpresorasPequena() {
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});
    for (std::int32_t id : {1, 2}) {
      modelo::impresoras::Impresora i;
      i.id = id;
      i.activo = true;
      i.nom = "Cocina " + std::to_string(id);
      i.metodo_com = MetodoCom::TcpIpv4;
      i.direccion = "127.0.0." + std::to_string(id);
      {
        auto e = i.estado->bloquear();
        e->imprimiendo = id == 1;
        // Printer 2 provides the long text for the check that a cell cuts its content.
        if (id == 2) e->error = "Connection refused: no answer from 127.0.0.2:9100 after 3 attempts";
      }
      ctx.sistema.impresoras->bloquear()->insertar(id, std::move(i));
    }
    a.dibujar = [this] {
      controles_ui::disposicion::panel_central("p", {}, [&] { fn::sistema::mostrar(f, ctx); });
      controles_ui::elevar_capas(*ctx.capas_modal);
      ancho_estado = fn::sistema::ancho_estado_impresoras();  // measured in a frame
    };
  }
  // Stays 0 until the first frame has measured it, so it is of use only after a.cuadro.
  float ancho_estado = 0;
};

TEST_P(ImpresorasPequena, ElEstadoCabeYLasFilasBajoSusTitulos) {
  *ctx.idioma->bloquear() = GetParam();
  // Opened through its state and not by a click, so the test does not depend on the button's
  // translated caption.
  f.ventana_impresoras_comandas = fn::EstadoVentana::Abierta;
  a.cuadro(4);
  ASSERT_EQ(f.ventana_impresoras_comandas, fn::EstadoVentana::Abierta);
  // One of the status words, taken in the language under test, so the same search works for all
  // three.
  const std::string estado(sistema::texto(ctx, 267));
  const controles_ui::registro::Entrada* palabra = nullptr;
  // These point into the harness's entries for the last frame, so no new frame is drawn while they
  // are in use.
  std::vector<const controles_ui::registro::Entrada*> titulos, celdas;
  // Sorts the frame's labels by path: the heading texts, the cells of the first row, and the
  // status word wherever it stands in the list. Headings without text are skipped.
  for (const auto& e : a.entradas()) {
    if (e.clase != "etiqueta") continue;
    if (e.ruta.find("tabla impresoras de comandas") != std::string::npos && !e.etiqueta.empty()) titulos.push_back(&e);
    if (e.ruta.find("lista_impresoras/0/") != std::string::npos) celdas.push_back(&e);
    if (e.etiqueta == estado && e.ruta.find("lista_impresoras") != std::string::npos) palabra = &e;
  }
  ASSERT_NE(palabra, nullptr) << estado;
  // The larger of 600 and 0.7 x 1024 = 716.8, so the columns are worked out for 716.8 points and
  // the measured status width.
  const auto anchos = fn::sistema::anchos_impresoras(std::max(600.0f, 0.7f * 1024), ancho_estado);
  // Column 2 is the status; 10 points of it are cell margin, and half a point is allowed for
  // rounding.
  EXPECT_LE(palabra->max.x - palabra->min.x, anchos[2] - 10 + 0.5f) << estado;
  // The headings' texts and the first row's, column by column: a left-aligned
  // cell's text starts at the cell's left margin in both.
  ASSERT_EQ(titulos.size(), 5u);
  // Seven cells against five headings: the icon and the error columns have no heading text, so
  // heading i stands over cell i + 1. The queue count, cell 3, is not compared.
  ASSERT_GE(celdas.size(), 7u);
  EXPECT_NEAR(celdas[1]->min.x, titulos[0]->min.x, 0.5f) << "name";
  EXPECT_NEAR(celdas[2]->min.x, titulos[1]->min.x, 0.5f) << "status";
  EXPECT_NEAR(celdas[4]->min.x, titulos[3]->min.x, 0.5f) << "method";
  EXPECT_NEAR(celdas[5]->min.x, titulos[4]->min.x, 0.5f) << "address";
  // The long error is cut inside its cell.
  bool cortado = false;
  // The second row's error must end in an ellipsis and still fit column 6 less its margin.
  for (const auto& e : a.entradas())
    if (e.ruta.find("lista_impresoras/1/") != std::string::npos && e.etiqueta.starts_with("Connection"))
      cortado = e.etiqueta.ends_with("…") && e.max.x - e.min.x <= anchos[6] - 10 + 0.5f;
  EXPECT_TRUE(cortado);
  // Not half the screen: the list fills the dialog down to its margins.
  const auto* lista = a.buscar("lista_impresoras");
  ASSERT_NE(lista, nullptr);
  // Looks up the dialog's own window, because its size, scroll position and padding are not among
  // the harness's entries.
  ImGuiWindow* w = ImGui::FindWindowByName("ventana_modal impresoras comandas");
  ASSERT_NE(w, nullptr);
  // The dialog takes the full 700 points of height less the safe-area margin at the top and at the
  // bottom.
  EXPECT_NEAR(w->Size.y, 700 - 2 * ImGui::GetStyle().DisplaySafeAreaPadding.y, 1.0f);
  // The dialog itself must not scroll, which it would if the list were taller than the room left
  // for it.
  EXPECT_EQ(w->Scroll.y, 0.0f);
  // Counts up from the dialog's bottom edge: its padding first, then 35 points more.
  EXPECT_NEAR(lista->max.y, w->Pos.y + w->Size.y - w->WindowPadding.y - 30 - 5, 1.5f);
}

// Runs the test once for each of the three languages, since the words and so the column widths
// differ between them.
INSTANTIATE_TEST_SUITE_P(Idiomas, ImpresorasPequena,
                         ::testing::Values(sistema::IDIOMA_ESPANOL, sistema::IDIOMA_FRANCES, sistema::IDIOMA_ITALIANO));

}  // namespace funciones_sistema_test
