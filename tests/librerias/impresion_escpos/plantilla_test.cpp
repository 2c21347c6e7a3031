// Ticket templates: how each element and key reads, the logo, and the
// failures, through the element trace of what reached the virtual printer.
#include "librerias/impresion_escpos/plantilla.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>

#include "comun/impresion_prueba.hpp"
#include "modelo/config.hpp"
#include "sistema/contexto.hpp"

namespace plantilla_test {

using namespace librerias::impresion_escpos;
using prueba_impresion::Terminal;
using V = std::vector<std::string>;

/// The elements a template adds before the final space and cut.
V cuerpo(Terminal& t) {
  V r = t.ultima();
  EXPECT_GE(r.size(), 2u);
  if (r.size() >= 2) r.resize(r.size() - 2);
  return r;
}

TEST(Plantilla, CadaElementoYCadaClaveSeLeenComoDiceLaTabla) {
  Terminal t("127.0.0.52");
  struct Caso {
    const char* json;
    V esperado;
  };
  const std::vector<Caso> casos = {
      {R"([])", {}},
      {R"([{"tipo":"parrafo"}])", {"P||14|0|0"}},
      {R"([{"tipo":"parrafo","txt":5}])", {"P||14|0|0"}},
      {R"([{"tipo":"parrafo","txt":"Hola","tam":18,"al":1,"est":2}])", {"P|Hola|18|1|2"}},
      {R"([{"tipo":"parrafo","txt":"a","tam":14.0,"al":3,"est":"1"}])", {"P|a|14|0|0"}},
      {R"([{"tipo":"parrafo","txt":"a","tam":-3,"al":"2","est":1e0}])", {"P|a|14|0|0"}},
      {R"([{"tipo":"parrafo","txt":"a","tam":4294967297,"al":4294967298}])", {"P|a|1|2|0"}},
      {R"([{"tipo":"parrafo","txt":"a","tam":250}])", {"P|a|100|0|0"}},
      {R"([{"tipo":"parrafo","txt":"a","tam":4294967396}])", {"P|a|100|0|0"}},
      {R"([{"txt_ar":["x","y","z"],"tipo":"cols","w_ar":[2,3],"al_ar":[1,2,1],"est_ar":[0,1],"tam":12}])",
       {"C|2:x:12:1:0|3:y:12:2:1|0:z:12:1:0"}},
      {R"([{"tipo":"cols","txt_ar":["x",7],"w_ar":[123456789012345678901234567890,"3"]}])",
       {"C|1312754386:x:14:0:0|0::14:0:0"}},
      {R"([{"tipo":"cols","txt_ar":"x","w_ar":[1]}])", {"C"}},
      {R"([{"tipo":"linhor"},{"tipo":"sl","txt":"ignorado"}])", {"L", "E0.5"}},
      {R"([{"tipo":"qr","txt":"abc"},{"tipo":"qr","txt":"abc","escala":0.5},{"tipo":"qr","escala":2}])",
       {"Qabc@1", "Qabc@0.5"}},
      {R"([{"tipo":"qr","txt":"d","escala":2}, {"tipo":"qr","txt":"e","escala":"1"}])", {"Qd@2", "Qe@1"}},
      {R"([5, "x", {"txt":"sin tipo"}, {"tipo":7}, {"tipo":"parrafo","txt":"fin"}])", {"P|fin|14|0|0"}},
  };
  for (const auto& c : casos) {
    const auto antes = t.trazas().size();
    auto r = imprimir_plantilla(t.ctx(), c.json, false);
    ASSERT_TRUE(r) << c.json << ": " << r.error();
    ASSERT_TRUE(t.esperar_trazas(antes + 1));
    EXPECT_EQ(cuerpo(t), c.esperado) << c.json;
    EXPECT_EQ(t.ultima().back(), "X");
  }
  // A paragraph of empty text prints nothing: the empty template and the
  // lone "parrafo" reach the printer as the same bytes.
  const auto tr = t.trazas();
  EXPECT_EQ(tr[0].bytes, tr[1].bytes);
  EXPECT_EQ(tr[0].bytes, tr[2].bytes);
}

TEST(Plantilla, UnTipoDesconocidoSoloSeAnunciaEnLaConsola) {
  Terminal t("127.0.0.52");
  testing::internal::CaptureStdout();
  auto r = imprimir_plantilla(t.ctx(), R"([{"tipo":"QR","txt":"abc"},{"tipo":"linhor"},{"tipo":"nada"}])", false);
  const std::string salida = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(salida, "Sin tipo\nSin tipo\n");
  ASSERT_TRUE(t.esperar_trazas(1));
  EXPECT_EQ(cuerpo(t), V{"L"});
}

TEST(Plantilla, ErroresYSinImpresora) {
  Terminal t("127.0.0.52");
  // Bytes that are not an array of values: the reader's error, nothing sent.
  for (const char* malo : {"", "{}", "[{\"tipo\":\"parrafo\"", "[1,]", "[] x"}) {
    auto r = imprimir_plantilla(t.ctx(), malo, false);
    ASSERT_FALSE(r) << malo;
    EXPECT_TRUE(r.error().starts_with("Plantilla no válida: ")) << r.error();
  }
  for (const auto& tr : t.trazas()) EXPECT_FALSE(tr.enviado);
  EXPECT_EQ(t.impresora->cuentas().documentos, 0u);

  // A QR code too long to make ends the print with the builder's error.
  const std::string largo = R"([{"tipo":"linhor"},{"tipo":"qr","txt":")" + std::string(8000, 'x') + R"("}])";
  auto r = imprimir_plantilla(t.ctx(), largo, false);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("No se pudo generar el código QR, ")) << r.error();
  EXPECT_FALSE(t.trazas().back().enviado);
  // So does a negative scale, which leaves no room for the code.
  r = imprimir_plantilla(t.ctx(), R"([{"tipo":"qr","txt":"abc","escala":-1}])", false);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("No se pudo generar el código QR, ")) << r.error();
  EXPECT_EQ(t.impresora->cuentas().documentos, 0u);

  // No default printer: success, nothing printed, the amber toast.
  t.quitar_predeterminada();
  const auto antes = t.trazas().size();
  EXPECT_TRUE(imprimir_plantilla(t.ctx(), "[{\"tipo\":\"linhor\"}]", true));
  EXPECT_EQ(t.trazas().size(), antes);
  ASSERT_FALSE(t.avisos().empty());
  EXPECT_EQ(t.avisos().back().texto, "Impresora predeterminada no establecida");

  // A printer that refuses: the transport's error is the result.
  impresora_virtual::Opciones o;
  o.ip = "127.0.0.53";
  o.modo = impresora_virtual::Modo::Cerrada;
  auto cerrada = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(cerrada);
  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, (*cerrada)->direccion());
  r = imprimir_plantilla(t.ctx(), "[]", false);
  ASSERT_FALSE(r);
  EXPECT_EQ(t.avisos().back().texto, r.error());
}

