#pragma once
// Images: decoding files and embedded bytes into 8-bit RGBA, resizing with a
// Lanczos-3 filter, and turning an image into the 1-bit raster of ESC/POS
// receipt printers. Raster formats are decoded by stb_image, except ICO,
// which has its own reader here (PNG and BMP entries); SVG is rasterised by
// librsvg. An image with a zero width or height is refused everywhere.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/resultado.hpp"

namespace librerias::img {

/// The largest picture decoded: 4096 × 4096 pixels, 64 MiB of RGBA (a
/// longer side is fine while the area stays within it). A larger one is
/// refused from its header, before any pixel is decoded.
inline constexpr std::uint64_t kPixelesMaximos = 4096ull * 4096ull;

/// The start of the refusal's text: "imagen demasiado grande: W × H píxeles …".
inline constexpr std::string_view kDemasiadoGrande = "imagen demasiado grande";

/// Refuses a size over `kPixelesMaximos`.
Resultado<void> revisar_tamano(std::uint64_t ancho, std::uint64_t alto);

/// An image: width, height and row-major 8-bit RGBA pixels, straight alpha.
struct Imagen {
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  std::vector<std::uint8_t> rgba;  // ancho × alto × 4 bytes
};

/// Reads and decodes an image file, the format chosen by its extension.
/// Error: "No se pudo leer \"<path>\", <reason>".
Resultado<Imagen> leer_imagen(const std::filesystem::path& ruta);

/// Resizes to fit the box of width `ancho` and the height that keeps the
/// proportions (rounded down), with a Lanczos-3 filter; writes "de W H a T B"
/// and " res: w h" to standard output. Refuses a zero-sized image or box.
Resultado<void> redimensionar(Imagen& imagen, std::uint32_t ancho);

/// The ESC/POS raster: rows of (ancho + 7) / 8 bytes, the most significant
/// bit the leftmost pixel, a set bit a black dot. A pixel is black when its
/// alpha is not 0 and red AND green AND blue is below the threshold (the
/// given one when `con_umbral`, else 218).
std::vector<std::uint8_t> a_mapa_bits(Imagen imagen, bool con_umbral, std::uint8_t umbral);

/// Decodes embedded bytes: "svg" (exactly) rasterises SVG at its declared
/// size; any other name decodes the bytes by their content.
Resultado<Imagen> cargar_memoria(std::string_view formato, std::span<const std::uint8_t> datos);

/// Decodes a file for a texture: SVG by the extension "svg", otherwise the
/// raster format named by the extension.
Resultado<Imagen> cargar_archivo(const std::filesystem::path& ruta);

/// The ICO container: the largest image it holds (then the deepest colour).
Resultado<Imagen> decodificar_ico(std::span<const std::uint8_t> datos);

/// A Lanczos-3 resample to exactly `ancho` × `alto` (both above 0), vertical
/// pass first, in floating point, rounded and clamped at the end.
Imagen lanczos3(const Imagen& imagen, std::uint32_t ancho, std::uint32_t alto);

/// The size that fits inside `ancho` × `alto` keeping the proportions, each
/// side rounded to the nearest pixel and at least 1.
std::pair<std::uint32_t, std::uint32_t> ajustar(std::uint32_t ancho_img, std::uint32_t alto_img,
                                                std::uint32_t ancho, std::uint32_t alto);

}  // namespace librerias::img
