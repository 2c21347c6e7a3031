// Section index
//   1. helpers: reading files, stb_image, the format by extension
//   2. the ICO container (PNG and BMP entries)
//   3. SVG through librsvg and cairo
//   4. Lanczos-3 resampling and the fitted size
//   5. the public operations: leer_imagen, redimensionar, a_mapa_bits,
//      cargar_memoria, cargar_archivo
#include "librerias/img.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

#include <cairo.h>
#include <fmt/format.h>
#include <librsvg/rsvg.h>
#include <stb_image.h>

namespace librerias::img {

namespace {

// ---------------------------------------------------------------- 1. helpers

// Sides larger than this are refused before any allocation.
constexpr std::uint32_t kLadoMaximo = 1u << 15;

}  // namespace

// Guards against buffers that are too large before pixels are allocated. The division replaces
// ancho × alto, which could wrap around in 64 bits. With a limit of 4096 × 4096 pixels, a width of
// 8192 leaves room for 2048 rows. A zero width passes, so callers refuse empty images themselves.
Resultado<void> revisar_tamano(std::uint64_t ancho, std::uint64_t alto) {
  if (ancho != 0 && alto > kPixelesMaximos / ancho)
    return falla(fmt::format("{}: {} × {} píxeles (a lo más 4096 × 4096, 64 MiB en RGBA)", kDemasiadoGrande, ancho,
                             alto));
  return {};
}

namespace {

Resultado<std::vector<std::uint8_t>> leer_bytes(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  // Streams are not required to set errno, so ENOENT and, below, EIO stand in when it is 0;
  // otherwise the message would describe a success.
  if (!f) return falla(std::strerror(errno ? errno : ENOENT));
  std::vector<std::uint8_t> datos((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return falla(std::strerror(errno ? errno : EIO));
  return datos;
}

// Decodes with stb_image into four bytes per pixel and copies the result into an Imagen, so the
// library's buffer never leaves this function.
Resultado<Imagen> con_stb(std::span<const std::uint8_t> datos) {
  if (datos.empty()) return falla("datos vacíos");
  // stb_image takes the length as an int; a larger size would not survive the casts below.
  if (datos.size() > static_cast<std::size_t>(INT32_MAX)) return falla("datos demasiado grandes");
  int w = 0, h = 0, n = 0;
  // The size from the header first: a few bytes can declare gigabytes.
  if (stbi_info_from_memory(datos.data(), static_cast<int>(datos.size()), &w, &h, &n) && w > 0 && h > 0) {
    // Only a readable header can be refused here. When stbi_info_from_memory fails, the full
    // decode below runs and supplies the reason for the error.
    if (auto t = revisar_tamano(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)); !t)
      return falla(std::move(t.error()));
  }
  // The final 4 forces RGBA output whatever the file holds. n receives the file's own channel
  // count, so the buffer size must be computed with 4 and not with n.
  stbi_uc* p = stbi_load_from_memory(datos.data(), static_cast<int>(datos.size()), &w, &h, &n, 4);
  if (!p) {
    const char* r = stbi_failure_reason();
    return falla(r ? r : "formato de imagen no reconocido");
  }
  if (w <= 0 || h <= 0) {
    stbi_image_free(p);
    return falla("imagen sin ancho o sin alto");
  }
  Imagen img;
  img.ancho = static_cast<std::uint32_t>(w);
  img.alto = static_cast<std::uint32_t>(h);
  img.rgba.assign(p, p + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(p);
  return img;
}

// An ICO header has two zero bytes, then a little-endian type: 1 for icons, 2 for cursors. The six
// bytes required also cover the image count that decodificar_ico reads at offset 4.
bool es_ico(std::span<const std::uint8_t> d) {
  return d.size() >= 6 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0;
}

// Compares as unsigned bytes: where char is signed, 0x89 in a signature is negative and would
// never equal the data byte. Data shorter than the signature does not match.
bool empieza(std::span<const std::uint8_t> d, std::string_view firma) {
  return d.size() >= firma.size() &&
         std::equal(firma.begin(), firma.end(), d.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Decodes by content: ICO here, everything else through stb_image.
Resultado<Imagen> por_contenido(std::span<const std::uint8_t> d) {
  // ICO is tested first because its entries are unpacked here, each one then going to con_stb or
  // dib_ico.
  if (es_ico(d)) return decodificar_ico(d);
  return con_stb(d);
}

// The last two values name no decoder: ninguno is an extension that is not recognised,
// no_soportado a known image format that cannot be read here. They are kept apart so that
// decodificar_archivo can word each error differently.
enum class Formato { png, jpeg, gif, bmp, ico, tga, psd, hdr, pnm, pic, ninguno, no_soportado };

Formato por_extension(std::string ext) {
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "png") return Formato::png;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return Formato::jpeg;
  if (ext == "gif") return Formato::gif;
  if (ext == "bmp") return Formato::bmp;
  if (ext == "ico") return Formato::ico;
  if (ext == "tga") return Formato::tga;
  if (ext == "psd") return Formato::psd;
  if (ext == "hdr") return Formato::hdr;
  if (ext == "pbm" || ext == "pgm" || ext == "ppm" || ext == "pnm" || ext == "pam") return Formato::pnm;
  if (ext == "pic") return Formato::pic;
  if (ext == "webp" || ext == "tif" || ext == "tiff" || ext == "avif" || ext == "qoi" ||
      ext == "exr" || ext == "dds" || ext == "ff" || ext == "farbfeld")
    return Formato::no_soportado;
  return Formato::ninguno;
}

// The decoder the extension names must recognise the bytes as its own.
Resultado<Imagen> decodificar_como(Formato f, std::span<const std::uint8_t> d) {
  // Stays true for the formats without a check below (tga and pic), which leaves the decision to
  // con_stb. Passing a check is not enough either: con_stb can still refuse the data.
  bool firma = true;
  switch (f) {
    case Formato::png: firma = empieza(d, "\x89PNG\r\n\x1a\n"); break;
    case Formato::jpeg: firma = d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; break;
    case Formato::gif: firma = empieza(d, "GIF87a") || empieza(d, "GIF89a"); break;
    case Formato::bmp: firma = empieza(d, "BM"); break;
    // Returns at once because decodificar_ico checks its own header and con_stb must not receive
    // the container.
    case Formato::ico: return decodificar_ico(d);
    case Formato::psd: firma = empieza(d, "8BPS"); break;
    case Formato::hdr: firma = empieza(d, "#?"); break;
    case Formato::pnm: firma = d.size() >= 2 && d[0] == 'P' && d[1] >= '1' && d[1] <= '7'; break;
    case Formato::tga: case Formato::pic: break;
    case Formato::ninguno: case Formato::no_soportado: return falla("formato no reconocido");
  }
  if (!firma) return falla("el contenido no corresponde al formato de la extensión");
  return con_stb(d);
}

// Returns the bare reason as the error and leaves the matching introduction in prefijo_error,
// which tells a failure to open from a failure to decode. cargar_archivo joins the two;
// leer_imagen uses its own introduction.
Resultado<Imagen> decodificar_archivo(const std::filesystem::path& ruta, std::string& prefijo_error) {
  // has_extension guards the substr(1) that drops the dot, since substr(1) on an empty string
  // throws. A name ending in a bare dot also gives an empty ext.
  const std::string ext = ruta.has_extension() ? ruta.extension().string().substr(1) : std::string();
  const Formato f = por_extension(ext);
  auto datos = leer_bytes(ruta);
  // The read error is reported before any complaint about the extension, so a missing file with an
  // unknown extension is reported as one that could not be opened.
  if (!datos) {
    prefijo_error = "No se pudo abrir el archivo de imagen, ";
    return falla(datos.error());
  }
  prefijo_error = "No se pudo decodificar el archivo de imagen, ";
  if (ext.empty()) return falla("el archivo no tiene extensión de formato de imagen");
  if (f == Formato::ninguno)
    return falla(fmt::format("la extensión \"{}\" no nombra un formato de imagen conocido", ext));
  if (f == Formato::no_soportado)
    return falla(fmt::format("el formato de imagen \"{}\" no está soportado", ext));
  return decodificar_como(f, *datos);
}

// ------------------------------------------------------------ 2. ICO reader

std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t i) {
  // Little-endian, as ICO and BMP store their numbers. There is no bounds check: the caller must
  // have made sure that i + 1 (i + 3 in u32) is inside d.
  return static_cast<std::uint16_t>(d[i] | (d[i + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t i) {
  // Each byte is widened to unsigned before shifting; as an int, a top byte of 128 or more shifted
  // by 24 would run into the sign bit.
  return static_cast<std::uint32_t>(d[i]) | (static_cast<std::uint32_t>(d[i + 1]) << 8) |
         (static_cast<std::uint32_t>(d[i + 2]) << 16) | (static_cast<std::uint32_t>(d[i + 3]) << 24);
}

// One directory entry of the ICO. Its size and depth only decide the order in which
// decodificar_ico tries the images; the decoders take the real ones from the image data.
// desplazamiento counts from the start of the file.
struct EntradaIco {
  std::uint32_t ancho, alto;  // from the directory (0 means 256)
  std::uint16_t bits;
  std::uint32_t tam, desplazamiento;
};

// A BMP image inside an ICO: a DIB header, an optional palette, the colour
// rows bottom-up, then the 1-bit transparency mask.
Resultado<Imagen> dib_ico(std::span<const std::uint8_t> d) {
  // The fixed header is 40 bytes long, and this check covers all the header reads below, the last
  // of which ends at byte 36.
  if (d.size() < 40) return falla("encabezado BMP del icono incompleto");
  const std::uint32_t tam_enc = u32(d, 0);
  if (tam_enc < 40 || tam_enc > d.size()) return falla("encabezado BMP del icono no válido");
  const auto ancho_s = static_cast<std::int32_t>(u32(d, 4));
  const auto alto_s = static_cast<std::int32_t>(u32(d, 8));
  const std::uint16_t bits = u16(d, 14);
  const std::uint32_t compresion = u32(d, 16);
  std::uint32_t colores = u32(d, 32);
  if (ancho_s <= 0 || alto_s == 0) return falla("imagen del icono sin ancho o sin alto");
  const std::uint32_t ancho = static_cast<std::uint32_t>(ancho_s);
  // The header height counts the colour rows plus the mask rows, so a 32 × 32 icon declares 64 and
  // is halved below. The negation is done in 64 bits because the lowest 32-bit value has no
  // positive counterpart.
  const std::uint32_t alto_total = static_cast<std::uint32_t>(alto_s < 0 ? -static_cast<std::int64_t>(alto_s) : alto_s);
  const bool abajo_arriba = alto_s > 0;
  const std::uint32_t alto = alto_total / 2;
  if (alto == 0) return falla("imagen del icono sin ancho o sin alto");
  if (ancho > kLadoMaximo || alto > kLadoMaximo) return falla("imagen del icono demasiado grande");
  if (auto t = revisar_tamano(ancho, alto); !t) return falla(std::move(t.error()));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return falla(fmt::format("profundidad de color del icono no soportada: {}", bits));
  // Accepts uncompressed pixels (0) and, for 16 and 32 bits, pixels described by colour masks (3).
  if (compresion != 0 && !(compresion == 3 && (bits == 16 || bits == 32)))
    return falla("compresión BMP del icono no soportada");

  std::size_t pos = tam_enc;
  std::vector<std::uint8_t> paleta;  // BGRX entries
  if (bits <= 8) {
    // Zero means a full palette, and a count above what the depth can index is cut to it: at 4
    // bits, at most 16 entries, or 64 bytes.
    if (colores == 0 || colores > (1u << bits)) colores = 1u << bits;
    const std::size_t tam_paleta = static_cast<std::size_t>(colores) * 4;
    if (pos + tam_paleta > d.size()) return falla("paleta del icono incompleta");
    paleta.assign(d.begin() + static_cast<std::ptrdiff_t>(pos),
                  d.begin() + static_cast<std::ptrdiff_t>(pos + tam_paleta));
    pos += tam_paleta;
  } else if (compresion == 3 && tam_enc == 40) {
    pos += 12;  // colour masks after a plain header; the standard layout is assumed
  }
  // Rows are padded to a multiple of 4 bytes. With 17 pixels at 24 bits, (408 + 31) / 32 is 13, so
  // a row takes 52 bytes; its mask row takes 4.
  const std::size_t paso = ((static_cast<std::size_t>(ancho) * bits + 31) / 32) * 4;
  const std::size_t paso_mascara = ((static_cast<std::size_t>(ancho) + 31) / 32) * 4;
  if (pos + paso * alto > d.size()) return falla("pixeles del icono incompletos");
  const std::size_t inicio_mascara = pos + paso * alto;
  // A missing or cut mask is tolerated: the colours are still used and the alpha is settled after
  // the loop.
  const bool con_mascara = inicio_mascara + paso_mascara * alto <= d.size();

  Imagen img;
  img.ancho = ancho;
  img.alto = alto;
  img.rgba.assign(static_cast<std::size_t>(ancho) * alto * 4, 0);
  // Records whether a 32-bit image has a non-zero alpha anywhere. If it has none, its alpha bytes
  // cannot be taken as real transparency.
  bool algun_alfa = false;
  for (std::uint32_t y = 0; y < alto; ++y) {
    // Output rows run top-down, so in a bottom-up image row 0 is read from the last stored row.
    // The mask loop must use the same mapping to stay aligned with the colours.
    const std::uint32_t fila_origen = abajo_arriba ? alto - 1 - y : y;
    const std::size_t f = pos + paso * fila_origen;
    for (std::uint32_t x = 0; x < ancho; ++x) {
      std::uint8_t r = 0, g = 0, b = 0, a = 255;
      auto de_paleta = [&](std::size_t i) {
        // The palette may hold fewer entries than the depth can index. An index past its end
        // leaves the pixel opaque black instead of reading outside paleta.
        if (i < colores) {
          b = paleta[i * 4];
          g = paleta[i * 4 + 1];
          r = paleta[i * 4 + 2];
        }
      };
      switch (bits) {
        // The leftmost pixel is in the highest bits: at 1 bit, x = 0 uses shift 7; at 4 bits, even
        // columns take the high half of the byte.
        case 1: de_paleta((d[f + x / 8] >> (7 - x % 8)) & 1); break;
        case 4: de_paleta((d[f + x / 2] >> (x % 2 ? 0 : 4)) & 0x0F); break;
        case 8: de_paleta(d[f + x]); break;
        case 16: {
          // Five bits per channel with red highest, stretched so that 31 becomes 255; 16 gives
          // 4080 / 31 = 131.
          const std::uint16_t v = u16(d, f + x * 2);
          r = static_cast<std::uint8_t>(((v >> 10) & 0x1F) * 255 / 31);
          g = static_cast<std::uint8_t>(((v >> 5) & 0x1F) * 255 / 31);
          b = static_cast<std::uint8_t>((v & 0x1F) * 255 / 31);
          break;
        }
        case 24: b = d[f + x * 3]; g = d[f + x * 3 + 1]; r = d[f + x * 3 + 2]; break;
        case 32:
          b = d[f + x * 4]; g = d[f + x * 4 + 1]; r = d[f + x * 4 + 2]; a = d[f + x * 4 + 3];
          if (a != 0) algun_alfa = true;
          break;
      }
      std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * ancho + x) * 4];
      p[0] = r; p[1] = g; p[2] = b; p[3] = a;
    }
  }
  // The mask gives the transparency, except for 32-bit images that carry an
  // alpha channel of their own.
  const bool usar_mascara = con_mascara && (bits != 32 || !algun_alfa);
  // With neither alpha nor mask to go by, the image would come out wholly invisible, so it is made
  // opaque.
  if (bits == 32 && !algun_alfa && !con_mascara)
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  if (usar_mascara) {
    for (std::uint32_t y = 0; y < alto; ++y) {
      const std::uint32_t fila_origen = abajo_arriba ? alto - 1 - y : y;
      const std::size_t f = inicio_mascara + paso_mascara * fila_origen;
      for (std::uint32_t x = 0; x < ancho; ++x) {
        // A mask bit of 1 means transparent. The result replaces the alpha set in the colour loop,
        // so masked images have only 0 or 255.
        const bool transparente = (d[f + x / 8] >> (7 - x % 8)) & 1;
        img.rgba[(static_cast<std::size_t>(y) * ancho + x) * 4 + 3] = transparente ? 0 : 255;
      }
    }
  }
  return img;
}

// ---------------------------------------------------------------- 3. SVG

Resultado<Imagen> svg(std::span<const std::uint8_t> datos) {
  if (datos.empty()) return falla("documento vacío");
  GError* error = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_data(datos.data(), datos.size(), &error);
  if (!h) {
    std::string r = error ? error->message : "documento SVG no válido";
    if (error) g_error_free(error);
    return falla(r);
  }
  gdouble w = 0, hh = 0;
  // Fails when the document's size cannot be turned into pixels, for example a width in percent;
  // the viewBox dimensions then serve as the size.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hh)) {
    gboolean tiene_w = FALSE, tiene_h = FALSE, tiene_vb = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle vb{};
    rsvg_handle_get_intrinsic_dimensions(h, &tiene_w, &lw, &tiene_h, &lh, &tiene_vb, &vb);
    if (tiene_vb) {
      w = vb.width;
      hh = vb.height;
    }
  }
  const double ancho = std::ceil(w), alto = std::ceil(hh);
  // Written as negated comparisons so that a NaN is refused too; ancho < 1 would let it through.
  // The limits checked next also keep the casts to int in range.
  if (!(ancho >= 1) || !(alto >= 1)) {
    g_object_unref(h);
    return falla("el documento SVG no declara un tamaño");
  }
  if (ancho > kLadoMaximo || alto > kLadoMaximo) {
    g_object_unref(h);
    return falla("documento SVG demasiado grande");
  }
  if (auto t = revisar_tamano(static_cast<std::uint64_t>(ancho), static_cast<std::uint64_t>(alto)); !t) {
    g_object_unref(h);
    return falla(std::move(t.error()));
  }
  const int iw = static_cast<int>(ancho), ih = static_cast<int>(alto);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
  cairo_t* cr = cairo_create(s);
  // The viewport keeps the unrounded size, so the drawing is not stretched to the rounded surface:
  // a width of 100.4 gets 101 columns, the last only partly covered.
  RsvgRectangle vista{0, 0, w, hh};
  const gboolean ok = rsvg_handle_render_document(h, cr, &vista, &error);
  cairo_destroy(cr);
  g_object_unref(h);
  if (!ok) {
    std::string r = error ? error->message : "no se pudo dibujar el documento SVG";
    if (error) g_error_free(error);
    cairo_surface_destroy(s);
    return falla(r);
  }
  // Cairo requires a flush before its pixel memory is read directly.
  cairo_surface_flush(s);
  const unsigned char* p = cairo_image_surface_get_data(s);
  // Rows must be stepped by the stride, which cairo chooses and which may exceed 4 bytes per pixel
  // times the width.
  const int paso = cairo_image_surface_get_stride(s);
  Imagen img;
  img.ancho = static_cast<std::uint32_t>(iw);
  img.alto = static_cast<std::uint32_t>(ih);
  img.rgba.resize(static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih) * 4);
  for (int y = 0; y < ih; ++y) {
    for (int x = 0; x < iw; ++x) {
      std::uint32_t v;
      std::memcpy(&v, p + static_cast<std::ptrdiff_t>(y) * paso + x * 4, 4);  // native ARGB, premultiplied
      const std::uint32_t a = v >> 24;
      // Undoes the premultiplication with rounding: c = 64 at a = 128 gives (16320 + 64) / 128 =
      // 128. Alpha 0 is handled apart to avoid dividing by zero, and the cap keeps the result
      // within a byte.
      auto canal = [a](std::uint32_t c) -> std::uint8_t {
        return a == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      std::uint8_t* q = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(iw) + static_cast<std::size_t>(x)) * 4];
      q[0] = canal((v >> 16) & 0xFF);
      q[1] = canal((v >> 8) & 0xFF);
      q[2] = canal(v & 0xFF);
      q[3] = static_cast<std::uint8_t>(a);
    }
  }
  cairo_surface_destroy(s);
  return img;
}

// ---------------------------------------------------------- 4. Lanczos-3

float sinc(float t) {
  const float a = t * std::numbers::pi_v<float>;
  // At 0 the quotient would be 0 / 0; its limit there is 1.
  return t == 0.0f ? 1.0f : std::sin(a) / a;
}

float lanczos(float x) { return std::fabs(x) < 3.0f ? sinc(x) * sinc(x / 3.0f) : 0.0f; }

// The weights of every output position along one axis: the first input
// index and the normalised weights from there.
struct Pesos {
  std::uint32_t inicio;
  std::vector<float> w;
};

// Computes one axis once, so lanczos3 can reuse the weights for every row or column. When
// shrinking, the kernel is widened by the ratio so that all input pixels contribute; when
// enlarging, it keeps a radius of 3 input pixels. For 8 to 4 the radius is 6, and output 0,
// centred at 1.0, uses inputs 0 to 6. Both sizes must be at least 1.
std::vector<Pesos> pesos(std::uint32_t entrada, std::uint32_t salida) {
  std::vector<Pesos> todos(salida);
  const float razon = static_cast<float>(entrada) / static_cast<float>(salida);
  const float sr = razon < 1.0f ? 1.0f : razon;
  const float soporte = 3.0f * sr;
  for (std::uint32_t o = 0; o < salida; ++o) {
    float centro = (static_cast<float>(o) + 0.5f) * razon;
    const auto izq = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(centro - soporte)), 0,
                                              static_cast<std::int64_t>(entrada) - 1);
    // The lower bound izq + 1 guarantees at least one weight per output position, which p.w[0]
    // below relies on.
    const auto der = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(centro + soporte)), izq + 1,
                                              static_cast<std::int64_t>(entrada));
    // Input pixel i has its centre at i + 0.5; moving the half here lets the loop measure
    // distances from plain indices.
    centro -= 0.5f;
    Pesos& p = todos[o];
    p.inicio = static_cast<std::uint32_t>(izq);
    float suma = 0;
    for (std::int64_t i = izq; i < der; ++i) {
      const float w = lanczos((static_cast<float>(i) - centro) / sr);
      p.w.push_back(w);
      suma += w;
    }
    // Dividing by the sum keeps flat areas at their value, also at the borders where the window is
    // cut short. A zero sum cannot be divided by, so the first pixel of the window is taken whole.
    if (suma == 0.0f) {
      std::fill(p.w.begin(), p.w.end(), 0.0f);
      p.w[0] = 1.0f;
    } else {
      for (float& w : p.w) w /= suma;
    }
  }
  return todos;
}

}  // namespace

