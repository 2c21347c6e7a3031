// Every screen as a person meets it on the demo branch, at the window's
// minimum size and two larger ones, in each of the five languages: the
// program's application object on the demo data folder, walked by taps
// from the welcome screen through the main menu's options and the screens
// they open. Every frame goes through the harness's layout check; each step
// also taps near the corners of its tiles and cards and compares its
// labels with the Spanish ones. With QUOVI_GALERIA set, each step is kept
// as a picture (scripts/galeria).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "arnes.hpp"
#include "recorrido.hpp"
#include "basedatos/ordenes.hpp"
#include "controles_ui/widgets.hpp"
#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "kds/principal.hpp"
#include "mensajes/mensajes.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/entrar.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/prueba.hpp"
#include "sistema/texturas.hpp"

namespace recorrido_pantallas_test {

namespace mp = paneles::menu_principal;
using controles_ui::registro::Entrada;
using recorrido::Caso;
using recorrido::casos;
using recorrido::mirar;
using recorrido::nombre_caso;

class Recorrido : public recorrido::Recorrido {};

// The check itself, one fault per case, each on a small window of its own.
TEST(RevisionDisposicion, CadaFaltaSeNombraConSuRuta) {
  struct Falta {
    const char* nombre;
    std::function<void()> dibujar;
    const char* esperado;  // part of the finding ("" none)
  };
  auto ventana = [](ImVec2 pos, ImVec2 tam, ImGuiWindowFlags f, const std::function<void()>& cuerpo) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(tam);
    ImGui::Begin("prueba", nullptr, ImGuiWindowFlags_NoDecoration | f);
    cuerpo();
    ImGui::End();
  };
  const Falta casos[] = {
      {"nothing wrong",
       [&] { ventana({0, 0}, {300, 200}, 0, [] { controles_ui::boton("Cobrar###cobrar", ImVec2(120, 44)); }); }, ""},
      {"two buttons over each other",
       [&] {
         ventana({0, 0}, {300, 200}, 0, [] {
           controles_ui::boton("Uno###uno", ImVec2(120, 44));
           ImGui::SetCursorPos(ImVec2(50, 20));
           controles_ui::boton("Dos###dos", ImVec2(120, 44));
         });
       },
       "\"uno\" [8,8 120x44] overlaps \"dos\""},
      {"a button past the bottom of a window that cannot scroll",
       [&] {
         // Content no taller than the window: nothing to scroll to.
         ImGui::SetNextWindowContentSize(ImVec2(0, 84));
         ventana({0, 0}, {300, 100}, ImGuiWindowFlags_NoScrollbar, [] {
           ImGui::SetCursorPos(ImVec2(10, 80));
           controles_ui::boton("Abajo###abajo", ImVec2(120, 44));
         });
       },
       "\"abajo\" [10,80 120x44] outside the shown area"},
      {"a label wider than its button",
       [&] { ventana({0, 0}, {300, 200}, 0, [] { controles_ui::boton("Cerrar cuenta###cerrar", ImVec2(40, 44)); }); },
       "cut in \"cerrar\""},
      {"a character without a glyph",
       [&] { ventana({0, 0}, {300, 200}, 0, [] { controles_ui::boton("\xE4\xB8\x80###sin", ImVec2(120, 44)); }); },
       "no glyph for"},
      {"white on a pale fill",
       [&] {
         ventana({0, 0}, {300, 200}, 0, [] {
           ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.85f, 0.85f, 0.95f, 1));
           ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.85f, 0.85f, 0.95f, 1));
           ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
           controles_ui::boton("Tacos###tacos", ImVec2(120, 44));
           ImGui::PopStyleColor(3);
         });
       },
       "contrast"},
      {"a window larger than the display",
       [&] { ventana({0, 0}, {900, 200}, 0, [] { controles_ui::boton("Cobrar###cobrar", ImVec2(120, 44)); }); },
       "larger than the display"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    arnes::Arnes a(ImVec2(800, 600));
    a.revisar = false;
    a.dibujar = c.dibujar;
    a.cuadro(2);
    a.dibujar = [&] {
      c.dibujar();
      const std::string r = arnes::revisar_disposicion(controles_ui::registro::actual(),
                                                       controles_ui::registro::revisiones_actual(), *a.contexto());
      if (std::string_view(c.esperado).empty())
        EXPECT_EQ(r, "");
      else
        EXPECT_NE(r.find(c.esperado), std::string::npos) << r;
    };
    a.cuadro();
  }
}

