// Floors and tables: their JSON forms, placing a table on the floor map, its
// picture and the lookup of a table's name across the floors.
#include <gtest/gtest.h>

#include "config_ayuda.hpp"
#include "modelo/pisos.hpp"

namespace config_pisos_test {

using librerias::Decimal;
using modelo::pisos::Mesa;
using modelo::pisos::Piso;
using modelo::pisos::Pisos;
using modelo::pisos::Rect;
using config_prueba::error_de;

// Fields are filled by position, so the arguments follow the field order of Mesa and the closing 0
// lands in the eighth, img_rot. The coordinates go in as text so that values such as 12.5 stay
// exact decimals.
Mesa mesa(std::int32_t id, const char* nom, const char* img, const char* x, const char* y,
          const char* w, const char* h) {
  // Each result of desde_texto is dereferenced without a check, so the callers must pass text that
  // parses as a decimal.
  return Mesa{id,
              nom,
              img,
              *Decimal::desde_texto(x),
              *Decimal::desde_texto(y),
              *Decimal::desde_texto(w),
              *Decimal::desde_texto(h),
              0};
}

TEST(ConfigPisos, Colocacion) {
  struct Caso {
    Mesa mesa;
    Rect area;
    Rect esperado;
  };
  // Positions and sizes are percentages of the area, and the area's origin is added to the
  // position only. For M1 in 800 by 600, x is 10% of 800 = 80, y is 20% of 600 = 120, and the size
  // is 15% of 800 = 120 by 25% of 600 = 150. With the origin at (100, 50) the position becomes
  // (180, 170) and the size stays the same.
  const Caso casos[] = {
      {mesa(1, "M1", "a-1", "10", "20", "15", "25"), {0, 0, 800, 600}, {80, 120, 120, 150}},
      {mesa(1, "M1", "a-1", "10", "20", "15", "25"), {100, 50, 800, 600}, {180, 170, 120, 150}},
      {mesa(2, "M2", "a-1", "0", "0", "100", "100"), {10, 10, 400, 300}, {10, 10, 400, 300}},
      {mesa(3, "M3", "a-1", "50", "50", "12.5", "2.5"), {0, 0, 1000, 1000}, {500, 500, 125, 25}},
      // Nothing keeps a table inside the plan.
      {mesa(4, "M4", "a-1", "-10", "95", "30", "20"), {0, 0, 200, 100}, {-20, 95, 60, 20}},
  };
  for (const auto& c : casos) {
    const Rect r = modelo::pisos::rect_mesa(c.mesa, c.area);
    // The float comparison tolerates a few units in the last place, because the percentages are
    // decimals while the rectangle is compared as floats.
    EXPECT_FLOAT_EQ(r.x, c.esperado.x);
    EXPECT_FLOAT_EQ(r.y, c.esperado.y);
    EXPECT_FLOAT_EQ(r.ancho, c.esperado.ancho);
    EXPECT_FLOAT_EQ(r.alto, c.esperado.alto);
  }
  // The rectangle from (80, 120) to (200, 270).
  const Rect r = modelo::pisos::rect_mesa(casos[0].mesa, casos[0].area);
  EXPECT_FLOAT_EQ(r.x + r.ancho, 200);
  EXPECT_FLOAT_EQ(r.y + r.alto, 270);
}

TEST(ConfigPisos, Imagen) {
  using modelo::pisos::textura_mesa;
  // A recognised image name becomes the file name under mesas/. The other rows show that an empty
  // name, an unknown one and one in different case all end at a-1, so a texture path comes back
  // for each of them.
  EXPECT_EQ(textura_mesa(mesa(1, "", "b-2", "0", "0", "1", "1")), "mesas/b-2.svg");
  EXPECT_EQ(textura_mesa(mesa(1, "", "", "0", "0", "1", "1")), "mesas/a-1.svg");
  EXPECT_EQ(textura_mesa(mesa(1, "", "z-9", "0", "0", "1", "1")), "mesas/a-1.svg");
  // A name with path steps is replaced by the default and not joined to the folder, so this text
  // does not become part of the path.
  EXPECT_EQ(textura_mesa(mesa(1, "", "../../x", "0", "0", "1", "1")), "mesas/a-1.svg");
  EXPECT_EQ(textura_mesa(mesa(1, "", "A-1", "0", "0", "1", "1")), "mesas/a-1.svg");
}

TEST(ConfigPisos, FormasJson) {
  const std::string texto =
      R"({"id":1,"nom":"M1","img":"a-1","cor_x":"10","cor_y":"20.50","cor_w":"15","cor_h":"25","img_rot":0})";
  const Mesa leida = config_prueba::ida_y_vuelta<Mesa>(texto);
  // The trailing zero survives the reading: the decimal keeps the scale it was written with, and
  // 20.50 does not become 20.5.
  EXPECT_EQ(leida.cor_y.a_texto(), "20.50");
  // A coordinate given as a number reads as the same decimal.
  auto numero = modelo::deserializar<Mesa>(
      R"({"id":1,"nom":"M1","img":"a-1","cor_x":10,"cor_y":20.5,"cor_w":"15","cor_h":"25","img_rot":0})");
  ASSERT_TRUE(numero) << numero.error();
  EXPECT_EQ(numero->cor_x, leida.cor_x);
  // Equality is by value, so 20.5 from a number matches 20.50 from text although the two were
  // written with different scales.
  EXPECT_EQ(numero->cor_y, leida.cor_y);
  EXPECT_EQ(modelo::pisos::rect_mesa(*numero, {0, 0, 800, 600}), modelo::pisos::rect_mesa(leida, {0, 0, 800, 600}));

  EXPECT_TRUE(error_de<Mesa>(R"({"id":1,"nom":"M1","img":"a-1","cor_x":"1","cor_y":"1","cor_w":"1","cor_h":"1"})")
                  .starts_with("missing field `img_rot`"));
  // The array form is positional and has to hold all 8 elements. The message gives the count
  // found, here 7 because img_rot is left out.
  EXPECT_TRUE(error_de<Mesa>(R"([1,"M1","a-1","1","1","1","1"])")
                  .starts_with("invalid length 7, expected struct Mesa with 8 elements"));
  // img_rot is a plain JSON integer and refuses a quoted one, unlike the coordinates, which accept
  // both forms.
  EXPECT_TRUE(error_de<Mesa>(R"([1,"M1","a-1","1","1","1","1","0"])").starts_with("invalid type: string \"0\", expected i32"));
  EXPECT_TRUE(error_de<Mesa>(R"([1,"M1","a-1",true,"1","1","1",0])").starts_with("invalid type: boolean `true`"));

  auto vacio = modelo::deserializar<Piso>(R"({"id":3,"nom":"Patio","mesas":{}})");
  ASSERT_TRUE(vacio) << vacio.error();
  EXPECT_TRUE(vacio->mesas.empty());
  EXPECT_TRUE(error_de<Piso>(R"([3,"Patio"])").starts_with("invalid length 2, expected struct Piso with 3 elements"));
  // The tables of a floor are keyed by integers written as JSON strings. The key m1 is what gets
  // reported, not the empty table object behind it.
  EXPECT_TRUE(error_de<Piso>(R"({"id":3,"nom":"Patio","mesas":{"m1":{}}})")
                  .starts_with("invalid value: expected key to be a number in quotes"));
  // An error two levels down fails the whole set of floors: the empty array has none of the 8
  // elements a table needs.
  EXPECT_FALSE(modelo::deserializar<Pisos>(R"({"1":{"id":1,"nom":"x","mesas":{"01":[]}}})"));
}

TEST(ConfigPisos, NombreDeMesa) {
  Pisos pisos;
  Piso uno{1, "Salón", {}};
  uno.mesas.insertar(7, mesa(7, "Siete del salón", "", "0", "0", "1", "1"));
  Piso dos{2, "Terraza", {}};
  dos.mesas.insertar(7, mesa(7, "Siete de la terraza", "", "0", "0", "1", "1"));
  dos.mesas.insertar(8, mesa(8, "Ocho", "", "0", "0", "1", "1"));
  // Floor 2 goes in before floor 1, and the map keeps the order of insertion. Table 7 exists on
  // both floors, so the search meets the one on Terraza first; going by ascending floor id would
  // give the one in Salón.
  pisos.insertar(2, dos);
  pisos.insertar(1, uno);
  EXPECT_EQ(modelo::pisos::nombre_mesa(pisos, 7), "Siete de la terraza");  // the floor first in the table
  EXPECT_EQ(modelo::pisos::nombre_mesa(pisos, 8), "Ocho");
  EXPECT_EQ(modelo::pisos::nombre_mesa(pisos, 9), "");
  // For an unknown table the name lookup gives empty text while the search gives a null pointer,
  // so a caller of buscar_mesa must test the result before using it.
  EXPECT_EQ(modelo::pisos::buscar_mesa(pisos, 9), nullptr);
}

}  // namespace
