// A cancellation as the kitchen receives it, made through the second
// terminal's screens: two equal lines of tacos (one and its copy) sent to
// the kitchen and then both cancelled. The kitchen printer prints the cancellation under its
// title; the kitchen display shows it as a pending card whose line is
// marked and whose notes and sub-lines are struck through, and its article
// counters count only what is still to be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "comun/impresion_prueba.hpp"
#include "comun/sucursal.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/vireon/cliente.hpp"
#include "paneles/entrar.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/textos.hpp"
#include "sucursal/rama_pantallas.hpp"
#include "ui/widgets_comun.hpp"

namespace cocina_test {

namespace cli = librerias::vireon::cliente;
using namespace rama_pantallas;
using basedatos::ordenes::Orden;

constexpr std::uint32_t TEXTO_ANULACION = 373;
constexpr std::uint32_t TEXTO_MOTIVO = 155;

class Cocina : public RamaEnPantallas, public ::testing::WithParamInterface<std::uint32_t> {
 protected:

  /// Tacos with flour tortilla, green sauce and the note "Bien dorados".
  void tacos_dorados() {
    const std::size_t antes = cuenta_en_pantalla().partidas.size();
    ASSERT_TRUE(clic("Tacos"));
    ASSERT_TRUE(clic("Orden de tacos"));
    const std::string mod = "modal modificadores 1/modal modificadores 1/";
    ASSERT_TRUE(clic(mod + "grupos 1/lista grupos/go tortilla/1/Tortilla de harina"));
    ASSERT_TRUE(clic(mod + "grupos 1/lista grupos/go salsas/0/Salsa verde"));
    ASSERT_TRUE(clic(mod + "grupos 1/lista grupos/gn notas_tacos/1/Bien dorados"));
    ASSERT_TRUE(clic(mod + "contenedor prepartida inferior 1/aceptar"));
    ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas.size() == antes + 1; }));
  }

  /// The terminal's changes pushed to the server.
  void empujar() {
    ASSERT_TRUE(prueba_sucursal::hasta([&] {
      (void)cli::ejecutar(trm());
      return prueba_sucursal::pendientes(trm()) == 0;
    }));
  }

  /// The server's orders of the account.
  std::vector<Orden> ordenes_en_servidor(const std::string& id_c) {
    std::vector<Orden> v;
    auto o = s_->servidor->ctx.sistema.ordenes->bloquear();
    for (const auto& [k, orden] : *o)
      if (orden.id_c == id_c) v.push_back(orden);
    return v;
  }

  /// Whether the detail row at `ruta` has its text struck through in the
  /// detail blue (its text starts 32 pixels into the row).
  bool tachada(const std::string& ruta) {
    const auto* fila = a_.buscar(ruta);
    if (!fila) {
      ADD_FAILURE() << "no " << ruta << "; drawn:\n" << dibujado();
      return false;
    }
    // The cards' face at 19 points, or the frame's when the atlas has none.
    const auto f = controles_ui::fuentes::fuente(controles_ui::fuentes::Familia::proporcional, 19);
    ImFont* fuente = f.fuente ? f.fuente : ImGui::GetFont();
    const float tam = f.fuente ? f.fuente->FontSize * f.escala : ImGui::GetFontSize();
    const std::string texto = controles_ui::texto_imgui(fila->etiqueta);
    const float ancho = fuente->CalcTextSizeA(tam, FLT_MAX, 0, texto.c_str()).x;
    const float x = fila->min.x + 32;
    return widgets_prueba::hay_linea(ImVec2(x - 1, fila->min.y), ImVec2(x + ancho + 1, fila->max.y),
                                     controles_ui::rgb(0x1B, 0x3D, 0xB7));
  }
};

