#include "sistema/textos.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

namespace textos_test {

using sistema::Compartido;
using sistema::NUM_IDIOMAS;
using sistema::NUM_TEXTOS;
using sistema::texto_en;

constexpr std::uint32_t MAX_U32 = std::numeric_limits<std::uint32_t>::max();

struct FilaCompleta {
  std::uint32_t fila;
  std::array<std::string_view, NUM_IDIOMAS> celdas;
};

TEST(Textos, FilasConocidasEnLosCincoIdiomas) {
  const FilaCompleta casos[] = {
      {0, {"Bienvenido", "Welcome", "Bem-vindo", "Accueillir", "Benvenuto"}},
      {1, {"Aceptar", "Ok", "Aceitar", "Accepter", "Accetta"}},
      {69, {"Sí", "Yes", "Sim", "Oui", "Sì"}},
      {70, {"No", "No", "Não", "Non", "No"}},
      {125, {"Conectando", "Connecting", "Conectando", "Connexion", "Connessione"}},
      {308, {"Asistencia", "Attendance", "Presença", "Pointage", "Presenze"}},
      {341, {"Juntar", "Join", "Juntar", "Réunir", "Unisci"}},
  };
  for (const auto& caso : casos) {
    for (std::uint32_t idioma = 0; idioma < NUM_IDIOMAS; ++idioma) {
      EXPECT_EQ(texto_en(idioma, caso.fila), caso.celdas[idioma])
          << "fila " << caso.fila << ", idioma " << idioma;
    }
  }
}

TEST(Textos, CeldasEnEspanolTalComoSeGuardan) {
  // Other terminals and stored records hold these texts byte for byte,
  // odd spellings included.
  const std::pair<std::uint32_t, std::string_view> casos[] = {
      {12, "La configuración no pertenece a este dispositivo"},
      {68, "¿Desea abrir un nuevo corte de caja?"},
      {95, "Ingrese un monto válido entre 0.01 y 99999"},
      {136, "Huella no encontrada para asistencia"},
      {211,
       "No olvides capturar todas tus entradas y retiros de efectivo ANTES de capturar el saldo "
       "final que es el que se quedará en la gaveta."},
      {225, "Aplicaciones Integradas"},
      {252, "Escanear"},
      {253, "Servicio Vireon terminado"},
      {269, "Existen cortes abiertos, se cerrarán automáticamente."},
      {281, "Sin configurción"},
      {299, "Usuario activo en"},
      {343,
       "Para seguir operando con las últimas mejoras y funciones, es necesario actualizar la "
       "aplicación en este momento a la versión"},
      {370, "El monto de la venta no pude ser mayor a"},
      {396, "Fondos insuficientes"},
  };
  for (const auto& [fila, esperado] : casos) {
    EXPECT_EQ(texto_en(sistema::IDIOMA_ESPANOL, fila), esperado) << "fila " << fila;
  }
}

/// Rows no screen, ticket or message uses: empty in every language, or
/// left in Spanish only.
bool sin_texto(std::uint32_t f) { return f == 133 || f == 135 || f == 324 || f >= 397; }
bool sin_uso_solo_espanol(std::uint32_t f) {
  constexpr std::uint32_t filas[] = {253, 270, 275, 289, 322, 323, 333, 334, 366, 374, 396};
  for (const auto x : filas)
    if (f == x) return true;
  return false;
}

/// The `{…}` fields of a text, in order.
std::vector<std::string_view> campos(std::string_view t) {
  std::vector<std::string_view> r;
  for (std::size_t i = t.find('{'); i != std::string_view::npos; i = t.find('{', i + 1)) {
    const std::size_t fin = t.find('}', i);
    if (fin == std::string_view::npos) break;
    r.push_back(t.substr(i, fin - i + 1));
  }
  return r;
}

// Which cells of the table hold a text, as written, over the whole table: a
// row left out of a translation, or a text put in a row that must stay
// empty, shows here.
TEST(Textos, CoberturaDeLaTablaCompleta) {
  for (std::uint32_t fila = 0; fila < NUM_TEXTOS; ++fila) {
    for (std::uint32_t idioma = 0; idioma < NUM_IDIOMAS; ++idioma) {
      const bool lleno = !sistema::detalle::TABLA_TEXTOS[fila][idioma].empty();
      const bool esperado = !sin_texto(fila) && (idioma == 0 || !sin_uso_solo_espanol(fila));
      EXPECT_EQ(lleno, esperado) << "fila " << fila << ", idioma " << idioma;
    }
  }
}

// A translation keeps what the caller builds around the text: the same
// format fields in the same order, a question stays a question, and French
// puts a no-break space (never a plain one, never none) before "?" and "%".
TEST(Textos, TraduccionesConservanCamposYPuntuacion) {
  for (std::uint32_t fila = 0; fila < NUM_TEXTOS; ++fila) {
    const auto es = texto_en(sistema::IDIOMA_ESPANOL, fila);
    for (std::uint32_t idioma = 1; idioma < NUM_IDIOMAS; ++idioma) {
      const auto t = texto_en(idioma, fila);
      SCOPED_TRACE(testing::Message() << "fila " << fila << ", idioma " << idioma << ": " << t);
      EXPECT_EQ(campos(t), campos(es));
      if (!es.empty()) {
        EXPECT_EQ(es.back() == '?', t.back() == '?');
      }
      if (idioma != sistema::IDIOMA_FRANCES) continue;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '?' && t[i] != '%') continue;
        EXPECT_TRUE(i >= 2 && t.substr(i - 2, 2) == "\u00a0") << "byte " << i;
      }
    }
  }
}

