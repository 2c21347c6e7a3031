// Input fields and their dialogs: plain text boxes with a keyboard, value
// boxes that open the keyboard or keypad dialog without one, accepting,
// cancelling and Enter, focus given once per opening, and the openers.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

#include <SDL.h>

#include "controles_ui/id_estable.hpp"
#include "controles_ui/ui_campos.hpp"
#include "widgets_comun.hpp"

namespace widgets_campos_test {

using controles_ui::ModoTeclado;

TEST(Abrir, IdsDeLosDialogos) {
  librerias::RelojFijo reloj(sistema::prueba::inicio_predeterminado(), 3600);
  controles_ui::ModalEntrada t;
  t.mostrado = t.foco_pedido = true;
  t.abrir("editar nota", "Nota", "hola", reloj);
  EXPECT_EQ(t.id, "input_text_modal_2025-08-12 13:00:00");
  EXPECT_EQ(t.id_dueno, controles_ui::id_de_texto("editar nota"));
  EXPECT_EQ(t.texto, "hola");
  EXPECT_TRUE(t.abierto);
  EXPECT_FALSE(t.mostrado);
  EXPECT_FALSE(t.foco_pedido);

  controles_ui::ModalEntradaNumerica n;
  n.texto = "viejo";
  n.abrir("editar cantidad", "Cantidad", "2.5", ModoTeclado::decimal(7), reloj);
  EXPECT_EQ(n.id, t.id);
  EXPECT_EQ(n.valor_actual, "2.5");
  EXPECT_EQ(n.texto, "");
  EXPECT_EQ(n.modo, ModoTeclado::decimal(7));

  controles_ui::ModalValor v;
  controles_ui::abrir_modal(v, "editar usuario de la cuenta", "Usuario", 42);
  EXPECT_EQ(v.id, fmt::format("modal_{:016X}", controles_ui::id_de_texto("editar usuario de la cuenta")));
  EXPECT_EQ(v.id.size(), 6u + 16u);
  EXPECT_EQ(v.valor, 42u);
  EXPECT_TRUE(v.abierto);
}

TEST(Abrir, IdEstableDeTexto) {
  // FNV-1a 64: the same for the same text, in every run.
  EXPECT_EQ(controles_ui::id_de_texto(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(controles_ui::id_de_texto("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_NE(controles_ui::id_de_texto("editar cantidad"), controles_ui::id_de_texto("editar precio unitario"));
}

struct Campos : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1024, 768)};
  std::string nombre = "Mesa 4";
  std::string cantidad = "12.50";
  std::string otro;
  std::optional<float> mh, mv;
  Campos() {
    b.dibujar = [this] {
      controles_ui::campo_texto(b.ctx, "Nombre", mh, mv, nombre);
      controles_ui::campo_numerico(b.ctx, "Cantidad", cantidad, ModoTeclado::decimal(2));
      controles_ui::campo_numerico(b.ctx, "Otro", otro, ModoTeclado::entero());
    };
  }
  bool dialogo_abierto() const {
    for (const auto& e : b.a.entradas())
      if (e.ventana.starts_with("ventana_input_text_modal_")) return true;
    return false;
  }
  float alto(const char* que) const {
    const auto* e = b.a.buscar(que);
    return e ? e->max.y - e->min.y : -1;
  }
  float ancho(const char* que) const {
    const auto* e = b.a.buscar(que);
    return e ? e->max.x - e->min.x : -1;
  }
};

TEST_F(Campos, ConTecladoSonCajasDeTexto) {
  b.sin_teclado(false);
  b.a.cuadro(2);
  const auto* caja = b.a.buscar("campo:Nombre");
  ASSERT_NE(caja, nullptr);
  EXPECT_EQ(caja->clase, "texto");
  const float fuente = ImGui::GetFontSize();
  EXPECT_FLOAT_EQ(alto("campo:Nombre"), fuente + 2 * 9);
  ASSERT_TRUE(b.a.clic("campo:Nombre"));
  b.a.cuadro(2);
  EXPECT_FALSE(dialogo_abierto());
  EXPECT_FALSE(b.ctx.modal_texto->bloquear()->abierto);
  // The numeric text box takes letters: it does not check what is typed.
  ASSERT_TRUE(b.a.clic("campo:Otro"));
  b.a.escribir("x1");
  b.a.cuadro();
  EXPECT_EQ(otro, "x1");
  // The caller's margins replace 12 × 9.
  mh = 5;
  mv = 3;
  b.a.cuadro(2);
  EXPECT_FLOAT_EQ(alto("campo:Nombre"), fuente + 2 * 3);
}

TEST_F(Campos, SinTecladoLasCajasMuestranElValor) {
  b.sin_teclado(true);
  b.a.cuadro(2);
  const float fuente = ImGui::GetFontSize();
  EXPECT_EQ(b.a.buscar("campo:Nombre")->clase, "campo");
  EXPECT_FLOAT_EQ(ancho("campo:Nombre"), 300 + 2 * 18);
  EXPECT_FLOAT_EQ(alto("campo:Nombre"), fuente + 2 * 10);
  EXPECT_FLOAT_EQ(ancho("campo:Cantidad"), 120 + 2 * 18);
  mh = 5;
  mv = 3;
  b.a.cuadro(2);
  EXPECT_FLOAT_EQ(ancho("campo:Nombre"), 300 + 2 * 11);
  EXPECT_FLOAT_EQ(alto("campo:Nombre"), fuente + 2 * 4);
}

TEST_F(Campos, DialogoDeTextoAceptarYCancelar) {
  b.sin_teclado(true);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.tocar("campo:Nombre"));
  b.a.cuadro(2);
  ASSERT_TRUE(dialogo_abierto());
  {
    const auto m = b.ctx.modal_texto->copia();
    EXPECT_EQ(m.titulo, "Nombre");
    EXPECT_EQ(m.texto, "Mesa 4");
  }
  EXPECT_EQ(b.a.buscar("entrada_texto")->etiqueta, "Mesa 4");
  // The keyboard is as wide as the content: the screen less 220.
  EXPECT_NEAR(b.a.buscar("teclado_completo/Q")->max.x - b.a.buscar("teclado_completo/Q")->min.x, 55.69f, 0.01f);
  ASSERT_TRUE(b.a.clic("teclado_completo/X"));
  ASSERT_TRUE(b.a.clic("cancelar"));
  b.a.cuadro();
  EXPECT_EQ(nombre, "Mesa 4");
  EXPECT_FALSE(dialogo_abierto());
  EXPECT_EQ(b.ctx.modal_texto->bloquear()->texto, "");

  // Accepting trims the white space around the name.
  ASSERT_TRUE(b.a.tocar("campo:Nombre"));
  b.a.cuadro();
  b.ctx.modal_texto->bloquear()->texto = "  Juan Pérez \t";
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("aceptar"));
  EXPECT_EQ(nombre, "Juan Pérez");
  EXPECT_FALSE(b.ctx.modal_texto->bloquear()->abierto);
  b.a.cuadro();
  EXPECT_FALSE(dialogo_abierto());
}

