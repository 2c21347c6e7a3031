/*
 * Stands in for a network receipt printer in tests: it accepts TCP connections, takes each
 * connection's bytes as one job, checks them against the strict command sequence the ticket
 * builder emits, and can draw the result as PNG pictures. An accepting thread hands connections to
 * threads of their own, which read, close the socket, then parse and record the outcome. The mode
 * chosen at start makes it misbehave instead, by refusing, stalling, closing or resetting.
 * Counters, results, held sockets and the thread list are shared under one mutex, with one
 * condition variable for both stopping and waiting for finished jobs.
 */
#include "impresora_virtual.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fmt/format.h>
#include <stb_image_write.h>

namespace impresora_virtual {

namespace {

// These sequences are matched byte for byte, parameters included, so a valid printer command with
// another parameter is rejected as unexpected.
constexpr std::uint8_t kInicio[] = {0x1B, 0x40, 0x1B, 0x53, 0x1B, 0x32};
constexpr std::uint8_t kPulso[] = {0x1B, 0x70, 0x00, 0x0F, 0x96};
constexpr std::uint8_t kCorte[] = {0x1D, 0x56, 0x42, 0x00};
constexpr std::uint8_t kRaster[] = {0x1D, 0x76, 0x30, 0x00};
constexpr std::uint8_t kCentro[] = {0x1B, 0x61, 0x01};
constexpr std::uint8_t kIzquierda[] = {0x1B, 0x61, 0x00};
constexpr std::uint8_t kAltoBarras[] = {0x1D, 0x68};
constexpr std::uint8_t kCode93[] = {0x1D, 0x6B, 0x48};

/// The rows of the 0.5 blank space before the cut, as the builder computes them.
std::uint32_t filas_espacio_corte(std::uint32_t ancho) {
  // At 576 dots the scale is 2.2, so 2.2 * 14 * 0.5 = 15.4 is cut down to 15 rows; at 384 dots it
  // gives 10. The parser demands exactly this count, so the formula and its truncation must stay
  // in step with the builder's.
  const float escala = static_cast<float>(ancho) * 2.2f / 576.0f;
  const float e = escala * 14.0f * 0.5f;
  return e > 0 ? static_cast<std::uint32_t>(e) : 0;
}

// A forward cursor over bytes it does not own: the stream must outlive it. The reads u8, u16 and
// bytes check no bounds, so callers compare resta() with what they need first.
class Lector {
 public:
  Lector(std::span<const std::uint8_t> f) : f_(f) {}
  std::size_t pos() const { return pos_; }
  bool fin() const { return pos_ >= f_.size(); }
  std::size_t resta() const { return f_.size() - pos_; }
  // Only peeks; tomar also advances, and only on a full match, so a failed attempt leaves the
  // position intact for the next alternative.
  template <std::size_t N>
  bool es(const std::uint8_t (&b)[N]) const {
    return resta() >= N && std::equal(b, b + N, f_.begin() + static_cast<std::ptrdiff_t>(pos_));
  }
  template <std::size_t N>
  bool tomar(const std::uint8_t (&b)[N]) {
    if (!es(b)) return false;
    pos_ += N;
    return true;
  }
  std::uint32_t u8() { return f_[pos_++]; }
  // Low byte first: 0x2C 0x01 reads as 44 + 256 = 300.
  std::uint32_t u16() {
    const std::uint32_t v = f_[pos_] | (f_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  std::span<const std::uint8_t> bytes(std::size_t n) {
    auto r = f_.subspan(pos_, n);
    pos_ += n;
    return r;
  }

 private:
  std::span<const std::uint8_t> f_;
  std::size_t pos_ = 0;
};

// The connection number stays 0 here because the parser does not know it; terminar_flujo fills it
// in. The position is a byte offset in the stream.
std::unexpected<ErrorFlujo> error(std::size_t pos, std::string texto) {
  return std::unexpected(ErrorFlujo{0, pos, std::move(texto)});
}

/// One GS v 0 block at the reader's position (the command already matched).
std::expected<Raster, ErrorFlujo> leer_raster(Lector& l, bool centrado) {
  const std::size_t inicio = l.pos();
  // The caller has only peeked at the command, so its 4 bytes are skipped here. Errors report the
  // offset where the command began, not where the data ran out.
  l.bytes(4);
  if (l.resta() < 4) return error(inicio, "raster sin cabecera completa");
  Raster r;
  r.bytes_fila = l.u16();
  r.filas = l.u16();
  r.centrado = centrado;
  if (r.bytes_fila == 0) return error(inicio, "raster de 0 bytes por fila");
  if (r.filas == 0) return error(inicio, "raster de 0 filas");
  // Header bytes 48 00 0F 00 mean 72 bytes a row and 15 rows, so 1080 data bytes must follow. The
  // length is checked before anything is copied.
  const std::size_t n = static_cast<std::size_t>(r.bytes_fila) * r.filas;
  if (l.resta() < n) return error(inicio, fmt::format("raster incompleto: faltan {} bytes", n - l.resta()));
  const auto d = l.bytes(n);
  r.datos.assign(d.begin(), d.end());
  return r;
}

/// A CODE93 symbol's bars: each character's 9 modules (its bits, dark on
/// 1), framed by the start and stop characters and the two check
/// characters, 2 dots a module, centred, `alto` rows from `y`. The pattern
/// tells one text from another; it is not meant to be scanned.
void dibujar_codigo(std::vector<std::uint8_t>& hoja, std::uint32_t w, std::uint64_t y, std::uint32_t alto,
                    const std::string& texto) {
  std::vector<bool> modulos;
  // Appends the 9 low bits of the pattern, highest first, which is left to right on paper.
  const auto caracter = [&](std::uint32_t patron) {
    for (int b = 8; b >= 0; --b) modulos.push_back(((patron >> b) & 1u) != 0);
  };
  constexpr std::uint32_t kInicioFin = 0b101011110;
  caracter(kInicioFin);
  std::uint32_t suma = 0;
  for (const unsigned char ch : texto) {
    // Starts with a bar and ends with a space, as every CODE93 character.
    caracter(0b100000000u | ((ch * 37u) & 0xFEu));
    suma += ch;
  }
  caracter(0b100000000u | ((suma * 11u) & 0xFEu));
  caracter(0b100000000u | ((suma * 13u) & 0xFEu));
  caracter(kInicioFin);
  modulos.push_back(true);  // the termination bar
  constexpr std::uint32_t kPuntos = 2;
  // A text of 5 characters gives (5 + 4) * 9 + 1 = 82 modules, or 164 dots, and starts at dot 206
  // on 576-dot paper. A symbol wider than the paper starts at 0 and is clipped on the right.
  const std::uint64_t ancho_codigo = modulos.size() * kPuntos;
  const std::uint64_t x0 = ancho_codigo < w ? (w - ancho_codigo) / 2 : 0;
  for (std::uint64_t fy = y; fy < y + alto; ++fy)
    for (std::size_t m = 0; m < modulos.size(); ++m) {
      if (!modulos[m]) continue;
      for (std::uint32_t p = 0; p < kPuntos; ++p) {
        const std::uint64_t x = x0 + m * kPuntos + p;
        // The sheet holds one byte a dot, 0 for black. Rows are not checked: the caller must have
        // sized the sheet to include y + alto.
        if (x < w) hoja[fy * w + x] = 0;
      }
    }
}

// Vertical space arrives as a raster one byte wide with no dot set, which is why the parser
// exempts it from the paper-width checks.
bool en_blanco(const Raster& r) {
  return r.bytes_fila == 1 && std::all_of(r.datos.begin(), r.datos.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

// Accepts either of two shapes: the initialisation plus a drawer pulse and nothing else, or the
// initialisation, a run of elements and a final cut. The first deviation ends the parse with an
// error and discards the partial document.
std::expected<Documento, ErrorFlujo> analizar(std::span<const std::uint8_t> flujo, std::uint32_t ancho) {
  Documento d;
  d.bytes.assign(flujo.begin(), flujo.end());
  Lector l(flujo);
  if (!l.tomar(kInicio)) {
    // Finds the first byte that differs, so a stream starting 1B 40 1B 54 is reported at offset 3;
    // a stream that is too short is reported at its end.
    std::size_t i = 0;
    while (i < flujo.size() && i < sizeof kInicio && flujo[i] == kInicio[i]) ++i;
    return error(i, "falta la inicialización 1B 40 1B 53 1B 32");
  }
  if (l.es(kPulso)) {
    if (flujo.size() != sizeof kInicio + sizeof kPulso)
      return error(l.pos(), "un documento de cajón son exactamente 11 bytes");
    d.pulso = true;
    return d;
  }
  // Rounded up to whole bytes: 576 dots need 72 bytes, 580 need 73.
  const std::uint32_t por_fila = (ancho + 7) / 8;
  const std::uint32_t espacio_corte = filas_espacio_corte(ancho);
  bool ultimo_espacio_corte = false;  // the last element was the blank space before a cut
  while (!l.fin()) {
    const std::size_t pos = l.pos();
    if (l.tomar(kCorte)) {
      // Checked before the flag is cleared below, so the blank space must be the element directly
      // before the cut.
      if (espacio_corte > 0 && !ultimo_espacio_corte)
        return error(pos, fmt::format("el corte no sigue al espacio de {} filas", espacio_corte));
      if (!l.fin()) return error(l.pos(), "bytes después del corte");
      d.corte = true;
      return d;
    }
    ultimo_espacio_corte = false;
    if (l.es(kRaster)) {
      auto r = leer_raster(l, false);
      if (!r) return std::unexpected(r.error());
      if (en_blanco(*r)) {
        ultimo_espacio_corte = r->filas == espacio_corte;
      } else if (r->bytes_fila > por_fila) {
        return error(pos, fmt::format("raster de {} bytes por fila: el papel tiene {}", r->bytes_fila, por_fila));
      } else if (r->bytes_fila < por_fila) {
        // A narrower raster is legal but noted, while a wider one is an error.
        d.notas.push_back(fmt::format("raster de {} puntos de ancho en papel de {}", r->bytes_fila * 8, ancho));
      }
      // Pieces keep the printing order across both kinds, each with an index into rasters or
      // codigos. The index is the size before the push, so the piece must be added first.
      d.piezas.push_back({false, d.rasters.size(), 0});
      d.rasters.push_back(std::move(*r));
      continue;
    }
    if (l.tomar(kCentro)) {
      if (l.tomar(kAltoBarras)) {
        if (l.resta() < 1) return error(l.pos(), "falta la altura del código de barras");
        const std::uint32_t alto_barras = l.u8();
        if (!l.tomar(kCode93)) return error(l.pos(), "se esperaba GS k 72 (CODE93)");
        if (l.resta() < 1) return error(l.pos(), "falta el largo del código de barras");
        const std::uint32_t n = l.u8();
        if (l.resta() < n) return error(l.pos(), "código de barras incompleto");
        const auto t = l.bytes(n);
        d.piezas.push_back({true, d.codigos.size(), alto_barras});
        d.codigos.emplace_back(t.begin(), t.end());
      } else {
        if (!l.es(kRaster)) return error(l.pos(), "se esperaba un raster o un código de barras centrado");
        // Several rasters may share one centring command. They get no width check here; when
        // drawn, what falls outside the paper is clipped.
        while (l.es(kRaster)) {
          auto r = leer_raster(l, true);
          if (!r) return std::unexpected(r.error());
          d.piezas.push_back({false, d.rasters.size(), 0});
          d.rasters.push_back(std::move(*r));
        }
      }
      // Alignment must be restored after each centred block, before any other element or the cut.
      if (!l.tomar(kIzquierda)) return error(l.pos(), "falta ESC a 0 tras el bloque centrado");
      continue;
    }
    if (l.es(kPulso)) return error(pos, "pulso del cajón dentro de un ticket");
    return error(pos, fmt::format("comando no esperado {:02X}", flujo[pos]));
  }
  return error(l.pos(), "el documento termina sin corte");
}

// Writes one picture per raster at its own full width, and one of the whole ticket with every
// piece stacked in order. A folder that cannot be created shows up as a failed picture write.
Resultado<void> escribir_png(const Documento& d, std::uint32_t ancho, const std::filesystem::path& carpeta,
                             const std::string& prefijo) {
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  std::uint64_t alto = 0;
  // Must add up exactly as y advances in the drawing loop below, since the pixel writes rely on
  // the sheet having those rows.
  for (const Pieza& p : d.piezas) alto += p.codigo ? p.alto : d.rasters[p.indice].filas;
  const std::uint32_t w = std::max<std::uint32_t>(ancho, 1);
  std::vector<std::uint8_t> hoja(static_cast<std::size_t>(w) * std::max<std::uint64_t>(alto, 1), 255);
  std::uint64_t y = 0;
  std::size_t k = 0;
  for (const Pieza& p : d.piezas) {
    if (p.codigo) {
      dibujar_codigo(hoja, w, y, p.alto, d.codigos[p.indice]);
      y += p.alto;
      continue;
    }
    const Raster& r = d.rasters[p.indice];
    const std::uint32_t rw = r.bytes_fila * 8;
    std::vector<std::uint8_t> sola(static_cast<std::size_t>(rw) * r.filas, 255);
    // Signed on purpose: a centred raster of 640 dots on 576-dot paper starts at -32 and loses 32
    // dots on each side.
    const std::int64_t x0 = r.centrado ? (static_cast<std::int64_t>(w) - rw) / 2 : 0;
    for (std::uint32_t fy = 0; fy < r.filas; ++fy)
      for (std::uint32_t fx = 0; fx < rw; ++fx) {
        // The highest bit is the leftmost dot: dot 10 is bit 5 of the row's second byte.
        const bool negro = (r.datos[fy * r.bytes_fila + fx / 8] >> (7 - fx % 8)) & 1;
        if (!negro) continue;
        sola[static_cast<std::size_t>(fy) * rw + fx] = 0;
        const std::int64_t hx = x0 + fx;
        if (hx >= 0 && hx < w) hoja[(y + fy) * w + static_cast<std::size_t>(hx)] = 0;
      }
    const auto ruta = carpeta / fmt::format("{}_raster_{}.png", prefijo, ++k);
    if (r.filas <= 65535 && stbi_write_png(ruta.c_str(), static_cast<int>(rw), static_cast<int>(r.filas), 1,
                                           sola.data(), static_cast<int>(rw)) == 0)
      return falla(fmt::format("No se pudo escribir {}", ruta.string()));
    y += r.filas;
  }
  const auto ruta = carpeta / fmt::format("{}_documento.png", prefijo);
  // A document with no rows, such as a drawer pulse, gets no sheet picture, nor does one taller
  // than 1048576 rows.
  if (alto > 0 && alto <= (1u << 20) &&
      stbi_write_png(ruta.c_str(), static_cast<int>(w), static_cast<int>(alto), 1, hoja.data(),
                     static_cast<int>(w)) == 0)
    return falla(fmt::format("No se pudo escribir {}", ruta.string()));
  return {};
}

// ---------------------------------------------------------------------------
// The listener
// ---------------------------------------------------------------------------

std::size_t ultimo_numero_png(const std::filesystem::path& carpeta) {
  // Takes the highest number among names like c12_raster_1.png, here 12, so that a new run
  // continues at c13 and does not overwrite earlier pictures. A folder that cannot be read gives
  // 0.
  std::size_t maximo = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    if (nombre.size() < 3 || nombre[0] != 'c' || !nombre.ends_with(".png")) continue;
    std::size_t n = 0;
    const auto [p, e] = std::from_chars(nombre.data() + 1, nombre.data() + nombre.size(), n);
    // Reading *p is within the name because the required ".png" ending stops the digits before the
    // end.
    if (e == std::errc{} && p != nombre.data() + 1 && *p == '_') maximo = std::max(maximo, n);
  }
  return maximo;
}

Resultado<std::unique_ptr<ImpresoraVirtual>> ImpresoraVirtual::iniciar(Opciones o) {
  std::unique_ptr<ImpresoraVirtual> p(new ImpresoraVirtual(std::move(o)));
  if (p->opciones_.carpeta_png) p->base_png_ = ultimo_numero_png(*p->opciones_.carpeta_png);
  const Modo modo = p->opciones_.modo;
  auto s = plataforma::escuchar_tcp(p->opciones_.ip, p->opciones_.puerto, modo == Modo::ColaLlena ? 0 : 64);
  if (!s) return falla(s.error());
  auto local = s->direccion_local();
  if (!local) return falla(local.error());
  // Read back from the bound socket, so direccion() and the connection made below use the port
  // really in use.
  p->puerto_ = local->puerto;
  if (modo == Modo::Cerrada) {
    s->cerrar();  // nothing listens on the port any more: connections are refused
    return p;
  }
  if (modo == Modo::SinLeer || modo == Modo::Lenta) {
    const int pequeno = 4096;  // accepted connections take the listener's buffer
    ::setsockopt(s->fd(), SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
  }
  p->servidor_ = std::move(*s);
  if (modo == Modo::ColaLlena) {
    // One connection of our own, never accepted, fills a queue of length 0.
    auto c = plataforma::conectar_tcp(p->opciones_.ip, p->puerto_, std::chrono::seconds(2));
    if (!c) return falla(c.error());
    p->relleno_.push_back(std::move(*c));
    return p;
  }
  // The thread keeps a plain pointer to the heap object, which stays valid while the unique_ptr is
  // moved; the destructor joins the thread before the object goes.
  p->aceptador_ = std::thread([q = p.get()] { q->aceptar_bucle(); });
  return p;
}

ImpresoraVirtual::~ImpresoraVirtual() { detener(); }

// The order matters: the accepting thread is joined first so that no thread is added afterwards,
// and the sockets are closed once nobody uses them. A second call finds nothing left to join.
void ImpresoraVirtual::detener() {
  {
    // Setting the flag under the mutex keeps a thread in pausa from testing it, missing the
    // notification and sleeping its full time.
    std::lock_guard g(m_);
    parar_.store(true);
  }
  cv_.notify_all();
  if (aceptador_.joinable()) aceptador_.join();
  std::vector<std::thread> hilos;
  {
    // The list is taken out so that the joins run without the mutex, which the threads themselves
    // need in pausa and terminar_flujo; joining under it would deadlock.
    std::lock_guard g(m_);
    hilos.swap(hilos_);
  }
  for (auto& h : hilos) h.join();
  std::lock_guard g(m_);
  retenidos_.clear();
  relleno_.clear();
  servidor_.cerrar();
}

std::string ImpresoraVirtual::direccion() const { return fmt::format("{}:{}", opciones_.ip, puerto_); }

void ImpresoraVirtual::aceptar_bucle() {
  std::size_t numero = 0;
  while (!parar_.load()) {
    // The short timeout bounds how long a stop request goes unseen.
    auto c = plataforma::aceptar(servidor_, std::chrono::milliseconds(50));
    if (!c) continue;
    std::lock_guard g(m_);
    ++cuentas_.conexiones;
    ++numero;
    if (opciones_.modo == Modo::Cierra) {
      c->cerrar();
      continue;
    }
    if (opciones_.modo == Modo::SinLeer || opciones_.modo == Modo::SinLeerBufferSistema) {
      // Kept open and unread, so the sender's data backs up until detener releases the socket.
      retenidos_.push_back(std::move(*c));
      cv_.notify_all();
      continue;
    }
    if (opciones_.modo == Modo::CierraTarde) {
      // Closing with the job unread in the buffer sends a reset.
      hilos_.emplace_back([this, s = std::move(*c)]() mutable {
        pausa(opciones_.espera_cierre);
        s.cerrar();
      });
      continue;
    }
    hilos_.emplace_back([this, s = std::move(*c), numero]() mutable {
      // An exception leaving a thread would end the whole process, so it stops here.
      try {
        atender(std::move(s), numero);
      } catch (...) {
      }
    });
  }
}

void ImpresoraVirtual::atender(plataforma::Socket s, std::size_t numero) {
  std::vector<std::uint8_t> flujo;
  std::vector<char> buf(64 * 1024);
  const bool lenta = opciones_.modo == Modo::Lenta;
  const bool reinicio = opciones_.modo == Modo::Reinicio;
  while (!parar_.load()) {
    // At least 1 byte is asked for, because a read of 0 bytes would look like the end of the job.
    std::size_t maximo = lenta ? std::min(std::max<std::size_t>(opciones_.bytes_lentos, 1), buf.size()) : buf.size();
    // Never reads past the reset point: with a limit of 100 and 60 bytes received, at most 40 more
    // are asked for, and at 100 the connection is reset.
    if (reinicio) maximo = std::min(maximo, opciones_.bytes_reinicio - flujo.size());
    if (reinicio && maximo == 0) {
      const linger l{1, 0};  // closing now sends a reset
      ::setsockopt(s.fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
      s.cerrar();
      break;
    }
    auto n = s.leer(buf.data(), maximo, std::chrono::milliseconds(50));
    if (!n) {
      // A timeout is recognised by its message text, so rewording it in the socket layer would
      // make any 50 ms silence end the job.
      if (n.error().find("Tiempo agotado") != std::string::npos) continue;
      break;
    }
    if (*n == 0) break;
    flujo.insert(flujo.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
    if (lenta) pausa(opciones_.pausa_lenta);
  }
  // The job has ended: the sender learns it before the job is looked at.
  s.cerrar();
  terminar_flujo(std::move(flujo), numero);
}

// Sleeps, but wakes at once when stopping; true means the full time passed.
bool ImpresoraVirtual::pausa(std::chrono::milliseconds tiempo) {
  std::unique_lock g(m_);
  return !cv_.wait_for(g, tiempo, [&] { return parar_.load(); });
}

void ImpresoraVirtual::terminar_flujo(std::vector<std::uint8_t> flujo, std::size_t numero) {
  // Parsing and drawing run before the mutex is taken, so a slow job does not hold up the others.
  auto d = analizar(flujo, opciones_.ancho);
  // With pictures up to c12 already in the folder, connection 3 writes c15.
  if (d && opciones_.carpeta_png) escribir_png(*d, opciones_.ancho, *opciones_.carpeta_png, fmt::format("c{}", base_png_ + numero));
  std::lock_guard g(m_);
  if (d) {
    ++cuentas_.documentos;
    if (d->corte) ++cuentas_.cortes;
    if (d->pulso) ++cuentas_.pulsos;
    documentos_.push_back(std::move(*d));
  } else {
    ErrorFlujo e = d.error();
    e.conexion = numero;
    ++cuentas_.errores;
    errores_.push_back(std::move(e));
  }
  flujos_.push_back(std::move(flujo));
  // Raised under the same lock that stored the result, so whoever esperar_flujos wakes finds it in
  // place. Results are in order of finishing, not of connecting.
  ++terminados_;
  cv_.notify_all();
}

Cuentas ImpresoraVirtual::cuentas() const {
  std::lock_guard g(m_);
  return cuentas_;
}
// Returns a copy taken under the mutex, as do the accessors beside it, so the caller can inspect
// it while jobs still arrive.
std::vector<Documento> ImpresoraVirtual::documentos() const {
  std::lock_guard g(m_);
  return documentos_;
}
std::vector<ErrorFlujo> ImpresoraVirtual::errores() const {
  std::lock_guard g(m_);
  return errores_;
}
std::vector<std::vector<std::uint8_t>> ImpresoraVirtual::flujos() const {
  std::lock_guard g(m_);
  return flujos_;
}

// Counts jobs finished since the start, valid or not, rather than since this call; false means the
// limit passed first. Modes that hold or close connections without reading add nothing to the
// count.
bool ImpresoraVirtual::esperar_flujos(std::size_t n, std::chrono::milliseconds limite) const {
  std::unique_lock g(m_);
  return cv_.wait_for(g, limite, [&] { return terminados_ >= n; });
}

}  // namespace impresora_virtual
