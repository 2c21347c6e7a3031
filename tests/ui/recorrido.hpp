// The screen tour's shared pieces: the sizes and languages it walks, one
// step (a settled frame, taps near the corners of tiles and cards, the
// labels compared with Spanish, the gallery's picture) and the fixture
// that runs the program's application object on a demo server folder.
// Each walk of the tour is a test file of its own that derives from
// `Recorrido` and instantiates over `casos`.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "arnes.hpp"
#include "controles_ui/widgets.hpp"
#include "paneles/entrar.hpp"
#include "paneles/menu_principal.hpp"
#include "programa_demo.hpp"

namespace recorrido {

namespace mp = paneles::menu_principal;
using controles_ui::registro::Entrada;

struct Caso {
  ImVec2 pantalla;
  std::uint32_t idioma;
};

inline constexpr const char* kIdiomas[] = {"es", "en", "pt", "fr", "it"};

/// Where the gallery keeps a step: "<size>/<language>/<step>".
inline std::string ruta_foto(const Caso& c, const std::string& paso) {
  return fmt::format("{:.0f}x{:.0f}/{}/{}", c.pantalla.x, c.pantalla.y, kIdiomas[c.idioma], paso);
}

/// One step of a tour on `a`: a settled frame, the taps near the corners
/// of its tiles and cards, in a language other than Spanish the labels left
/// empty where Spanish has text (`idioma` switches the screen's language),
/// and (with QUOVI_GALERIA) its picture.
inline void mirar(arnes::Arnes& a, const Caso& c, const std::string& nombre,
           const std::function<void(std::uint32_t)>& idioma) {
  SCOPED_TRACE(nombre);
  a.cuadro(2);
  if (a.revisar) {
    const std::string esquinas = a.revisar_esquinas_de({"mosaico", "mesa", "cat", "tarjeta"});
    EXPECT_EQ(esquinas, "") << "taps near the corners in step " << nombre;
  }
  if (a.revisar && c.idioma != 0) {
    const std::vector<Entrada> otras = a.entradas();
    idioma(0);
    a.cuadro(2);
    const std::vector<Entrada> espanol = a.entradas();
    idioma(c.idioma);
    a.cuadro(2);
    EXPECT_EQ(arnes::etiquetas_vacias(espanol, otras), "") << "empty labels in step " << nombre;
  }
  a.cuadro();
  a.foto(ruta_foto(c, nombre));
}

inline std::string nombre_caso(const ::testing::TestParamInfo<Caso>& i) {
  return fmt::format("{:.0f}x{:.0f}_{}", i.param.pantalla.x, i.param.pantalla.y, i.param.idioma);
}

class Recorrido : public ::testing::TestWithParam<Caso>, protected programa_demo::ProgramaDemo {
 protected:
  Recorrido() : ProgramaDemo(GetParam().pantalla) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(arrancar("quovi_recorrido_pant_"));
    app_->contexto.idioma->poner(GetParam().idioma);
  }
  void TearDown() override { parar(); }

  void paso(const std::string& nombre) {
    mirar(a_, GetParam(), nombre, [this](std::uint32_t i) { app_->contexto.idioma->poner(i); });
    if (std::getenv("QUOVI_VOLCAR")) {
      for (const auto& e : a_.entradas())
        fmt::print("{} | {} | {} | {:.0f},{:.0f} {:.0f}x{:.0f}\n", e.ruta, e.etiqueta, e.clase, e.min.x, e.min.y,
                   e.max.x - e.min.x, e.max.y - e.min.y);
    }
  }

  /// Frames until `que` is drawn (at most arnes::kEspera; jobs run on
  /// threads), then a tap on it.
  bool tocar(std::string_view que) {
    if (!a_.cuadros_hasta([&] { return a_.existe(que); })) {
      ADD_FAILURE() << "no \"" << que << "\" on screen";
      return false;
    }
    a_.cuadro();  // a window that just appeared takes the pointer from the next frame on
    return a_.clic(que);
  }
  /// Frames until the screen is a `T`, for at most arnes::kEspera (a screen
  /// may wait for a job's thread).
  template <class T>
  bool esperar_pantalla() {
    return a_.cuadros_hasta([&] { return actual<T>() != nullptr; });
  }
  /// The login with the full level's code, up to the main menu.
  void entrar() {
    a_.paso = std::chrono::milliseconds(250);
    ASSERT_TRUE(hasta<paneles::entrar::Entrar>());
    a_.paso = std::chrono::milliseconds(16);
    a_.escribir("1111");
    a_.cuadro();
    a_.pulsar(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(hasta<mp::PantallaMenu>());
  }
  /// From the main menu: functions, "Cortes", a new cut confirmed, back to
  /// the main menu.
  void abrir_corte() {
    ASSERT_TRUE(tocar(mp::OPCION_FUNCIONES));
    ASSERT_TRUE(tocar("entrada58"));
    ASSERT_TRUE(tocar("crear_corte"));
    ASSERT_TRUE(tocar("modal mensaje confirmacion/si"));
    ASSERT_TRUE(tocar("regresar"));
    ASSERT_TRUE(esperar_pantalla<mp::PantallaMenu>());
  }
};

inline const Caso casos[] = {
    {{1024, 700}, 0},  {{1024, 700}, 1},  {{1024, 700}, 2},  {{1024, 700}, 3},  {{1024, 700}, 4},
    {{1280, 800}, 0},  {{1280, 800}, 1},  {{1280, 800}, 2},  {{1280, 800}, 3},  {{1280, 800}, 4},
    {{1920, 1080}, 0}, {{1920, 1080}, 1}, {{1920, 1080}, 2}, {{1920, 1080}, 3}, {{1920, 1080}, 4},
};

}  // namespace recorrido
