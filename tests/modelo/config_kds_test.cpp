// What a kitchen display takes from its screen record: card colours by
// waiting time and the card columns, a bad column count included.
#include <gtest/gtest.h>

#include <limits>

#include "modelo/pantallas_kds.hpp"

namespace config_kds_test {

using modelo::colores::Color;
using namespace modelo::pantallas_kds;

TEST(ConfigKds, ColorDeLaTarjeta) {
  const TiemposParaColor t{5, 10, 15};
  EXPECT_EQ(color_tarjeta(t, 4), (Color{255, 255, 255, 255}));  // 4 min 59 s
  EXPECT_EQ(color_tarjeta(t, 5), (Color{223, 208, 76, 255}));
  EXPECT_EQ(color_tarjeta(t, 10), (Color{238, 170, 13, 255}));
  EXPECT_EQ(color_tarjeta(t, 15), (Color{215, 75, 37, 255}));
  EXPECT_EQ(color_tarjeta(t, 600), (Color{215, 75, 37, 255}));
  // Limits out of order: reaching limit1 goes straight to a later colour.
  const TiemposParaColor desordenados{10, 5, 12};
  EXPECT_EQ(color_tarjeta(desordenados, 10), (Color{238, 170, 13, 255}));
}

TEST(ConfigKds, Columnas) {
  Video v;
  v.num_col_x_tip = 3;
  EXPECT_FLOAT_EQ(ancho_columna(v, 1000), (1000.0f - 40.0f) / 3.0f);
  v.num_col_x_tip = 1;
  EXPECT_FLOAT_EQ(ancho_columna(v, 1000), 1000.0f);
  for (std::int32_t malo : {0, -4, std::numeric_limits<std::int32_t>::min()}) {
    v.num_col_x_tip = malo;
    EXPECT_EQ(columnas(v), 1);
    EXPECT_FLOAT_EQ(ancho_columna(v, 800), 800.0f);
  }

  Videos tabla;
  v.id = 4;
  tabla.insertar(4, v);
  EXPECT_EQ(video_de(tabla, 4)->id, 4);
  EXPECT_EQ(video_de(tabla, 5), nullptr);
}

}  // namespace
