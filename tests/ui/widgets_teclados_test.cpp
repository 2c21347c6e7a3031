// The numeric keypad and the full keyboard: the key-press rule by mode, the
// physical keys in arrival order, key sizes, and the keys drawn and pressed
// through the harness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <SDL.h>
#include <imgui.h>

#include "controles_ui/ui_teclado_completo.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "widgets_comun.hpp"

namespace widgets_teclados_test {

using controles_ui::ModoTeclado;
using controles_ui::ui_teclado_numerico::pulsar_tecla;

struct CasoTecla {
  ModoTeclado modo;
  const char* texto;
  const char* tecla;
  bool reemplazar;
  const char* resultado;
};

const ModoTeclado kLibre = ModoTeclado::libre();
const ModoTeclado kEntero = ModoTeclado::entero();
const ModoTeclado kDec2 = ModoTeclado::decimal(2);
const ModoTeclado kDec0 = ModoTeclado::decimal(0);

TEST(TecladoNumerico, ReglaDeTeclasPorModo) {
  const CasoTecla casos[] = {
      // Entero: a lone zero is replaced, the 32-bit range holds, no points.
      {kEntero, "", "0", false, "0"},
      {kEntero, "0", "7", false, "7"},
      {kEntero, "0", "0", false, "0"},
      {kEntero, "214748364", "7", false, "2147483647"},
      {kEntero, "2147483647", "8", false, "2147483647"},
      {kEntero, "12", ".", false, "12"},
      {kEntero, "-214748364", "8", false, "-2147483648"},
      {kEntero, "-214748364", "9", false, "-214748364"},
      {kEntero, "5", "3.5", true, "5"},
      {kEntero, "5", "007", true, "007"},
      // Libre: nothing but digits and points, no lone-zero rule.
      {kLibre, "0", "7", false, "07"},
      {kLibre, "12", ".", false, "12."},
      {kLibre, "99", "007", true, "007"},
      {kLibre, "1", "a", false, "1"},
      {kLibre, "1", "", false, "1"},
      // Decimal with 2 places.
      {kDec2, "", ".", false, "0."},
      {kDec2, "0", ".", false, "0."},
      {kDec2, "12", ".", false, "12."},
      {kDec2, "12.", ".", false, "12."},
      {kDec2, "1.2", "5", false, "1.25"},
      {kDec2, "1.25", "5", false, "1.25"},
      {kDec2, "1.5", "0", false, "1.50"},
      {kDec2, "1.50", "1", false, "1.50"},
      {kDec2, "0", "5", false, "5"},
      {kDec2, "", "3.5", true, "3.5"},
      {kDec2, "7", "..", true, "7"},
      {kDec2, "7", "3.555", true, "7"},
      {kDec2, "7", "1x", true, "7"},
      // Decimal with 0 places: the point is taken, no digit after it.
      {kDec0, "1", ".", false, "1."},
      {kDec0, "1.", "5", false, "1."},
  };
  for (const CasoTecla& c : casos) {
    std::string t = c.texto;
    pulsar_tecla(t, c.tecla, c.modo, c.reemplazar);
    EXPECT_EQ(t, c.resultado) << "mode " << static_cast<int>(c.modo.tipo) << " text \"" << c.texto
                              << "\" key \"" << c.tecla << "\" replace " << c.reemplazar;
  }
}

TEST(TecladoNumerico, TamanoDeTeclas) {
  using controles_ui::ui_teclado_numerico::tamano_tecla;
  const auto dado = tamano_tecla(300.0f, 400.0f);
  EXPECT_FLOAT_EQ(dado.ancho, 100.0f);
  EXPECT_FLOAT_EQ(dado.alto, 100.0f);
  const auto libre = tamano_tecla(std::nullopt, std::nullopt);
  EXPECT_FLOAT_EQ(libre.ancho, 66.666664f);
  EXPECT_FLOAT_EQ(libre.alto, 60.0f);
}

SDL_Event tecla(SDL_Scancode k, Uint16 mod = KMOD_NONE, bool abajo = true) {
  SDL_Event e{};
  e.type = abajo ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = k;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event escrito(const char* t) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
  return e;
}

struct Keypad : ::testing::Test {
  widgets_prueba::Banco b;
  std::string texto;
  ModoTeclado modo = kDec2;
  std::optional<float> ancho, alto;
  Keypad() {
    b.dibujar = [this] { controles_ui::ui_teclado_numerico::teclado_numerico(b.ctx, texto, modo, ancho, alto); };
  }
};

TEST_F(Keypad, TeclasFisicasEnOrdenDeLlegada) {
  // Typed "12", Backspace, "3", ".", "5": every event applies in order.
  for (const SDL_Event& e : {escrito("12"), tecla(SDL_SCANCODE_BACKSPACE), escrito("3"), escrito("."), escrito("5")})
    b.a.evento(e);
  b.a.cuadro();
  EXPECT_EQ(texto, "13.5");
  // A release is ignored; an auto-repeated press counts; Delete deletes.
  SDL_Event repetida = tecla(SDL_SCANCODE_BACKSPACE);
  repetida.key.repeat = 1;
  b.a.evento(tecla(SDL_SCANCODE_BACKSPACE, KMOD_NONE, false));
  b.a.evento(repetida);
  b.a.evento(tecla(SDL_SCANCODE_DELETE));
  b.a.cuadro();
  EXPECT_EQ(texto, "13");
  // Deleting is not validated: "1.5" becomes "1."; the empty text stays.
  texto = "1.5";
  b.a.evento(tecla(SDL_SCANCODE_BACKSPACE));
  b.a.cuadro();
  EXPECT_EQ(texto, "1.");
  texto.clear();
  b.a.evento(tecla(SDL_SCANCODE_BACKSPACE));
  b.a.cuadro();
  EXPECT_EQ(texto, "");
}

TEST_F(Keypad, PegarReemplazaYSeValida) {
  modo = kLibre;
  texto = "99";
  b.a.cuadro();
  ImGui::SetClipboardText("007");
  b.a.evento(tecla(SDL_SCANCODE_V, KMOD_LCTRL));
  b.a.cuadro();
  EXPECT_EQ(texto, "007");
  // A pasted letter changes nothing; "3.5" is refused in Entero.
  ImGui::SetClipboardText("12a");
  b.a.evento(tecla(SDL_SCANCODE_INSERT, KMOD_LSHIFT));
  b.a.cuadro();
  EXPECT_EQ(texto, "007");
  modo = kEntero;
  texto = "4";
  ImGui::SetClipboardText("3.5");
  b.a.evento(tecla(SDL_SCANCODE_V, KMOD_RCTRL));
  b.a.cuadro();
  EXPECT_EQ(texto, "4");
  // A point typed on the physical keyboard: refused in Entero, kept in Libre.
  b.a.evento(escrito("."));
  b.a.cuadro();
  EXPECT_EQ(texto, "4");
  modo = kLibre;
  b.a.evento(escrito("."));
  b.a.cuadro();
  EXPECT_EQ(texto, "4.");
}

TEST_F(Keypad, TeclasEnPantalla) {
  b.a.cuadro(2);
  // Keys of a keypad given no size are 66.67 × 60; the point key only in Decimal.
  const auto* uno = b.a.buscar("teclado_numerico/1");
  ASSERT_NE(uno, nullptr);
  EXPECT_NEAR(uno->max.x - uno->min.x, 66.666664f, 0.01f);
  EXPECT_NEAR(uno->max.y - uno->min.y, 60.0f, 0.01f);
  ASSERT_TRUE(b.a.existe("teclado_numerico/."));
  ASSERT_TRUE(b.a.clic("teclado_numerico/."));
  ASSERT_TRUE(b.a.clic("teclado_numerico/5"));
  ASSERT_TRUE(b.a.clic("teclado_numerico/5"));
  ASSERT_TRUE(b.a.clic("teclado_numerico/5"));
  EXPECT_EQ(texto, "0.55");
  // The clear key ("Borrar") empties the text in every mode: empty, not "0".
  EXPECT_EQ(b.a.buscar("teclado_numerico/borrar")->etiqueta, "Borrar");
  ASSERT_TRUE(b.a.clic("teclado_numerico/borrar"));
  EXPECT_EQ(texto, "");
  modo = kEntero;
  texto = "77";
  b.a.cuadro();
  EXPECT_FALSE(b.a.existe("teclado_numerico/."));
  ASSERT_TRUE(b.a.clic("teclado_numerico/borrar"));
  EXPECT_EQ(texto, "");
  // Given 300 × 400 the keys are 100 × 100.
  ancho = 300;
  alto = 400;
  b.a.cuadro();
  const auto* cero = b.a.buscar("teclado_numerico/0");
  EXPECT_NEAR(cero->max.x - cero->min.x, 100.0f, 0.01f);
  EXPECT_NEAR(cero->max.y - cero->min.y, 100.0f, 0.01f);
  // Every row is centred across the keypad, the last one of two keys too.
  const auto centro = [&](std::string_view izq, std::string_view der) {
    return (b.a.buscar(izq)->min.x + b.a.buscar(der)->max.x) * 0.5f;
  };
  EXPECT_NEAR(centro("teclado_numerico/borrar", "teclado_numerico/0"),
              centro("teclado_numerico/1", "teclado_numerico/3"), 0.01f);
  EXPECT_NEAR(centro("teclado_numerico/7", "teclado_numerico/9"), centro("teclado_numerico/1", "teclado_numerico/3"),
              0.01f);
  EXPECT_GT(b.a.buscar("teclado_numerico/borrar")->min.x, b.a.buscar("teclado_numerico/1")->min.x + 40);
}

// A keypad as wide as its column (the login's): three keys of a third of
// the width and their spacing are wider than the column; the rows stay
// aligned on the widest, from the column's start.
TEST_F(Keypad, EnUnaColumnaDeSuAnchoLasFilasQuedanAlineadas) {
  modo = kEntero;
  ancho = 250;
  alto = 312.5f;
  b.dibujar = [this] {
    ImGui::SetNextWindowPos(ImVec2(100, 50));
    ImGui::Begin("lienzo", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::BeginChild("columna", ImVec2(250, 400), false, ImGuiWindowFlags_HorizontalScrollbar);
    controles_ui::ui_teclado_numerico::teclado_numerico(b.ctx, texto, modo, ancho, alto);
    ImGui::EndChild();
    ImGui::End();
  };
  b.a.cuadro(2);
  const auto centro = [&](std::string_view izq, std::string_view der) {
    return (b.a.buscar(izq)->min.x + b.a.buscar(der)->max.x) * 0.5f;
  };
  const float inicio = ImGui::FindWindowByName("lienzo")->DC.CursorStartPos.x;
  EXPECT_NEAR(b.a.buscar("teclado_numerico/1")->min.x, inicio, 0.01f);
  EXPECT_NEAR(centro("teclado_numerico/borrar", "teclado_numerico/0"),
              centro("teclado_numerico/1", "teclado_numerico/3"), 0.01f);
}

// --- the full keyboard -------------------------------------------------

TEST(TecladoCompleto, TamanoDeTeclas) {
  using controles_ui::ui_teclado_completo::tamano_tecla;
  EXPECT_NEAR(tamano_tecla(804, 700).ancho, 55.69f, 0.005f);
  EXPECT_FLOAT_EQ(tamano_tecla(400, 700).ancho, 32.0f);
  EXPECT_FLOAT_EQ(tamano_tecla(804, 700).alto, 50.0f);
  EXPECT_NEAR(tamano_tecla(804, 768).alto, 51.54f, 0.005f);
  EXPECT_NEAR(tamano_tecla(804, 1080).alto, 78.29f, 0.005f);
  const auto nan = tamano_tecla(std::nanf(""), std::nanf(""));
  EXPECT_FLOAT_EQ(nan.ancho, 32.0f);
  EXPECT_FLOAT_EQ(nan.alto, 50.0f);
}

struct Teclado : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1024, 768)};
  std::string texto;
  Teclado() {
    b.dibujar = [this] { controles_ui::ui_teclado_completo::teclado_completo(804, texto); };
    b.a.cuadro(2);
  }
  float ancho(const char* que) {
    const auto* e = b.a.buscar(que);
    return e ? e->max.x - e->min.x : -1;
  }
};

