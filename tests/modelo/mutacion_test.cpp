// Damaged documents: a bounded, seeded run of byte mutations over documents
// of every value kind. Each read must give a value or an error text with its
// position — never a crash or a hang — and a value read must write back to
// a document that reads again to the same text. On valid UTF-8 both readers
// must give the same answer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/tablas.hpp"

namespace mutacion {

struct Nota {
  modelo::TipoNota tipo = modelo::TipoNota::Manual;
  std::string texto;
  std::optional<std::int32_t> grupo;
};
// Member order matters here too: the seed note `["Manual","x",null]` relies on tipo, texto, grupo,
// with null leaving grupo empty.
inline auto descriptor_json(const Nota*) {
  return modelo::registro<Nota>("Nota", modelo::requerido("tipo", &Nota::tipo), modelo::requerido("texto", &Nota::texto),
                                modelo::opcional("grupo", &Nota::grupo));
}

struct Linea {
  std::string id;
  librerias::tiempo::Fecha dob;
  bool activo = true;
  std::int32_t id_art = 0;
  librerias::Decimal cant;
  librerias::Decimal pu;
  std::uint32_t comensal = 0;
  float peso = 0;
  std::vector<Nota> notas;
  // The type nests in itself. std::vector accepts the still incomplete Linea here, which a plain
  // member or std::optional would not.
  std::vector<Linea> sub;
  std::optional<std::string> anulacion;
  std::vector<modelo::Dispositivo> destinos;
};
inline auto descriptor_json(const Linea*) {
  using L = Linea;
  // The record is registered as Partida, not under its C++ name. The second line in the first seed
  // is an array of twelve values that follows this order, so moving a member here breaks that
  // seed.
  return modelo::registro<L>("Partida", modelo::requerido("id", &L::id), modelo::requerido("dob", &L::dob),
                             modelo::requerido("activo", &L::activo), modelo::requerido("id_art", &L::id_art),
                             modelo::requerido("cant", &L::cant), modelo::requerido("pu", &L::pu),
                             modelo::requerido("comensal", &L::comensal), modelo::con_defecto("peso", &L::peso),
                             modelo::requerido("notas", &L::notas), modelo::con_defecto("sub", &L::sub),
                             modelo::opcional("anulacion", &L::anulacion), modelo::con_defecto("destinos", &L::destinos));
}

struct Cuenta {
  std::string id;
  std::uint64_t folio = 0;
  librerias::tiempo::Hora hora;
  std::optional<librerias::tiempo::FechaHora> cierre;
  std::int32_t id_cat = 0;
  std::vector<Linea> partidas;
  modelo::TablaTexto<librerias::Decimal> pagos;
  modelo::TablaId<std::vector<std::string>> mesas;
  modelo::TablaU8<bool> dias;
  modelo::TablaNube<std::string> versiones;
  std::pair<std::int32_t, std::string> par;
  modelo::ValorJson extra;
};
inline auto descriptor_json(const Cuenta*) {
  using C = Cuenta;
  // Every member has a default, which lets the seed `{}` read. id_cat goes through entero_texto,
  // so the seeds give it as quoted text such as "-12".
  return modelo::registro_por_defecto<C>("Cuenta", modelo::con_defecto("id", &C::id), modelo::con_defecto("folio", &C::folio),
                                         modelo::con_defecto("hora", &C::hora), modelo::con_defecto("cierre", &C::cierre),
                                         modelo::con_defecto("id_cat", &C::id_cat, modelo::entero_texto),
                                         modelo::con_defecto("partidas", &C::partidas), modelo::con_defecto("pagos", &C::pagos),
                                         modelo::con_defecto("mesas", &C::mesas), modelo::con_defecto("dias", &C::dias),
                                         modelo::con_defecto("versiones", &C::versiones), modelo::con_defecto("par", &C::par),
                                         modelo::con_defecto("extra", &C::extra));
}

}  // namespace mutacion

namespace mutacion_test {

// The text ends " at line L column C".
bool con_posicion(const std::string& e) {
  // Searches from the end because the message may quote input that itself contains " at line ".
  const auto p = e.rfind(" at line ");
  if (p == std::string::npos) return false;
  const auto c = e.find(" column ", p);
  // The markers are 9 and 8 characters long, so these tests refuse an empty line number or an
  // empty column number.
  if (c == std::string::npos || c == p + 9 || c + 8 == e.size()) return false;
  for (std::size_t i = p + 9; i < e.size(); ++i)
    if (i < c ? !std::isdigit(static_cast<unsigned char>(e[i])) : (i >= c + 8 && !std::isdigit(static_cast<unsigned char>(e[i]))))
      return false;
  return true;
}

bool utf8_valido(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length. Zero marks a byte that cannot start one: a
    // continuation byte, C0 or C1, or anything above F4.
    std::size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    // Must come before the loop below, which reads up to s[i + n - 1]; a lone C3 at the end gives
    // n = 2 and stops here.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    if (n == 3) {
      const auto d = static_cast<unsigned char>(s[i + 1]);
      // After E0, a second byte under A0 would be an overlong form; after ED, one over 9F would
      // encode a surrogate.
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F)) return false;
    }
    if (n == 4) {
      const auto d = static_cast<unsigned char>(s[i + 1]);
      // The same idea for four bytes: F0 needs at least 90 to reach U+10000, and F4 at most 8F to
      // stay within U+10FFFF.
      if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F)) return false;
    }
    i += n;
  }
  return true;
}