// The program's own texts: every cell filled, NUL-terminated, with the
// Spanish cell's fields; a value outside the enum gives "".
TEST(Textos, TextosPropiosEnLosCincoIdiomas) {
  for (std::uint32_t fila = 0; fila < sistema::NUM_TEXTOS_PROPIOS; ++fila) {
    const auto t_propio = static_cast<sistema::TextoPropio>(fila);
    const auto es = sistema::texto_propio_en(sistema::IDIOMA_ESPANOL, t_propio);
    for (std::uint32_t idioma = 0; idioma < NUM_IDIOMAS; ++idioma) {
      SCOPED_TRACE(testing::Message() << "fila " << fila << ", idioma " << idioma);
      EXPECT_FALSE(sistema::detalle::TABLA_TEXTOS_PROPIOS[fila][idioma].empty());
      const auto t = sistema::texto_propio_en(idioma, t_propio);
      EXPECT_EQ(t.data()[t.size()], '\0');
      EXPECT_EQ(campos(t), campos(es));
      if (idioma != sistema::IDIOMA_ESPANOL) {
        EXPECT_NE(t, es);
      }
    }
  }
  EXPECT_EQ(sistema::texto_propio_en(sistema::IDIOMA_INGLES, sistema::TextoPropio::CuentaCerrada),
            "The account is already closed");
  const auto fuera = sistema::texto_propio_en(NUM_IDIOMAS, sistema::TextoPropio::CuentaCerrada);
  EXPECT_TRUE(fuera.empty());
  EXPECT_EQ(fuera.data()[0], '\0');
  const auto fila_fuera = sistema::texto_propio_en(0, static_cast<sistema::TextoPropio>(sistema::NUM_TEXTOS_PROPIOS));
  EXPECT_TRUE(fila_fuera.empty());
}

// A cell left empty is drawn with the Spanish cell: through the lookup by
// language and through the current language; a row empty in Spanish too
// stays empty, and a translated row is never replaced by the Spanish.
TEST(Textos, CeldaVaciaDaElTextoEnEspanol) {
  for (std::uint32_t fila = 0; fila < NUM_TEXTOS; ++fila) {
    if (!sin_uso_solo_espanol(fila)) continue;
    for (std::uint32_t idioma = 1; idioma < NUM_IDIOMAS; ++idioma) {
      EXPECT_EQ(texto_en(idioma, fila), texto_en(sistema::IDIOMA_ESPANOL, fila)) << "fila " << fila;
      const auto t = texto_en(idioma, fila);
      EXPECT_EQ(t.data()[t.size()], '\0');
    }
  }
  Compartido<std::uint32_t> ingles(sistema::IDIOMA_INGLES);
  EXPECT_EQ(sistema::texto(ingles, 253), "Servicio Vireon terminado");
  EXPECT_EQ(sistema::texto(ingles, 299), "User active on");
  for (std::uint32_t fila : {133u, 135u, 324u, 397u, 398u, 399u}) {
    for (std::uint32_t idioma = 0; idioma < NUM_IDIOMAS; ++idioma) {
      EXPECT_EQ(texto_en(idioma, fila), "") << "fila " << fila << ", idioma " << idioma;
    }
  }
}

