// Toasts and the confirmation dialog as the operator sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <imgui_internal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "arnes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"
#include "interface/pantalla.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/estado_tarea.hpp"
#include "mensajes/mensajes.hpp"

namespace mensajes_ui_test {

using namespace std::chrono_literals;

struct Escena {
  arnes::Arnes a;
  mensajes::ColaMensajes cola;
  controles_ui::CapasModal capas;
  sistema::Compartido<mensajes::Confirmacion> slot;
  explicit Escena(ImVec2 pantalla = ImVec2(1280, 800)) : a(pantalla) {
    a.dibujar = [this] {
      mensajes::mostrar(cola, *a.reloj);
      mensajes::mostrar_confirmacion(slot, capas);
      controles_ui::elevar_capas(capas);
    };
  }
  std::size_t cuantos() { return cola.bloquear()->mensajes.size(); }
};

TEST(Toasts, UnClicCierraAlInstanteYSeQuitaEnElCuadroSiguiente) {
  Escena e;
  mensajes::agregar_str(e.cola, mensajes::kRojo, "Sin conexión", std::nullopt, *e.a.reloj);
  mensajes::agregar_str(e.cola, mensajes::kVerde, "Corte cerrado", mensajes::kVidaLarga, *e.a.reloj);
  e.a.cuadro(12);  // past the fade-in
  ASSERT_TRUE(e.a.clic("Sin conexión"));
  e.a.cuadro();
  ASSERT_EQ(e.cuantos(), 1u);
  EXPECT_EQ(e.cola.bloquear()->mensajes[0].texto, "Corte cerrado");
  EXPECT_FALSE(e.a.existe("Sin conexión"));
}

// A toast asks for frames only while it fades; one posted from another
// thread asks for one at once; a toast shown whole asks for the frame at
// which it starts to fade out, and one that waits for its click for none.
TEST(Toasts, PidenCuadrosSoloMientrasCambian) {
  namespace rd = controles_ui::redibujo;
  Escena e;
  e.a.paso = 100ms;
  rd::olvidar();
  e.a.cuadro();
  ASSERT_FALSE(rd::espera(rd::Reloj::now()).has_value());
  std::thread([&] { mensajes::agregar_str(e.cola, mensajes::kRojo, "Pánico: fallo", std::nullopt, *e.a.reloj); })
      .join();
  auto espera = rd::espera(rd::Reloj::now());
  ASSERT_TRUE(espera.has_value());
  EXPECT_LE(*espera, 0ms);
  e.a.cuadro(3);  // faded in: it waits for its click
  EXPECT_FALSE(rd::espera(rd::Reloj::now()).has_value());
  mensajes::agregar_str(e.cola, mensajes::kAmbar, "Aviso", mensajes::kVidaCorta, *e.a.reloj);
  e.a.cuadro(3);
  espera = rd::espera(rd::Reloj::now());
  ASSERT_TRUE(espera.has_value());
  // Its fade-out starts at its lifetime, 0.3 s of it gone.
  EXPECT_GT(*espera, std::chrono::milliseconds(static_cast<int>(mensajes::kVidaCorta)) - 400ms);
  EXPECT_LE(*espera, std::chrono::milliseconds(static_cast<int>(mensajes::kVidaCorta)) - 200ms);
}

TEST(Toasts, SinVidaSeQuedaYConVidaSeVaTrasSalir) {
  Escena e;
  e.a.paso = 100ms;
  mensajes::agregar_str(e.cola, mensajes::kRojo, "Pánico: fallo", std::nullopt, *e.a.reloj);
  mensajes::agregar_str(e.cola, mensajes::kAmbar, "Aviso", mensajes::kVidaCorta, *e.a.reloj);
  e.a.cuadro(61);  // 6.1 s: the warning is fading out
  EXPECT_EQ(e.cuantos(), 2u);
  e.a.cuadro(2);   // 6.3 s: closed, then removed
  ASSERT_EQ(e.cuantos(), 1u);
  EXPECT_EQ(e.cola.bloquear()->mensajes[0].texto, "Pánico: fallo");
  e.a.cuadro(600);  // a minute later it is still there
  EXPECT_EQ(e.cuantos(), 1u);
}

// The layout check reads a shown toast's white text on its colour: a pale
// colour fails it, red passes, and the toasts' own green and amber (below
// 3:1) are kept as given.
TEST(Toasts, ElContrasteDelTextoSobreSuColor) {
  Escena e;
  e.a.revisar = false;
  mensajes::agregar_str(e.cola, controles_ui::rgb(230, 230, 230), "palido", std::nullopt, *e.a.reloj);
  mensajes::agregar_str(e.cola, mensajes::kRojo, "rojo", std::nullopt, *e.a.reloj);
  mensajes::agregar_str(e.cola, mensajes::kVerde, "verde", std::nullopt, *e.a.reloj);
  mensajes::agregar_str(e.cola, mensajes::kAmbar, "ambar", std::nullopt, *e.a.reloj);
  e.a.cuadro(2);  // fading in: not read yet
  auto revision = [&] {
    return arnes::revisar_disposicion(e.a.entradas(), controles_ui::registro::revisiones_anterior(),
                                      *e.a.contexto());
  };
  EXPECT_EQ(revision(), "");
  e.a.cuadro(10);
  const std::string r = revision();
  // One finding, the pale toast's (the first posted).
  EXPECT_EQ(std::count(r.begin(), r.end(), '\n'), 1) << r;
  EXPECT_NE(r.find("contrast"), std::string::npos) << r;
  EXPECT_NE(r.find("\"mensajes/1\""), std::string::npos) << r;
}

TEST(Toasts, SeApilanEnOrdenYQuedanSobreUnDialogo) {
  Escena e;
  mensajes::agregar_str(e.cola, mensajes::kRojo, "primero", std::nullopt, *e.a.reloj);
  mensajes::agregar_str(e.cola, mensajes::kRojo, "segundo", std::nullopt, *e.a.reloj);
  mensajes::pedir_confirmacion(e.slot, "x", "¿Continuar?", 1);
  e.a.cuadro(12);
  const auto* p = e.a.buscar("primero");
  const auto* s = e.a.buscar("segundo");
  ASSERT_TRUE(p && s);
  EXPECT_LT(p->max.y, s->min.y);
  EXPECT_NEAR(p->min.x, 55, 0.5);
  EXPECT_NEAR(p->min.y, 40, 0.5);  // 30 of space and 10 of outer margin
  // Clickable above the dialog's dark layer.
  ASSERT_TRUE(e.a.clic("segundo"));
  e.a.cuadro();
  EXPECT_EQ(e.cuantos(), 1u);
  EXPECT_EQ(mensajes::respuesta_confirmacion(e.slot, "x"), 1);
}

// A toast lies inside the area from the frame it is posted: one added
// below a toast already shown, and one posted after every toast has gone
// (the layout check, on every frame, names a box outside its area).
TEST(Toasts, UnoNuevoCabeEnElAreaDesdeSuPrimerCuadro) {
  Escena e;
  auto dentro = [&](const char* texto) {
    const auto* m = e.a.buscar(texto);
    ImGuiWindow* w = ImGui::FindWindowByName(mensajes::kAreaMensajes);
    return m && w && m->max.y <= w->Pos.y + w->Size.y && m->max.x <= w->Pos.x + w->Size.x;
  };
  mensajes::agregar_str(e.cola, mensajes::kRojo, "primero", std::nullopt, *e.a.reloj);
  e.a.cuadro(12);
  mensajes::agregar_str(e.cola, mensajes::kRojo, "un segundo aviso bastante más largo que el primero", std::nullopt,
                        *e.a.reloj);
  e.a.cuadro();
  EXPECT_TRUE(dentro("un segundo aviso bastante más largo que el primero"));
  ASSERT_TRUE(e.a.clic("primero"));
  e.a.cuadro(2);
  ASSERT_TRUE(e.a.clic("un segundo aviso bastante más largo que el primero"));
  e.a.cuadro(2);
  ASSERT_EQ(e.cuantos(), 0u);
  mensajes::agregar_str(e.cola, mensajes::kRojo, "otra vez, tras ninguno", std::nullopt, *e.a.reloj);
  e.a.cuadro();
  EXPECT_TRUE(dentro("otra vez, tras ninguno"));
}

// A screen's button under the toast area but beside its boxes (a top bar's
// "Regresar" at the top-left corner, under the 30 points above the first
// toast) takes its tap while toasts show; a tap on a box closes that toast
// and reaches nothing below.
TEST(Toasts, SoloSusCajasTomanElToque) {
  Escena e(ImVec2(1024, 700));
  bool pulsado = false;
  e.a.dibujar = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1024, 72));
    ImGui::Begin("barra", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos(ImVec2(15, 15));
    pulsado |= controles_ui::boton("Regresar###regresar", ImVec2(94, 41));
    ImGui::SetCursorScreenPos(ImVec2(150, 15));
    pulsado |= controles_ui::boton("Abajo###abajo", ImVec2(94, 41));
    ImGui::End();
    mensajes::mostrar(e.cola, *e.a.reloj);
    controles_ui::elevar_capas(e.capas);
  };
  mensajes::agregar_str(e.cola, mensajes::kRojo, "Impresora predeterminada no establecida", mensajes::kVidaCorta,
                        *e.a.reloj);
  mensajes::agregar_str(e.cola, mensajes::kRojo, "Otro aviso", mensajes::kVidaCorta, *e.a.reloj);
  e.a.cuadro(12);
  const auto* t = e.a.buscar("Impresora predeterminada no establecida");
  const auto* o = e.a.buscar("Otro aviso");
  ASSERT_TRUE(t && o);
  ASSERT_GT(t->max.x, 109) << "the first toast reaches past the button's right edge";
  ASSERT_TRUE(e.a.clic("regresar"));  // its middle lies above the first toast
  EXPECT_TRUE(pulsado);
  // In the gap between the two toasts: a tap there reaches no toast.
  pulsado = false;
  e.a.clic_en(ImVec2(t->min.x + 5, (t->max.y + o->min.y) / 2));
  EXPECT_FALSE(pulsado);
  EXPECT_EQ(e.cuantos(), 2u) << "a tap between the toasts closes none";
  // On the first toast where it lies over "Abajo": the toast closes, the
  // button stays untouched.
  e.a.clic_en(ImVec2(200, t->min.y + 5));
  EXPECT_FALSE(pulsado);
  e.a.cuadro();
  EXPECT_EQ(e.cuantos(), 1u);
}

