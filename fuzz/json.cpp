// libFuzzer target of the JSON reader: any bytes, read by both readers into
// records of every value kind. A read gives a value or an error text with
// its position; a value read writes back to a document that reads again to
// the same text. Anything else stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/tablas.hpp"

namespace fuzz_json {

// Four target types share one template, and each input goes through them in turn with nothing kept
// between runs. This record puts text, dates, several number widths, an enum, lists, optionals, a
// pair and a list of itself side by side, so one document can reach many field readers and nest.
// The process abort is the only failure signal.
struct Linea {
  std::string id;
  librerias::tiempo::Fecha dob;
  librerias::tiempo::Hora hora;
  std::optional<librerias::tiempo::FechaHora> cierre;
  bool activo = true;
  std::int32_t id_art = 0;
  std::uint64_t folio = 0;
  std::uint8_t dia = 0;
  librerias::Decimal cant;
  float peso = 0;
  std::int32_t cat = 0;
  modelo::TipoNota tipo = modelo::TipoNota::Manual;
  std::vector<modelo::Dispositivo> destinos;
  std::vector<Linea> sub;
  std::optional<std::string> nota;
  std::pair<std::int32_t, std::string> par;
};
// The unnamed pointer only carries the type; its value is not read. id_art and cat have the same
// C++ type, but cat adds entero_texto, so both descriptions are exercised.
inline auto descriptor_json(const Linea*) {
  using L = Linea;
  return modelo::registro<L>("Linea", modelo::requerido("id", &L::id), modelo::con_defecto("dob", &L::dob),
                             modelo::con_defecto("hora", &L::hora), modelo::con_defecto("cierre", &L::cierre),
                             modelo::con_defecto("activo", &L::activo), modelo::con_defecto("id_art", &L::id_art),
                             modelo::con_defecto("folio", &L::folio), modelo::con_defecto("dia", &L::dia),
                             modelo::con_defecto("cant", &L::cant), modelo::con_defecto("peso", &L::peso),
                             modelo::con_defecto("cat", &L::cat, modelo::entero_texto), modelo::con_defecto("tipo", &L::tipo),
                             modelo::con_defecto("destinos", &L::destinos), modelo::con_defecto("sub", &L::sub),
                             modelo::opcional("nota", &L::nota), modelo::con_defecto("par", &L::par));
}

using Tabla = modelo::TablaId<Linea>;
using Indice = modelo::TablaNube<modelo::TablaTexto<modelo::TablaU8<std::vector<librerias::Decimal>>>>;

[[noreturn]] void parar() { std::abort(); }

bool tiene_posicion(const std::string& e) {
  const auto p = e.rfind(" at line ");
  return p != std::string::npos && e.find(" column ", p) != std::string::npos;
}

template <class T>
void probar(std::string_view datos) {
  for (int lector = 0; lector < 2; ++lector) {
    auto r = lector == 0 ? modelo::deserializar<T>(datos) : modelo::deserializar_txt<T>(datos);
    if (!r) {
      if (!tiene_posicion(r.error())) parar();
      continue;
    }
    // The first written text is the reference, not the input, whose spacing may differ. Comparing
    // texts also spares the types an equality operator.
    const std::string escrito = modelo::serializar(*r);
    auto otra = lector == 0 ? modelo::deserializar<T>(escrito) : modelo::deserializar_txt<T>(escrito);
    // A failed second read must be tested first, since otra is dereferenced next.
    if (!otra || modelo::serializar(*otra) != escrito) parar();
  }
}

}  // namespace fuzz_json

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  // The buffer has no terminating zero, so the length must travel with it.
  const std::string_view d(reinterpret_cast<const char*>(datos), largo);
  fuzz_json::probar<modelo::ValorJson>(d);
  fuzz_json::probar<fuzz_json::Tabla>(d);
  fuzz_json::probar<fuzz_json::Indice>(d);
  fuzz_json::probar<std::vector<modelo::EstadoPago>>(d);
  return 0;
}
