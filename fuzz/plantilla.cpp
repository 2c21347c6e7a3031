// libFuzzer target of ticket templates: any bytes are read as a template
// and, when they read, rendered onto a document on narrow paper whose
// element trace is checked and which is never sent. A reading failure must
// carry its text; every element a template yields must reach the trace
// (skipped ones aside), and no paragraph or row may ask for a size above
// the template limit.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string_view>
#include <variant>

#include "librerias/impresion_escpos/plantilla.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
  namespace ie = librerias::impresion_escpos;
  auto elementos = ie::leer_plantilla(std::string_view(reinterpret_cast<const char*>(datos), largo));
  if (!elementos) {
    if (elementos.error().empty()) std::abort();
    return 0;
  }
  auto doc = ie::ImpresionEscpos::nueva(modelo::MetodoCom::TcpIpv4, "127.0.0.1", 96, 1);
  std::size_t visibles = 0;
  for (const auto& e : *elementos) visibles += std::holds_alternative<ie::plantilla::Omitido>(e) ? 0 : 1;
  // Unknown kinds are announced on standard output: silenced while rendering.
  static const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::fflush(stdout);
  const int salida = ::dup(1);
  if (nulo >= 0) ::dup2(nulo, 1);
  auto r = ie::agregar_plantilla(doc, *elementos);
  std::fflush(stdout);
  if (salida >= 0) {
    ::dup2(salida, 1);
    ::close(salida);
  }
  if (r && doc.traza().elementos.size() != visibles) std::abort();
  for (const auto& e : doc.traza().elementos) {
    if (e.tipo == ie::TipoElemento::Parrafo && e.tam > ie::TAM_MAXIMO_PLANTILLA) std::abort();
    for (const auto& c : e.celdas)
      if (c.tam > ie::TAM_MAXIMO_PLANTILLA) std::abort();
  }
  return 0;
}
