// The application's frame: screen switching, the mode, the order of its
// dialogs, the interface set-up.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "arnes.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"
#include "interface/etiqueta_version.hpp"
#include "interface/pantalla.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/estado_tarea.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "librerias/vireon/estado.hpp"
#include "sistema/contexto.hpp"

namespace aplicacion_test {

using sistema::Contexto;

// A screen that notes every frame it draws and can switch on demand.
struct Bitacora {
  std::vector<std::string> cuadros;  // "<screen>" per drawn frame
  // Counts only screens that still hold the log when they die, so a moved-from shell adds nothing.
  int destruidas = 0;
};

class Prueba final : public interface::Pantalla {
 public:
  Prueba(std::string nombre, Bitacora* b) : nombre_(std::move(nombre)), b_(b) {}
  // Moving hands the log over and leaves the source without one. The tests pass a temporary to
  // cambiar_pantalla, and without this reset that temporary's destructor would count as a dropped
  // screen.
  Prueba(Prueba&& o) noexcept : al_dibujar(std::move(o.al_dibujar)), nombre_(std::move(o.nombre_)), b_(o.b_) {
    o.b_ = nullptr;
  }
  ~Prueba() override {
    if (b_) ++b_->destruidas;
  }
  // Notes the frame before running the hook, so a screen that asks for a switch while drawing is
  // still recorded for that frame. In the button's name only the part from "###" on makes the Dear
  // ImGui id, and the tests find it as "boton_A", "boton_B" and so on.
  void mostrar(Contexto& ctx) override {
    b_->cuadros.push_back(nombre_);
    controles_ui::boton(nombre_ + "###boton_" + nombre_);
    if (al_dibujar) al_dibujar(ctx);
  }
  std::function<void(Contexto&)> al_dibujar;

