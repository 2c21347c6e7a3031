// quovi-glifos: turns the glyphs that the built-in icons take from the icon
// font into SVG documents, as a C++ source the program embeds.
//   quovi-glifos <font.ttf> <codepoint list> <output.cpp>
// The codepoint list gives each glyph's name and code point, one a line, as
// `"name": e88e,` (the package's stylesheet variables) or `name e88e`. Every
// icon of the mapping must find its name in the list and its code point in
// the font; otherwise nothing is written and each such icon is named on
// standard error (exit status 1). The output is written whole or not at all.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "sistema/iconos_glifos.hpp"

namespace {

// Name -> code point from the list; unreadable lines are skipped.
std::map<std::string, unsigned long> leer_lista(const char* ruta, bool& ok) {
  std::map<std::string, unsigned long> m;
  std::ifstream f(ruta);
  ok = static_cast<bool>(f);
  std::string linea;
  while (std::getline(f, linea)) {
    std::string limpia;
    for (char c : linea)
      if (c != '"' && c != ':' && c != ',' && c != ';') limpia += c;
    std::istringstream s(limpia);
    std::string nombre, hex;
    if (!(s >> nombre >> hex)) continue;
    char* fin = nullptr;
    const unsigned long cp = std::strtoul(hex.c_str(), &fin, 16);
    if (fin == hex.c_str() || *fin != '\0' || cp == 0) continue;
    m.emplace(nombre, cp);
  }
  return m;
}

struct Trazo {
  std::string d;
  long alto = 0;  // the em's top in font units: y is flipped against it
};

std::string punto(const FT_Vector* v, long alto) {
  return std::to_string(v->x) + " " + std::to_string(alto - v->y);
}

int mover(const FT_Vector* a, void* u) {
  auto* t = static_cast<Trazo*>(u);
  if (!t->d.empty()) t->d += "Z";
  t->d += "M" + punto(a, t->alto);
  return 0;
}
int linea(const FT_Vector* a, void* u) {
  auto* t = static_cast<Trazo*>(u);
  t->d += "L" + punto(a, t->alto);
  return 0;
}
int conica(const FT_Vector* c, const FT_Vector* a, void* u) {
  auto* t = static_cast<Trazo*>(u);
  t->d += "Q" + punto(c, t->alto) + " " + punto(a, t->alto);
  return 0;
}
int cubica(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* a, void* u) {
  auto* t = static_cast<Trazo*>(u);
  t->d += "C" + punto(c1, t->alto) + " " + punto(c2, t->alto) + " " + punto(a, t->alto);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quovi-glifos <font.ttf> <codepoint list> <output.cpp>\n");
    return 2;
  }
  const char* fuente = argv[1];
  const char* lista = argv[2];
  const std::string salida = argv[3];

  bool lista_ok = false;
  const auto codigos = leer_lista(lista, lista_ok);
  if (!lista_ok) {
    std::fprintf(stderr, "quovi-glifos: cannot read the codepoint list %s: %s\n", lista, std::strerror(errno));
    return 1;
  }
  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) {
    std::fprintf(stderr, "quovi-glifos: FreeType did not start\n");
    return 1;
  }
  FT_Face cara = nullptr;
  if (FT_New_Face(ft, fuente, 0, &cara) != 0) {
    std::fprintf(stderr, "quovi-glifos: cannot open the font %s\n", fuente);
    FT_Done_FreeType(ft);
    return 1;
  }
  // Icon glyphs fill the em square above the baseline.
  const long em = cara->units_per_EM;
  const long alto = cara->ascender > 0 ? cara->ascender : em;

  FT_Outline_Funcs funcs{};
  funcs.move_to = mover;
  funcs.line_to = linea;
  funcs.conic_to = conica;
  funcs.cubic_to = cubica;

  std::vector<std::string> documentos;
  int faltan = 0;
  for (const auto& g : sistema::texturas::kGlifosIconos) {
    const auto it = codigos.find(g.glifo);
    if (it == codigos.end()) {
      std::fprintf(stderr, "quovi-glifos: icon %s: glyph \"%s\" is not in the codepoint list %s\n", g.icono,
                   g.glifo, lista);
      ++faltan;
      continue;
    }
    const FT_UInt indice = FT_Get_Char_Index(cara, static_cast<FT_ULong>(it->second));
    if (indice == 0 || FT_Load_Glyph(cara, indice, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
        cara->glyph->format != FT_GLYPH_FORMAT_OUTLINE || cara->glyph->outline.n_contours == 0) {
      std::fprintf(stderr, "quovi-glifos: icon %s: glyph \"%s\" (U+%04lX) is not in the font %s\n", g.icono,
                   g.glifo, it->second, fuente);
      ++faltan;
      continue;
    }
    Trazo t;
    t.alto = alto;
    if (FT_Outline_Decompose(&cara->glyph->outline, &funcs, &t) != 0) {
      std::fprintf(stderr, "quovi-glifos: icon %s: the outline of \"%s\" cannot be read\n", g.icono, g.glifo);
      ++faltan;
      continue;
    }
    t.d += "Z";
    // TrueType outlines fill by the non-zero rule; an even-odd fill would
    // open the holes of overlapping contours.
    const std::string e = std::to_string(em);
    std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 " +
                      std::to_string(alto - em) + " " + e + " " + e + "\">";
    if (g.espejo) doc += "<g transform=\"matrix(-1 0 0 1 " + e + " 0)\">";
    doc += "<path fill=\"#fff\" fill-rule=\"nonzero\" d=\"" + t.d + "\"/>";
    if (g.espejo) doc += "</g>";
    doc += "</svg>";
    documentos.push_back(std::move(doc));
  }
  FT_Done_Face(cara);
  FT_Done_FreeType(ft);
  if (faltan > 0) {
    std::fprintf(stderr, "quovi-glifos: %d icon(s) without their glyph; nothing written\n", faltan);
    return 1;
  }

  const std::string tmp = salida + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o << "// Generated by quovi-glifos from " << fuente << "; do not edit.\n"
      << "#include <cstddef>\n"
      << "namespace sistema::texturas::glifos {\n"
      << "extern const char* const kDocumentos[];\n"
      << "extern const std::size_t kNumDocumentos;\n"
      << "// One SVG document per entry of kGlifosIconos, in its order.\n"
      << "const char* const kDocumentos[] = {\n";
    for (const auto& d : documentos) o << "    R\"svg(" << d << ")svg\",\n";
    o << "};\n"
      << "const std::size_t kNumDocumentos = " << documentos.size() << ";\n"
      << "}  // namespace sistema::texturas::glifos\n";
    if (!o.flush()) {
      std::fprintf(stderr, "quovi-glifos: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), salida.c_str()) != 0) {
    std::fprintf(stderr, "quovi-glifos: cannot write %s: %s\n", salida.c_str(), std::strerror(errno));
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