TEST_F(Campos, FocoUnaVezPorApertura) {
  b.sin_teclado(true);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.tocar("campo:Nombre"));
  // The touch's last frame opened the record; the next frame draws it.
  {
    const auto m = b.ctx.modal_texto->copia();
    ASSERT_TRUE(m.abierto);
    EXPECT_TRUE(m.mostrado);
    EXPECT_FALSE(m.foco_pedido);
  }
  b.a.cuadro();
  EXPECT_TRUE(b.ctx.modal_texto->bloquear()->foco_pedido);
  b.a.cuadro();
  const ImGuiID caja = b.a.buscar("entrada_texto")->id;
  EXPECT_EQ(GImGui->ActiveId, caja);
  // Typing goes into the dialog's text, together with the on-screen keys.
  b.a.escribir("z");
  b.a.cuadro(2);
  EXPECT_EQ(b.ctx.modal_texto->bloquear()->texto, "Mesa 4z");
  // A key of the keyboard takes the focus away; it is not given again.
  ASSERT_TRUE(b.a.clic("teclado_completo/Y"));
  b.a.cuadro(3);
  EXPECT_NE(GImGui->ActiveId, caja);
  EXPECT_EQ(b.ctx.modal_texto->bloquear()->texto, "Mesa 4zY");
}