 private:
  std::string nombre_;
  Bitacora* b_;
};

// The member order matters: app is built from the harness's clock and the log's address, and being
// last it is destroyed first, while the log its screen writes to and the ImGui context still
// exist. The draw lambda keeps `this`, so an Escena must stay where it was built.
struct Escena {
  arnes::Arnes a;
  Bitacora b;
  interface::Aplicacion app;
  Escena()
      : app(Contexto::nuevo(a.reloj, std::make_shared<mensajes::ColaMensajes>()),  // not the process queue
            std::make_unique<Prueba>("A", &b)) {
    a.dibujar = [this] { app.update(); };
  }
};

TEST(Aplicacion, ElCambioDePantallaSeVeEnElCuadroSiguiente) {
  Escena e;
  e.a.cuadro();
  // The reference points into the screen the application owns, so it is good only until the frame
  // that installs B drops A.
  auto& a = dynamic_cast<Prueba&>(*e.app.pantalla);
  a.al_dibujar = [&](Contexto& ctx) {
    interface::cambiar_pantalla(ctx, Prueba("B", &e.b));
    a.al_dibujar = nullptr;  // once
  };
  e.a.cuadro();  // A draws, switches, finishes its frame
  EXPECT_EQ(e.b.cuadros.back(), "A");
  // The switch is only pending here: A is still installed, and the temporary B that was moved from
  // does not count.
  EXPECT_EQ(e.b.destruidas, 0);
  e.a.cuadro();  // B is installed before anything is drawn
  EXPECT_EQ(e.b.cuadros.back(), "B");
  EXPECT_EQ(e.b.destruidas, 1);  // A dropped
  EXPECT_TRUE(e.a.existe("boton_B"));
  EXPECT_FALSE(e.a.existe("boton_A"));
}

TEST(Aplicacion, DeDosCambiosEnUnCuadroGanaElSegundo) {
  Escena e;
  e.a.cuadro();
  interface::cambiar_pantalla(e.app.contexto, Prueba("B", &e.b));
  interface::cambiar_pantalla(e.app.contexto, Prueba("C", &e.b));
  // Checked before any frame runs: the second request itself destroys the pending B.
  EXPECT_EQ(e.b.destruidas, 1);  // B dropped without being drawn
  e.a.cuadro();
  EXPECT_EQ(e.b.cuadros, (std::vector<std::string>{"A", "C"}));
}

TEST(Aplicacion, EnModoActualizacionNoSeDibujanPantallaNiConfirmacion) {
  Escena e;
  int dialogo = 0;
  e.app.agregar_dialogo([&](Contexto&) { ++dialogo; });
  mensajes::pedir_confirmacion(*e.app.contexto.confirmacion, "x", "¿Seguro?", 1);
  mensajes::agregar_str(*e.app.contexto.mensajes, mensajes::kRojo, "toast");
  e.a.cuadro(2);
  EXPECT_TRUE(e.a.existe("modal mensaje confirmacion/si"));
  EXPECT_FALSE(e.a.existe("actualizar_ahora"));
  e.app.contexto.modo->poner(interface::ModoAplicacion::actualizacion);
  // The two frames in normal mode logged the screen twice; the next two must leave that count
  // alone.
  const auto antes = e.b.cuadros.size();
  e.a.cuadro(2);
  EXPECT_EQ(e.b.cuadros.size(), antes);
  EXPECT_FALSE(e.a.existe("modal mensaje confirmacion/si"));
  EXPECT_TRUE(e.a.existe("actualizar_ahora"));  // the update-required screen
  // Two frames in normal mode plus two in update mode, one call each: 2 + 2 = 4.
  EXPECT_EQ(dialogo, 4);           // the application's dialogs, in both modes
  EXPECT_TRUE(e.a.existe("toast")); // and the toasts
}

TEST(Aplicacion, ElDialogoDeLaAplicacionQuedaSobreLaConfirmacion) {
  Escena e;
  sistema::Compartido<std::string> estado(std::string("Conectando..."));
  e.app.agregar_dialogo([&](Contexto& ctx) {
    mensajes::mostrar_estado_tarea(*ctx.capas_modal, "hilo 7", estado);
  });
  mensajes::pedir_confirmacion(*e.app.contexto.confirmacion, "x", "¿Seguro?", 1);
  e.a.cuadro(3);
  ASSERT_TRUE(e.app.contexto.capas_modal->leer().has_value());
  // capas_modal holds the id of the window on top, and ImHashStr gives the same id for a root
  // window's name: "ventana_" followed by the name given to the dialog.
  EXPECT_EQ(e.app.contexto.capas_modal->leer()->ventana, ImHashStr("ventana_hilo 7"));
  // The confirmation below cannot be answered.
  ASSERT_TRUE(e.a.clic("si"));
  // clic returns true as soon as the button is in the frame's record, even with another window
  // over it, so its result proves nothing about the answer. This check does: the value is still
  // the 1 handed over with the request.
  EXPECT_EQ(mensajes::respuesta_confirmacion(*e.app.contexto.confirmacion, "x"), 1);
}

TEST(Aplicacion, LaVentanaDeConexionQuedaSobreElAvisoDeHuella) {
  Escena e;
  interface::poner_dialogos_del_programa(e.app);
  e.app.contexto.sistema.arranque_completo->poner(true);
  e.app.contexto.sistema.configuracion->bloquear()->servidor_local = 99;  // another terminal is
  e.app.contexto.huella.estado_lector->bloquear()->validando = true;
  e.a.cuadro(3);
  ImGuiWindow* huella = ImGui::FindWindowByName("ventana_validando huella colocada");
  ASSERT_NE(huella, nullptr);
  // FindWindowByName also finds windows left from earlier frames. Active shows that the
  // fingerprint window was drawn in the last frame, so both dialogs are up and the check on
  // capas_modal is about their order, not about one of them being absent.
  EXPECT_TRUE(huella->Active);
  ASSERT_TRUE(e.app.contexto.capas_modal->leer().has_value());
  EXPECT_EQ(e.app.contexto.capas_modal->leer()->ventana, ImHashStr("ventana_d8f55277-7e5e-4854-8149-1ed7146e38c9"));
}

TEST(Aplicacion, ElEstiloSigueLaPantallaResistiva) {
  // A style of its own, so the one in the current ImGui context plays no part.
  ImGuiStyle s;
  modelo::interfaz::Configuracion aj;
  interface::aplicar_estilo(s, aj);
  EXPECT_EQ(s.ScrollbarSize, 2.0f);
  EXPECT_EQ(s.ItemSpacing.x, 8);
  EXPECT_EQ(s.FramePadding.x, 18);
  EXPECT_EQ(s.FramePadding.y, 12);
  EXPECT_EQ(s.Colors[ImGuiCol_Text].x, 0.0f);
  // Dear ImGui keeps colours as floats from 0 to 1, so the channel is scaled back to 0..255 and
  // may miss 206 by half a step.
  EXPECT_NEAR(s.Colors[ImGuiCol_Button].x * 255, 206, 0.5);
  aj.pantalla_resistiva = true;
  aj.ancho_barra_scroll = 24;
  interface::aplicar_estilo(s, aj);
  EXPECT_EQ(s.ScrollbarSize, 24.0f);
}

TEST(Aplicacion, LaConfiguracionSeAplicaUnaVezHastaQueSeBorra) {
  // preparar_cuadro writes to the current ImGui context, so the harness is needed here although it
  // draws no frame.
  arnes::Arnes a;
  Bitacora bitacora;
  interface::Aplicacion app(Contexto::nuevo(a.reloj, std::make_shared<mensajes::ColaMensajes>()),
                            std::make_unique<Prueba>("A", &bitacora));
  app.contexto.sistema.configuracion->bloquear()->pantalla_completa = true;
  ImFontAtlas atlas;  // a private atlas: the harness's stays as it is
  auto p = app.preparar_cuadro(atlas);
  EXPECT_TRUE(p.fuentes_cambiadas);
  ASSERT_TRUE(p.pantalla_completa.has_value());
  EXPECT_TRUE(*p.pantalla_completa);
  EXPECT_TRUE(app.contexto.sistema.config_interfaz->copia().aplicada);
  // The flag set by the first call makes this one report nothing to change: no new fonts and an
  // empty full-screen request, which differs from a request for false.
  p = app.preparar_cuadro(atlas);
  EXPECT_FALSE(p.fuentes_cambiadas);
  EXPECT_FALSE(p.pantalla_completa.has_value());
  app.contexto.sistema.config_interfaz->bloquear()->factoraje_zoom = 1.5f;
  // A new zoom alone is not picked up; clearing the flag is what makes the next call apply the
  // configuration again.
  app.contexto.sistema.config_interfaz->bloquear()->aplicada = false;
  p = app.preparar_cuadro(atlas);
  EXPECT_TRUE(p.fuentes_cambiadas);
  EXPECT_EQ(app.zoom(), 1.5f);
  // The global font scale is the inverse of the zoom: 1 / 1.5 is about 0.667.
  EXPECT_NEAR(ImGui::GetIO().FontGlobalScale, 1 / 1.5f, 1e-6);
  // A factor above 0.1 and below 10 is taken as it is, for the frame and the
  // fonts alike; any other (zero, negative, not finite) gives 1.0.
  struct Caso {
    float dado, aplicado;
  };
  for (const Caso c : {Caso{0.5f, 0.5f}, Caso{0.1f, 1.0f}, Caso{10.0f, 1.0f}, Caso{0.0f, 1.0f}, Caso{-2.0f, 1.0f},
                       Caso{std::numeric_limits<float>::quiet_NaN(), 1.0f},
                       Caso{std::numeric_limits<float>::infinity(), 1.0f}}) {
    SCOPED_TRACE(c.dado);
    {
      // The guard lives in its own block so that it is released before preparar_cuadro uses the
      // same configuration.
      auto g = app.contexto.sistema.config_interfaz->bloquear();
      g->factoraje_zoom = c.dado;
      g->aplicada = false;
    }
    app.preparar_cuadro(atlas);
    EXPECT_EQ(app.zoom(), c.aplicado);
  }
  ImGui::GetIO().FontGlobalScale = 1.0f;
  ImGui::GetStyle() = ImGuiStyle();
}


TEST(Aplicacion, ElDialogoDeFacturaSeDibujaEnModoNormalYSeQuitaAlCerrarse) {
  Escena e;
  int dibujado = 0;
  e.app.poner_dialogo_factura([&](Contexto&, paneles::facturacion::ModalFacturacion& m) {
    // Counts the drawings and asks to close on the second, so the test sees one frame that keeps
    // the dialog and one that removes it.
    ++dibujado;
    if (dibujado == 2) m.cerrar = true;
  });
  e.app.contexto.modal_factura->poner(paneles::facturacion::ModalFacturacion{});
  e.app.contexto.modo->poner(interface::ModoAplicacion::actualizacion);
  e.a.cuadro();
  EXPECT_EQ(dibujado, 0);  // not in mode 1
  e.app.contexto.modo->poner(interface::ModoAplicacion::normal);
  e.a.cuadro();
  EXPECT_TRUE(e.app.contexto.modal_factura->bloquear()->has_value());
  e.a.cuadro();  // closes during its drawing: gone after this frame
  EXPECT_FALSE(e.app.contexto.modal_factura->bloquear()->has_value());
  e.a.cuadro();
  // The frames run 0 in update mode, then 1, then 2 with the close, and the last one finds no
  // dialog, so the count stays at 2.
  EXPECT_EQ(dibujado, 2);
}

TEST(EtiquetaVersion, RelojYProgresoDeImagenes) {
  arnes::Arnes a;
  Contexto ctx = Contexto::nuevo(a.reloj, std::make_shared<mensajes::ColaMensajes>());
  auto estado = ctx.vireon->bloquear()->sincronizador;
  estado->bloquear()->contador = 8;
  EXPECT_EQ(interface::texto_version(ctx, false), "Quovi   v2.0.7   🕒    ");
  {
    // The guard ends with the block, before texto_version reads the same state.
    auto g = estado->bloquear();
    g->contador = 40;  // out of range: the last glyph
    g->con_error = true;
    g->error = "sin red";
  }
  EXPECT_EQ(interface::texto_version(ctx, false), "Quovi   v2.0.7   🕛  ⚠    ");
  // The flag adds the error's text after the warning sign; without it only the sign shows.
  EXPECT_EQ(interface::texto_version(ctx, true), "Quovi   v2.0.7   🕛  ⚠ sin red    ");
  interface::poner_reloj([](const Contexto&, bool) { return std::string("R"); });
  a.dibujar = [&] {
    ImGui::Begin("v");
    interface::etiqueta_version(ctx, 12, controles_ui::rgb(150, 150, 150), false);
    ImGui::End();
  };
  a.cuadro(2);
  // The replacement is not tied to this context, so it is taken out here to keep later tests on
  // the usual clock. The label was already recorded by the frames above.
  interface::poner_reloj({});
  // The error is still set, yet no warning sign appears: the replacement supplies the whole part
  // after the version.
  EXPECT_TRUE(a.existe("Quovi   v2.0.7   R    "));
}

}  // namespace aplicacion_test