// Screens hand texts to ImGui as C strings, so every text, even the empty
// one given for a row or language outside the table, must end in NUL.
TEST(Textos, FueraDeRangoDaTextoVacioTerminadoEnNul) {
  const std::pair<std::uint32_t, std::uint32_t> casos[] = {
      {0, 400}, {4, 400}, {0, MAX_U32}, {5, 0}, {MAX_U32, 1}, {MAX_U32, MAX_U32}};
  for (const auto& [idioma, fila] : casos) {
    const auto t = texto_en(idioma, fila);
    EXPECT_TRUE(t.empty()) << "idioma " << idioma << ", fila " << fila;
    ASSERT_NE(t.data(), nullptr);
    EXPECT_EQ(t.data()[0], '\0');
  }
  Compartido<std::uint32_t> idioma(7);
  EXPECT_EQ(sistema::texto(idioma, 1), "");
}

TEST(Textos, CadaTextoEsUtf8ValidoSinBlancosSobrantes) {
  for (std::uint32_t fila = 0; fila < NUM_TEXTOS; ++fila) {
    for (std::uint32_t idioma = 0; idioma < NUM_IDIOMAS; ++idioma) {
      const auto t = texto_en(idioma, fila);
      SCOPED_TRACE(testing::Message() << "fila " << fila << ", idioma " << idioma);
      ASSERT_NE(t.data(), nullptr);
      EXPECT_EQ(t.data()[t.size()], '\0');
      if (!t.empty()) {
        EXPECT_NE(t.front(), ' ');
        EXPECT_NE(t.back(), ' ');
      }
      // UTF-8: a lead byte, then exactly the continuation bytes it announces.
      for (std::size_t i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        const std::size_t largo = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3
                                             : (b >> 3) == 0x1E   ? 4
                                                                  : 0;
        ASSERT_NE(largo, 0u) << "byte " << i;
        ASSERT_LE(i + largo, t.size()) << "byte " << i;
        for (std::size_t k = 1; k < largo; ++k) {
          ASSERT_EQ(static_cast<unsigned char>(t[i + k]) >> 6, 0x2u) << "byte " << i + k;
        }
        i += largo;
      }
    }
  }
}

TEST(Idioma, ElTextoSigueAlIdiomaActual) {
  Compartido<std::uint32_t> idioma;  // Spanish, as at start
  EXPECT_EQ(sistema::texto(idioma, 1), "Aceptar");
  const std::string_view esperados[] = {"Ok", "Aceitar", "Accepter", "Accetta", "Aceptar"};
  for (const auto esperado : esperados) {
    sistema::siguiente_idioma(idioma);
    EXPECT_EQ(sistema::texto(idioma, 1), esperado);
  }
  EXPECT_EQ(idioma.copia(), 0u);
}

TEST(Idioma, ElCicloVuelveAlEspanol) {
  const std::pair<std::uint32_t, std::uint32_t> pasos[] = {
      {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {5, 0}, {7, 0}, {MAX_U32, 0}};
  for (const auto& [desde, hacia] : pasos) {
    Compartido<std::uint32_t> idioma(desde);
    sistema::siguiente_idioma(idioma);
    EXPECT_EQ(idioma.copia(), hacia) << "desde " << desde;
  }
  for (std::uint32_t inicio = 0; inicio < NUM_IDIOMAS; ++inicio) {
    Compartido<std::uint32_t> idioma(inicio);
    for (int i = 0; i < 5; ++i) sistema::siguiente_idioma(idioma);
    EXPECT_EQ(idioma.copia(), inicio);
  }
}

TEST(Idioma, PasosSimultaneosNoSePierden) {
  Compartido<std::uint32_t> idioma;
  constexpr int kPasos = 2001;  // per thread: 4002 steps in all, 4002 % 5 == 2
  const auto pasar = [&] {
    for (int i = 0; i < kPasos; ++i) sistema::siguiente_idioma(idioma);
  };
  std::thread a(pasar);
  std::thread b(pasar);
  a.join();
  b.join();
  EXPECT_EQ(idioma.copia(), 2u);
}

TEST(Idioma, NombresDeLosIdiomas) {
  const std::string_view nombres[] = {"Español", "English", "Português", "Français", "Italiano"};
  for (std::uint32_t i = 0; i < NUM_IDIOMAS; ++i) EXPECT_EQ(sistema::nombre_idioma(i), nombres[i]);
  EXPECT_EQ(sistema::nombre_idioma(5), "???????");
  EXPECT_EQ(sistema::nombre_idioma(MAX_U32), "???????");
}

}  // namespace
