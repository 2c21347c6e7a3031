// The terminal interface configuration: defaults of missing keys beside the
// initial configuration, the nested printer link and keypad mapping, the
// per-terminal table, applying and changing the settings, and the kitchen
// display's keypad.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config_ayuda.hpp"
#include "modelo/interfaz.hpp"

namespace config_interfaz_test {

using modelo::MetodoCom;
using modelo::interfaz::ConfigsInterfaz;
using modelo::interfaz::Configuracion;
using modelo::interfaz::InfoImpresora;
using modelo::interfaz::MapeoTeclado;
using config_prueba::error_de;

// Reads interface settings from JSON, then passes them through the per-terminal table and aplicar,
// which takes over a terminal's entry into the current settings and returns the zoom and scroll
// bar style to use. The aplicada flag governs that path: reading leaves it false, aplicar sets it,
// and further calls return nothing until it is cleared. Zoom limits and keypad reading are tested
// on their own, with values built in code.
TEST(ConfigInterfaz, ValoresPorDefectoEInicial) {
  // Missing keys take zero values, not those of configuracion_inicial: the zoom is 0 here but 1
  // there, the bar width 0 against 12. Only the keypad mapping has the same defaults in both.
  auto vacio = modelo::deserializar<Configuracion>("{}");
  ASSERT_TRUE(vacio) << vacio.error();
  EXPECT_FALSE(vacio->sin_teclado);
  EXPECT_EQ(vacio->factoraje_zoom, 0.0f);
  EXPECT_FALSE(vacio->pantalla_resistiva);
  EXPECT_EQ(vacio->ancho_barra_scroll, 0.0f);
  EXPECT_FALSE(vacio->impresora_predet);
  EXPECT_EQ(vacio->mapeo_teclado_kds, MapeoTeclado{});
  EXPECT_FALSE(vacio->aplicada);

  // A short array is accepted because the remaining fields have defaults.
  auto lista = modelo::deserializar_txt<Configuracion>("[true]");
  ASSERT_TRUE(lista) << lista.error();
  Configuracion esperado = *vacio;
  esperado.sin_teclado = true;
  EXPECT_EQ(*lista, esperado);

  // aplicada does not appear in the written text, and whole floats are written without a decimal
  // part, as 1 and 12.
  EXPECT_EQ(modelo::serializar(modelo::interfaz::configuracion_inicial()),
            R"({"sin_teclado":true,"factoraje_zoom":1,"pantalla_resistiva":false,"ancho_barra_scroll":12,)"
            R"("impresora_predet":null,"mapeo_teclado_kds":{"num1":"1","num2":"2","num3":"3","num4":"4",)"
            R"("num5":"5","num6":"6","num7":"7","num8":"8","num9":"9","nav_izq":"/","nav_der":"*",)"
            R"("cambio_modo":"-"}})");
  // Reading never marks a configuration applied, whatever it held.
  Configuracion aplicada = modelo::interfaz::configuracion_inicial();
  aplicada.aplicada = true;
  EXPECT_FALSE(modelo::deserializar<Configuracion>(modelo::serializar(aplicada))->aplicada);
}

TEST(ConfigInterfaz, FlotantesImpresoraYMapeo) {
  auto c = modelo::deserializar<Configuracion>(R"({"factoraje_zoom":1.0,"ancho_barra_scroll":12.5})");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->factoraje_zoom, 1.0f);
  EXPECT_EQ(c->ancho_barra_scroll, 12.5f);
  // 1e39 is beyond the largest float, about 3.4e38, and makes the read fail instead of giving
  // infinity.
  EXPECT_FALSE(modelo::deserializar<Configuracion>(R"({"factoraje_zoom":1e39})"));
  EXPECT_FALSE(modelo::deserializar<Configuracion>(R"({"factoraje_zoom":"1"})"));

