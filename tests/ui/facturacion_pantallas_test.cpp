// The invoice window and the two forms drawn headless: which window the
// flag chooses, the widths, the buttons, the drop-downs and when the
// tax-id lookup starts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <imgui_internal.h>

#include "basedatos/cuentas.hpp"
#include "comun/trabajador_prueba.hpp"
#include "modelo/pandora.hpp"
#include "paneles/facturacion/dialogos.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "paneles/facturacion/ventana.hpp"
#include "widgets_comun.hpp"

namespace facturacion_pantallas_test {

namespace fac = paneles::facturacion;

/// A worker that runs until `soltar` is set.
struct Ocupado {
  // The flag sits behind a shared pointer that the worker's lambda copies, so the thread can keep
  // polling it even if this object is destroyed first.
  std::shared_ptr<std::atomic<bool>> soltar = std::make_shared<std::atomic<bool>>(false);
  bool iniciar(const sistema::Contexto& ctx) {
    return ctx.subhilo.iniciar(ctx, "Ocupado", [s = soltar](const sistema::Contexto&, sistema::Parte<std::string>) {
      while (!*s) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
};

// The draw callback reads `m` afresh in each frame, so a test can install a dialog or flip
// `facturado` after construction and see the effect in the next `cuadro`. `facturado` starts
// false, which selects the window with the form. The constructor argument lets a derived fixture
// choose another screen size.
struct VentanaFactura : ::testing::Test {
  explicit VentanaFactura(ImVec2 pantalla = ImVec2(1280, 800)) : b(pantalla) {
    b.sin_teclado(false);
    m.cuenta = sistema::nueva_parte<basedatos::cuentas::Cuenta>();
    m.cuenta->bloquear()->id = "C1";
    m.facturado = sistema::nueva_parte<bool>(false);
    b.dibujar = [this] { fac::modal_facturacion(b.ctx, m); };
  }
  ~VentanaFactura() override {
    // The release has to come before `recoger`: that call waits for the worker in the slot, and an
    // `Ocupado` worker does not end until its flag is set, so the reverse order would hang here.
    ocupado.soltar->store(true);
    recoger();
  }
  // `usos_cfdi` is left empty while the other two catalogues are filled; the drop-down test relies
  // on both states.
  fac::DialogoFacturaMex& mex() {
    auto d = std::make_unique<fac::DialogoFacturaMex>();
    d->regimenes.insertar("601", "General de Ley");
    d->formas_pago.insertar("01", "Efectivo");
    d->formas_pago.insertar("04", "Tarjeta de crédito");
    modelo::facturacion::DatosFacturaMex f;
    f.id_c = "C1";
    d->formulario = sistema::nueva_parte<modelo::facturacion::DatosFacturaMex>(f);
    // The reference is taken before the move. Moving the unique_ptr leaves the dialog at the same
    // address, so the result stays valid until `m.dialogo` is replaced.
    auto& r = *d;
    m.dialogo = std::move(d);
    return r;
  }
  fac::DialogoFacturaGtm& gtm() {
    auto d = std::make_unique<fac::DialogoFacturaGtm>();
    d->formulario = fac::nuevo_formulario("C1");
    auto& r = *d;
    m.dialogo = std::move(d);
    return r;
  }
  /// Whether a worker is in the slot; `recoger` waits for it and empties it.
  bool trabajando() { return b.ctx.subhilo.hilo->bloquear()->has_value(); }
  void recoger() { trabajador_prueba::esperar_trabajador(b.ctx); }
  // An unknown window name yields a zero size rather than a null dereference.
  ImVec2 tam_ventana(const char* nombre) {
    ImGuiWindow* w = ImGui::FindWindowByName(nombre);
    return w ? w->Size : ImVec2(0, 0);
  }

  widgets_prueba::Banco b;
  fac::ModalFacturacion m;
  Ocupado ocupado;
};

TEST(FacturacionAnchos, PorAnchoDePantalla) {
  // The three widths fit 70 percent of the screen held between 400 and 600: 500 gives 350 and is
  // raised to 400, 800 gives 560, and 1600 gives 1120 and is cut to 600.
  EXPECT_FLOAT_EQ(fac::ancho_por_hacer(500), 400);
  EXPECT_FLOAT_EQ(fac::ancho_por_hacer(800), 560);
  EXPECT_FLOAT_EQ(fac::ancho_por_hacer(1600), 600);
  // The height limit is the screen less 200, here 700 - 200 = 500.
  EXPECT_FLOAT_EQ(fac::alto_maximo_por_hacer(700), 500);
}

struct VentanaFactura800 : VentanaFactura {
  VentanaFactura800() : VentanaFactura(ImVec2(800, 700)) {}
};

TEST_F(VentanaFactura800, PorHacerSiguiendoLaBanderaYDeAnchoSetentaPorCiento) {
  mex();
  b.a.cuadro(5);
  EXPECT_TRUE(b.a.existe("facturar"));
  EXPECT_FALSE(b.a.existe("imprimir"));
  const auto* area = b.a.buscar("campos");
  ASSERT_NE(area, nullptr);
  EXPECT_NEAR(area->max.x - area->min.x, 560, 0.5f);
  // The body (header and form) keeps within the screen less 200.
  const ImVec2 t = tam_ventana("ventana_modal facturacion por hacer");
  // On the 700-high screen the body may take 500; the bound then adds 60, the window's own padding
  // at top and bottom, and one point for rounding.
  EXPECT_LE(t.y, 700 - 200 + 2 * 30 + 2 * ImGui::GetStyle().WindowPadding.y + 1);
  // The reply's flag switches the window in the next frame.
  m.facturado->poner(true);
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("imprimir"));
  // The print button must be there one frame after the flag changes, while the old window's button
  // is checked after four more frames.
  b.a.cuadro(4);
  EXPECT_FALSE(b.a.existe("facturar"));
  ASSERT_TRUE(b.a.clic("regresar"));
  b.a.cuadro();
  EXPECT_TRUE(m.cerrar);
}

// The heading stands at the row's left end, in the column left of the
// buttons, not against them.
TEST_F(VentanaFactura800, ElTituloALaIzquierdaDeSuFila) {
  mex();
  b.a.cuadro(5);
  const auto* titulo = b.a.buscar("Facturar");
  const auto* boton = b.a.buscar("facturar");
  const auto* area = b.a.buscar("campos");
  ASSERT_TRUE(titulo && boton && area);
  // The two labels differ just in the case of the first letter, so this makes sure that the
  // lookups found two separate entries and that the position checks do not compare the button with
  // itself.
  EXPECT_NE(titulo, boton);
  EXPECT_NEAR(titulo->min.x, area->min.x, 0.5f);
  EXPECT_LE(titulo->max.x, boton->min.x - 8);
  EXPECT_GE(area->min.y, titulo->max.y) << "the form below the heading";
}

TEST_F(VentanaFactura, FacturarYRegresarConUnaPeticionEnCurso) {
  mex();
  b.a.cuadro(5);
  // Fills the single worker slot before the click, so the request behind the button finds it
  // taken.
  ASSERT_TRUE(ocupado.iniciar(b.ctx));
  ASSERT_TRUE(b.a.clic("facturar"));
  b.a.cuadro();
  // The status text comes from the name the running worker was started with. A request that did
  // start would have replaced it, as "Consultando..." does in the print test.
  EXPECT_EQ(b.ctx.subhilo.estado->copia(), "Ocupado...") << "a second worker is not started";
  // Going back must work while the worker is still running, and it leaves the invoiced flag as it
  // was.
  ASSERT_TRUE(b.a.clic("regresar"));
  EXPECT_TRUE(m.cerrar);
  EXPECT_FALSE(m.facturado->copia());
}

TEST_F(VentanaFactura, ImprimirConOtroTrabajadorNoHaceNada) {
  mex();
  m.facturado->poner(true);
  b.a.cuadro(5);
  ASSERT_TRUE(ocupado.iniciar(b.ctx));
  ASSERT_TRUE(b.a.clic("imprimir"));
  b.a.cuadro();
  EXPECT_EQ(b.ctx.subhilo.estado->copia(), "Ocupado...");
  // With the slot released and emptied, the same click now starts the request. This shows that the
  // busy slot, and not the button, held back the first one.
  ocupado.soltar->store(true);
  recoger();
  ASSERT_TRUE(b.a.clic("imprimir"));
  EXPECT_EQ(b.ctx.subhilo.estado->copia(), "Consultando...");
  EXPECT_FALSE(m.cerrar);
}

TEST_F(VentanaFactura, ConsultaDelRfcSegunLoTecleado) {
  auto& d = mex();
  b.a.cuadro(5);
  ASSERT_TRUE(b.a.clic("campo:RFC"));
  b.a.cuadro();
  // The steps share one field and one worker slot, so their order matters: the text grows through
  // 11, 12, 13, 13 and 14 bytes. The worker started by "X" is deliberately not collected, which
  // keeps the slot occupied when "Y" arrives.
  struct Paso {
    const char* tecleado;  // appended this frame
    bool consulta;         // a lookup starts
    bool recoger;          // the worker is collected afterwards
  };
  const Paso pasos[] = {
      {"AAAA0101019", false, true},  // 11 bytes
      {"X", true, false},            // 12 bytes: looked up
      {"Y", false, true},            // 13 bytes while the slot is busy: lost
      {"", false, true},             // the same id again: nothing, not even the lost change
      {"Z", true, true},             // 14 bytes: looked up
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.tecleado);
    // The typed text is appended, so the expected content is the previous value plus this step's
    // characters, whether or not a lookup starts.
    const std::string antes = d.formulario->copia().rfc;
    b.a.escribir(p.tecleado);
    b.a.cuadro();
    EXPECT_EQ(d.formulario->copia().rfc, antes + p.tecleado);
    if (p.consulta) {
      EXPECT_TRUE(trabajando());
      EXPECT_EQ(b.ctx.subhilo.estado->copia(), "Consultando...");
    } else if (std::string_view(p.tecleado) != "Y") {
      // "Y" is left out of this check because the worker from "X" is still in the slot at that
      // point.
      EXPECT_FALSE(trabajando());
    }
    if (p.recoger) recoger();
  }
}

TEST_F(VentanaFactura, UnaEneCuentaDosBytes) {
  auto& d = mex();
  b.a.cuadro(5);
  ASSERT_TRUE(b.a.clic("campo:RFC"));
  b.a.cuadro();
  // In UTF-8 the Ñ takes two bytes, so 2 + 3 + 7 = 12 reaches the length that starts a lookup,
  // while the 11-byte "AAAA0101019" of the previous test does not.
  b.a.escribir("ÑAAA0101019");  // 11 characters, 12 bytes
  b.a.cuadro();
  EXPECT_EQ(d.formulario->copia().rfc.size(), 12u);
  EXPECT_TRUE(trabajando());
}

TEST_F(VentanaFactura, NitDesdeSeisBytesYNuncaElCfInicial) {
  b.ctx.pandora->bloquear()->pais = modelo::Pais::GTM;
  auto& d = gtm();
  b.a.cuadro(5);
  EXPECT_FALSE(trabajando()) << "the initial \"CF\"";
  EXPECT_TRUE(b.a.existe("campo:NIT/CUI"));
  ASSERT_TRUE(b.a.clic("campo:NIT/CUI"));
  b.a.cuadro();
  b.a.escribir("123");  // 5 bytes, wherever the cursor landed
  b.a.cuadro();
  EXPECT_EQ(d.formulario->copia().nit.size(), 5u);
  EXPECT_FALSE(trabajando());
  // "CF" and "123" make 5 bytes, one short of the threshold; this sixth byte starts the lookup.
  b.a.escribir("4");
  b.a.cuadro();
  EXPECT_TRUE(trabajando());
}

TEST_F(VentanaFactura, ListasMuestranLaDescripcionYGuardanElCodigo) {
  auto& d = mex();
  EXPECT_EQ(fac::cara_catalogo(d.regimenes, "601"), "General de Ley");
  EXPECT_EQ(fac::cara_catalogo(d.regimenes, ""), "---");
  EXPECT_EQ(fac::cara_catalogo(d.regimenes, "999"), "---") << "an unknown code, kept in the form";
  EXPECT_EQ(fac::cara_catalogo(d.usos_cfdi, "G03"), "---") << "an empty catalogue";
  // Stores a code that the catalogue lacks before anything is drawn. The check at the end shows
  // that neither drawing the list nor choosing in another one overwrites it.
  d.formulario->bloquear()->reg_fiscal = "999";
  b.a.cuadro(5);
  ASSERT_TRUE(b.a.clic("select forma pago"));
  b.a.cuadro(5);
  // The option's suffix is its position in the catalogue counted from 0, so "/1" is the second
  // payment method inserted, whose code "04" is what the form must store.
  const auto* opcion = b.a.buscar("select forma pago/1");
  ASSERT_NE(opcion, nullptr);
  EXPECT_EQ(opcion->etiqueta, "Tarjeta de crédito");
  ASSERT_TRUE(b.a.clic("select forma pago/1"));
  b.a.cuadro(5);
  EXPECT_EQ(d.formulario->copia().forma_pago, "04");
  EXPECT_EQ(d.formulario->copia().reg_fiscal, "999");
  ASSERT_TRUE(b.a.clic("select uso cfdi"));
  b.a.cuadro(5);
  EXPECT_FALSE(b.a.existe("select uso cfdi/0")) << "an empty list";
}

}  // namespace facturacion_pantallas_test
