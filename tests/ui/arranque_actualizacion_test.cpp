// The update-required screen replaces the current screen in mode 1.
#include <gtest/gtest.h>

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
  Escena() : p(sistema::prueba::contexto_de_prueba(a.reloj)) {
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