// Two equal lines sent and both cancelled, by an operator working in
// Spanish and by one working in English: the cancellation's title is the
// operator's, and the display tells it from a new order by its lines alone.
TEST_P(Cocina, UnaAnulacionLlegaALaCocinaComoAnulacion) {
  const std::uint32_t idioma = GetParam();
  const std::string titulo(sistema::texto_en(idioma, TEXTO_ANULACION));
  entrar("1111", idioma);
  crear_corte();
  abrir_mesa("Terraza", "T7", "2");
  // The second line a copy of the first (the new line is the selected one).
  tacos_dorados();
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas[0].seleccionada; }));
  ASSERT_TRUE(clic("edicion/barra/edicion/duplicar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return cuenta_en_pantalla().partidas.size() == 2; })) << avisos();
  ASSERT_TRUE(clic("edicion/barra/edicion/enviar"));
  ASSERT_TRUE(a_.cuadros_hasta([&] { return basedatos::cuentas::todas_enviadas(cuenta_en_pantalla()); }))
      << avisos();
  const std::string id = cuenta_en_pantalla().id;
  empujar();

  // Before the cancellation: one card of two portions, two tacos to make.
  auto& kds = *s_->kds;
  auto pantalla = pantalla_cocina();
  a_.dibujar = [&] { pantalla.mostrar(kds.ctx); };
  a_.cuadro(2);
  EXPECT_TRUE(a_.existe("contadores/0/2")) << dibujado();
  EXPECT_TRUE(a_.existe("Pendientes:   1")) << dibujado();
  a_.dibujar = [this] {
    app_->preparar_cuadro(atlas_);
    app_->update();
  };
  a_.cuadro();

  // Both lines selected and cancelled with a reason.
  ASSERT_TRUE(clic("lineas/0/linea"));
  ASSERT_TRUE(clic("lineas/1/linea"));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    const auto c = cuenta_en_pantalla();
    return c.partidas[0].seleccionada && c.partidas[1].seleccionada;
  }));
  ASSERT_TRUE(clic("edicion/barra/edicion/anular"));
  ASSERT_TRUE(clic("tipo anulacion"));
  ASSERT_TRUE(clic("Error de captura"));
  ASSERT_TRUE(clic("campo:" + std::string(sistema::texto_en(idioma, TEXTO_MOTIVO))));
  a_.escribir("Pidió otra cosa");
  a_.cuadro();
  ASSERT_TRUE(clic("anular lineas"));
  ASSERT_TRUE(a_.cuadros_hasta([&] {
    const auto c = cuenta_en_pantalla();
    return !c.partidas[0].activo && !c.partidas[1].activo;
  })) << avisos() << dibujado();
  empujar();

  // On the server: the cancellation is one order per destination, titled
  // in the operator's language, every line of it inactive, the two lines
  // merged into one of two portions as a send merges them.
  std::optional<Orden> anulacion_cocina;
  {
    const auto ordenes = ordenes_en_servidor(id);
    ASSERT_EQ(ordenes.size(), 4u) << "the send's and the cancellation's, each to the printer and the display";
    for (const auto& o : ordenes) {
      SCOPED_TRACE(o.titulo);
      ASSERT_FALSE(o.partidas.empty());
      const bool anula = !o.titulo.empty();
      if (anula) {
        EXPECT_EQ(o.titulo, titulo);
      }
      for (const auto& l : o.partidas) EXPECT_EQ(l.activo, !anula) << l.id_art;
      if (anula && o.dispositivo.tipo == modelo::Dispositivo::Tipo::Vid) anulacion_cocina = o;
    }
    ASSERT_TRUE(anulacion_cocina);
    ASSERT_EQ(anulacion_cocina->partidas.size(), 1u);
    EXPECT_EQ(anulacion_cocina->partidas[0].mult, dec("2"));
  }

  // The kitchen printer printed the cancellation with its line, under its
  // title and reason.
  ASSERT_TRUE(prueba_sucursal::hasta([&] { return trazas("servidor").size() >= 2; })) << avisos();
  {
    // Each order prints in a thread of its own: the cancellation is the
    // ticket that carries the reason.
    const auto impresas = trazas("servidor");
    ASSERT_EQ(impresas.size(), 2u);
    std::vector<std::string> d;
    for (const auto& t : impresas) {
      auto x = prueba_impresion::describir(t);
      if (!tramo(x, "Error de captura", 1).empty()) d = std::move(x);
    }
    EXPECT_EQ(tramo(d, "Error de captura", 1), (std::vector<std::string>{"P|Error de captura: Pidió otra cosa|20|0|0"}))
        << ::testing::PrintToString(d);
    EXPECT_EQ(tramo(d, titulo, 1), (std::vector<std::string>{"P|" + titulo + "|28|0|1"})) << ::testing::PrintToString(d);
    EXPECT_EQ(tramo(d, "Orden de tacos", 3), (std::vector<std::string>{
        "C|14:2:22:2:1|86:Orden de tacos:20:0:0",
        "C|22:*:18:2:0|78:Bien dorados:18:0:0",
        "C|22:•:18:2:0|78:Tortilla de harina:18:0:0",
    })) << ::testing::PrintToString(d);
  }

  // The display: two pending cards; the cancellation's line marked, its
  // note and sub-lines struck through, the order's own not; the counter
  // still two.
  ASSERT_TRUE(cli::recibir_ordenes_vid(kds.ctx, kds.conexion()));
  const auto e = pantalla.estado_kds->copia();
  ASSERT_EQ(e.ordenes.size(), 2u);
  std::string envio, anulada;
  for (const auto& [clave, ov] : e.ordenes) (ov.o.titulo.empty() ? envio : anulada) = clave;
  ASSERT_FALSE(envio.empty());
  ASSERT_FALSE(anulada.empty());
  a_.dibujar = [&] { pantalla.mostrar(kds.ctx); };
  a_.cuadro(2);
  EXPECT_TRUE(a_.existe("Pendientes:   2")) << dibujado();
  EXPECT_TRUE(a_.existe("contadores/0/2")) << "the cancellation counts nothing\n" << dibujado();
  const std::string t_envio = "tarjetas/" + envio + "/0/";
  const std::string t_anulada = "tarjetas/" + anulada + "/0/";
  ASSERT_NE(a_.buscar(t_anulada + "linea"), nullptr) << dibujado();
  EXPECT_EQ(a_.buscar(t_anulada + "linea")->etiqueta, "❎ 2  Orden de tacos");
  ASSERT_NE(a_.buscar(t_envio + "linea"), nullptr) << dibujado();
  EXPECT_EQ(a_.buscar(t_envio + "linea")->etiqueta, "2  Orden de tacos");
  for (const char* fila : {"nota0", "sub0/fila", "sub1/fila"}) {
    SCOPED_TRACE(fila);
    EXPECT_TRUE(tachada(t_anulada + fila));
    EXPECT_FALSE(tachada(t_envio + fila));
  }
  a_.dibujar = {};
}

INSTANTIATE_TEST_SUITE_P(Idiomas, Cocina, ::testing::Values(sistema::IDIOMA_ESPANOL, sistema::IDIOMA_INGLES),
                         [](const auto& i) { return i.param == sistema::IDIOMA_ESPANOL ? "Espanol" : "Ingles"; });

}  // namespace cocina_test