  // Inside impresora_predet the three fields are required, although the printer as a whole may be
  // left out or null.
  EXPECT_TRUE(error_de<Configuracion>(R"({"impresora_predet":{"metodo_com":"TcpIpv4","direccion":"x"}})")
                  .starts_with("missing field `ancho_puntos`"));
  EXPECT_TRUE(error_de<Configuracion>(R"({"impresora_predet":["TcpIpv4","x"]})")
                  .starts_with("invalid length 2, expected struct InfoImpresora with 3 elements"));
  auto impresora = modelo::deserializar<Configuracion>(R"({"impresora_predet":["WinSis","Caja",384]})");
  ASSERT_TRUE(impresora) << impresora.error();
  EXPECT_EQ(impresora->impresora_predet, (InfoImpresora{MetodoCom::WinSis, "Caja", 384}));
  auto nula = modelo::deserializar<Configuracion>(R"({"impresora_predet":null})");
  ASSERT_TRUE(nula) << nula.error();
  EXPECT_FALSE(nula->impresora_predet);

  // A partial mapping replaces only the keys it names; the others keep their default digit or
  // sign.
  auto mapeo = modelo::deserializar<Configuracion>(R"({"mapeo_teclado_kds":{"num1":"7"}})");
  ASSERT_TRUE(mapeo) << mapeo.error();
  MapeoTeclado esperado;
  esperado.num1 = "7";
  EXPECT_EQ(mapeo->mapeo_teclado_kds, esperado);
  // The two elements fill num1 and num2, and num3 keeps its default.
  auto mapeo_lista = modelo::deserializar<MapeoTeclado>(R"(["a","b"])");
  ASSERT_TRUE(mapeo_lista) << mapeo_lista.error();
  EXPECT_EQ(mapeo_lista->num2, "b");
  EXPECT_EQ(mapeo_lista->num3, "3");
  // Repeating a key is an error even when both values are equal.
  EXPECT_TRUE(error_de<Configuracion>(R"({"sin_teclado":true,"sin_teclado":true})")
                  .starts_with("duplicate field `sin_teclado`"));
}

// Keys are integers in quotes, negative ones included, and entries keep the order of the text: 3
// comes before -3, which sorting would reverse.
TEST(ConfigInterfaz, TablaPorTerminal) {
  auto t = modelo::deserializar<ConfigsInterfaz>(R"({"3":{},"-3":[true]})");
  ASSERT_TRUE(t) << t.error();
  ASSERT_EQ(t->size(), 2u);
  EXPECT_EQ(t->en(0).first, 3);
  EXPECT_EQ(t->en(1).first, -3);
  EXPECT_TRUE(t->en(1).second.sin_teclado);
  EXPECT_TRUE(error_de<ConfigsInterfaz>(R"({"caja":{}})")
                  .starts_with("invalid value: expected key to be a number in quotes"));
  // One bad entry makes the whole table unreadable.
  EXPECT_FALSE(modelo::deserializar<ConfigsInterfaz>(R"({"1":{},"2":{"impresora_predet":{}}})"));
}

