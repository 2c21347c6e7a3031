// Dates, times of day and date-times carried as text: JSON strings parsed
// and written by the shared date/time module.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "librerias/tiempo.hpp"
#include "modelo/valores.hpp"

namespace modelo {

namespace tiempo = librerias::tiempo;

namespace {
bool digitos_en(std::string_view t, std::size_t desde, std::size_t hasta) {
  for (std::size_t i = desde; i < hasta; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}
unsigned dos_digitos(std::string_view t, std::size_t i) {
  return static_cast<unsigned>(t[i] - '0') * 10 + static_cast<unsigned>(t[i + 1] - '0');
}

/// The form every stored date has, "YYYY-MM-DD", when it names a real
/// day: what the general reader gives for it. False leaves anything else
/// (and every error) to the general reader.
bool fecha_comun(std::string_view t, tiempo::Fecha& v) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !digitos_en(t, 0, 4) || !digitos_en(t, 5, 7) ||
      !digitos_en(t, 8, 10))
    return false;
  tiempo::Fecha f;
  f.anio = static_cast<std::int32_t>(dos_digitos(t, 0) * 100 + dos_digitos(t, 2));
  f.mes = static_cast<std::uint8_t>(dos_digitos(t, 5));
  f.dia = static_cast<std::uint8_t>(dos_digitos(t, 8));
  if (!tiempo::fecha_valida(f)) return false;
  v = f;
  return true;
}

/// The form every stored time has, "HH:MM:SS" with up to nine digits of
/// fraction after a ".", in range: what the general reader gives for it.
bool hora_comun(std::string_view t, tiempo::Hora& v) {
  if (t.size() < 8 || t.size() == 9 || t.size() > 18 || t[2] != ':' || t[5] != ':' || !digitos_en(t, 0, 2) ||
      !digitos_en(t, 3, 5) || !digitos_en(t, 6, 8))
    return false;
  tiempo::Hora h{static_cast<std::uint8_t>(dos_digitos(t, 0)), static_cast<std::uint8_t>(dos_digitos(t, 3)),
                 static_cast<std::uint8_t>(dos_digitos(t, 6)), 0};
  if (!tiempo::hora_valida(h)) return false;
  if (t.size() > 8) {
    if (t[8] != '.' || !digitos_en(t, 9, t.size())) return false;
    for (std::size_t i = 9; i < 18; ++i)
      h.nano = h.nano * 10 + (i < t.size() ? static_cast<std::uint32_t>(t[i] - '0') : 0);
  }
  v = h;
  return true;
}
}  // namespace

bool Json<tiempo::Fecha>::leer(Lector& l, tiempo::Fecha& v) {
  std::string_view t;
  if (!l.leer_texto_vista(t, "a formatted date string")) return false;
  if (fecha_comun(t, v)) return true;
  auto r = tiempo::leer_fecha(t);
  if (!r) return l.error_en_ultimo(std::move(r.error()));
  v = *r;
  return true;
}

void Json<tiempo::Fecha>::escribir(Escritor& e, const tiempo::Fecha& v) {
  e.caracter('"');
  tiempo::escribir_fecha(v, e.salida());
  e.caracter('"');
}

bool Json<tiempo::Hora>::leer(Lector& l, tiempo::Hora& v) {
  std::string_view t;
  if (!l.leer_texto_vista(t, "a formatted time string")) return false;
  if (hora_comun(t, v)) return true;
  auto r = tiempo::leer_hora(t);
  if (!r) return l.error_en_ultimo(std::move(r.error()));
  v = *r;
  return true;
}

bool HoraDelDia::leer(Lector& l, tiempo::Hora& v) {
  std::string_view t;
  if (!l.leer_texto_vista(t, "a formatted time string")) return false;
  auto r = tiempo::leer_hora_del_dia(t);
  if (!r) return l.error_en_ultimo(std::move(r.error()));
  v = *r;
  return true;
}

void Json<tiempo::Hora>::escribir(Escritor& e, const tiempo::Hora& v) {
  e.caracter('"');
  tiempo::escribir_hora(v, e.salida());
  e.caracter('"');
}

bool Json<tiempo::FechaHora>::leer(Lector& l, tiempo::FechaHora& v) {
  std::string_view t;
  if (!l.leer_texto_vista(t, "a string")) return false;
  auto r = tiempo::fecha_hora_de_texto(t);
  if (!r) return l.error_en_ultimo(std::move(r.error()));
  v = *r;
  return true;
}

void Json<tiempo::FechaHora>::escribir(Escritor& e, const tiempo::FechaHora& v) {
  tiempo::fecha_hora_a_texto(v, e.salida());
}

}  // namespace modelo
