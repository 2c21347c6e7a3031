// libFuzzer target of the sync wire: any bytes are cut into frames at the
// end byte, each frame taken apart and dispatched to the server's methods
// over a fresh terminal state (not the local server, so no file is
// written). Every frame gets a reply or a failure text; a reply is a "1" or
// a "0" whose body is a JSON string. Anything else stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "librerias/vireon/servidor.hpp"
#include "sistema/contexto.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  static const sistema::Contexto ctx = sistema::Contexto::nuevo();
  namespace vn = librerias::vireon;
  std::string resto;
  auto tramas = vn::partir_tramas(std::string_view(reinterpret_cast<const char*>(datos), largo), resto);
  tramas.push_back(std::move(resto));
  for (auto& t : tramas) {
    auto r = vn::servidor::responder(ctx, std::move(t));
    if (!r.mensaje) {
      if (!r.falla) std::abort();
      continue;
    }
    auto m = vn::separar_mensaje(*r.mensaje);
    if (!m || (m->nombre != "1" && m->nombre != "0")) std::abort();
    if (m->nombre == "0" && !vn::deserializar_cuerpo<std::string>(m->cuerpo)) std::abort();
  }
  return 0;
}
