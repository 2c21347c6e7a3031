// A scripted fingerprint service for tests and the demo. It speaks the
// service's line protocol on its standard input and output and does what the
// script file beside it says; it reads no reader.
//
// The script is the file named like the program with the extension
// ".guion" (compl/hll/qhll.exe reads compl/hll/qhll.guion); every line
// received is appended to the file with the extension ".registro". Script
// lines, "#" starts a comment; the text after the keyword and one blank is
// taken as it stands:
//
//   Steps, run in order at start:
//     escribir TEXTO           writes TEXTO and a line feed
//     escribir_largo N TEXTO   writes TEXTO, N bytes "x" and a line feed
//     esperar PREFIJO          reads (and answers) lines until one begins with PREFIJO
//     pausa MS                 sleeps MS milliseconds
//     cerrar_salida            closes its standard output and goes on
//     salir [CODIGO]           ends with CODIGO (0)
//   Rules, read before the steps run, used whenever a line arrives:
//     plantilla PLANT RESPUESTA   "VALIDAR_PLANTILLA:PLANT" is answered with
//                                 RESPUESTA ("-" answers nothing)
//     otra RESPUESTA              the answer to any other template
//                                 (default "HUELLA: Incorrecta")
//     antes PLANT TEXTO           TEXTO is written just before the answer to PLANT
//     demora MS                   every answer waits MS milliseconds
//     al_recibir PREFIJO TEXTO    a line that begins with PREFIJO is answered
//                                 with TEXTO (several rules, several lines)
//
// Once the steps have run it reads and answers until its input ends, then
// exits with 0.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Guion {
  std::vector<std::pair<std::string, std::string>> pasos;  // (keyword, rest)
  std::map<std::string, std::string> plantillas;
  std::map<std::string, std::string> antes;
  std::string otra = "HUELLA: Incorrecta";
  int demora_ms = 0;
  std::vector<std::pair<std::string, std::string>> al_recibir;
};

std::string ruta_hermana(const std::string& programa, const std::string& extension) {
  const auto barra = programa.rfind('/');
  const auto punto = programa.rfind('.');
  std::string base = (punto != std::string::npos && (barra == std::string::npos || punto > barra))
                         ? programa.substr(0, punto)
                         : programa;
  return base + extension;
}

std::pair<std::string, std::string> partir(const std::string& s) {
  const auto e = s.find(' ');
  if (e == std::string::npos) return {s, ""};
  return {s.substr(0, e), s.substr(e + 1)};
}

Guion leer_guion(const std::string& ruta) {
  Guion g;
  std::ifstream f(ruta);
  for (std::string l; std::getline(f, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty() || l[0] == '#') continue;
    auto [clave, resto] = partir(l);
    if (clave == "plantilla") {
      auto [p, r] = partir(resto);
      g.plantillas[p] = r;
    } else if (clave == "antes") {
      auto [p, r] = partir(resto);
      g.antes[p] = r;
    } else if (clave == "otra") {
      g.otra = resto;
    } else if (clave == "demora") {
      g.demora_ms = std::atoi(resto.c_str());
    } else if (clave == "al_recibir") {
      g.al_recibir.push_back(partir(resto));
    } else {
      g.pasos.emplace_back(clave, resto);
    }
  }
  return g;
}

bool salida_abierta = true;

void escribir(const std::string& texto) {
  if (!salida_abierta) return;
  std::string l = texto + "\n";
  std::size_t hecho = 0;
  while (hecho < l.size()) {
    const ssize_t n = ::write(1, l.data() + hecho, l.size() - hecho);
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

class Servicio {
 public:
  Servicio(Guion g, std::string registro) : g_(std::move(g)), registro_(std::move(registro), std::ios::app) {}

  /// One line from the input, answered; false at its end.
  bool atender(std::string* recibida = nullptr) {
    std::string l;
    if (!std::getline(std::cin, l)) return false;
    registro_ << l << '\n';
    registro_.flush();
    if (recibida) *recibida = l;
    constexpr std::string_view kValidar = "VALIDAR_PLANTILLA:";
    if (l.starts_with(kValidar)) {
      const std::string plant = l.substr(kValidar.size());
      const auto it = g_.plantillas.find(plant);
      const std::string respuesta = it == g_.plantillas.end() ? g_.otra : it->second;
      if (g_.demora_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_.demora_ms));
      if (const auto a = g_.antes.find(plant); a != g_.antes.end()) escribir(a->second);
      if (respuesta != "-") escribir(respuesta);
      return true;
    }
    for (const auto& [prefijo, texto] : g_.al_recibir)
      if (l.starts_with(prefijo)) escribir(texto);
    return true;
  }

  int correr() {
    for (const auto& [clave, resto] : g_.pasos) {
      if (clave == "escribir") {
        escribir(resto);
      } else if (clave == "escribir_largo") {
        auto [n, texto] = partir(resto);
        escribir(texto + std::string(static_cast<std::size_t>(std::atol(n.c_str())), 'x'));
      } else if (clave == "esperar") {
        std::string l;
        do {
          if (!atender(&l)) return 0;
        } while (!l.starts_with(resto));
      } else if (clave == "pausa") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(resto.c_str())));
      } else if (clave == "cerrar_salida") {
        ::close(1);
        salida_abierta = false;
      } else if (clave == "salir") {
        return std::atoi(resto.c_str());
      }
    }
    while (atender()) {
    }
    return 0;
  }

 private:
  Guion g_;
  std::ofstream registro_;
};

}  // namespace

int main(int, char** argv) {
  std::string programa = argv[0];
  char real[4096];
  const ssize_t n = ::readlink("/proc/self/exe", real, sizeof real - 1);
  if (n > 0) programa.assign(real, static_cast<std::size_t>(n));
  Servicio s(leer_guion(ruta_hermana(programa, ".guion")), ruta_hermana(programa, ".registro"));
  return s.correr();
}