// A label left empty in another language where Spanish has text is named;
// one empty in both, or with text in both, is not.
TEST(RevisionDisposicion, EtiquetaVaciaDondeElEspanolTieneTexto) {
  auto entrada = [](std::string ruta, std::string etiqueta) {
    Entrada e;
    e.ruta = std::move(ruta);
    e.etiqueta = std::move(etiqueta);
    return e;
  };
  const std::vector<Entrada> espanol = {entrada("menu/cobrar", "Cobrar"), entrada("menu/icono", ""),
                                        entrada("menu/salir", "Salir")};
  const std::vector<Entrada> ingles = {entrada("menu/cobrar", " "), entrada("menu/icono", ""),
                                       entrada("menu/salir", "Exit")};
  const std::string r = arnes::etiquetas_vacias(espanol, ingles);
  EXPECT_NE(r.find("\"menu/cobrar\""), std::string::npos) << r;
  EXPECT_EQ(r.find("icono"), std::string::npos) << r;
  EXPECT_EQ(r.find("salir"), std::string::npos) << r;
}

// A fullwidth number sign in a text (the kitchen cards' "＃ 3") is drawn
// with a glyph the atlas has.
TEST(RevisionDisposicion, ElNumeralAnchoTieneGlifo) {
  arnes::Arnes a(ImVec2(800, 600));
  a.dibujar = [] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 200));
    ImGui::Begin("prueba", nullptr, ImGuiWindowFlags_NoDecoration);
    controles_ui::boton("\xEF\xBC\x83 3###n", ImVec2(120, 44));
    ImGui::End();
  };
  a.cuadro(2);
  const auto& rs = controles_ui::registro::revisiones_anterior();
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].sin_glifo, "");
}

