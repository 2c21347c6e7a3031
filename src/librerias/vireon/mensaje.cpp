#include "librerias/vireon/mensaje.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "librerias/utf8.hpp"

namespace librerias::vireon {

std::string cortar_cita(std::string_view texto) {
  if (texto.size() <= MAX_CITA) return std::string(texto);
  std::size_t n = MAX_CITA;
  // Back to the start of a sequence: continuation bytes are 10xxxxxx.
  while (n > 0 && (static_cast<unsigned char>(texto[n]) & 0xC0) == 0x80) --n;
  std::string r(texto.substr(0, n));
  r += "…";
  return r;
}

std::string armar_mensaje(std::string_view nombre, std::string cuerpo) {
  std::string m;
  m.reserve(nombre.size() + 1 + cuerpo.size() + 1);  // room for the end byte too
  m.append(nombre);
  m += SEPARADOR;
  m += cuerpo;
  return m;
}

Resultado<std::size_t> escribir_mensaje(plataforma::Socket& conexion, std::string mensaje,
                                        std::chrono::milliseconds tiempo) {
  mensaje += FIN_MENSAJE;
  return escribir_trama(conexion, mensaje, tiempo);
}

Resultado<std::size_t> escribir_trama(plataforma::Socket& conexion, std::string_view trama,
                                      std::chrono::milliseconds tiempo) {
  if (auto w = conexion.escribir(trama, tiempo); !w) {
    conexion.cerrar_ambos();
    return falla(fmt::format("Escritura TCP fallida: {}", w.error()));
  }
  return trama.size();
}

Resultado<std::string> leer_mensaje(plataforma::Socket& conexion, std::size_t limite,
                                    std::chrono::milliseconds tiempo, const TomaMemoria& tomar) {
  using Reloj = std::chrono::steady_clock;
  constexpr std::size_t PRIMER_TROZO = std::size_t{16} << 10;
  constexpr std::size_t MAX_TROZO = std::size_t{1} << 20;
  auto fallar = [&](std::string texto) -> Resultado<std::string> {
    conexion.cerrar_ambos();
    return falla(std::move(texto));
  };
  std::vector<std::string> llenos;  // the pieces already full, in order
  std::string trozo;                // the piece being filled
  bool hay_trozo = false;
  std::size_t largo = 0;            // the message's bytes so far
  std::size_t siguiente = PRIMER_TROZO;
  std::optional<Reloj::time_point> hasta;  // set at the first byte: the whole message's deadline
  for (;;) {
    std::chrono::milliseconds espera = tiempo;
    if (hasta) {
      espera = std::chrono::duration_cast<std::chrono::milliseconds>(*hasta - Reloj::now());
      if (espera.count() <= 0) return fallar("Lectura TCP fallida: Tiempo agotado al leer");
    }
    if (!hay_trozo || trozo.size() == trozo.capacity()) {
      if (tomar && !tomar(siguiente)) return fallar("Lectura TCP fallida: memoria del servidor llena");
      if (hay_trozo) llenos.push_back(std::move(trozo));
      trozo = std::string();
      trozo.reserve(siguiente);
      hay_trozo = true;
      siguiente = std::min(siguiente * 2, MAX_TROZO);
    }
    // Never more than the limit plus the end byte: what lies beyond a
    // message is not ours to take.
    const std::size_t cabe = std::min(trozo.capacity() - trozo.size(), limite + 1 - std::min(limite, largo));
    const std::size_t antes = trozo.size();
    trozo.resize(antes + std::max<std::size_t>(cabe, 1));
    auto n = conexion.leer(trozo.data() + antes, std::max<std::size_t>(cabe, 1), espera);
    trozo.resize(antes + (n ? *n : 0));
    if (!n) return fallar(fmt::format("Lectura TCP fallida: {}", n.error()));
    if (*n == 0) {
      if (largo == 0) return fallar("Ya no se recibirá ningun mensaje");
      return fallar("Lectura TCP fallida: conexión cerrada antes del fin del mensaje");
    }
    if (!hasta) hasta = Reloj::now() + tiempo;
    const std::size_t fin = trozo.find(FIN_MENSAJE, antes);
    const std::size_t parte = fin == std::string::npos ? *n : fin - antes;
    if (largo + parte > limite)
      return fallar(fmt::format("Lectura TCP fallida: mensaje de más de {} bytes", limite));
    largo += parte;
    if (fin == std::string::npos) continue;
    trozo.resize(fin);  // bytes after the end byte are dropped with the reader
    if (llenos.empty()) return trozo;
    std::string mensaje;
    mensaje.reserve(largo + 1);  // room for the end byte of a reply built in it
    for (auto& l : llenos) {
      mensaje += l;
      std::string().swap(l);  // each piece goes once copied
    }
    mensaje += trozo;
    return mensaje;
  }
}

Resultado<Mensaje> separar_mensaje(std::string mensaje) {
  Mensaje m;
  const std::size_t tab = mensaje.find(SEPARADOR);
  if (tab == std::string::npos) {
    m.nombre = std::move(mensaje);
  } else {
    m.nombre.assign(mensaje, 0, tab);
    // The body stays in the message's own bytes: its TABs taken out, the
    // name and the first TAB moved off its front.
    mensaje.erase(std::remove(mensaje.begin() + static_cast<std::ptrdiff_t>(tab) + 1, mensaje.end(), SEPARADOR),
                  mensaje.end());
    mensaje.erase(0, tab + 1);
    m.cuerpo = std::move(mensaje);
  }
  if (auto e = librerias::utf8::primer_error(m.nombre))
    return falla(fmt::format("Error en mensaje rec VN: {}", *e));
  return m;
}

std::vector<std::string> partir_tramas(std::string_view bytes, std::string& resto) {
  std::vector<std::string> tramas;
  std::size_t inicio = 0;
  for (std::size_t fin; (fin = bytes.find(FIN_MENSAJE, inicio)) != std::string_view::npos; inicio = fin + 1)
    tramas.emplace_back(bytes.substr(inicio, fin - inicio));
  resto.assign(bytes.substr(inicio));
  return tramas;
}

}  // namespace librerias::vireon
