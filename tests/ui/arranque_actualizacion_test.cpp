// The update-required screen replaces the current screen in mode 1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>

#include "arnes.hpp"
#include "interface/aplicacion.hpp"
#include "modelo/interfaz.hpp"
#include "interface/pantalla_actualizacion.hpp"
#include "interface/pantalla.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "sistema/prueba.hpp"
#include "sistema/textos.hpp"

namespace arranque_actualizacion_test {

// A screen that draws nothing: the update-required screen takes its place.
struct PantallaVacia final : interface::Pantalla {
  void mostrar(sistema::Contexto&) override {}
};

struct Escena {
  arnes::Arnes a;
  sistema::prueba::Prueba p;
  std::unique_ptr<interface::Aplicacion> app;
  explicit Escena(ImVec2 pantalla = ImVec2(1280, 800)) : a(pantalla), p(sistema::prueba::contexto_de_prueba(a.reloj)) {
    // No updater plugged in, whatever an application built before left.
    interface::poner_actualizador({});
    app = std::make_unique<interface::Aplicacion>(p.ctx, std::make_unique<PantallaVacia>());
    p.ctx.modo->poner(interface::ModoAplicacion::actualizacion);
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    a.dibujar = [this] { app->update(); };
  }
  ~Escena() {
    // Let a started job end before the context goes.
    for (int i = 0; i < 100000 && p.ctx.subhilo.hilo->bloquear()->has_value(); ++i) a.cuadro();
  }
};

TEST(PantallaActualizacion, MuestraLaVersionYElBotonEnLugarDeLaPantalla) {
  Escena e;
  e.p.ctx.pandora->bloquear()->version_aplicacion = "2.1.0";
  {
    auto id = e.p.ctx.sistema.identidad->bloquear();
    id->nom_comer_cntrb = "Tacos";
    id->nom_ex_suc = "Centro";
    id->id_suc = 7;
    id->nom_trm = "Caja 1";
  }
  e.a.cuadro(2);
  EXPECT_FALSE(e.a.existe("Entrar"));
  EXPECT_TRUE(e.a.existe("Nueva versión disponible"));
  EXPECT_TRUE(e.a.existe(std::string(sistema::texto_en(0, 343)) + " 2.1.0"));
  EXPECT_TRUE(e.a.existe("actualizar_ahora"));
  EXPECT_TRUE(e.a.existe("v2.0.7     ⛃ Tacos  🏢 Centro (7)  🖵  Caja 1"));
}

// The message block stands in the middle of the central area: when the
// button goes while a worker runs, the block re-centres, its title moving
// down by half of what the button took. Each line is centred across, and
// the identity line in the bottom bar.
TEST(PantallaActualizacion, ElAvisoQuedaCentrado) {
  struct Caso {
    ImVec2 pantalla;
    std::uint32_t idioma;
    const char* foto;
  };
  for (const Caso c : {Caso{ImVec2(1280, 800), sistema::IDIOMA_ESPANOL, "1280x800/es/90-actualizacion"},
                       Caso{ImVec2(1024, 700), sistema::IDIOMA_FRANCES, "1024x700/fr/90-actualizacion"}}) {
    const ImVec2 pantalla = c.pantalla;
    SCOPED_TRACE(c.foto);
    Escena e(pantalla);
    e.p.ctx.idioma->poner(c.idioma);
    e.p.ctx.pandora->bloquear()->version_aplicacion = "2.1.0";
    e.a.cuadro(3);
    e.a.foto(c.foto);
    const auto* titulo = e.a.buscar(sistema::texto_en(c.idioma, 130));
    const auto* boton = e.a.buscar("actualizar_ahora");
    const auto* identidad = e.a.buscar(modelo::pandora::linea_identidad(e.p.ctx.sistema.identidad->copia()));
    ASSERT_TRUE(titulo && boton && identidad);
    for (const auto* c : {titulo, boton, identidad}) EXPECT_NEAR((c->min.x + c->max.x) / 2, pantalla.x / 2, 1) << c->ruta;
    const float con_boton = titulo->min.y;
    const float alto_boton = ImGui::GetStyle().ItemSpacing.y + 20 + (boton->max.y - boton->min.y);
    auto soltar = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(e.p.ctx.subhilo.iniciar(e.p.ctx, "Ocupado", [s = soltar](const sistema::Contexto&, sistema::Parte<std::string>) {
      while (!*s) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    e.a.cuadro(3);
    EXPECT_FALSE(e.a.existe("actualizar_ahora"));
    const auto* solo = e.a.buscar(sistema::texto_en(c.idioma, 130));
    ASSERT_NE(solo, nullptr);
    EXPECT_NEAR(solo->min.y - con_boton, alto_boton / 2, 1);
    soltar->store(true);
  }
}

TEST(PantallaActualizacion, EnOtroIdiomaElAvisoVaEnEseIdioma) {
  Escena e;
  e.p.ctx.pandora->bloquear()->version_aplicacion = "2.1.0";
  e.p.ctx.idioma->poner(sistema::IDIOMA_INGLES);
  e.a.cuadro(2);
  EXPECT_TRUE(e.a.existe("To keep working with the latest improvements and features, the application must be "
                         "updated now to version 2.1.0"));
}

TEST(PantallaActualizacion, ElBotonLanzaElActualizadorYSeOcultaMientrasCorre) {
  Escena e;
  e.a.cuadro(2);
  ASSERT_TRUE(e.a.clic("actualizar_ahora"));
  // No updater plugged in: the job reports it and the slot empties.
  for (int i = 0; i < 100000 && e.p.ctx.subhilo.hilo->bloquear()->has_value(); ++i) e.a.cuadro();
  e.a.cuadro();
  EXPECT_TRUE(e.a.existe("actualizar_ahora"));  // back, for a retry
  bool aviso = false;
  for (const auto& m : e.p.ctx.mensajes->copia().mensajes) aviso = aviso || m.texto == interface::kSinActualizador;
  EXPECT_TRUE(aviso);
}

}  // namespace
