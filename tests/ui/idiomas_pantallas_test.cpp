// The login screen drawn in each of the five languages: every widget that
// shows a text in Spanish shows one in the other four, and the fingerprint
// texts read in the language chosen.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "../paneles/datos_login.hpp"
#include "arnes.hpp"
#include "mensajes/mensajes.hpp"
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
    a.dibujar = [this] {
      pantalla->mostrar(p.ctx);
      mensajes::mostrar(*p.ctx.mensajes, *a.reloj);
    };
  }
  ~LoginConHuella() { datos_login::vaciar_pendiente(p.ctx); }

  /// The visible label of every widget recorded, by path, with the screen
  /// drawn in `idioma` (and the attendance prompt open when asked).
  std::map<std::string, std::string> etiquetas(std::uint32_t idioma, bool asistencia) {
    *p.ctx.idioma->bloquear() = idioma;
    p.ctx.huella.asistencia_forzada->poner(asistencia);
    a.cuadro(2);
    std::map<std::string, std::string> r;
    for (const auto& e : a.entradas()) r[e.ruta] = e.etiqueta;
    return r;
  }
};

TEST(IdiomasPantallas, LoginSinEtiquetasVaciasEnNingunIdioma) {
  LoginConHuella t;
  for (const bool asistencia : {false, true}) {
    const auto espanol = t.etiquetas(sistema::IDIOMA_ESPANOL, asistencia);
    ASSERT_FALSE(espanol.empty());
    for (std::uint32_t idioma = 1; idioma < NUM_IDIOMAS; ++idioma) {
      SCOPED_TRACE(testing::Message() << "idioma " << idioma << (asistencia ? ", asistencia" : ""));
      const auto otras = t.etiquetas(idioma, asistencia);
      EXPECT_EQ(otras.size(), espanol.size());
      for (const auto& [ruta, etiqueta] : espanol) {
        if (etiqueta.empty()) continue;
        const auto it = otras.find(ruta);
        ASSERT_NE(it, otras.end()) << ruta;
        EXPECT_FALSE(it->second.empty()) << ruta << " (\"" << etiqueta << "\" in Spanish)";
      }
    }
  }
}

TEST(IdiomasPantallas, LoginMuestraLosTextosDeHuellaEnElIdiomaElegido) {
  LoginConHuella t;
  for (std::uint32_t idioma = 0; idioma < NUM_IDIOMAS; ++idioma) {
    SCOPED_TRACE(testing::Message() << "idioma " << idioma);
    const auto fondo = t.etiquetas(idioma, false);
    const auto tile = fondo.find("boton_asistencia/asistencia");
    ASSERT_NE(tile, fondo.end());
    EXPECT_EQ(tile->second, texto_en(idioma, 308));
    bool con_huella = false;
    for (const auto& [ruta, etiqueta] : fondo) con_huella = con_huella || etiqueta == texto_en(idioma, 306);
    EXPECT_TRUE(con_huella) << texto_en(idioma, 306);

    const auto modal = t.etiquetas(idioma, true);
    bool aviso = false;
    for (const auto& [ruta, etiqueta] : modal) aviso = aviso || etiqueta == texto_en(idioma, 309);
    EXPECT_TRUE(aviso) << texto_en(idioma, 309);
  }
  // Each of the three is the language's own text, not the Spanish one.
  for (const std::uint32_t fila : {306u, 308u, 309u}) {
    for (std::uint32_t idioma = 1; idioma < NUM_IDIOMAS; ++idioma)
      EXPECT_NE(texto_en(idioma, fila), texto_en(sistema::IDIOMA_ESPANOL, fila)) << fila << ", " << idioma;
  }
}

}  // namespace idiomas_pantallas_test