TEST_P(Recorrido, CadaPantallaSeVeYSeAlcanza) {
  paso("01-bienvenida");
  a_.paso = std::chrono::milliseconds(250);
  ASSERT_TRUE(hasta<paneles::entrar::Entrar>());
  a_.paso = std::chrono::milliseconds(16);
  paso("02-entrar");
  a_.escribir("1111");
  a_.cuadro();
  a_.pulsar(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(hasta<mp::PantallaMenu>());
  paso("03-menu");
  const std::pair<std::string_view, const char*> opciones[] = {
      {mp::OPCION_MOSTRADOR, "04-mostrador"}, {mp::OPCION_APPS, "05-apps"},
      {mp::OPCION_PRODUCCION, "06-produccion"}, {mp::OPCION_REPORTES, "07-reportes"},
      {mp::OPCION_FUNCIONES, "08-funciones"},   {mp::OPCION_RESTAURANTE, "09-restaurante"}};
  for (const auto& [opcion, nombre] : opciones) {
    ASSERT_TRUE(a_.clic(std::string(opcion))) << nombre;
    paso(nombre);
  }
}

// A sale's screens and dialogs: the cut opened through its confirmation,
// a table's new-account dialog, the account with its catalogue, the
// modifiers, discounts and service-extras dialogs, the payments dialog and
// its entry; then the closed accounts and a closed account's viewer.
TEST_P(Recorrido, UnaVentaYSusDialogos) {
  entrar();
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(tocar("entrada58"));
  paso("30-cortes");
  ASSERT_TRUE(tocar("crear_corte"));
  paso("31-confirmacion");
  ASSERT_TRUE(tocar("modal mensaje confirmacion/si"));
  paso("32-corte-abierto");
  ASSERT_TRUE(tocar("regresar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
  ASSERT_TRUE(tocar(mp::OPCION_RESTAURANTE));
  ASSERT_TRUE(tocar("Terraza"));
  paso("33-terraza");
  ASSERT_TRUE(tocar("T7"));
  paso("34-cuenta-nueva");
  ASSERT_TRUE(tocar("teclado_numerico/2"));
  ASSERT_TRUE(tocar("crear nueva cuenta"));
  ASSERT_TRUE(esperar_pantalla<paneles::ventas::cuenta::PantallaCuenta>());
  paso("35-cuenta");
  ASSERT_TRUE(tocar("Tacos"));
  paso("36-catalogo");
  ASSERT_TRUE(tocar("Orden de tacos"));
  const std::string mod = "modal modificadores 1/modal modificadores 1/";
  ASSERT_TRUE(tocar(mod + "grupos 1/lista grupos/go tortilla/1/Tortilla de harina"));
  paso("37-modificadores");
  ASSERT_TRUE(tocar(mod + "contenedor prepartida inferior 1/aceptar"));
  ASSERT_TRUE(tocar("Bebidas"));
  ASSERT_TRUE(tocar("Refresco"));
  paso("38-lineas");
  ASSERT_TRUE(tocar("acciones/descuentos"));
  paso("39-descuentos");
  ASSERT_TRUE(tocar("descuentos/regresar"));
  ASSERT_TRUE(tocar("acciones/servicios extras"));
  paso("40-servicios-extras");
  ASSERT_TRUE(tocar("servicios/regresar"));
  ASSERT_TRUE(tocar("edicion/barra/edicion/enviar"));
  paso("41-enviado");
  ASSERT_TRUE(tocar("acciones/pagos"));
  paso("42-pagos");
  ASSERT_TRUE(tocar("tipo 1/tipo"));
  paso("43-pago-efectivo");
  ASSERT_TRUE(tocar("intento/exacto"));
  ASSERT_TRUE(tocar("intento/aceptar"));
  paso("44-pagado");
  ASSERT_TRUE(tocar("barra pagos/cerrar cuenta"));
  // The demo server has no default printer: the closing says so and asks
  // nothing about a ticket.
  paso("45-cuenta-cerrada");
  ASSERT_TRUE(tocar("modal mensaje confirmacion/aceptar"));
  ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
  ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
  ASSERT_TRUE(tocar("entrada57"));
  paso("46-cuentas-cerradas");
  ASSERT_TRUE(tocar("0/ver"));
  paso("47-cuenta-cerrada");
  ASSERT_TRUE(tocar("modal visor precuenta/acciones/regresar"));
  for (int i = 0; i < 40 && a_.existe("modal visor precuenta/acciones/regresar"); ++i) a_.cuadro();
  ASSERT_FALSE(a_.existe("modal visor precuenta/acciones/regresar")) << "the viewer closes";
}


// The kitchen display with more cards than its columns hold.
TEST_P(Recorrido, CocinaConMuchasTarjetas) {
  const Caso& c = GetParam();
  arnes::Arnes a(c.pantalla);
  sistema::prueba::Opciones op;
  op.id_disp = 3;
  op.tipo_disp = modelo::TipoDisp::Vid;
  op.servidor_local = false;
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba(a.reloj, op);
  p.ctx.idioma->poner(c.idioma);
  sistema::texturas::registrar_iconos(*p.ctx.texturas);
  modelo::pantallas_kds::Video v;
  v.activo = true;
  v.id = 3;
  v.nom = "Cocina";
  v.num_col_x_tip = 3;
  v.tiempos_alertas = {5, 10, 15};
  // One counter with a quantity (white) and one at zero (dimmed).
  v.contadores = {modelo::pantallas_kds::ContaArt{10, "Tacos", *librerias::Decimal::desde_texto("21"), {}},
                  modelo::pantallas_kds::ContaArt{40, "Tortillas", {}, {}}};
  p.ctx.sistema.videos->bloquear()->insertar(3, v);
  {
    auto art = p.ctx.sistema.articulos->bloquear();
    for (auto [id, nom] : {std::pair{10, "Orden de tacos"}, {11, "Hamburguesa doble"}, {40, "Tortilla de harina"}}) {
      modelo::menus::Articulo x;
      x.id_art = id;
      x.nom_art = nom;
      art->insertar(id, x);
    }
  }
  p.ctx.sistema.modos_orden->bloquear()->insertar(1, {1, true, "Comedor", "#2E7D32", "#FFFFFF", false});
  auto k = kds::principal::cargar_estado(p.ctx);
  k.reproductor = [] { return Resultado<void>{}; };
  a.dibujar = [&] { k.mostrar(p.ctx); };
  {
    auto e = k.estado_kds->bloquear();
    e->reloj = librerias::tiempo::FechaHora{{2025, 8, 12}, {21, 0, 0, 0}};
    for (int i = 1; i <= 14; ++i) {
      basedatos::ordenes::Orden o;
      o.nom_c = "Mesa " + std::to_string(i);
      o.mod_ord = 1;
      o.registro.fecha = {2025, 8, 12};
      o.registro.hora = {20, static_cast<std::uint8_t>(59 - i), 0, 0};
      for (int l = 0; l < 1 + i % 4; ++l) {
        basedatos::ordenes::ArtGrup g;
        g.id_art = l % 2 ? 11 : 10;
        g.mult = *librerias::Decimal::desde_texto("1");
        g.cant = *librerias::Decimal::desde_texto(std::to_string(1 + l));
        o.partidas.push_back(std::move(g));
      }
      e->ordenes.insertar("O" + std::to_string(i), basedatos::ordenes::OrdenVid{1, false, std::move(o)});
    }
  }
  mirar(a, c, "20-cocina", [&](std::uint32_t i) { p.ctx.idioma->poner(i); });
  // Let the alert thread a display starts end before the context goes.
  const auto limite = std::chrono::steady_clock::now() + arnes::kEspera;
  while (k.estado_kds->copia().sonando && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
}

INSTANTIATE_TEST_SUITE_P(Pantallas, Recorrido, ::testing::ValuesIn(casos), nombre_caso);

}  // namespace recorrido_pantallas_test