TEST_F(Campos, DialogoNumerico) {
  b.sin_teclado(true);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.tocar("campo:Cantidad"));
  b.a.cuadro(2);
  ASSERT_TRUE(dialogo_abierto());
  EXPECT_TRUE(b.a.existe("Valor actual:  12.50"));
  {
    const auto m = b.ctx.modal_numero->copia();
    EXPECT_EQ(m.texto, "");
    EXPECT_EQ(m.modo, ModoTeclado::decimal(2));
  }
  // "Aceptar" without typing empties the field.
  ASSERT_TRUE(b.a.clic("aceptar"));
  EXPECT_EQ(cantidad, "");
  // Opened on the empty value: no "Valor actual" line; the typed text is
  // stored exactly as typed.
  ASSERT_TRUE(b.a.tocar("campo:Cantidad"));
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("Valor actual:  "));
  ASSERT_TRUE(b.a.clic("teclado_numerico/."));
  ASSERT_TRUE(b.a.clic("teclado_numerico/5"));
  ASSERT_TRUE(b.a.clic("aceptar"));
  EXPECT_EQ(cantidad, "0.5");
}

TEST_F(Campos, DosCamposNumericosCompartenElRegistro) {
  b.sin_teclado(true);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.tocar("campo:Cantidad"));
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("teclado_numerico/3"));
  ASSERT_TRUE(b.a.clic("aceptar"));
  EXPECT_EQ(cantidad, "3");
  ASSERT_TRUE(b.a.tocar("campo:Otro"));
  b.a.cuadro(2);
  // One dialog: the second field's, with the integer keypad.
  int dialogos = 0;
  for (const auto& e : b.a.entradas())
    if (e.ruta.ends_with("/aceptar")) ++dialogos;
  EXPECT_EQ(dialogos, 1);
  EXPECT_FALSE(b.a.existe("teclado_numerico/."));
  ASSERT_TRUE(b.a.clic("teclado_numerico/8"));
  ASSERT_TRUE(b.a.clic("aceptar"));
  EXPECT_EQ(otro, "8");
  EXPECT_EQ(cantidad, "3");
}

TEST_F(Campos, EnterAceptaSoloSiEsLaPrimeraTecla) {
  b.sin_teclado(true);
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.tocar("campo:Cantidad"));
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("teclado_numerico/4"));
  // Another key first, Enter after it in the same frame: not accepted.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  b.a.evento(e);
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  b.a.evento(e);
  b.a.cuadro();
  EXPECT_TRUE(b.ctx.modal_numero->bloquear()->abierto);
  EXPECT_EQ(cantidad, "12.50");
  // Enter first: accepted (the release counts as the first key event too).
  e.type = SDL_KEYUP;
  b.a.evento(e);
  b.a.cuadro();
  EXPECT_FALSE(b.ctx.modal_numero->bloquear()->abierto);
  EXPECT_EQ(cantidad, "4");

  // The text dialog too.
  ASSERT_TRUE(b.a.tocar("campo:Nombre"));
  b.a.cuadro(2);
  b.a.pulsar(SDL_SCANCODE_RETURN);
  EXPECT_FALSE(b.ctx.modal_texto->bloquear()->abierto);
  EXPECT_EQ(nombre, "Mesa 4");
}

TEST_F(Campos, UnRegistroAbiertoPorOtroDuenoNoSeDibuja) {
  b.sin_teclado(true);
  b.ctx.modal_numero->bloquear()->abrir("editar cantidad", "Cantidad", "1", ModoTeclado::entero(), *b.ctx.reloj);
  b.a.cuadro(2);
  EXPECT_FALSE(dialogo_abierto());
  EXPECT_TRUE(b.ctx.modal_numero->bloquear()->abierto);
}

}  // namespace
