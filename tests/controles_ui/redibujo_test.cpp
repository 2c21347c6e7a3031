// Redraw deadlines for texts that show a time: the frame comes when the text
// next changes.
#include <gtest/gtest.h>

#include <chrono>

#include "controles_ui/redibujo.hpp"

namespace redibujo_test {

using namespace std::chrono_literals;
namespace rd = controles_ui::redibujo;

TEST(PedirAlPaso, ElCuadroLlegaConElSiguienteMultiplo) {
  struct Caso {
    std::chrono::nanoseconds transcurrido, paso;
    std::chrono::milliseconds espera;  // at most this, and at least 50 ms less
  };
  const Caso casos[] = {
      {90s, 60s, 30s},         // an age in minutes
      {120s, 60s, 60s},        // just changed: the next one, a whole unit on
      {2500ms, 1s, 500ms},     // an age in seconds
      {-90s, 60s, 30s},        // below zero: the next multiple up
      {-60s, 60s, 1ms},        // ... whose text, truncated toward zero, changes just after it
      {3599s, 3600s, 1s},      // the hour's unit
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.transcurrido.count());
    rd::olvidar();
    rd::pedir_al_paso(c.transcurrido, c.paso);
    const auto espera = rd::espera(rd::Reloj::now());
    ASSERT_TRUE(espera.has_value());
    EXPECT_LE(*espera, c.espera);
    EXPECT_GE(*espera, c.espera - 50ms);
  }
  rd::olvidar();
  rd::pedir_al_paso(5s, 0s);  // no unit: nothing to wait for
  EXPECT_FALSE(rd::espera(rd::Reloj::now()).has_value());
}

}  // namespace redibujo_test