TEST(Confirmacion, PreguntaNoVaciaYSiResponde) {
  Escena e;
  mensajes::pedir_confirmacion(e.slot, "anular", "¿Anular el pago?", 1);
  e.a.cuadro(3);
  EXPECT_TRUE(e.a.existe("modal mensaje confirmacion/no"));
  EXPECT_TRUE(e.a.existe("modal mensaje confirmacion/si"));
  EXPECT_FALSE(e.a.existe("modal mensaje confirmacion/aceptar"));
  const auto* no = e.a.buscar("no");
  const auto* si = e.a.buscar("si");
  ASSERT_TRUE(no && si);
  EXPECT_EQ(no->etiqueta, "No");
  EXPECT_EQ(si->etiqueta, "Sí");
  EXPECT_LT(no->max.x, si->min.x);  // "No" on the left
  EXPECT_NEAR(no->max.x - no->min.x, si->max.x - si->min.x, 0.5);
  // The dialog keeps its width from frame to frame, "Sí" inside its border.
  ImGuiWindow* w = ImGui::FindWindowByName("ventana_modal mensaje confirmacion");
  ASSERT_NE(w, nullptr);
  const float ancho = w->Size.x;
  e.a.cuadro(5);
  EXPECT_FLOAT_EQ(w->Size.x, ancho);
  EXPECT_LE(e.a.buscar("si")->max.x, w->Pos.x + w->Size.x - w->WindowPadding.x);
  ASSERT_TRUE(e.a.clic("si"));
  EXPECT_EQ(mensajes::respuesta_confirmacion(e.slot, "anular"), 2);
  e.a.cuadro(2);
  EXPECT_TRUE(e.a.existe("modal mensaje confirmacion/si"));  // stays until the asker closes it
  mensajes::cerrar_confirmacion(e.slot);
  e.a.cuadro();
  EXPECT_FALSE(e.a.existe("modal mensaje confirmacion/si"));

  mensajes::pedir_confirmacion(e.slot, "anular", "¿Anular el pago?", 1);
  e.a.cuadro(3);
  ASSERT_TRUE(e.a.clic("no"));
  EXPECT_EQ(mensajes::respuesta_confirmacion(e.slot, "anular"), 0);
  EXPECT_FALSE(e.slot.bloquear()->id.has_value());
}

