// impresora_virtual [--ip 127.0.0.1] [--puerto 9100] [--ancho 576] [--png DIR]
//   [--modo normal|cerrada|reinicio:N|sin-leer|sin-leer-sistema|lenta[:BYTES/MS]|cola-llena|cierra|cierra-tarde[:MS]]
// lenta:2048/20000 reads 2 KiB every 20 s; cierra-tarde closes each
// connection unread after MS milliseconds (1000 unless given).
// A stand-in receipt printer on a loopback address: prints "escuchando
// IP:PUERTO" once bound and one line per connection; SIGINT or SIGTERM ends it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "impresora_virtual.hpp"

namespace {
// The handler's only channel to the main loop: volatile sig_atomic_t is a type that a signal
// handler may write portably. The handler just sets it, since printing or joining threads is not
// allowed there.
volatile std::sig_atomic_t g_fin = 0;
void al_terminar(int) { g_fin = 1; }
}  // namespace

int main(int argc, char** argv) {
  // Without this, writing to a pipe or socket whose other end has closed would kill the process
  // instead of failing with an error.
  std::signal(SIGPIPE, SIG_IGN);
  impresora_virtual::Opciones o;
  o.puerto = 9100;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    // Every option takes a value, so arguments are consumed in pairs and a last one standing alone
    // ends with status 2.
    if (!v) {
      std::fprintf(stderr, "impresora_virtual: falta el valor de %s\n", argv[i]);
      return 2;
    }
    ++i;
    if (a == "--ip") o.ip = v;
    else if (a == "--puerto") o.puerto = static_cast<std::uint16_t>(std::strtoul(v, nullptr, 10));
    else if (a == "--ancho") o.ancho = static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10));
    else if (a == "--png") o.carpeta_png = v;
    else if (a == "--modo") {
      const std::string_view m = v;
      if (m == "normal") o.modo = impresora_virtual::Modo::Normal;
      else if (m == "cerrada") o.modo = impresora_virtual::Modo::Cerrada;
      else if (m == "sin-leer") o.modo = impresora_virtual::Modo::SinLeer;
      else if (m == "sin-leer-sistema") o.modo = impresora_virtual::Modo::SinLeerBufferSistema;
      else if (m == "lenta") o.modo = impresora_virtual::Modo::Lenta;
      else if (m.starts_with("lenta:") && m.find('/') != std::string_view::npos) {
        o.modo = impresora_virtual::Modo::Lenta;
        // For "lenta:2048/20000" this holds "2048/20000". The first strtoull stops at the slash,
        // giving 2048 bytes; the second starts just past it, giving 20000 ms. The copy supplies
        // the terminating null that strtoull needs.
        const std::string ritmo(m.substr(6));
        o.bytes_lentos = std::strtoull(ritmo.c_str(), nullptr, 10);
        o.pausa_lenta = std::chrono::milliseconds(std::strtoull(ritmo.c_str() + ritmo.find('/') + 1, nullptr, 10));
      } else if (m == "cierra-tarde") o.modo = impresora_virtual::Modo::CierraTarde;
      else if (m.starts_with("cierra-tarde:")) {
        o.modo = impresora_virtual::Modo::CierraTarde;
        o.espera_cierre = std::chrono::milliseconds(std::strtoull(std::string(m.substr(13)).c_str(), nullptr, 10));
      }
      else if (m == "cola-llena") o.modo = impresora_virtual::Modo::ColaLlena;
      else if (m == "cierra") o.modo = impresora_virtual::Modo::Cierra;
      else if (m.starts_with("reinicio:")) {
        o.modo = impresora_virtual::Modo::Reinicio;
        o.bytes_reinicio = std::strtoull(std::string(m.substr(9)).c_str(), nullptr, 10);
      } else {
        std::fprintf(stderr, "impresora_virtual: modo desconocido %s\n", v);
        return 2;
      }
    } else {
      // The index already points at the value, so the option's name is one back.
      std::fprintf(stderr, "impresora_virtual: opción desconocida %s\n", argv[i - 1]);
      return 2;
    }
  }
  auto p = impresora_virtual::ImpresoraVirtual::iniciar(o);
  if (!p) {
    std::fprintf(stderr, "impresora_virtual: %s\n", p.error().c_str());
    return 1;
  }
  // Installed before the address is printed, so a parent process that waits for that line can then
  // signal and get the orderly stop.
  std::signal(SIGINT, al_terminar);
  std::signal(SIGTERM, al_terminar);
  std::printf("escuchando %s\n", (*p)->direccion().c_str());
  // Stdout is fully buffered when it is a pipe, so the reader would not see the line until much
  // later.
  std::fflush(stdout);
  std::size_t vistos = 0;
  std::size_t documentos_vistos = 0;
  while (!g_fin) {
    (*p)->esperar_flujos(vistos + 1, std::chrono::milliseconds(200));
    // The counts and the two lists are read by separate calls, so a list may already hold a stream
    // that these counts lack.
    const auto c = (*p)->cuentas();
    const std::size_t ahora = c.documentos + c.errores;
    if (ahora == vistos) continue;
    const auto errores = (*p)->errores();
    std::printf("conexiones %zu, documentos %zu, cortes %zu, pulsos %zu, errores %zu\n", c.conexiones,
                c.documentos, c.cortes, c.pulsos, c.errores);
    const auto documentos = (*p)->documentos();
    for (std::size_t i = documentos_vistos; i < documentos.size(); ++i)
      for (const auto& nota : documentos[i].notas) std::printf("  documento %zu: %s\n", i + 1, nota.c_str());
    // Taken from the list itself, not from the counts, so no document's notes are printed twice or
    // skipped. Going from 2 to 4 prints those of documents 3 and 4.
    documentos_vistos = documentos.size();
    if (!errores.empty() && c.errores > 0 && ahora > vistos) {
      const auto& e = errores.back();
      std::printf("  último error: conexión %zu, byte %zu: %s\n", e.conexion, e.desplazamiento, e.texto.c_str());
    }
    std::fflush(stdout);
    // Uses the earlier snapshot, so a stream that ended since then still triggers the next
    // summary.
    vistos = ahora;
  }
  (*p)->detener();
  return 0;
}