TEST(Plantilla, TextosYElementosAcotados) {
  Terminal t("127.0.0.52");
  // Each text prints its first 4,096 characters (here of two bytes each).
  std::string enie;
  for (int i = 0; i < 10'000; ++i) enie += "ñ";
  std::string corto;
  for (std::size_t i = 0; i < MAX_TEXTO_PLANTILLA; ++i) corto += "ñ";
  const std::string json = R"([{"tipo":"parrafo","txt":")" + enie + R"("},{"tipo":"cols","txt_ar":[")" + enie +
                           R"(","b"],"w_ar":[1,1]}])";
  auto r = imprimir_plantilla(t.ctx(), json, false);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(t.esperar_trazas(1));
  EXPECT_EQ(cuerpo(t), (V{"P|" + corto + "|14|0|0", "C|1:" + corto + ":14:0:0|1:b:14:0:0"}));

  // 5,000 elements are a template; one more is refused, nothing sent: like
  // any refused template it leaves only its unsent trace.
  auto lista = [](int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += i ? ",5" : "5";
    return s + "]";
  };
  EXPECT_TRUE(imprimir_plantilla(t.ctx(), lista(5000), false));
  ASSERT_TRUE(t.esperar_trazas(2));
  ASSERT_TRUE(t.esperar_documentos(2));
  const auto documentos = t.impresora->cuentas().documentos;
  r = imprimir_plantilla(t.ctx(), lista(5001), false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Plantilla no válida: más de 5000 elementos");
  ASSERT_EQ(t.trazas().size(), 3u);
  EXPECT_FALSE(t.trazas().back().enviado);
  EXPECT_EQ(t.impresora->cuentas().documentos, documentos);
}

TEST(Plantilla, ElLogoVaPrimeroSoloConLaBandera) {
  Terminal t("127.0.0.52");
  const auto logo = [&](std::string nombre) { t.ctx().sistema.configuracion->bloquear()->config_ticket.logo = nombre; };
  const auto imprimir = [&](bool con_logo) {
    const auto antes = t.trazas().size();
    auto r = imprimir_plantilla(t.ctx(), R"([{"tipo":"linhor"}])", con_logo);
    EXPECT_TRUE(t.esperar_trazas(antes + 1));
    return r;
  };
  // A real picture in the logo folder.
  const auto carpeta = t.dir / "data" / "p" / "tick";
  std::filesystem::create_directories(carpeta);
  std::vector<std::uint8_t> px(40 * 20 * 4, 0);
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  ASSERT_NE(stbi_write_png((carpeta / "logo.png").c_str(), 40, 20, 4, px.data(), 40 * 4), 0);
  std::ofstream(carpeta / "roto.png") << "no es una imagen";

  logo("logo.png");
  ASSERT_TRUE(imprimir(true));
  EXPECT_EQ(t.ultima(), (V{"Ilogo.png", "E1", "L", "E0.5", "X"}));
  EXPECT_GT(t.trazas().back().elementos[0].filas, 0u);
  EXPECT_DOUBLE_EQ(t.trazas().back().elementos[0].factor, 0.7);
  ASSERT_TRUE(imprimir(false));
  EXPECT_EQ(t.ultima(), (V{"L", "E0.5", "X"}));

  logo("0");
  ASSERT_TRUE(imprimir(true));
  EXPECT_EQ(t.ultima(), (V{"L", "E0.5", "X"}));

  logo("no_existe.png");
  ASSERT_TRUE(imprimir(true));
  EXPECT_EQ(t.ultima(), (V{"Ino_existe.png", "E1", "L", "E0.5", "X"}));
  EXPECT_EQ(t.trazas().back().elementos[0].filas, 0u);

  // Names that would reach outside the folder are missing files: nothing
  // is read, the space is kept.
  for (const char* malo : {"../logo.png", "tick/logo.png", "..", "c:logo.png", "a\\b"}) {
    logo(malo);
    ASSERT_TRUE(imprimir(true)) << malo;
    EXPECT_EQ(t.ultima(), (V{"E1", "L", "E0.5", "X"})) << malo;
  }

  logo("roto.png");
  const auto antes = t.trazas().size();
  auto r = imprimir_plantilla(t.ctx(), "[]", true);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("No se pudo leer")) << r.error();
  ASSERT_TRUE(t.esperar_trazas(antes + 1));
  EXPECT_FALSE(t.trazas().back().enviado);
}

}  // namespace
