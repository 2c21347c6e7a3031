// One version: the build's project version is the only version text of the
// program, and every place that shows or compares a version reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "interface/aplicacion.hpp"
#include "modelo/archivos.hpp"
#include "modelo/pandora.hpp"
#include "modelo/version.hpp"
#include "sincronizador/sincronizador.hpp"

namespace version_test {

namespace fs = std::filesystem;

fs::path raiz() { return fs::path(QUOVI_FIXTURES).parent_path().parent_path(); }

std::string leer(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

/// A file's code with its comments blanked out, string literals kept, so
/// that a literal is found and an example in a comment is not.
std::string sin_comentarios(std::string_view t) {
  std::string r;
  r.reserve(t.size());
  enum { codigo, cadena, caracter, linea, bloque } e = codigo;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const char sig = i + 1 < t.size() ? t[i + 1] : '\0';
    switch (e) {
      case codigo:
        if (c == '/' && sig == '/') e = linea;
        else if (c == '/' && sig == '*') e = bloque;
        else {
          if (c == '"') e = cadena;
          if (c == '\'') e = caracter;
          r += c;
        }
        break;
      case cadena:
      case caracter:
        r += c;
        if (c == '\\' && sig != '\0') r += t[++i];
        else if ((e == cadena && c == '"') || (e == caracter && c == '\'')) e = codigo;
        break;
      case linea:
        if (c == '\n') {
          e = codigo;
          r += c;
        }
        break;
      case bloque:
        if (c == '*' && sig == '/') {
          e = codigo;
          ++i;
        } else if (c == '\n') {
          r += c;
        }
        break;
    }
  }
  return r;
}

TEST(Version, UnaSolaConstanteDesdeLaVersionDelProyecto) {
  const std::string cmake = leer(raiz() / "CMakeLists.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(quovi VERSION ([0-9]+\.[0-9]+\.[0-9]+))")));
  const std::string proyecto = m[1];
  EXPECT_EQ(modelo::VERSION, proyecto);
  EXPECT_EQ(modelo::pandora::VERSION_PROGRAMA, modelo::VERSION);
  EXPECT_EQ(modelo::archivos::VERSION_APP, modelo::VERSION);
  EXPECT_EQ(std::string_view(sincronizador::VERSION_PROGRAMA), modelo::VERSION);
  EXPECT_EQ(std::string_view(interface::kVersion), modelo::VERSION);
  EXPECT_EQ(std::string_view(interface::kTitulo), "Quovi POS  " + proyecto);

  // No source names the version on its own: not the build's macro, not the
  // version's text (an example in a comment goes stale just the same), and
  // no code holds a version literal of any number.
  const std::regex literal(R"("v?[0-9]+\.[0-9]+\.[0-9]+")");
  int archivos = 0;
  for (const auto& e : fs::recursive_directory_iterator(raiz() / "src")) {
    if (!e.is_regular_file()) continue;
    const auto ext = e.path().extension();
    if (ext != ".hpp" && ext != ".cpp" && ext != ".h" && ext != ".c") continue;
    ++archivos;
    const std::string rel = fs::relative(e.path(), raiz() / "src").generic_string();
    if (rel == "modelo/version.hpp") continue;
    const std::string texto = leer(e.path());
    EXPECT_EQ(texto.find("QUOVI_VERSION"), std::string::npos) << rel;
    EXPECT_EQ(texto.find(proyecto), std::string::npos) << rel;
    const std::string codigo = sin_comentarios(texto);
    if (std::smatch l; std::regex_search(codigo, l, literal)) ADD_FAILURE() << rel << ": " << l[0];
  }
  EXPECT_GT(archivos, 100);
}

}  // namespace version_test