Resultado<Imagen> decodificar_ico(std::span<const std::uint8_t> d) {
  if (!es_ico(d)) return falla("no es un archivo ICO");
  const std::uint16_t n = u16(d, 4);
  if (n == 0) return falla("el icono no contiene imágenes");
  if (6 + static_cast<std::size_t>(n) * 16 > d.size()) return falla("directorio del icono incompleto");
  std::vector<EntradaIco> entradas;
  for (std::uint16_t i = 0; i < n; ++i) {
    const std::size_t b = 6 + static_cast<std::size_t>(i) * 16;
    EntradaIco e{d[b] ? d[b] : 256u, d[b + 1] ? d[b + 1] : 256u, u16(d, b + 6), u32(d, b + 8), u32(d, b + 12)};
    // Compares by subtraction, after checking the offset, so that offset plus size cannot wrap
    // around. A bad entry is skipped, leaving the others usable.
    if (e.tam == 0 || e.desplazamiento > d.size() || e.tam > d.size() - e.desplazamiento) continue;
    entradas.push_back(e);
  }
  if (entradas.empty()) return falla("las imágenes del icono están fuera del archivo");
  // Largest area first, then greatest depth: a 32 × 32 entry at 32 bits goes before one at 8 bits,
  // and both before a 16 × 16. Equal entries keep their file order.
  std::stable_sort(entradas.begin(), entradas.end(), [](const EntradaIco& a, const EntradaIco& b) {
    const std::uint64_t aa = std::uint64_t{a.ancho} * a.alto, ab = std::uint64_t{b.ancho} * b.alto;
    return aa != ab ? aa > ab : a.bits > b.bits;
  });
  std::string ultimo_error;
  // The first entry that decodes is the result, so a damaged large image falls back to the next
  // one. If all fail, the error returned is that of the last one tried.
  for (const EntradaIco& e : entradas) {
    const auto datos = d.subspan(e.desplazamiento, e.tam);
    auto r = empieza(datos, "\x89PNG\r\n\x1a\n") ? con_stb(datos) : dib_ico(datos);
    if (r) return r;
    ultimo_error = r.error();
  }
  return falla(ultimo_error);
}

