#pragma once
// What every print of one application shares through its `Contexto`: the
// transport's time-outs and default port, and an observer that receives the
// element trace of every document sent or dropped (tests and tools read the
// tickets the system builds through it).
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "modelo/enums.hpp"

namespace librerias::impresion_escpos {

/// The kinds of element a document is built from.
enum class TipoElemento : std::uint8_t {
  Parrafo,
  Columnas,
  Linea,         // horizontal rule
  Espacio,       // blank space
  Imagen,        // picture file
  Qr,
  CodigoBarras,  // CODE93, printed by the printer itself
  Corte,
  Cajon,         // drawer pulse
};

/// One cell of a row of columns.
struct Celda {
  std::uint32_t w = 0;   // weight of the cell's share of the row
  std::string txt;
  std::uint32_t tam = 14;  // points
  std::uint8_t al = 0;     // 0 left, 1 centre, any other right
  std::uint8_t est = 0;    // 0 regular, 1 bold, 2 italic
  friend bool operator==(const Celda&, const Celda&) = default;
};

/// One element as the document recorded it, with the arguments it was given.
struct Elemento {
  TipoElemento tipo = TipoElemento::Parrafo;
  std::string txt;                    // paragraph text, picture path, QR or barcode text
  std::uint32_t tam = 0;              // paragraph size
  std::uint8_t al = 0;                // paragraph alignment
  std::uint8_t est = 0;               // paragraph style
  std::vector<Celda> celdas;          // the cells of a row, with their weights
  std::uint32_t suma_w = 0;           // the row's sum of weights
  double factor = 0;                  // space, picture and QR factor
  std::optional<std::uint8_t> umbral; // picture threshold, when given
  std::uint32_t alto = 0;             // barcode height
  std::uint64_t filas = 0;            // raster rows the element appended
};

/// The trace of one document.
struct Traza {
  modelo::MetodoCom metodo_com = modelo::MetodoCom::RsTcpIp;
  std::string direccion;
  std::uint32_t ancho_puntos = 0;
  std::uint32_t copias = 0;
  std::vector<Elemento> elementos;
  std::vector<std::uint8_t> bytes;   // the command stream as built
  bool enviado = false;              // false: dropped unsent
  std::optional<std::string> error;  // the send's failure
};

/// The transport's fixed values, as parameters.
struct ParametrosTransporte {
  std::chrono::milliseconds conexion{5000};   // TCP connect time-out
  std::chrono::milliseconds escritura{30000}; // TCP write time-out
  std::uint16_t puerto = 9100;                // default printer port
};

/// Shared by every clone of a Contexto.
class EntornoImpresion {
 public:
  using Observador = std::function<void(const Traza&)>;

  // Test seam: poner_observador and poner_parametros.
  void poner_observador(Observador o) {
    std::lock_guard g(m_);
    observador_ = std::move(o);
  }
  void poner_parametros(ParametrosTransporte p) {
    std::lock_guard g(m_);
    parametros_ = p;
  }
  ParametrosTransporte parametros() const {
    std::lock_guard g(m_);
    return parametros_;
  }
  /// Hands a trace to the observer, if any (called without the lock held).
  void notificar(const Traza& t) const {
    Observador o;
    {
      std::lock_guard g(m_);
      o = observador_;
    }
    if (o) o(t);
  }

 private:
  mutable std::mutex m_;
  Observador observador_;
  ParametrosTransporte parametros_;
};

}  // namespace librerias::impresion_escpos
