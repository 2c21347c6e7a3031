#include "librerias/vireon/mensaje.hpp"

#include <algorithm>
#include <array>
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
  if (auto w = conexion.escribir(mensaje, tiempo); !w) {
    conexion.cerrar_ambos();
    return falla(fmt::format("Escritura TCP fallida: {}", w.error()));
  }
  return mensaje.size();
}

Resultado<std::string> leer_mensaje(plataforma::Socket& conexion, std::size_t limite,
                                    std::chrono::milliseconds tiempo) {
  using Reloj = std::chrono::steady_clock;
  auto fallar = [&](std::string texto) -> Resultado<std::string> {
    conexion.cerrar_ambos();
    return falla(std::move(texto));
  };
  std::string mensaje;
  std::array<char, 8192> bloque{};
  std::optional<Reloj::time_point> hasta;  // set at the first byte: the whole message's deadline
  for (;;) {
    std::chrono::milliseconds espera = tiempo;
    if (hasta) {
      espera = std::chrono::duration_cast<std::chrono::milliseconds>(*hasta - Reloj::now());
      if (espera.count() <= 0) return fallar("Lectura TCP fallida: Tiempo agotado al leer");
    }
    // Never more than the limit plus the end byte: what lies beyond a
    // message is not ours to take.
    const std::size_t cabe = std::min(bloque.size(), limite + 1 - std::min(limite, mensaje.size()));
    auto n = conexion.leer(bloque.data(), std::max<std::size_t>(cabe, 1), espera);
    if (!n) return fallar(fmt::format("Lectura TCP fallida: {}", n.error()));
    if (*n == 0) {
      if (mensaje.empty()) return fallar("Ya no se recibirá ningun mensaje");
      return fallar("Lectura TCP fallida: conexión cerrada antes del fin del mensaje");
    }
    if (!hasta) hasta = Reloj::now() + tiempo;
    const std::string_view leido(bloque.data(), *n);
    const std::size_t fin = leido.find(FIN_MENSAJE);
    const std::string_view parte = fin == std::string_view::npos ? leido : leido.substr(0, fin);
    if (mensaje.size() + parte.size() > limite)
      return fallar(fmt::format("Lectura TCP fallida: mensaje de más de {} bytes", limite));
    mensaje.append(parte);
    if (fin != std::string_view::npos) return mensaje;
  }
}

Resultado<Mensaje> separar_mensaje(std::string mensaje) {
  Mensaje m;
  const std::size_t tab = mensaje.find(SEPARADOR);
  if (tab == std::string::npos) {
    m.nombre = std::move(mensaje);
  } else {
    m.nombre = mensaje.substr(0, tab);
    m.cuerpo.reserve(mensaje.size() - tab - 1);
    for (std::size_t i = tab + 1; i < mensaje.size(); ++i)
      if (mensaje[i] != SEPARADOR) m.cuerpo += mensaje[i];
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