std::pair<std::uint32_t, std::uint32_t> ajustar(std::uint32_t w, std::uint32_t h, std::uint32_t ancho,
                                                std::uint32_t alto) {
  // Taking the smaller ratio fits both sides in the box and keeps the proportions: 400 × 300 in
  // 200 × 200 has ratios 0.5 and 0.67, giving 200 × 150. w and h must not be zero.
  const double rw = static_cast<double>(ancho) / w;
  const double rh = static_cast<double>(alto) / h;
  const double r = std::min(rw, rh);
  const auto lado = [r](std::uint32_t v) {
    const double n = std::round(static_cast<double>(v) * r);
    // A very thin image could round to 0 on one side; the minimum of 1 keeps it drawable.
    return static_cast<std::uint32_t>(std::clamp(n, 1.0, static_cast<double>(UINT32_MAX)));
  };
  return {lado(w), lado(h)};
}

// Filters columns first and then rows, which costs far less than a two-dimensional kernel per
// pixel. img.rgba must hold ancho × alto × 4 bytes, since the indices are not checked.
Imagen lanczos3(const Imagen& img, std::uint32_t ancho, std::uint32_t alto) {
  if (img.ancho == 0 || img.alto == 0 || ancho == 0 || alto == 0) return Imagen{};
  // Vertical pass into floating point, unclamped.
  const auto pv = pesos(img.alto, alto);
  // Has the input's width and the output's height. Floats keep the values below 0 and above 255
  // that the kernel's negative lobes produce, so the second pass can still balance them.
  std::vector<float> intermedia(static_cast<std::size_t>(img.ancho) * alto * 4);
  for (std::uint32_t y = 0; y < alto; ++y) {
    const Pesos& p = pv[y];
    for (std::uint32_t x = 0; x < img.ancho; ++x) {
      float t[4] = {0, 0, 0, 0};
      for (std::size_t i = 0; i < p.w.size(); ++i) {
        const std::uint8_t* s = &img.rgba[((p.inicio + i) * img.ancho + x) * 4];
        for (int c = 0; c < 4; ++c) t[c] += static_cast<float>(s[c]) * p.w[i];
      }
      float* o = &intermedia[(static_cast<std::size_t>(y) * img.ancho + x) * 4];
      for (int c = 0; c < 4; ++c) o[c] = t[c];
    }
  }
  // Horizontal pass, clamped and rounded to bytes.
  const auto ph = pesos(img.ancho, ancho);
  Imagen out;
  out.ancho = ancho;
  out.alto = alto;
  out.rgba.resize(static_cast<std::size_t>(ancho) * alto * 4);
  for (std::uint32_t y = 0; y < alto; ++y) {
    for (std::uint32_t x = 0; x < ancho; ++x) {
      const Pesos& p = ph[x];
      float t[4] = {0, 0, 0, 0};
      for (std::size_t i = 0; i < p.w.size(); ++i) {
        const float* s = &intermedia[(static_cast<std::size_t>(y) * img.ancho + p.inicio + i) * 4];
        for (int c = 0; c < 4; ++c) t[c] += s[c] * p.w[i];
      }
      std::uint8_t* o = &out.rgba[(static_cast<std::size_t>(y) * ancho + x) * 4];
      // Clamping must come before the conversion: a value such as -3 would otherwise wrap to 253
      // in a byte.
      for (int c = 0; c < 4; ++c)
        o[c] = static_cast<std::uint8_t>(std::lround(std::clamp(t[c], 0.0f, 255.0f)));
    }
  }
  return out;
}

