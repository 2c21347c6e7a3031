#pragma once
// The ESC/POS document: a byte buffer of commands for one receipt printer,
// built on the thread of the print job that owns it and consumed when sent.
//
// Every element but the CODE93 barcode, text included, is drawn into an
// image and appended as a raster bit image (GS v 0): text lines, rows of
// columns and rules are as wide as the paper; pictures and QR codes are
// centred by the printer. A raster of 0 rows appends nothing, and one taller
// than 65,535 rows goes out as consecutive blocks. A paper width of 0 or
// above 4,096 dots draws no raster: such a document refuses to be sent
// (a drawer pulse alone still goes out).
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/impresion_escpos/cara.hpp"
#include "librerias/impresion_escpos/entorno.hpp"
#include "librerias/impresion_escpos/texto.hpp"
#include "librerias/resultado.hpp"
#include "modelo/enums.hpp"

namespace sistema {
struct Contexto;
}

namespace librerias::impresion_escpos {

using modelo::MetodoCom;

/// A paragraph of text.
struct Parrafo {
  std::string txt;
  std::uint32_t tam = 14;  // points
  std::uint8_t al = 0;     // 0 left, 2 right, any other centre
  std::uint8_t est = 0;    // 0 regular, 2 italic, any other bold
};

/// One row of side-by-side cells; `suma_w` is kept by whoever adds a cell.
struct FilaColumnas {
  std::vector<Celda> celdas;
  std::uint32_t suma_w = 0;
  void agregar(Celda c) {
    suma_w += c.w;
    celdas.push_back(std::move(c));
  }
};

/// Where one cell of a row lies and what it holds.
struct CeldaDispuesta {
  std::uint64_t x = 0;              // start, dots from the left (may lie beyond the paper)
  std::uint32_t ancho_texto = 0;    // the width its text wraps to
  std::uint32_t t = 0;              // line height and drawing size
  std::vector<LineaDividida> lineas;
};
struct DisposicionFila {
  std::vector<CeldaDispuesta> celdas;
  std::uint64_t alto = 0;  // the tallest cell
};

/// The layout of a row of two or more cells on paper `ancho` dots wide.
DisposicionFila disponer_fila(const FilaColumnas& fila, const std::array<const Cara*, 3>& caras,
                              float escala, std::uint32_t ancho);

/// The face of a style: 0 regular, 2 italic, any other bold.
inline std::size_t indice_estilo(std::uint8_t est) { return est == 0 ? 0 : (est == 2 ? 2 : 1); }

/// Widest paper a document draws for, in dots.
inline constexpr std::uint32_t kAnchoMaximo = 4096;
/// Rows of one GS v 0 block.
inline constexpr std::uint32_t kFilasPorBloque = 65535;

class ImpresionEscpos {
 public:
  /// A new document: the three faces loaded, `escala` = ancho × 2.2 / 576,
  /// black text, and the buffer started with 1B 40 1B 53 1B 32.
  static ImpresionEscpos nueva(MetodoCom metodo_com, std::string direccion,
                               std::uint32_t ancho_puntos, std::uint32_t copias);
  /// The same with faces of the caller's (tests measure with fake ones).
  static ImpresionEscpos con_caras(MetodoCom metodo_com, std::string direccion,
                                   std::uint32_t ancho_puntos, std::uint32_t copias,
                                   std::array<std::unique_ptr<Cara>, 3> caras);

  ImpresionEscpos(ImpresionEscpos&&) noexcept;
  ImpresionEscpos& operator=(ImpresionEscpos&&) noexcept;
  ImpresionEscpos(const ImpresionEscpos&) = delete;
  ImpresionEscpos& operator=(const ImpresionEscpos&) = delete;
  /// A document dropped unsent hands its trace to the observer it was given.
  ~ImpresionEscpos();

  /// The trace goes to this context's observer when sent or dropped.
  void observar(const sistema::Contexto& ctx);

  void parrafo(const Parrafo& p);
  void columnas(const FilaColumnas& fila);
  void linea_horizontal();
  void espacio(float factor);
  /// A picture file, centred, at most factor × the paper width wide. A
  /// missing file appends nothing and succeeds.
  Resultado<void> imagen(const std::filesystem::path& ruta, double factor,
                         std::optional<std::uint8_t> umbral = std::nullopt);
  /// A centred QR code of side factor × the paper width (at most the paper).
  Resultado<void> qr(std::string_view texto, double factor);
  /// A centred CODE93 barcode `alto` dots high; a text over 255 bytes
  /// appends nothing.
  void codigo_barras(std::string_view texto, std::uint8_t alto);
  void codigo_barras_cad(std::string texto, std::uint8_t alto) { codigo_barras(texto, alto); }

  /// Blank space 0.5 and the cut, without sending (`cortar_y_enviar` does
  /// this and then sends).
  void cortar();
  /// Consumes the document: space 0.5, the cut, then `enviar`.
  Resultado<void> cortar_y_enviar(const sistema::Contexto& ctx, bool mostrar);
  /// Consumes the document: the drawer pulse, then `enviar`.
  Resultado<void> abrir_cajon(const sistema::Contexto& ctx, bool mostrar);
  /// Consumes the document and sends it unchanged (see transporte.hpp).
  Resultado<void> enviar(const sistema::Contexto& ctx, bool mostrar);

  /// Appends a u16, low byte first.
  void agregar_u16(std::uint32_t v);

  MetodoCom metodo_com = MetodoCom::RsTcpIp;
  std::string direccion;           // as configured; read by `metodo_com`
  std::uint32_t ancho_puntos = 0;  // printable width in dots
  float escala = 0;                // ancho_puntos × 2.2 / 576
  std::uint32_t copias = 1;        // times the transport sends the buffer
  std::array<std::uint8_t, 3> color_texto{0, 0, 0};
  std::vector<std::uint8_t> bytes; // the command stream

  const Traza& traza() const { return traza_; }
  bool ancho_valido() const { return ancho_puntos > 0 && ancho_puntos <= kAnchoMaximo; }
  const Cara& cara(std::uint8_t est) const { return *fuentes_[indice_estilo(est)]; }

  /// Internal: marks the document consumed and returns its trace.
  Traza consumir();

 private:
  ImpresionEscpos() = default;
  class Banda;
  /// Appends a raster W × H; `pintar` fills each band (grey, 255 white),
  /// the threshold turns it into dots. False when nothing could be drawn.
  template <class Pintar>
  void raster(std::uint32_t ancho, std::uint64_t alto, std::uint8_t umbral, Pintar&& pintar);
  void raster_bits(std::uint32_t ancho, std::uint64_t alto,
                   const std::vector<std::uint8_t>& bits);
  void linea_texto(const Cara& cara, float s, std::uint32_t h, const LineaDividida& l,
                   std::int64_t x);
  bool pedir_raster();
  Elemento& anotar(TipoElemento tipo);
  std::uint64_t filas_desde(std::size_t tam_antes) const;

  std::array<std::unique_ptr<Cara>, 3> fuentes_;
  Traza traza_;
  bool ancho_no_valido_ = false;
  bool consumido_ = false;
  std::shared_ptr<EntornoImpresion> entorno_;
  std::uint64_t filas_ = 0;  // raster rows appended so far
};

/// A new document for this terminal's default printer, or none (with an
/// amber toast of 6 s when `mostrar`): "Sin configurción" when the
/// installation is not configured, "Impresora predeterminada no
/// establecida" when no default printer is set.
std::optional<ImpresionEscpos> nueva_impresion_predet(const sistema::Contexto& ctx, bool mostrar);

}  // namespace librerias::impresion_escpos
