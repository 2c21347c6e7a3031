// Dates, times of day and date-times carried as text: JSON strings parsed
// and written by the shared date/time module.
#include "librerias/tiempo.hpp"
#include "modelo/valores.hpp"

namespace modelo {

namespace tiempo = librerias::tiempo;

bool Json<tiempo::Fecha>::leer(Lector& l, tiempo::Fecha& v) {
  std::string_view t;
  if (!l.leer_texto_vista(t, "a formatted date string")) return false;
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
  auto r = tiempo::leer_hora(t);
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
  e.caracter('"');
  tiempo::escribir_fecha_hora(v, e.salida());
  e.caracter('"');
}

}  // namespace modelo
