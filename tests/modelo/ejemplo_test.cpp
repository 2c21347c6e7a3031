// A small record declared the way every record of the system is declared:
// copy this to start a new one.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/registro.hpp"

namespace ejemplo {

// The descriptor gives the names by position, so their order must follow the enumerators: Imp is 0
// and Vid is 1.
enum class Lado : std::uint8_t { Imp, Vid };
constexpr auto descriptor_json(const Lado*) { return modelo::enumeracion<Lado>("Imp", "Vid"); }

// The initializers serve objects built in code, while the descriptor rules what a read gives. They
// can differ: id_cat starts at 0 here, but reads as 7 when its key is missing.
struct Contador {
  std::int32_t id_art = 0;                  // required
  std::string nom;                          // required
  std::optional<std::string> nota;          // null or missing: absent
  std::vector<std::int32_t> tipos;          // missing: empty
  std::int32_t id_cat = 0;                  // carried as text, "7" when missing
  Lado lado = Lado::Imp;                    // missing: Imp
  bool borrar = false;                      // written only when true
  librerias::MapaOrdenado<std::int32_t, std::string> nombres;  // missing: empty
  int vistas = 0;                           // working value: not in the JSON form
};

// The order of the entries sets both the order of the written keys and the positions of the list
// form, so moving one changes how lists are read. The unnamed pointer only selects the overload by
// its type.
inline auto descriptor_json(const Contador*) {
  return modelo::registro<Contador>("Contador",
      modelo::requerido("id_art", &Contador::id_art),
      modelo::requerido("nom", &Contador::nom),
      modelo::opcional("nota", &Contador::nota),
      modelo::con_defecto("tipos", &Contador::tipos),
      modelo::con_defecto("id_cat", &Contador::id_cat, modelo::entero_texto).valor(7),
      modelo::con_defecto("lado", &Contador::lado),
      modelo::con_defecto("borrar", &Contador::borrar).omitir_si_defecto(),
      modelo::con_defecto("nombres", &Contador::nombres));
}

}  // namespace ejemplo

namespace ejemplo_test {

using ejemplo::Contador;

TEST(EjemploRegistro, LeeYEscribeElObjeto) {
  // Keys may come in any order and "otra" is skipped. The text "+3" reads as 3, and the repeated
  // map key 5 keeps its first place but takes the last value, "c".
  auto r = modelo::deserializar<Contador>(
      R"({"nom":"Tacos","id_art":12,"otra":{"a":[1,2]},"nota":null,"id_cat":"+3","lado":{"Vid":null},)"
      R"("nombres":{"5":"a","-2":"b","5":"c"}})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->id_art, 12);
  EXPECT_EQ(r->nom, "Tacos");
  EXPECT_FALSE(r->nota);
  EXPECT_EQ(r->id_cat, 3);
  EXPECT_EQ(r->lado, ejemplo::Lado::Vid);
  ASSERT_EQ(r->nombres.size(), 2u);
  EXPECT_EQ(r->nombres.en(0).first, 5);
  EXPECT_EQ(r->nombres.en(0).second, "c");
  // The output is normalized: id_cat loses its plus sign, lado becomes a plain string, the missing
  // tipos is written as an empty list, and borrar is left out because it is false.
  EXPECT_EQ(modelo::serializar(*r),
            R"({"id_art":12,"nom":"Tacos","nota":null,"tipos":[],"id_cat":"3","lado":"Vid","nombres":{"5":"c","-2":"b"}})");
}

TEST(EjemploRegistro, FormaDeListaYErrores) {
  // A list may stop only where the rest have defaults. The optional nota needs its null here,
  // though an object may omit it, so two elements are too few.
  auto r = modelo::deserializar_txt<Contador>(R"([1,"x",null])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->id_cat, 7);
  EXPECT_EQ(modelo::deserializar<Contador>(R"([1,"x"])").error(),
            "invalid length 2, expected struct Contador with 8 elements at line 1 column 7");
  EXPECT_EQ(modelo::deserializar<Contador>(R"({"nom":"x"})").error(), "missing field `id_art` at line 1 column 11");
  // Column 20 ends the second key, so the repetition is refused before its value is read.
  EXPECT_EQ(modelo::deserializar<Contador>(R"({"id_art":1,"id_art":1})").error(),
            "duplicate field `id_art` at line 1 column 20");
  EXPECT_EQ(modelo::deserializar<Contador>("null").error(), "invalid type: null, expected struct Contador at line 1 column 4");
  EXPECT_EQ(modelo::ident_campo<Contador>("nom"), 1u);
  // An undeclared name gives the number of declared fields, 8, one past the last valid index.
  EXPECT_EQ(modelo::ident_campo<Contador>("vistas"), 8u);
}

}  // namespace
