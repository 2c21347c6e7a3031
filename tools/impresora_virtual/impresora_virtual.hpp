#pragma once
// A stand-in receipt printer on a loopback address, for tests and the demo.
//
// It listens on 127.0.0.x (port 0 takes a free one), reads every connection
// to its end and never writes. Each stream must be exactly what the system's
// document builder produces: the initialisation 1B 40 1B 53 1B 32, then GS v 0
// rasters (paper-wide or narrower, as a real printer takes them, the width
// of a narrower one noted; never wider; or 1-byte-wide blank space), centred groups
// (ESC a 1, rasters or one CODE93, ESC a 0), and the cut after the 0.5 blank
// space; or, for a drawer document, the initialisation and the pulse alone
// (11 bytes). Anything else is an error recorded with its offset. Every
// raster and every document can be written as a PNG, each element drawn
// where it came in the stream.
//
// Misbehaving modes for the transport's failure paths: a closed port, a
// reset after n bytes, a peer that never reads (with a small receive buffer,
// or with the system's), a slow reader (a small receive buffer read a few
// bytes at a time), a full accept queue, and a peer that closes unread at
// once or after a while.
//
// A normal printer closes its end as soon as it has read the job's end,
// before it looks at the job.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "librerias/resultado.hpp"
#include "plataforma/red.hpp"

namespace impresora_virtual {

enum class Modo : std::uint8_t {
  Normal,
  Cerrada,    // the port is bound but refuses connections
  Reinicio,   // resets each connection after `bytes_reinicio` bytes
  SinLeer,    // accepts and never reads, with a small receive buffer
  Lenta,      // a small receive buffer, read `bytes_lentos` at a time with `pausa_lenta` in between
  ColaLlena,  // never accepts, its accept queue full
  Cierra,     // accepts each connection and closes it at once, unread
  SinLeerBufferSistema,  // accepts and never reads, with the system's receive buffer
  CierraTarde,           // accepts each connection and closes it unread after `espera_cierre`
};

struct Opciones {
  std::string ip = "127.0.0.1";
  std::uint16_t puerto = 0;     // 0: a free one
  std::uint32_t ancho = 576;    // the paper width in dots
  Modo modo = Modo::Normal;
  std::size_t bytes_reinicio = 0;
  std::size_t bytes_lentos = 512;           // what a slow printer reads at a time
  std::chrono::milliseconds pausa_lenta{1};  // and the pause after each read
  std::chrono::milliseconds espera_cierre{1000};
  /// Where the PNGs go: "c{n}_documento.png" and "c{n}_raster_{k}.png" for
  /// the n-th document, n going on after the highest already in the folder,
  /// so a restarted printer never writes over an earlier ticket's picture.
  std::optional<std::filesystem::path> carpeta_png;
};

/// One raster bit image as received.
struct Raster {
  std::uint32_t bytes_fila = 0;
  std::uint32_t filas = 0;
  bool centrado = false;
  std::vector<std::uint8_t> datos;
};

/// One element of a document in stream order: a raster or a barcode, by
/// its index in `rasters` or `codigos`.
struct Pieza {
  bool codigo = false;
  std::size_t indice = 0;
  std::uint32_t alto = 0;  // a barcode's height in dots (GS h)
};

/// One well-formed document.
struct Documento {
  std::vector<std::uint8_t> bytes;
  std::vector<Raster> rasters;
  std::vector<std::string> codigos;  // CODE93 texts
  std::vector<Pieza> piezas;         // every raster and barcode, in stream order
  std::vector<std::string> notas;    // what a real printer would take silently (a narrower raster)
  bool corte = false;
  bool pulso = false;
};

/// A stream that broke the rules.
struct ErrorFlujo {
  std::size_t conexion = 0;       // the connection's number, from 1
  std::size_t desplazamiento = 0; // byte offset in its stream
  std::string texto;
};

struct Cuentas {
  std::size_t conexiones = 0, documentos = 0, cortes = 0, pulsos = 0, errores = 0;
};

/// The highest n of the "c{n}_…png" pictures in `carpeta` (0: none, or no folder).
std::size_t ultimo_numero_png(const std::filesystem::path& carpeta);

/// Parses one connection's stream for paper `ancho` dots wide.
std::expected<Documento, ErrorFlujo> analizar(std::span<const std::uint8_t> flujo, std::uint32_t ancho);

/// Writes a document as one picture (and each raster as its own) in PNG:
/// its elements top to bottom in stream order, a raster at its rows (a
/// narrower one from the left edge unless centred), a barcode centred at
/// its height.
Resultado<void> escribir_png(const Documento& d, std::uint32_t ancho, const std::filesystem::path& carpeta,
                             const std::string& prefijo);

class ImpresoraVirtual {
 public:
  static Resultado<std::unique_ptr<ImpresoraVirtual>> iniciar(Opciones opciones);
  ~ImpresoraVirtual();
  ImpresoraVirtual(const ImpresoraVirtual&) = delete;
  ImpresoraVirtual& operator=(const ImpresoraVirtual&) = delete;

  const std::string& ip() const { return opciones_.ip; }
  std::uint16_t puerto() const { return puerto_; }
  /// "ip:port".
  std::string direccion() const;

  Cuentas cuentas() const;
  std::vector<Documento> documentos() const;
  std::vector<ErrorFlujo> errores() const;
  /// Every connection's bytes, in the order the connections ended.
  std::vector<std::vector<std::uint8_t>> flujos() const;
  /// Waits until `n` connections have ended (been read to their end or cut).
  bool esperar_flujos(std::size_t n, std::chrono::milliseconds limite) const;

  /// Stops listening and ends every connection thread.
  void detener();

 private:
  explicit ImpresoraVirtual(Opciones o) : opciones_(std::move(o)) {}
  void aceptar_bucle();
  void atender(plataforma::Socket s, std::size_t numero);
  void terminar_flujo(std::vector<std::uint8_t> flujo, std::size_t numero);
  /// Waits `tiempo`, or less when the printer stops; false when it stopped.
  bool pausa(std::chrono::milliseconds tiempo);

  Opciones opciones_;
  std::uint16_t puerto_ = 0;
  std::size_t base_png_ = 0;  // the highest picture number in `carpeta_png` at the start
  plataforma::Socket servidor_;
  std::vector<plataforma::Socket> relleno_;  // our own connections that fill a full queue
  std::atomic<bool> parar_{false};
  std::thread aceptador_;

  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::vector<std::thread> hilos_;
  std::vector<plataforma::Socket> retenidos_;  // never-read connections, held open
  Cuentas cuentas_;
  std::vector<Documento> documentos_;
  std::vector<ErrorFlujo> errores_;
  std::vector<std::vector<std::uint8_t>> flujos_;
  std::size_t terminados_ = 0;
};

}  // namespace impresora_virtual
