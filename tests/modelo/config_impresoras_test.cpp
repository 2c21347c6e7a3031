// Terminals and printers: their required keys and array forms, the printer's
// run-time status shared by every copy, the button colours, the terminal
// name lookup and the synchronizer's status reply.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "config_ayuda.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/colores.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/terminales.hpp"

namespace config_impresoras_test {

using modelo::impresoras::EstadoImpresora;
using modelo::impresoras::Impresora;
using modelo::terminales::EstadoTerminal;
using modelo::terminales::Terminal;
using config_prueba::error_de;

// Feeds JSON literals to the byte and text readers, checks the terminals, printers and colours
// that come out, and then calls the functions that work on them. Failure cases go through
// error_de, which expects both readers to fail with equal text, so one check of the returned
// string covers both. The printer tests start from one shared literal and then rely on copies
// sharing estado: a change made through one copy is read back through another. In that test the
// order of steps counts, because en_cola carries over from step to step.
TEST(ConfigTerminales, FormasYErrores) {
  auto t = modelo::deserializar<Terminal>(R"({"nom":"Caja","otra":[1],"id":3,"activo":true})");
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(*t, (Terminal{3, true, "Caja"}));
  // The array form is positional: id, activo, nom, the same order as in the braces of the expected
  // Terminal.
  auto lista = modelo::deserializar_txt<Terminal>(R"([3,true,"Caja"])");
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_EQ(*lista, *t);
  EXPECT_TRUE(error_de<Terminal>(R"({"id":"3","activo":true,"nom":"Caja"})")
                  .starts_with("invalid type: string \"3\", expected i32"));
  // A missing key is noticed only when the object closes, so column 22 is the closing brace of the
  // 22-character text.
  EXPECT_EQ(error_de<Terminal>(R"({"id":3,"activo":true})"), "missing field `nom` at line 1 column 22");
  EXPECT_EQ(error_de<Terminal>("[3,true]"),
            "invalid length 2, expected struct Terminal with 3 elements at line 1 column 8");

  modelo::terminales::Terminales tabla;
  tabla.insertar(3, *t);
  EXPECT_EQ(modelo::terminales::nombre_terminal(tabla, 3), "Caja");
  EXPECT_EQ(modelo::terminales::nombre_terminal(tabla, 4), "???");
}

// v may be absent and is then empty, unlike the fields of Terminal. Unknown keys are skipped
// whatever they hold, a nested object with a null included.
TEST(ConfigTerminales, EstadoTerminal) {
  auto vacio = modelo::deserializar_txt<EstadoTerminal>("{}");
  ASSERT_TRUE(vacio) << vacio.error();
  EXPECT_EQ(vacio->v, "");
  auto v = modelo::deserializar_txt<EstadoTerminal>(R"({"x":1,"v":"2.0.8","y":{"z":null}})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->v, "2.0.8");
}

// Keys stand in the order the writer uses and without spaces, because the text is compared byte
// for byte with what serializar gives back.
constexpr const char* IMPRESORA =
    R"({"activo":true,"id":4,"nom":"Cocina","metodo_com":"AndrSunmiInnerPrinter","direccion":"",)"
    R"("ancho_puntos":384,"color_fnd":"#FF8800","color_txt":"#FFF"})";

TEST(ConfigImpresoras, LecturaYEstadoNuevo) {
  const Impresora i = config_prueba::ida_y_vuelta<Impresora>(IMPRESORA);
  EXPECT_EQ(i.metodo_com, modelo::MetodoCom::AndrSunmiInnerPrinter);
  EXPECT_EQ(modelo::impresoras::estado(i), EstadoImpresora{});
  EXPECT_EQ(error_de<Impresora>(R"([true,4,"Cocina","TcpIpv4","x",384,"#FFF"])"),
            "invalid length 7, expected struct Impresora with 8 elements at line 1 column 42");
  // Several fields are missing here; the error names nom, the first of them in record order.
  EXPECT_TRUE(error_de<Impresora>(R"({"activo":true,"id":4})").starts_with("missing field `nom`"));
  EXPECT_TRUE(error_de<Impresora>(R"([true,4,"Cocina","Usb","x",384,"",""])").starts_with("unknown variant `Usb`"));

  // Each read gives a status of its own.
  auto otra = modelo::deserializar<Impresora>(IMPRESORA);
  ASSERT_TRUE(otra);
  modelo::impresoras::poner_en_cola(*otra, 5);
  EXPECT_EQ(modelo::impresoras::estado(i).en_cola, 0u);
}

// The queue count set here to 3 is still there in the later steps, up to the final sum.
TEST(ConfigImpresoras, LasCopiasCompartenElEstado) {
  auto tabla = modelo::deserializar<modelo::impresoras::Impresoras>(std::string(R"({"4":)") + IMPRESORA + "}");
  ASSERT_TRUE(tabla) << tabla.error();
  const Impresora& original = *tabla->buscar(4);
  Impresora copia = original;
  Impresora movida = std::move(copia);
  modelo::impresoras::poner_en_cola(movida, 3);
  EXPECT_EQ(modelo::impresoras::estado(copia).en_cola, 3u);  // NOLINT: a moved-from copy keeps it
  // Recording a print result changes only the error: en_cola stays at 3. With nullopt, as below,
  // the error is cleared again.
  modelo::impresoras::registrar_impresion(movida, "sin papel");
  EXPECT_EQ(modelo::impresoras::estado(original), (EstadoImpresora{"sin papel", 3, false}));
  modelo::impresoras::registrar_impresion(original, std::nullopt);
  EXPECT_FALSE(modelo::impresoras::estado(movida).error);

  // en_cola is still 3 here, so waiting jobs do not make a printer unavailable.
  EXPECT_TRUE(modelo::impresoras::disponible(original));
  movida.estado->bloquear()->retenida = true;  // held: nothing is printed on it
  EXPECT_FALSE(modelo::impresoras::disponible(original));
  // activo belongs to the copy while the status is shared. The hold is lifted before the check, so
  // that only activo can explain the false result.
  Impresora inactiva = original;
  inactiva.activo = false;
  movida.estado->bloquear()->retenida = false;
  EXPECT_FALSE(modelo::impresoras::disponible(inactiva));

  // The status is never written, and the copies compare equal by their fields.
  EXPECT_EQ(modelo::serializar(movida), IMPRESORA);
  EXPECT_EQ(movida, original);

  // Print threads update the one status under its lock.
  std::vector<std::thread> hilos;
  for (int h = 0; h < 4; ++h)
    hilos.emplace_back([c = original] {
      // The temporary from bloquear lives until the end of the statement, so the lock covers both
      // the read and the write of the increment. Without it, updates from two threads could be
      // lost.
      for (int n = 0; n < 1000; ++n) ++c.estado->bloquear()->en_cola;
    });
  // All threads must have ended before the count is read, and a thread destroyed while still
  // joinable would end the program.
  for (auto& h : hilos) h.join();
  // 3 from the earlier step plus 4 threads times 1000 increments.
  EXPECT_EQ(modelo::impresoras::estado(original).en_cola, 4003u);
}

// A colour text that cannot be read, empty or a word, falls back to white for the background and
// black for the text.
TEST(ConfigImpresoras, ColoresDelBoton) {
  Impresora i;
  i.color_fnd = "";
  i.color_txt = "negro";
  EXPECT_EQ(modelo::impresoras::color_fondo(i), modelo::colores::BLANCO);
  EXPECT_EQ(modelo::impresoras::color_texto(i), modelo::colores::NEGRO);
  i.color_fnd = "#FF8800";
  i.color_txt = "#fff";
  EXPECT_EQ(modelo::impresoras::color_fondo(i), (modelo::colores::Color{255, 136, 0, 255}));
  EXPECT_EQ(modelo::impresoras::color_texto(i), modelo::colores::BLANCO);
}

// The numbers of this record arrive as quoted text and are parsed into the width of their field,
// so "256" is refused for stat_tip_impr, and so is a bare 1.
TEST(ConfigImpresoras, CategoriaDeImpresoraDeLaNube) {
  auto c = modelo::deserializar_txt<modelo::catalogo::CatImpr>(
      R"({"id_tip_impr":"12","nom_tip_impr":"Cocina","stat_tip_impr":"1"})");
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->id_tip_impr, 12);
  EXPECT_EQ(c->stat_tip_impr, 1);
  EXPECT_TRUE(error_de<modelo::catalogo::CatImpr>(
                  R"({"id_tip_impr":"12","nom_tip_impr":"Cocina","stat_tip_impr":"256"})")
                  .starts_with("number too large to fit in target type"));
  EXPECT_TRUE(error_de<modelo::catalogo::CatImpr>(
                  R"({"id_tip_impr":"12","nom_tip_impr":"Cocina","stat_tip_impr":1})")
                  .starts_with("invalid type: integer `1`, expected a string"));
  EXPECT_TRUE(error_de<modelo::catalogo::CatImpr>(R"(["12","Cocina"])")
                  .starts_with("invalid length 2, expected struct CatImpr with 3 elements"));
}

TEST(ConfigColores, TextosDeColor) {
  using modelo::colores::Color;
  using modelo::colores::leer_color;
  // An empty color means that the text must be refused.
  struct Caso {
    const char* texto;
    std::optional<Color> color;
  };
  // Three or four digits are short forms in which each digit is doubled: #f80 becomes FF 88 00,
  // that is 255, 136, 0. A fourth digit or pair is the alpha, 80 giving 128; without it alpha is
  // 255. Other lengths, a missing # and surrounding spaces are refused.
  const Caso casos[] = {
      {"#FFF", Color{255, 255, 255, 255}},  {"#f80", Color{255, 136, 0, 255}},
      {"#F808", Color{255, 136, 0, 136}},   {"#336699", Color{51, 102, 153, 255}},
      {"#33669980", Color{51, 102, 153, 128}}, {"#5F5F5F", Color{95, 95, 95, 255}},
      {"", std::nullopt},    {"#", std::nullopt},        {"FFFFFF", std::nullopt},
      {"#FFFFF", std::nullopt}, {"#GGGGGG", std::nullopt}, {" #FFF", std::nullopt},
      {"#FFF ", std::nullopt}, {"#FFFFFFFFF", std::nullopt}, {"rojo", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(leer_color(c.texto), c.color) << c.texto;
}

}  // namespace