TEST_F(Teclado, TeclasEspecialesYSusMedidas) {
  const float w = ancho("teclado_completo/Q");
  EXPECT_NEAR(w, 55.69f, 0.01f);
  EXPECT_NEAR(b.a.buscar("teclado_completo/Q")->max.y - b.a.buscar("teclado_completo/Q")->min.y, 51.54f, 0.01f);
  EXPECT_NEAR(ancho("teclado_completo/⬅"), 2.5f * w, 0.01f);
  EXPECT_NEAR(ancho("teclado_completo/Borrar Todo"), 2.7f * w, 0.01f);
  EXPECT_NEAR(ancho("teclado_completo/ "), 6.0f * w, 0.01f);
  // Leading spaces of rows 3, 4 and 5: the rows start 15, 25 and 75 further in.
  const float x0 = b.a.buscar("teclado_completo/1")->min.x;
  EXPECT_NEAR(b.a.buscar("teclado_completo/A")->min.x - x0, 15.0f, 0.01f);
  EXPECT_NEAR(b.a.buscar("teclado_completo/Z")->min.x - x0, 25.0f, 0.01f);
  EXPECT_NEAR(b.a.buscar("teclado_completo/_")->min.x - x0, 75.0f, 0.01f);
  // Every key of both quote marks is there.
  EXPECT_TRUE(b.a.existe("teclado_completo/\""));
  EXPECT_TRUE(b.a.existe("teclado_completo/'"));
  EXPECT_TRUE(b.a.existe("teclado_completo/@"));
}

