/*
 * Turns a picture's folder text and file name into a path below the pictures folder, or into an
 * error that quotes the refused text. ruta_imagen gets the folder from carpeta_imagen, which joins
 * the parts split off by partes_carpeta_imagen, then checks the name and appends it. Folder parts
 * and names share the test in parte_valida. Paths are only composed; the disk is not touched.
 */
#include "modelo/archivos_nube.hpp"

#include <fmt/format.h>

namespace modelo::archivos_nube {

namespace {

constexpr bool es_separador(char c) { return c == '/' || c == '\\'; }

/// One part of a folder or a name: not a step of its own and no drive.
bool parte_valida(std::string_view p) {
  if (p.empty() || p == "." || p == "..") return false;
  const char c = p[0];
  const bool letra = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // On Windows, appending a path with another drive replaces the base folder instead of extending
  // it.
  if (p.size() >= 2 && letra && p[1] == ':') return false;
  return true;
}

std::string error_carpeta(std::string_view carp) { return fmt::format("Carpeta de imagen no válida \"{}\"", carp); }
std::string error_nombre(std::string_view nom) { return fmt::format("Nombre de imagen no válido \"{}\"", nom); }

}  // namespace

// The returned views point into the text behind `carp`, which must outlive them.
Resultado<std::vector<std::string_view>> partes_carpeta_imagen(std::string_view carp) {
  std::vector<std::string_view> partes;
  if (carp.find('\0') != std::string_view::npos) return falla(error_carpeta(carp));
  // Tested before the loop, which skips empty parts and would read "/art" as "art".
  if (!carp.empty() && es_separador(carp[0])) return falla(error_carpeta(carp));
  std::size_t i = 0;
  while (i < carp.size()) {
    std::size_t j = i;
    while (j < carp.size() && !es_separador(carp[j])) ++j;
    const std::string_view p = carp.substr(i, j - i);
    if (!p.empty()) {
      if (!parte_valida(p)) return falla(error_carpeta(carp));
      partes.push_back(p);
    }
    // Steps past the separator; after the last part `i` becomes size + 1, which ends the loop.
    i = j + 1;
  }
  return partes;
}

Resultado<void> validar_nombre_imagen(std::string_view nom) {
  // parte_valida does not look for separators, so "a/b" has to be caught here.
  if (nom.find('\0') != std::string_view::npos || nom.find_first_of("/\\") != std::string_view::npos ||
      !parte_valida(nom))
    return falla(error_nombre(nom));
  return {};
}

Resultado<std::filesystem::path> carpeta_imagen(const std::filesystem::path& carpeta_imagenes,
                                                std::string_view carp) {
  auto partes = partes_carpeta_imagen(carp);
  if (!partes) return falla(std::move(partes.error()));
  std::filesystem::path r = carpeta_imagenes;
  // Appending part by part makes "a\b" two nested folders even where "\" is no native separator.
  for (const auto p : *partes) r /= std::filesystem::path(std::string(p));
  return r;
}

Resultado<std::filesystem::path> ruta_imagen(const std::filesystem::path& carpeta_imagenes,
                                             const archivos::InfoPic& pic) {
  auto carpeta = carpeta_imagen(carpeta_imagenes, pic.carp);
  if (!carpeta) return carpeta;
  if (auto v = validar_nombre_imagen(pic.nom); !v) return falla(std::move(v.error()));
  *carpeta /= std::filesystem::path(pic.nom);
  return carpeta;
}

}  // namespace modelo::archivos_nube

// The JSON reader and writer of the records of archivos_nube.hpp.
QUOVI_JSON_INSTANCIA(modelo::archivos_nube::IndArchLocalMini)
QUOVI_JSON_INSTANCIA(modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal)
QUOVI_JSON_INSTANCIA(modelo::archivos_nube::InfoPaq)