TEST(Confirmacion, AvisoSoloConAceptar) {
  Escena e;
  mensajes::pedir_confirmacion(e.slot, "aviso", "Corte abierto", 0);
  e.a.cuadro(3);
  EXPECT_FALSE(e.a.existe("modal mensaje confirmacion/no"));
  ASSERT_TRUE(e.a.existe("modal mensaje confirmacion/aceptar"));
  EXPECT_TRUE(e.a.existe("Corte abierto"));
  ASSERT_TRUE(e.a.clic("aceptar"));
  EXPECT_FALSE(e.slot.bloquear()->id.has_value());
}

TEST(Confirmacion, AnchoMinimoSegunLaPantalla) {
  for (const auto& [ancho, minimo] : {std::pair{600.0f, 300.0f}, {800.0f, 400.0f}, {1600.0f, 400.0f}}) {
    Escena e(ImVec2(ancho, 700));
    mensajes::pedir_confirmacion(e.slot, "x", "¿?", 0);
    e.a.cuadro(3);
    ImGuiWindow* w = ImGui::FindWindowByName("ventana_modal mensaje confirmacion");
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->Size.x, minimo + 80) << "screen " << ancho;  // body plus its 40-point frame
  }
}

TEST(EstadoTarea, MuestraElEstadoYSigueSusCambios) {
  arnes::Arnes a;
  controles_ui::CapasModal capas;
  sistema::Compartido<std::string> estado(std::string("Conectando..."));
  a.dibujar = [&] {
    mensajes::mostrar_estado_tarea(capas, "140213", estado);
    controles_ui::elevar_capas(capas);
  };
  a.cuadro(3);
  EXPECT_TRUE(a.existe("140213/Conectando..."));
  estado.poner("Guardando...");
  a.cuadro();
  EXPECT_TRUE(a.existe("Guardando..."));
  EXPECT_FALSE(a.existe("Conectando..."));
  EXPECT_EQ(capas.leer()->ventana, ImHashStr("ventana_140213"));
}

