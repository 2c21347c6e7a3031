/*
 * Answers three fingerprint endpoints from a table of people held in memory. `instalar` binds each
 * endpoint to `responder`, which records the body, then tries the scripted refusal, the scripted
 * payload and at last the table. Lookup and save share one path: both parse the body and find the
 * person, the save edits one finger, and both end in `info_json`. People have to be added with
 * `poner_persona` first, since a save never creates one. One mutex guards the table, the script
 * and the recorded bodies.
 */
#include "nube_local/huellas.hpp"

#include <fmt/format.h>

#include "modelo/registro.hpp"
#include "nube_local/roles.hpp"

namespace nube_local {

/// A registration body as the terminal sends it.
struct CuerpoHuellaLocal {
  std::string modo;
  std::string id;
  std::optional<std::int32_t> dedo;
  std::optional<std::string> plantilla;
};
inline auto descriptor_json(const CuerpoHuellaLocal*) {
  return modelo::registro<CuerpoHuellaLocal>("CuerpoHuellaLocal", modelo::requerido("modo", &CuerpoHuellaLocal::modo),
                                             modelo::requerido("id", &CuerpoHuellaLocal::id),
                                             modelo::opcional("dedo", &CuerpoHuellaLocal::dedo),
                                             modelo::opcional("plantilla", &CuerpoHuellaLocal::plantilla));
}

}  // namespace nube_local

QUOVI_JSON_EXTERNO(nube_local::CuerpoHuellaLocal)
QUOVI_JSON_INSTANCIA(nube_local::CuerpoHuellaLocal)

namespace nube_local {

// The handlers hold a plain `this`, so this object has to outlive the serving of requests by
// `nube`.
void HuellasLocal::instalar(NubeLocal& nube) {
  using sincronizador::PuntoNube;
  for (PuntoNube rol : {PuntoNube::asistencia_huella, PuntoNube::buscar_registro_huella,
                        PuntoNube::guardar_registro_huella})
    nube.rol(ruta_punto(rol), [this, rol](const Peticion& p) { return responder(rol, p); });
}

void HuellasLocal::poner_persona(std::string modo, std::string id, std::string nombre, std::vector<int> dedos) {
  std::lock_guard<std::mutex> g(mutex_);
  Persona p{std::move(nombre), {}};
  // The template is made up from the finger number: finger 3 gets "plantilla-3".
  for (int d : dedos) p.plantillas[d] = "plantilla-" + std::to_string(d);
  personas_[{std::move(modo), std::move(id)}] = std::move(p);
}

std::vector<std::string> HuellasLocal::cuerpos(sincronizador::PuntoNube rol) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = cuerpos_.find(rol);
  return it == cuerpos_.end() ? std::vector<std::string>{} : it->second;
}

std::optional<std::string> HuellasLocal::plantilla(const std::string& modo, const std::string& id, int dedo) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = personas_.find({modo, id});
  if (it == personas_.end()) return std::nullopt;
  auto d = it->second.plantillas.find(dedo);
  if (d == it->second.plantillas.end()) return std::nullopt;
  return d->second;
}

std::string HuellasLocal::info_json(const std::string& id, const Persona& persona) const {
  std::string dedos;
  // Fingers 1 to 10 are written whether captured or not, so a person with only finger 2 gives
  // "1":false,"2":true and false up to "10".
  for (int d = 1; d <= 10; ++d)
    dedos += fmt::format("{}\"{}\":{}", d == 1 ? "" : ",", d, persona.plantillas.contains(d) ? "true" : "false");
  // The id goes out as a JSON number, so "007" becomes 7 and an empty id 0. `stoll` throws on text
  // such as "abc"; `responder` turns that into a refusal.
  const std::string numero = id.empty() ? "0" : std::to_string(std::stoll(id));
  return fmt::format(R"({{"id":{},"nombre":{},"huellas_capt":{{{}}}}})", numero, cadena_json(persona.nombre), dedos);
}

Respuesta HuellasLocal::responder(sincronizador::PuntoNube rol, const Peticion& p) {
  using sincronizador::PuntoNube;
  std::lock_guard<std::mutex> g(mutex_);
  cuerpos_[rol].push_back(p.cuerpo);
  auto con_demora = [&](Respuesta r) {
    r.demora = guion_.demora;
    return r;
  };
  // A refusal wins over a scripted payload when a role has both, and neither reads the body or
  // touches the people.
  if (auto it = guion_.rechazos.find(rol); it != guion_.rechazos.end())
    return con_demora(sobre(false, it->second, "\"\"", 400));
  if (auto it = guion_.contenidos.find(rol); it != guion_.contenidos.end())
    return con_demora(sobre(true, "", it->second));
  if (rol == PuntoNube::asistencia_huella) return con_demora(sobre(true, "", "\"Asistencia registrada\""));
  auto c = modelo::deserializar_txt<CuerpoHuellaLocal>(p.cuerpo);
  if (!c) return con_demora(sobre(false, "Cuerpo no válido: " + c.error(), "\"\"", 400));
  auto it = personas_.find({c->modo, c->id});
  if (it == personas_.end()) return con_demora(sobre(false, "No encontrado", "\"\"", 400));
  if (rol == PuntoNube::guardar_registro_huella) {
    if (!c->dedo || !c->plantilla) return con_demora(sobre(false, "Faltan dedo o plantilla", "\"\"", 400));
    // An empty template deletes the finger, while an absent one was refused above.
    if (c->plantilla->empty()) it->second.plantillas.erase(*c->dedo);
    else it->second.plantillas[*c->dedo] = *c->plantilla;
  }
  try {
    return con_demora(sobre(true, "", info_json(c->id, it->second)));
  } catch (const std::exception&) {
    return con_demora(sobre(false, "Id no numérico", "\"\"", 400));
  }
}

}  // namespace nube_local
