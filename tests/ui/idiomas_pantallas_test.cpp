// The login screen drawn in each of the five languages: every widget that
// shows a text in Spanish shows one in the other four, and the fingerprint
// texts read in the language chosen.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../paneles/datos_login.hpp"
#include "interface/aplicacion.hpp"
#include "arnes.hpp"
#include "controles_ui/registro.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "paneles/entrar.hpp"
#include "sistema/prueba.hpp"
#include "sistema/textos.hpp"

namespace idiomas_pantallas_test {

using paneles::entrar::Entrar;
using sistema::NUM_IDIOMAS;
using sistema::texto_en;

/// A login screen on a terminal whose fingerprint reader is connected and
/// lets users log in and record attendance with it.
struct LoginConHuella {
  arnes::Arnes a;
  sistema::prueba::Prueba p;
  std::unique_ptr<Entrar> pantalla;

  LoginConHuella() : p(sistema::prueba::contexto_de_prueba(a.reloj, datos_login::opciones(true))) {
    datos_login::preparar(p.ctx);
    p.ctx.sistema.config_interfaz->bloquear()->sin_teclado = true;
    {
      auto c = p.ctx.sistema.configuracion->bloquear();
      c->usa_biometrico = true;
      c->permitir_accesar_con_huella = true;
    }
    p.ctx.huella.estado_lector->bloquear()->conectado = true;
    pantalla = std::make_unique<Entrar>(Entrar::nuevo(p.ctx));
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    a.dibujar = [this] {
      pantalla->mostrar(p.ctx);
      mensajes::mostrar(*p.ctx.mensajes, *a.reloj);
    };
  }
  ~LoginConHuella() { datos_login::vaciar_pendiente(p.ctx); }

  /// Every widget recorded, in drawing order, with the screen drawn in
  /// `idioma` (and the attendance prompt open when asked).
  std::vector<controles_ui::registro::Entrada> entradas(std::uint32_t idioma, bool asistencia) {
    *p.ctx.idioma->bloquear() = idioma;
    p.ctx.huella.asistencia_forzada->poner(asistencia);
    a.cuadro(3);
    return a.entradas();
  }
};

bool muestra(const std::vector<controles_ui::registro::Entrada>& v, std::string_view texto) {
  for (const auto& e : v)
    if (e.etiqueta == texto) return true;
  return false;
}

// The same widgets in every language, in the same order: where Spanish
// shows a text, the others show one too.
TEST(IdiomasPantallas, LoginSinEtiquetasVaciasEnNingunIdioma) {
  LoginConHuella t;
  for (const bool asistencia : {false, true}) {
    const auto espanol = t.entradas(sistema::IDIOMA_ESPANOL, asistencia);
    ASSERT_FALSE(espanol.empty());
    for (std::uint32_t idioma = 1; idioma < NUM_IDIOMAS; ++idioma) {
      SCOPED_TRACE(testing::Message() << "idioma " << idioma << (asistencia ? ", asistencia" : ""));
      const auto otras = t.entradas(idioma, asistencia);
      ASSERT_EQ(otras.size(), espanol.size());
      for (std::size_t i = 0; i < espanol.size(); ++i) {
        EXPECT_EQ(otras[i].clase, espanol[i].clase) << i;
        if (espanol[i].etiqueta.empty()) continue;
        EXPECT_FALSE(otras[i].etiqueta.empty()) << otras[i].ruta << " (\"" << espanol[i].etiqueta << "\" in Spanish)";
      }
    }
  }
}

TEST(IdiomasPantallas, LoginMuestraLosTextosDeHuellaEnElIdiomaElegido) {
  LoginConHuella t;
  for (std::uint32_t idioma = 0; idioma < NUM_IDIOMAS; ++idioma) {
    SCOPED_TRACE(testing::Message() << "idioma " << idioma);
    const auto fondo = t.entradas(idioma, false);
    EXPECT_TRUE(muestra(fondo, texto_en(idioma, 308))) << texto_en(idioma, 308);  // the attendance tile
    EXPECT_TRUE(muestra(fondo, texto_en(idioma, 306))) << texto_en(idioma, 306);
    EXPECT_TRUE(muestra(t.entradas(idioma, true), texto_en(idioma, 309))) << texto_en(idioma, 309);
  }
  // Each of the three is the language's own text, not the Spanish one.
  for (const std::uint32_t fila : {306u, 308u, 309u}) {
    for (std::uint32_t idioma = 1; idioma < NUM_IDIOMAS; ++idioma)
      EXPECT_NE(texto_en(idioma, fila), texto_en(sistema::IDIOMA_ESPANOL, fila)) << fila << ", " << idioma;
  }
}

}  // namespace idiomas_pantallas_test