// A text from outside of any length (a cloud reply's error, a file name)
// made ImGui abort: "Too many vertices in ImDrawList using 16-bit indices".
// Toasts, labels and the dialog now show its first 1,000 characters and
// "…"; standard error gets the toast's text whole, up to 64 KiB.
TEST(TextosLargos, CienMilCaracteresNoTumbanLaVentana) {
  std::string largo = "a";
  for (int i = 0; i < 100000; ++i) largo += "ñ";  // 2 bytes each: 64 KiB falls inside one
  Escena e;
  const auto dibujar_toasts = e.a.dibujar;
  e.a.dibujar = [&] {
    dibujar_toasts();
    // A screen's window: the whole display, scrolling sideways to what is
    // wider than it.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("largos", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_HorizontalScrollbar);
    controles_ui::etiqueta(largo);
    ImGui::PushID("envuelta");
    controles_ui::etiqueta_envuelta(largo, 0, std::nullopt);
    ImGui::PopID();
    (void)controles_ui::boton(largo + "###boton_largo");
    ImGui::End();
  };
  testing::internal::CaptureStderr();
  mensajes::agregar(e.cola, mensajes::kRojo, largo, std::nullopt, *e.a.reloj);
  const std::string error = testing::internal::GetCapturedStderr();
  mensajes::pedir_confirmacion_texto(e.slot, "largo", largo, 0);
  e.a.cuadro(12);

  EXPECT_EQ(error, largo.substr(0, 65535) + "\n");  // the last whole character before 64 KiB
  const std::string visible = e.cola.bloquear()->mensajes.at(0).texto;
  EXPECT_EQ(visible, largo.substr(0, 1 + 999 * 2) + "…");
  EXPECT_EQ(controles_ui::texto_imgui(largo), visible);
  EXPECT_EQ(controles_ui::texto_imgui(largo + "###id"), visible + "###id");  // the widget keeps its id
  EXPECT_TRUE(e.a.existe("boton_largo"));
  EXPECT_EQ(controles_ui::texto_imgui("corto"), "corto");
}