std::vector<std::string> semillas() {
  // The seeds cover the full object form with repeated map keys and extreme integers, the whole
  // record as a spaced array of twelve values, an unknown key holding a surrogate pair, and the
  // empty object.
  return {
      R"({"id":"A1","folio":18446744073709551615,"hora":"13:05:09.250","cierre":"2025-01-05 14:03:09","id_cat":"-12",)"
      R"("partidas":[{"id":"p1","dob":"2025-08-12","activo":true,"id_art":-2147483648,"cant":"1.50","pu":12.5,)"
      R"("comensal":4294967295,"peso":0.1,"notas":[{"tipo":"Grupo","texto":"sin \"sal\" \u00f1 😀","grupo":7},)"
      R"(["Manual","x",null]],"sub":[["p2","2025-1-2",false,1,"2","3E2",0,1e-3,[],[],null,[{"Vid":-5}]]],)"
      R"("anulacion":null,"destinos":[{"Imp":3},{"Vid":4}]}],"pagos":{"k":"1","":2,"k":3.25},)"
      R"("mesas":{"12":["a"],"-7":[],"12":["b","c"]},"dias":{"0":true,"255":false},)"
      R"("versiones":{"articulos":"v1","prepagos":"v2"},"par":[1,"uno"],"extra":{"a":[1,{"b":null}],"c":"d"}})",
      R"([ "B2" , 7 , "08:05" , null , "+3" , [ ] , { } , { } , { } , { } , [ 0 , "" ] , [ [ [ ] ] ] ])",
      R"({"partidas":[{"id":"q","dob":" 2025 - 8 - 1 ","activo":false,"id_art":0,"cant":"1e1","pu":"0",)"
      R"("comensal":0,"notas":[]}],"x":{"y":[1,2,{"z":"\ud83d\ude00"}]}})",
      "{}",
  };
}

TEST(Mutacion, DocumentosDanadosDanValorOErrorConPosicion) {
  // JSON punctuation, digits and letters from its literals keep many edits close to valid syntax.
  // Bytes are drawn singly, so C3 and A9 can land apart, and FF can never be UTF-8.
  const std::string simbolos = "{}[]\":,\\-.eE+0123456789tfnul \n\xC3\xA9\xFF\x80";
  // The fixed seed repeats the same numbers on each run, so a failing document can be reproduced.
  std::mt19937_64 azar(20250812);
  auto al_azar = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(azar() % n); };

  std::size_t leidos = 0, errores = 0;
  for (const std::string& base : semillas()) {
    // The seed itself reads.
    auto r0 = modelo::deserializar<mutacion::Cuenta>(base);
    ASSERT_TRUE(r0) << r0.error();
    for (int ronda = 0; ronda < 5000; ++ronda) {
      std::string doc = base;
      const int cambios = 1 + static_cast<int>(al_azar(4));
      // An erase or a resize to 0 can empty the document, and the edits below need a valid
      // position in it.
      for (int c = 0; c < cambios && !doc.empty(); ++c) {
        const std::size_t pos = al_azar(doc.size());
        switch (al_azar(6)) {
          case 0: doc[pos] = simbolos[al_azar(simbolos.size())]; break;
          case 1: doc[pos] = static_cast<char>(azar()); break;
          // Removes 1 to 8 bytes; std::string::erase stops at the end of the text by itself.
          case 2: doc.erase(pos, 1 + al_azar(8)); break;
          case 3: doc.insert(pos, 1, simbolos[al_azar(simbolos.size())]); break;
          // Copies up to 23 bytes from elsewhere in the document, which can repeat keys or
          // brackets.
          case 4: doc.insert(pos, doc.substr(al_azar(doc.size()), al_azar(24))); break;
          case 5: doc.resize(pos); break;
        }
      }
      auto b = modelo::deserializar<mutacion::Cuenta>(doc);
      auto t = modelo::deserializar_txt<mutacion::Cuenta>(doc);
      for (auto* r : {&b, &t}) {
        if (*r) {
          ++leidos;
          // Read again by the same reader (the text reader takes its input
          // as validated, so only the byte reader's output is sure UTF-8).
          const std::string escrito = modelo::serializar(**r);
          auto otra = r == &b ? modelo::deserializar<mutacion::Cuenta>(escrito)
                              : modelo::deserializar_txt<mutacion::Cuenta>(escrito);
          ASSERT_TRUE(otra) << "written back does not read: " << escrito << "\n" << otra.error();
          // Compares with the first rewriting, not with doc, since writing normalises: repeated
          // keys, for instance, collapse into one.
          EXPECT_EQ(modelo::serializar(*otra), escrito);
        } else {
          ++errores;
          ASSERT_TRUE(con_posicion(r->error())) << r->error();
        }
      }
      if (utf8_valido(doc)) {
        // Stops the test on disagreement, because the branches below use both results as the same
        // kind.
        ASSERT_EQ(b.has_value(), t.has_value()) << doc;
        if (b) EXPECT_EQ(modelo::serializar(*b), modelo::serializar(*t)) << doc;
        else EXPECT_EQ(b.error(), t.error()) << doc;
      }
    }
  }
  // The run exercised both outcomes.
  EXPECT_GT(leidos, 100u);
  // Four seeds of 5000 rounds, read twice each, give 40,000 outcomes in a complete run. These
  // floors catch a run in which one outcome has all but vanished.
  EXPECT_GT(errores, 1000u);
}

}  // namespace