// ------------------------------------------------------- 5. public operations

Resultado<Imagen> leer_imagen(const std::filesystem::path& ruta) {
  std::string prefijo;
  auto r = decodificar_archivo(ruta, prefijo);
  if (!r) return falla(fmt::format("No se pudo leer \"{}\", {}", ruta.string(), r.error()));
  return r;
}

// Resizes img in place to fit a box of the given width and proportional height; on failure img is
// left untouched.
Resultado<void> redimensionar(Imagen& img, std::uint32_t ancho) {
  if (img.ancho == 0 || img.alto == 0) return falla("No se puede redimensionar una imagen sin ancho o sin alto");
  if (ancho == 0) return falla("No se puede redimensionar a un ancho de 0");
  // Multiplied in 64 bits, where two 32-bit factors cannot overflow, and truncated. The truncated
  // height also bounds the fit, so the result can be narrower than asked: 3 × 2 to width 100 gives
  // a box of 100 × 66 and a final 99 × 66.
  const std::uint64_t caja = std::uint64_t{ancho} * img.alto / img.ancho;
  const auto alto_caja = static_cast<std::uint32_t>(std::min<std::uint64_t>(caja, UINT32_MAX));
  fmt::print("de {} {} a {} {}\n", img.ancho, img.alto, ancho, alto_caja);
  const auto [w, h] = ajustar(img.ancho, img.alto, ancho, alto_caja);
  if (w != img.ancho || h != img.alto) img = lanczos3(img, w, h);
  fmt::print(" res: {} {}\n", img.ancho, img.alto);
  std::fflush(stdout);
  return {};
}