TEST(ConfigInterfaz, AplicarYFijar) {
  using namespace modelo::interfaz;
  ConfigsInterfaz tabla;
  Configuracion actual = configuracion_inicial();

  // No entry for this terminal: it keeps what it holds.
  auto a = aplicar(actual, tabla, 4);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->zoom, 1.0f);
  // The initial width of 12 does not reach the style: with pantalla_resistiva false the bars get
  // 2. Further down, with the flag true, the configured 18 is used.
  EXPECT_EQ(a->barras, (EstiloBarras{false, 2.0f}));
  // The flag is set even though the table had no entry for the terminal.
  EXPECT_TRUE(actual.aplicada);
  EXPECT_TRUE(actual.sin_teclado);
  EXPECT_FALSE(aplicar(actual, tabla, 4));  // applied once per change

  // Setting the default printer creates the entry from the current settings.
  fijar_impresora_predet(tabla, 4, actual, InfoImpresora{MetodoCom::TcpIpv4, "10.0.0.9", 576});
  ASSERT_TRUE(tabla.contiene(4));
  EXPECT_TRUE(tabla.buscar(4)->sin_teclado);
  EXPECT_EQ(tabla.buscar(4)->factoraje_zoom, 1.0f);
  EXPECT_EQ(tabla.buscar(4)->impresora_predet->direccion, "10.0.0.9");
  // An existing entry keeps its settings and only changes the printer.
  tabla.buscar(4)->factoraje_zoom = 1.5f;
  fijar_impresora_predet(tabla, 4, actual, InfoImpresora{MetodoCom::WinSis, "Caja", 384});
  EXPECT_EQ(tabla.buscar(4)->factoraje_zoom, 1.5f);
  EXPECT_EQ(tabla.buscar(4)->impresora_predet->metodo_com, MetodoCom::WinSis);

  // nueva has no printer, and fijar_configuracion replaces the whole entry, so the printer set
  // before disappears with it.
  Configuracion nueva;
  nueva.pantalla_resistiva = true;
  nueva.ancho_barra_scroll = 18.0f;
  nueva.factoraje_zoom = 0.0f;
  fijar_configuracion(tabla, 4, nueva);
  EXPECT_FALSE(tabla.buscar(4)->impresora_predet);
  // fijar_configuracion is not given actual, so the flag is still true from the first call. Unless
  // it is cleared here, aplicar returns nothing and the new entry is not taken over.
  actual.aplicada = false;
  a = aplicar(actual, tabla, 4);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->zoom, 1.0f);  // a zoom of 0 is applied as 1
  EXPECT_EQ(a->barras, (EstiloBarras{true, 18.0f}));
  EXPECT_TRUE(actual.pantalla_resistiva);
  EXPECT_TRUE(actual.aplicada);
}

// Each row holds the configured zoom and the zoom to use. Values outside the usable range become 1
// and are not moved to the nearest limit: 25 gives 1, not something close to 10. NaN and infinity
// are treated the same way.
TEST(ConfigInterfaz, ZoomUtilizable) {
  const float casos[][2] = {{1.0f, 1.0f},
                            {1.5f, 1.5f},
                            {0.25f, 0.25f},
                            {9.5f, 9.5f},
                            {0.1f, 1.0f},
                            {10.0f, 1.0f},
                            {25.0f, 1.0f},
                            {0.0f, 1.0f},
                            {-2.0f, 1.0f},
                            {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                            {std::numeric_limits<float>::infinity(), 1.0f}};
  for (const auto& c : casos) {
    Configuracion cfg;
    cfg.factoraje_zoom = c[0];
    EXPECT_EQ(modelo::interfaz::zoom_utilizable(cfg), c[1]) << c[0];
  }
}

TEST(ConfigInterfaz, TecladoDelKds) {
  using modelo::interfaz::leer_teclas;
  using modelo::interfaz::TeclasKds;
  const MapeoTeclado m;
  // Taking the vector by value lets the cases pass a braced list, which stays alive for the whole
  // call.
  auto teclas = [&](std::vector<std::string> t, const MapeoTeclado& mapeo) { return leer_teclas(mapeo, t); };
  EXPECT_EQ(teclas({"2"}, m), (TeclasKds{2, 0}));
  EXPECT_EQ(teclas({"-"}, m), (TeclasKds{std::nullopt, 0}));
  // Text that matches no mapped key is ignored, and the mode change key counts neither as a number
  // nor as navigation.
  EXPECT_EQ(teclas({"0"}, m), (TeclasKds{std::nullopt, 0}));
  EXPECT_EQ(teclas({"/", "/"}, m), (TeclasKds{std::nullopt, 2}));
  // nav_izq adds one and nav_der subtracts one, so this sequence gives -1 + 1 - 1 = -1.
  EXPECT_EQ(teclas({"*", "/", "*"}, m), (TeclasKds{std::nullopt, -1}));
  EXPECT_EQ(teclas({"3", "9"}, m), (TeclasKds{9, 0}));  // a later number replaces
  EXPECT_EQ(teclas({}, m), (TeclasKds{}));
  MapeoTeclado igual;
  igual.nav_der = "1";  // the same text as num1 counts as num1
  EXPECT_EQ(teclas({"1"}, igual), (TeclasKds{1, 0}));
}

}  // namespace
