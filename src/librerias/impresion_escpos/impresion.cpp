// The document builder: initialisation, raster blocks, text paragraphs and
// rows of columns, rules, blank space, pictures, QR codes, CODE93 barcodes,
// the cut and the drawer pulse.
#include "librerias/impresion_escpos/impresion.hpp"

#include <qrcodegen.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "librerias/img.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace librerias::impresion_escpos {

namespace {

// Canvas pixels start white at 255, and a pixel becomes a printed dot when its grey is below the
// threshold. At 218 even faint edge pixels of a glyph print: a grey of 217 is a dot, 218 is not.
constexpr std::uint8_t kUmbralTexto = 218;
constexpr std::uint8_t kUmbralQr = 127;
constexpr std::uint8_t kUmbralImagen = 127;
// Bytes of grey image drawn at a time: tall rows are drawn band by band.
constexpr std::size_t kBytesPorBanda = std::size_t{4} << 20;
// The widest raster a GS v 0 block can describe.
constexpr std::uint32_t kAnchoRasterMaximo = 8u * 65535u;

void agregar(std::vector<std::uint8_t>& b, std::initializer_list<std::uint8_t> v) {
  b.insert(b.end(), v.begin(), v.end());
}

/// Splits a paragraph at its line feeds (a carriage return before one is
/// dropped; the empty piece after a final line feed is no line).
std::vector<std::string_view> partir_lineas(std::string_view t) {
  // The pieces are views into `t`, so the text must outlive them. "a\r\n\nb" gives "a", an empty
  // piece and "b", while "a\n" gives "a" alone.
  std::vector<std::string_view> r;
  std::size_t desde = 0;
  while (desde < t.size()) {
    const std::size_t lf = t.find('\n', desde);
    // A last piece with no line feed after it is taken as it stands, even when it ends in a
    // carriage return.
    if (lf == std::string_view::npos) {
      r.push_back(t.substr(desde));
      break;
    }
    std::string_view pieza = t.substr(desde, lf - desde);
    if (!pieza.empty() && pieza.back() == '\r') pieza.remove_suffix(1);
    r.push_back(pieza);
    desde = lf + 1;
  }
  return r;
}

/// Draws one line's text with its layout origin at x and its top at y.
void dibujar_texto(const Cara& cara, float s, std::string_view txt, double x, double y, Lienzo& l) {
  // `y` counts rows of the whole raster, not of the band in `l`, so a line crossing two bands is
  // drawn once in each at the same position.
  const float base = static_cast<float>(y) + linea_base(s);
  float caret = 0;
  for (const char32_t c : caracteres(txt)) {
    cara.dibujar(c, s, static_cast<float>(x) + caret, base, l);
    caret += avance_px(cara, c, s);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation, lifetime, trace
// ---------------------------------------------------------------------------

ImpresionEscpos ImpresionEscpos::nueva(MetodoCom metodo_com, std::string direccion,
                                       std::uint32_t ancho_puntos, std::uint32_t copias) {
  // The order of the faces must match `indice_estilo`: 0 regular, 1 bold, 2 italic.
  return con_caras(metodo_com, std::move(direccion), ancho_puntos, copias,
                   {nueva_cara(Estilo::Regular), nueva_cara(Estilo::Negrita), nueva_cara(Estilo::Cursiva)});
}

ImpresionEscpos ImpresionEscpos::con_caras(MetodoCom metodo_com, std::string direccion,
                                           std::uint32_t ancho_puntos, std::uint32_t copias,
                                           std::array<std::unique_ptr<Cara>, 3> caras) {
  ImpresionEscpos d;
  d.fuentes_ = std::move(caras);
  d.metodo_com = metodo_com;
  d.direccion = std::move(direccion);
  d.ancho_puntos = ancho_puntos;
  // Paper of 576 dots gives 2.2, so 14 points become 30.8 dots; paper of 384 gives about 1.47, so
  // the same text is some 20 dots high and fills a similar share of the width.
  d.escala = static_cast<float>(ancho_puntos) * 2.2f / 576.0f;
  d.copias = copias;
  d.bytes.reserve(std::size_t{64} << 10);
  // ESC @ resets the printer, ESC S selects standard mode and ESC 2 the default line spacing. They
  // come first so that settings left by an earlier job don't affect this one.
  agregar(d.bytes, {0x1B, 0x40, 0x1B, 0x53, 0x1B, 0x32});
  return d;
}

// The source ends up marked consumed and without its `entorno_`, so its destructor reports
// nothing: moving a document, as when a factory returns it, never produces a trace.
ImpresionEscpos::ImpresionEscpos(ImpresionEscpos&& o) noexcept
    : metodo_com(o.metodo_com),
      direccion(std::move(o.direccion)),
      ancho_puntos(o.ancho_puntos),
      escala(o.escala),
      copias(o.copias),
      color_texto(o.color_texto),
      bytes(std::move(o.bytes)),
      fuentes_(std::move(o.fuentes_)),
      traza_(std::move(o.traza_)),
      ancho_no_valido_(o.ancho_no_valido_),
      consumido_(std::exchange(o.consumido_, true)),
      entorno_(std::move(o.entorno_)),
      filas_(o.filas_) {}

// Destroying the target first makes an unsent document report its trace before it is replaced. The
// self-assignment test must stay, or the source would be destroyed before being moved from, and
// the move constructor must stay noexcept, or a throw would leave a destroyed object behind.
ImpresionEscpos& ImpresionEscpos::operator=(ImpresionEscpos&& o) noexcept {
  if (this != &o) {
    this->~ImpresionEscpos();
    new (this) ImpresionEscpos(std::move(o));
  }
  return *this;
}

// Reports only when `observar` supplied an environment and `consumir` has not run. Copying the
// trace can throw as well as the observer, so both calls are inside the try.
ImpresionEscpos::~ImpresionEscpos() {
  if (consumido_ || !entorno_) return;
  try {
    entorno_->notificar(consumir());
  } catch (...) {
    // An observer that fails must not stop the print thread.
  }
}

// Shares ownership of the environment, so the destructor can still report after `ctx` is gone.
void ImpresionEscpos::observar(const sistema::Contexto& ctx) { entorno_ = ctx.impresion; }

// The flag is set first so that the destructor doesn't report the same document again. The public
// fields can change while the document is built, so they are read here, and they are copied, not
// moved, which leaves `bytes` and `direccion` usable by the caller.
Traza ImpresionEscpos::consumir() {
  consumido_ = true;
  Traza t = traza_;
  t.metodo_com = metodo_com;
  t.direccion = direccion;
  t.ancho_puntos = ancho_puntos;
  t.copias = copias;
  t.bytes = bytes;
  return t;
}

// The reference holds only until the next call, since the vector may reallocate. That is why
// methods write the row count through `traza_.elementos.back()` once they have finished drawing.
Elemento& ImpresionEscpos::anotar(TipoElemento tipo) {
  Elemento e;
  e.tipo = tipo;
  traza_.elementos.push_back(std::move(e));
  return traza_.elementos.back();
}

// The flag stays set once an element has been refused, even if `ancho_puntos` is corrected later.
// Elements that draw no raster, such as the barcode and the drawer pulse, don't call this and so
// don't set it.
bool ImpresionEscpos::pedir_raster() {
  if (ancho_valido()) return true;
  ancho_no_valido_ = true;
  return false;
}

// Bits above the sixteenth are dropped, so callers keep values within 65535. 72 bytes per row go
// out as 48 00.
void ImpresionEscpos::agregar_u16(std::uint32_t v) {
  bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// ---------------------------------------------------------------------------
// Raster blocks
// ---------------------------------------------------------------------------

template <class Pintar>
void ImpresionEscpos::raster(std::uint32_t ancho, std::uint64_t alto, std::uint8_t umbral,
                             Pintar&& pintar) {
  // Returning before the header matters: a GS v 0 header must be followed by exactly the bytes it
  // announces, and here there would be none.
  if (alto == 0 || ancho == 0) return;
  // Rounded up to whole bytes: 576 dots take 72 bytes, 580 take 73 with the last four bits left
  // white.
  const std::uint32_t por_fila = (ancho + 7) / 8;
  // At 576 dots a band is 7281 rows. The minimum of 1 keeps the band loop advancing whatever the
  // width.
  const std::uint64_t banda =
      std::max<std::uint64_t>(1, kBytesPorBanda / std::max<std::uint32_t>(ancho, 1));
  // The row count in the header is 16 bits wide, so 70000 rows go out as blocks of 65535 and 4465.
  for (std::uint64_t bloque = 0; bloque < alto; bloque += kFilasPorBloque) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kFilasPorBloque, alto - bloque));
    agregar(bytes, {0x1D, 0x76, 0x30, 0x00});
    agregar_u16(por_fila);
    agregar_u16(n);
    // Bands only limit memory and don't show in the output: the header has already promised `n`
    // rows, and the bands of the block add up to exactly that. `b0` counts from the top of the
    // whole raster, so `pintar` uses one coordinate system across blocks.
    for (std::uint64_t b0 = bloque; b0 < bloque + n; b0 += banda) {
      const auto m = static_cast<std::uint32_t>(std::min<std::uint64_t>(banda, bloque + n - b0));
      Lienzo l(ancho, b0, m);
      pintar(l);
      const std::size_t base = bytes.size();
      // The new bytes must be zero because the loop for leftover pixels only sets bits. Pointers
      // into `bytes` are taken after this call, since it may reallocate.
      bytes.resize(base + static_cast<std::size_t>(por_fila) * m, 0);
      const std::uint32_t enteros = ancho / 8;
      for (std::uint32_t y = 0; y < m; ++y) {
        const std::uint8_t* fila = &l.gris[static_cast<std::size_t>(y) * ancho];
        std::uint8_t* destino = &bytes[base + static_cast<std::size_t>(y) * por_fila];
        for (std::uint32_t xb = 0; xb < enteros; ++xb) {
          const std::uint8_t* p = fila + xb * 8;
          unsigned v = 0;
          // The leftmost pixel goes to the highest bit: a single dark pixel at `k` = 0 gives 0x80.
          for (unsigned k = 0; k < 8; ++k) v |= static_cast<unsigned>(p[k] < umbral) << (7 - k);
          destino[xb] = static_cast<std::uint8_t>(v);
        }
        // Packs the pixels past the last whole byte. With 580 dots, columns 576 to 579 set bits
        // 0x80 down to 0x10 of byte 72.
        for (std::uint32_t x = enteros * 8; x < ancho; ++x)
          if (fila[x] < umbral) destino[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  filas_ += alto;
}

// Takes rows already packed, highest bit leftmost and 1 for a dot, each padded to a whole byte.
// `bits` must hold `alto` × `por_fila` bytes, and `ancho` must not exceed `kAnchoRasterMaximo`, so
// that the bytes per row fit the header.
void ImpresionEscpos::raster_bits(std::uint32_t ancho, std::uint64_t alto,
                                  const std::vector<std::uint8_t>& bits) {
  if (alto == 0 || ancho == 0) return;
  const std::size_t por_fila = (static_cast<std::size_t>(ancho) + 7) / 8;
  for (std::uint64_t bloque = 0; bloque < alto; bloque += kFilasPorBloque) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kFilasPorBloque, alto - bloque));
    agregar(bytes, {0x1D, 0x76, 0x30, 0x00});
    agregar_u16(static_cast<std::uint32_t>(por_fila));
    agregar_u16(n);
    const auto desde = bits.begin() + static_cast<std::ptrdiff_t>(bloque * por_fila);
    bytes.insert(bytes.end(), desde, desde + static_cast<std::ptrdiff_t>(n * por_fila));
  }
  filas_ += alto;
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void ImpresionEscpos::linea_texto(const Cara& cara, float s, std::uint32_t h, const LineaDividida& l,
                                  std::int64_t x) {
  // Each line is a raster of its own, so whatever part of a glyph falls outside its `h` rows is
  // cut off and doesn't reach the next line. An `h` of 0 appends nothing.
  raster(ancho_puntos, h, kUmbralTexto,
         [&](Lienzo& banda) { dibujar_texto(cara, s, l.txt, static_cast<double>(x), 0.0, banda); });
}

void ImpresionEscpos::parrafo(const Parrafo& p) {
  Elemento& e = anotar(TipoElemento::Parrafo);
  e.txt = p.txt;
  e.tam = p.tam;
  e.al = p.al;
  e.est = p.est;
  const std::uint64_t antes = filas_;
  // An empty text is only recorded; it neither appends rows nor marks the document for an invalid
  // width.
  if (!p.txt.empty() && pedir_raster()) {
    // Glyphs are drawn at the fractional size, but the raster takes whole rows: 14 points on 576
    // dots draw at 30.8 in 30 rows.
    const float s = static_cast<float>(p.tam) * escala;
    const std::uint32_t h = truncar_u32(s);
    const Cara& c = cara(p.est);
    for (const auto pieza : partir_lineas(p.txt)) {
      for (const auto& l : dividir_lineas(c, s, pieza, ancho_puntos, p.al == 2)) {
        std::int64_t x = 0;
        // Negative when a line is wider than the paper. Centring then rounds down as it does for
        // positive values: 5 gives 2 and -5 gives -3, where plain integer division would give -2.
        const std::int64_t resto = static_cast<std::int64_t>(ancho_puntos) - l.ancho;
        if (p.al == 2) x = resto;
        else if (p.al != 0) x = resto >= 0 ? resto / 2 : -((-resto + 1) / 2);
        linea_texto(c, s, h, l, x);
      }
    }
  }
  traza_.elementos.back().filas = filas_ - antes;
}

// Cells share the paper plus 15 dots, and each gives up 15 of its share as a gutter, so the last
// gutter falls off the paper. With 576 dots and weights 3 and 1, the shares of 591 are 443 and
// 147: the texts wrap to 428 and 132 dots, and the second cell starts at 443 and ends at 575.
DisposicionFila disponer_fila(const FilaColumnas& fila, const std::array<const Cara*, 3>& caras,
                              float escala, std::uint32_t ancho) {
  DisposicionFila d;
  std::uint64_t x = 0;
  for (const Celda& c : fila.celdas) {
    CeldaDispuesta cd;
    // Unlike in `parrafo`, the truncated value is both the line height and the drawing size.
    cd.t = truncar_u32(static_cast<float>(c.tam) * escala);
    const float crudo_f = static_cast<float>(c.w) / static_cast<float>(fila.suma_w) *
                          (static_cast<float>(ancho) + 15.0f);
    const std::uint32_t crudo = truncar_u32(crudo_f);
    // A share under 15 dots gets a text width of 0 instead of wrapping round below zero.
    cd.ancho_texto = crudo >= 15 ? crudo - 15 : 0;
    cd.x = x;
    x += crudo;  // at most 2^32 cells of 2^32 - 1: a 64-bit sum cannot overflow in practice
    cd.lineas = dividir_lineas(*caras[indice_estilo(c.est)], static_cast<float>(cd.t), c.txt,
                               cd.ancho_texto, c.al == 2);
    // Shorter cells are left with white below their last line.
    d.alto = std::max<std::uint64_t>(d.alto, static_cast<std::uint64_t>(cd.t) * cd.lineas.size());
    d.celdas.push_back(std::move(cd));
  }
  return d;
}

void ImpresionEscpos::columnas(const FilaColumnas& fila) {
  Elemento& e = anotar(TipoElemento::Columnas);
  e.celdas = fila.celdas;
  e.suma_w = fila.suma_w;
  const std::uint64_t antes = filas_;
  // A lone cell is printed as a paragraph, so it uses the full paper width with no gutter and its
  // weight is ignored. A row with no cells is recorded and draws nothing.
  if (fila.celdas.size() == 1) {
    const Celda& c = fila.celdas.front();
    parrafo(Parrafo{c.txt, c.tam, c.al, c.est});
    traza_.elementos.pop_back();  // the row's trace stands for its one cell
  } else if (fila.celdas.size() > 1 && pedir_raster()) {
    const std::array<const Cara*, 3> caras{fuentes_[0].get(), fuentes_[1].get(), fuentes_[2].get()};
    const DisposicionFila d = disponer_fila(fila, caras, escala, ancho_puntos);
    raster(ancho_puntos, d.alto, kUmbralTexto, [&](Lienzo& banda) {
      const double arriba = static_cast<double>(banda.fila0);
      const double abajo = arriba + banda.alto;
      for (std::size_t i = 0; i < d.celdas.size(); ++i) {
        const CeldaDispuesta& cd = d.celdas[i];
        const Celda& c = fila.celdas[i];
        // Guards the divisions by `t` below; a cell of height 0 has nothing to draw.
        if (cd.t == 0) continue;
        const Cara& f = cara(c.est);
        const double t = cd.t;
        // Lines whose glyphs may reach the band (one line height of margin).
        const double k0 = std::max(0.0, std::floor(arriba / t) - 1);
        const double k1 = std::min<double>(static_cast<double>(cd.lineas.size()), std::ceil(abajo / t) + 1);
        for (auto k = static_cast<std::size_t>(k0); k < static_cast<std::size_t>(k1); ++k) {
          const LineaDividida& l = cd.lineas[k];
          const double resto = static_cast<double>(cd.ancho_texto) - l.ancho;
          double x = static_cast<double>(cd.x);
          // `resto` is negative for a line wider than its cell, and the line then starts left of
          // the cell.
          if (c.al == 1) x += std::floor(resto / 2);
          else if (c.al != 0) x += resto;
          dibujar_texto(f, static_cast<float>(cd.t), l.txt, x, static_cast<double>(k) * t, banda);
        }
      }
    });
  }
  traza_.elementos.back().filas = filas_ - antes;
}

// ---------------------------------------------------------------------------
// Rule, space, picture, QR code, barcode
// ---------------------------------------------------------------------------

void ImpresionEscpos::linea_horizontal() {
  anotar(TipoElemento::Linea);
  const std::uint64_t antes = filas_;
  if (pedir_raster()) {
    // On 576 dots the rule takes 21 rows, with rows 10 and 11 black and the rest white margin.
    const std::uint32_t b = truncar_u32(escala * 14.0f * 0.7f);
    raster(ancho_puntos, b, kUmbralTexto, [&](Lienzo& banda) {
      // The `y < b` test keeps a raster of one row to a single black row.
      for (std::uint64_t y = b / 2; y <= b / 2 + 1 && y < b; ++y) {
        if (y < banda.fila0 || y >= banda.fila0 + banda.alto) continue;
        std::fill_n(banda.gris.begin() + static_cast<std::ptrdiff_t>((y - banda.fila0) * banda.ancho),
                    banda.ancho, std::uint8_t{0});
      }
    });
  }
  traza_.elementos.back().filas = filas_ - antes;
}

void ImpresionEscpos::espacio(float factor) {
  anotar(TipoElemento::Espacio).factor = factor;
  const std::uint64_t antes = filas_;
  if (pedir_raster()) {
    // On 576 dots a factor of 0.5 gives 15 rows.
    const std::uint32_t e = truncar_u32(escala * 14.0f * factor);
    for (std::uint64_t bloque = 0; bloque < e; bloque += kFilasPorBloque) {
      const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kFilasPorBloque, e - bloque));
      // The block is one byte wide whatever the paper, since only its height moves the paper: 15
      // blank rows cost 15 data bytes instead of 15 × 72.
      agregar(bytes, {0x1D, 0x76, 0x30, 0x00, 0x01, 0x00});
      agregar_u16(n);
      bytes.insert(bytes.end(), n, 0);
    }
    filas_ += e;
  }
  traza_.elementos.back().filas = filas_ - antes;
}

Resultado<void> ImpresionEscpos::imagen(const std::filesystem::path& ruta, double factor,
                                        std::optional<std::uint8_t> umbral) {
  Elemento& e = anotar(TipoElemento::Imagen);
  e.txt = ruta.string();
  e.factor = factor;
  e.umbral = umbral;
  std::error_code ec;
  const auto estado = std::filesystem::status(ruta, ec);
  // A path whose status can't be read is treated like a missing file. This comes before
  // `pedir_raster`, so neither case marks the document for an invalid width.
  if (ec || !std::filesystem::exists(estado)) return {};
  auto img = img::leer_imagen(ruta);
  if (!img) return falla(img.error());
  if (!pedir_raster()) return {};
  // Pictures are only ever reduced, never enlarged. The cap keeps the bytes per row within the
  // header's 16 bits, as `factor` may exceed 1.
  const std::uint32_t m = std::min(truncar_u32(static_cast<double>(ancho_puntos) * factor), kAnchoRasterMaximo);
  if (img->ancho > m) {
    // Keeps the proportions, multiplying in 64 bits so the product can't overflow: 800 × 400
    // reduced to 403 wide gives a height of 201.
    const auto h = static_cast<std::uint32_t>(static_cast<std::uint64_t>(img->alto) * m / img->ancho);
    const auto [nw, nh] = img::ajustar(img->ancho, img->alto, m, h);
    *img = img::lanczos3(*img, nw, nh);
  }
  // The size is read before the picture is moved into `a_mapa_bits`.
  const std::uint32_t ancho = img->ancho;
  const std::uint32_t alto = img->alto;
  const auto bits = img::a_mapa_bits(std::move(*img), true, umbral.value_or(kUmbralImagen));
  // ESC a 1 makes the printer centre the block. The ESC a 0 after it is needed because alignment
  // persists and would otherwise shift later elements.
  agregar(bytes, {0x1B, 0x61, 0x01});
  const std::uint64_t antes = filas_;
  raster_bits(ancho, alto, bits);
  agregar(bytes, {0x1B, 0x61, 0x00});
  traza_.elementos.back().filas = filas_ - antes;
  return {};
}

Resultado<void> ImpresionEscpos::qr(std::string_view texto, double factor) {
  Elemento& e = anotar(TipoElemento::Qr);
  e.txt = std::string(texto);
  e.factor = factor;
  const std::string prefijo = "No se pudo generar el código QR, ";
  std::optional<qrcodegen::QrCode> codigo;
  try {
    // A text holding a NUL is encoded whole, byte by byte: the text form
    // of qrcodegen's segments would stop at its first NUL.
    const std::string t(texto);
    // `makeSegments` picks a compact mode for digits or alphanumeric text, which can yield a
    // smaller code than bytes.
    const auto segmentos =
        t.find('\0') == std::string::npos
            ? qrcodegen::QrSegment::makeSegments(t.c_str())
            : std::vector<qrcodegen::QrSegment>{
                  qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(t.begin(), t.end()))};
    // Level LOW is the minimum: the last argument lets the library raise it when the code doesn't
    // grow, and -1 lets it choose the mask. A text too long for version 40 throws, which becomes
    // the failure below.
    codigo.emplace(qrcodegen::QrCode::encodeSegments(segmentos, qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, true));
  } catch (const std::exception& ex) {
    return falla(prefijo + ex.what());
  }
  if (!pedir_raster()) return {};
  const std::uint32_t lado = std::min(truncar_u32(static_cast<double>(ancho_puntos) * factor), ancho_puntos);
  const auto n = static_cast<std::uint32_t>(codigo->getSize());
  // Each module needs at least one dot, plus a module's width of margin on both sides, so `modulo`
  // below is never 0.
  if (lado < n + 2) return falla(prefijo + fmt::format("el lado de {} puntos es menor que {}", lado, n + 2));
  if (lado > 65535) return falla(prefijo + fmt::format("el lado de {} puntos pasa de 65535", lado));
  // Whole dots per module keep the squares equal. A 21-module code on 576 dots gets 576 / 23 = 25
  // dots each, and the 51 dots left over are split as 25 before and 26 after.
  const std::uint32_t modulo = lado / (n + 2);
  const std::uint32_t desfase = (lado - n * modulo) / 2;
  const std::size_t por_fila = (static_cast<std::size_t>(lado) + 7) / 8;
  std::vector<std::uint8_t> bits(por_fila * lado, 0);
  for (std::uint32_t y = desfase; y < desfase + n * modulo; ++y) {
    const int my = static_cast<int>((y - desfase) / modulo);
    for (std::uint32_t x = desfase; x < desfase + n * modulo; ++x) {
      // Dark modules are 0 on a white grey image; threshold 127 prints them.
      if (codigo->getModule(static_cast<int>((x - desfase) / modulo), my))
        bits[y * por_fila + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  static_assert(kUmbralQr > 0);
  agregar(bytes, {0x1B, 0x61, 0x01});
  const std::uint64_t antes = filas_;
  raster_bits(lado, lado, bits);
  agregar(bytes, {0x1B, 0x61, 0x00});
  traza_.elementos.back().filas = filas_ - antes;
  return {};
}

// No `pedir_raster` here, because the printer draws the bars itself: the code goes out whatever
// the paper width, and the trace shows 0 rows.
void ImpresionEscpos::codigo_barras(std::string_view texto, std::uint8_t alto) {
  Elemento& e = anotar(TipoElemento::CodigoBarras);
  e.txt = std::string(texto);
  e.alto = alto;
  if (texto.size() > 255) return;  // the length byte holds no more
  // Centre, GS h with the height, then GS k with type 72 (CODE93) and a length byte. The length
  // tells the printer where the text ends, so it must match the bytes appended next.
  agregar(bytes, {0x1B, 0x61, 0x01, 0x1D, 0x68, alto, 0x1D, 0x6B, 0x48,
                  static_cast<std::uint8_t>(texto.size())});
  bytes.insert(bytes.end(), texto.begin(), texto.end());
  agregar(bytes, {0x1B, 0x61, 0x00});
}

// The trace gains two elements, the space and then the cut. GS V 66 feeds the paper to the cutter
// before cutting, so the last rows stay on this ticket.
void ImpresionEscpos::cortar() {
  espacio(0.5f);
  agregar(bytes, {0x1D, 0x56, 0x42, 0x00});
  anotar(TipoElemento::Corte);
}

Resultado<void> ImpresionEscpos::cortar_y_enviar(const sistema::Contexto& ctx, bool mostrar) {
  cortar();
  return enviar(ctx, mostrar);
}

// ESC p pulses the first drawer connector. Nothing is cut or drawn, so no paper is used and an
// invalid width isn't flagged.
Resultado<void> ImpresionEscpos::abrir_cajon(const sistema::Contexto& ctx, bool mostrar) {
  agregar(bytes, {0x1B, 0x70, 0x00, 0x0F, 0x96});
  anotar(TipoElemento::Cajon);
  return enviar(ctx, mostrar);
}

// ---------------------------------------------------------------------------
// The default printer
// ---------------------------------------------------------------------------

std::optional<ImpresionEscpos> nueva_impresion_predet(const sistema::Contexto& ctx, bool mostrar) {
  const auto avisar = [&](std::uint32_t fila) {
    if (mostrar)
      mensajes::agregar(*ctx.mensajes, mensajes::kAmbar, std::string(sistema::texto(ctx, fila)),
                        mensajes::kVidaCorta, *ctx.reloj);
  };
  // The lock lasts only for this statement, so it isn't held while the notice is posted.
  const bool configurado = ctx.pandora->bloquear()->configurado;
  if (!configurado) {
    avisar(281);
    return std::nullopt;
  }
  // `auto` copies the setting, so it stays usable after the lock is released.
  const auto impresora = ctx.sistema.config_interfaz->bloquear()->impresora_predet;
  if (!impresora) {
    avisar(280);
    return std::nullopt;
  }
  auto d = ImpresionEscpos::nueva(impresora->metodo_com, impresora->direccion, impresora->ancho_puntos, 1);
  // Set before the document is handed out, so even one dropped before anything is added reaches
  // the observer.
  d.observar(ctx);
  return d;
}

}  // namespace librerias::impresion_escpos