// The confirmation as the program's frame draws it, on the smallest window
// and with a text taller than it: "Sí" and "No" start below the window.
struct ConfirmacionAlta {
  struct Vacia final : interface::Pantalla {
    void mostrar(sistema::Contexto&) override {}
  };
  arnes::Arnes a{ImVec2(1024, 700)};
  interface::Aplicacion app;
  ConfirmacionAlta()
      : app(sistema::Contexto::nuevo(a.reloj, std::make_shared<mensajes::ColaMensajes>()), std::make_unique<Vacia>()) {
    a.dibujar = [this] { app.update(); };
    std::string texto = "¿Cerrar el corte?";
    for (int i = 1; i <= 40; ++i) texto += "\nCuenta abierta " + std::to_string(i);
    mensajes::pedir_confirmacion_texto(*app.contexto.confirmacion, "alta", texto, 1);
    a.cuadro(3);
  }
  ImGuiWindow* ventana() { return ImGui::FindWindowByName("ventana_modal mensaje confirmacion"); }
  std::uint8_t respuesta() { return mensajes::respuesta_confirmacion(*app.contexto.confirmacion, "alta"); }
  // Presses at `desde`, moves `dy` in four steps, a frame each, and lets go.
  void arrastrar(ImVec2 desde, float dy) {
    a.mover(desde);
    a.cuadro();
    a.presionar();
    a.cuadro();
    for (int i = 1; i <= 4; ++i) {
      a.mover(ImVec2(desde.x, desde.y + dy * static_cast<float>(i) / 4));
      a.cuadro();
    }
    a.soltar();
    a.cuadro(2);
  }
};

TEST(ConfirmacionAlta, ArrastrarElTextoLaDesplazaHastaSusBotones) {
  ConfirmacionAlta c;
  ImGuiWindow* w = c.ventana();
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->ScrollMax.y, 300);
  const auto* si = c.a.buscar("modal mensaje confirmacion/si");
  ASSERT_NE(si, nullptr);
  EXPECT_GT(si->min.y, 700);
  // Dragging the text up scrolls the dialog by as much.
  const ImVec2 texto(w->Pos.x + w->Size.x / 2, 300);
  c.arrastrar(texto, -200);
  EXPECT_NEAR(w->Scroll.y, 200, 1);
  c.arrastrar(texto, -(w->ScrollMax.y + 50));
  EXPECT_EQ(w->Scroll.y, w->ScrollMax.y);
  si = c.a.buscar("modal mensaje confirmacion/si");
  ASSERT_NE(si, nullptr);
  ASSERT_LT(si->max.y, 700);
  // A press on "Sí" that slides becomes a drag and taps nothing.
  c.arrastrar(ImVec2((si->min.x + si->max.x) / 2, (si->min.y + si->max.y) / 2), -60);
  EXPECT_EQ(w->Scroll.y, w->ScrollMax.y);
  EXPECT_EQ(c.respuesta(), 1);
  // One that does not move taps it.
  ASSERT_TRUE(c.a.clic("modal mensaje confirmacion/si"));
  EXPECT_EQ(c.respuesta(), 2);
}

TEST(ConfirmacionAlta, EnPantallaResistivaSoloLaRuedaLaDesplaza) {
  ConfirmacionAlta c;
  c.app.contexto.sistema.config_interfaz->bloquear()->pantalla_resistiva = true;
  c.a.cuadro();
  ImGuiWindow* w = c.ventana();
  ASSERT_NE(w, nullptr);
  c.arrastrar(ImVec2(w->Pos.x + w->Size.x / 2, 300), -200);
  EXPECT_EQ(w->Scroll.y, 0);
  c.a.rueda(-2);
  c.a.cuadro(2);
  EXPECT_GT(w->Scroll.y, 0);
}

}  // namespace