// Packs the image at one bit per pixel, where 1 marks a dark pixel. When con_umbral is false,
// umbral is ignored and 218 applies.
std::vector<std::uint8_t> a_mapa_bits(Imagen img, bool con_umbral, std::uint8_t umbral) {
  const std::uint8_t u = con_umbral ? umbral : 218;
  // Each row starts on a new byte: 10 pixels take 2 bytes and leave 6 unused bits at 0.
  const std::size_t por_fila = (static_cast<std::size_t>(img.ancho) + 7) / 8;
  std::vector<std::uint8_t> bits(por_fila * img.alto, 0);
  // A pixel buffer too short for its declared size yields a blank bitmap of the right length
  // instead of reading past the end.
  if (img.rgba.size() < static_cast<std::size_t>(img.ancho) * img.alto * 4) return bits;
  for (std::uint32_t y = 0; y < img.alto; ++y) {
    for (std::uint32_t x = 0; x < img.ancho; ++x) {
      const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.ancho + x) * 4];
      // Only alpha 0 counts as background; partly transparent pixels are judged by colour. The
      // bitwise AND never exceeds the smallest channel, so pure red (255, 0, 0) gives 0 and is
      // dark, while a grey gives its own level.
      if (p[3] != 0 && static_cast<std::uint8_t>(p[0] & p[1] & p[2]) < u)
        bits[y * por_fila + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  return bits;
}

Resultado<Imagen> cargar_memoria(std::string_view formato, std::span<const std::uint8_t> datos) {
  // Only "svg" matters as a format name; for any other value the decoder is chosen from the bytes.
  if (formato == "svg") {
    auto r = svg(datos);
    if (!r) return falla("No se pudo cargar de la memoria la imagen SVG, " + r.error());
    return r;
  }
  auto r = por_contenido(datos);
  if (!r) return falla("No se pudo cargar de la memoria la imagen, " + r.error());
  return r;
}

Resultado<Imagen> cargar_archivo(const std::filesystem::path& ruta) {
  const std::string ext = ruta.has_extension() ? ruta.extension().string().substr(1) : std::string();
  // SVG has its own path because decodificar_archivo knows only bitmap formats and would refuse
  // the extension.
  if (ext == "svg") {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return falla(std::string("No se pudo abrir el archivo SVG, ") + std::strerror(errno ? errno : ENOENT));
    std::vector<std::uint8_t> datos((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return falla(std::string("No se pudo leer el archivo local, ") + std::strerror(errno ? errno : EIO));
    auto r = svg(datos);
    if (!r) return falla("No se pudo cargar el archivo SVG, " + r.error());
    return r;
  }
  std::string prefijo;
  auto r = decodificar_archivo(ruta, prefijo);
  // prefijo was filled by decodificar_archivo according to the stage that failed.
  if (!r) return falla(prefijo + r.error());
  return r;
}

}  // namespace librerias::img
