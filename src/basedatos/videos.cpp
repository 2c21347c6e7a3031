#include "basedatos/videos.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>

namespace basedatos::videos {

std::vector<std::string> refrescar(OrdenesVid& ordenes, const ordenes::VersionesOrdenes& versiones,
                                   const std::function<Resultado<OrdenVid>(const std::string&)>& pedir_detalle) {
  std::vector<std::string> errores;
  for (auto& [clave, o] : ordenes) o.borrar = true;
  for (const auto& [clave, version] : versiones) {
    OrdenVid* tenida = ordenes.buscar(clave);
    if (tenida) {
      tenida->borrar = false;
      if (tenida->version == 0 || tenida->version == version) continue;
    }
    auto r = pedir_detalle(clave);
    if (!r) {
      errores.push_back(fmt::format("{}: {}", clave, r.error()));
      continue;
    }
    r->borrar = false;
    ordenes.insertar(clave, std::move(*r));
  }
  bool hay_que_borrar = false;
  for (const auto& [clave, o] : ordenes) hay_que_borrar = hay_que_borrar || o.borrar;
  if (hay_que_borrar) {
    OrdenesVid quedan;
    quedan.reserve(ordenes.size());
    for (auto& [clave, o] : ordenes)
      if (!o.borrar) quedan.insertar(clave, std::move(o));
    ordenes = std::move(quedan);
  }
  return errores;
}

void terminar(OrdenVid& orden, const FechaHora& reloj_servidor) {
  if (!orden.o.cierre) orden.o.cierre = reloj_servidor;
  orden.version = 0;
}

std::int64_t minutos_espera(const ordenes::Orden& orden, const FechaHora& ahora) {
  const FechaHora desde{orden.registro.fecha, orden.registro.hora};
  const FechaHora& hasta = orden.cierre ? *orden.cierre : ahora;
  const auto espera = librerias::tiempo::duracion_entre(desde, hasta);
  const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(espera).count();
  return segundos / 60;
}

NivelAlerta nivel_alerta(const TiemposParaColor& tiempos, std::int64_t minutos) {
  if (minutos < tiempos.limit1) return NivelAlerta::ninguna;
  if (minutos < tiempos.limit2) return NivelAlerta::nivel1;
  if (minutos < tiempos.limit3) return NivelAlerta::nivel2;
  return NivelAlerta::nivel3;
}

namespace {

/// Adds `a` × `b` to the chosen count of the first counter of `id_art`.
/// A product or sum beyond the decimal range adds nothing.
void contar(std::vector<ContaArt>& contadores, std::int32_t id_art, const Decimal& a, const Decimal& b,
            bool terminada) {
  for (auto& c : contadores) {
    if (c.id_art != id_art) continue;
    auto producto = a.multiplicar(b);
    if (!producto) return;
    Decimal& cuenta = terminada ? c.terminado : c.pendiente;
    auto suma = cuenta.sumar(*producto);
    if (suma) cuenta = *suma;
    return;
  }
}

void contar_subs(std::vector<ContaArt>& contadores, const std::vector<ordenes::SubArtGrup>& subs,
                 const Decimal& mult, bool terminada) {
  for (const auto& s : subs) {
    contar(contadores, s.id_art, mult, s.cant, terminada);
    contar_subs(contadores, s.sub_partidas, mult, terminada);
  }
}

}  // namespace

void recontar(std::vector<ContaArt>& contadores, const OrdenesVid& ordenes) {
  for (auto& c : contadores) {
    c.pendiente = Decimal();
    c.terminado = Decimal();
  }
  if (contadores.empty()) return;
  for (const auto& [clave, ov] : ordenes) {
    const bool terminada = ov.o.cierre.has_value();
    for (const auto& linea : ov.o.partidas) {
      if (!linea.activo) continue;
      contar(contadores, linea.id_art, linea.mult, linea.cant, terminada);
      contar_subs(contadores, linea.sub_partidas, linea.mult, terminada);
    }
  }
}

}  // namespace basedatos::videos

// The JSON reader and writer of the records of videos.hpp.
QUOVI_JSON_INSTANCIA(basedatos::videos::TiemposParaColor)
QUOVI_JSON_INSTANCIA(basedatos::videos::ContaArt)
QUOVI_JSON_INSTANCIA(basedatos::videos::Video)