TEST_F(Teclado, TeclasMultibyteYBorrado) {
  // "⬅" and "Borrar Todo" on an empty text do nothing.
  ASSERT_TRUE(b.a.clic("teclado_completo/⬅"));
  ASSERT_TRUE(b.a.clic("teclado_completo/Borrar Todo"));
  EXPECT_EQ(texto, "");
  ASSERT_TRUE(b.a.clic("teclado_completo/A"));
  ASSERT_TRUE(b.a.clic("teclado_completo/ "));
  ASSERT_TRUE(b.a.clic("teclado_completo/Ñ"));
  EXPECT_EQ(texto, "A Ñ");
  // "⬅" takes the whole two-byte "Ñ" and leaves the space.
  ASSERT_TRUE(b.a.clic("teclado_completo/⬅"));
  EXPECT_EQ(texto, "A ");
  texto = "€x😀";
  ASSERT_TRUE(b.a.clic("teclado_completo/⬅"));
  EXPECT_EQ(texto, "€x");
  ASSERT_TRUE(b.a.clic("teclado_completo/⬅"));
  ASSERT_TRUE(b.a.clic("teclado_completo/⬅"));
  EXPECT_EQ(texto, "");
  texto = "ABC";
  ASSERT_TRUE(b.a.clic("teclado_completo/Borrar Todo"));
  EXPECT_EQ(texto, "");
}

TEST(QuitarUltimo, SecuenciasRotasVanDeByteEnByte) {
  std::string t = "a\xC3";  // a lead byte without its continuation
  controles_ui::quitar_ultimo_caracter(t);
  EXPECT_EQ(t, "a");
  t = "a\x80\x80";  // stray continuation bytes
  controles_ui::quitar_ultimo_caracter(t);
  EXPECT_EQ(t, "a\x80");
}

}  // namespace
