/*
 * Reads the system's name from os-release text and the processor's from CPUID or cpuinfo text.
 * Both text parsers walk line by line, take the first matching key and return "---" without one;
 * the functions that read the machine feed them whole files.
 */
#include "plataforma/info_sistema.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "librerias/utf8.hpp"

namespace plataforma::info_sistema {

namespace {

std::string leer_todo_info(const char* ruta, bool& ok) {
  std::ifstream f(ruta, std::ios::binary);
  // ok tells a file that cannot be opened from an empty one.
  ok = static_cast<bool>(f);
  if (!ok) return {};
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string_view sin_blancos_info(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string nombre_so_de(std::string_view texto) {
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fin = texto.find('\n', inicio);
    if (fin == std::string_view::npos) fin = texto.size();
    std::string_view linea = sin_blancos_info(texto.substr(inicio, fin - inicio));
    // Advancing before the tests lets every continue move on; after a last line without a line
    // feed it passes the end and stops the loop.
    inicio = fin + 1;
    if (!linea.starts_with("PRETTY_NAME=")) continue;
    std::string_view v = linea.substr(12);
    std::string r;
    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
      const char comilla = v.front();
      for (std::size_t i = 1; i < v.size() && v[i] != comilla; ++i) {
        // Backslashes escape only inside double quotes, as in a shell: "A \"B\"" gives A "B",
        // while single quotes keep them.
        if (v[i] == '\\' && comilla == '"' && i + 1 < v.size()) ++i;
        r += v[i];
      }
    } else {
      r = std::string(v);
    }
    // The first PRETTY_NAME decides, even when empty.
    if (r.empty()) return "---";
    return librerias::utf8::reparar(r);
  }
  return "---";
}

std::string nombre_so() {
  bool ok = false;
  std::string t = leer_todo_info("/etc/os-release", ok);
  // The second path is tried only if the first cannot be opened, not if it lacks the name.
  if (!ok) t = leer_todo_info("/usr/lib/os-release", ok);
  if (!ok) return "---";
  return nombre_so_de(t);
}

std::string modelo_de_cpuinfo(std::string_view texto) {
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fin = texto.find('\n', inicio);
    if (fin == std::string_view::npos) fin = texto.size();
    std::string_view linea = texto.substr(inicio, fin - inicio);
    inicio = fin + 1;
    const std::size_t dos = linea.find(':');
    if (dos == std::string_view::npos) continue;
    // The key is padded with a tab before the colon, hence the trim.
    if (sin_blancos_info(linea.substr(0, dos)) != "model name") continue;
    std::string_view v = linea.substr(dos + 1);
    if (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return std::string(v);
  }
  return "---";
}

std::string nombre_procesador() {
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 0x80000000 reports the highest extended leaf; the brand text needs the three up to
  // 0x80000004.
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) == 0 || a < 0x80000004u) return "";
  char marca[48] = {};
  for (unsigned hoja = 0; hoja < 3; ++hoja) {
    unsigned r[4] = {};
    __get_cpuid(0x80000002u + hoja, &r[0], &r[1], &r[2], &r[3]);
    // Each register holds four characters, lowest byte first: 0x65746E49 reads "Inte".
    for (int k = 0; k < 4; ++k)
      for (int byte = 0; byte < 4; ++byte)
        marca[hoja * 16 + k * 4 + byte] = static_cast<char>((r[k] >> (8 * byte)) & 0xff);
  }
  // All 48 bytes may be used with no final zero, so the count is bounded by the array.
  std::size_t n = 0;
  while (n < sizeof marca && marca[n] != '\0') ++n;
  std::string s(marca, n);
  if (librerias::utf8::primer_error(s)) return "";
  return s;
#else
  bool ok = false;
  const std::string t = leer_todo_info("/proc/cpuinfo", ok);
  if (!ok) return "---";
  return modelo_de_cpuinfo(t);
#endif
}

}  // namespace plataforma::info_sistema
