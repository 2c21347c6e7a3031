/*
 * Joins address, headers and body into one POST, hands it to `http::intercambiar` and turns the
 * outcome into success or a single text. The payload does not pass through the return value:
 * `leer_contenido` keeps it, and success says only that this reader accepted the body. The order
 * of the checks decides which text wins when several would apply.
 */
#include "sincronizador/cliente_ws.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "librerias/utf8.hpp"

namespace sincronizador {

std::string direccion_ws(std::string_view base, std::string_view id) {
  std::string d;
  d.reserve(base.size() + 1 + id.size());
  d.append(base).append("/").append(id);
  return d;
}

Resultado<void> enviar_ws_crudo(std::string_view base, std::string_view id, Encabezados encabezados,
                                Resultado<std::string> cuerpo_json, std::uint64_t tiempo_seg,
                                const LectorContenido& leer_contenido, const LectorError& leer_error) {
  http::Peticion p;
  p.url = direccion_ws(base, id);
  if (!cuerpo_json) return falla(std::move(cuerpo_json.error()));
  p.metodo = "POST";
  p.cuerpo = std::move(*cuerpo_json);
  p.tiempo_seg = tiempo_seg;
  p.leer_cuerpo_fallido = true;
  p.describir_direccion = false;
  p.tipo_contenido = std::string(TIPO_JSON);
  // A caller's Content-Type replaces the built-in one. Other names are merged without regard to
  // case: "X-A: 1" then "x-a: 2" leaves one header, "X-A: 2".
  for (auto& [nombre, valor] : encabezados) {
    if (librerias::utf8::iguales_sin_caso(nombre, "Content-Type")) {
      p.tipo_contenido = std::move(valor);
      continue;
    }
    auto igual = std::find_if(p.encabezados.begin(), p.encabezados.end(),
                              [&](const auto& e) { return librerias::utf8::iguales_sin_caso(e.first, nombre); });
    if (igual != p.encabezados.end())
      igual->second = std::move(valor);
    else
      p.encabezados.emplace_back(std::move(nombre), std::move(valor));
  }
  encabezados = Encabezados{};

  auto r = http::intercambiar(std::move(p));
  if (!r) {
    if (r.error().tipo == http::TipoFalla::conexion) return falla("Error de conexión (Es)");
    return falla(fmt::format("Error en \"{}\": {}", id, r.error().descripcion));
  }
  // Checked before the status, so both readers get only valid UTF-8.
  if (auto mal = librerias::utf8::primer_error(r->cuerpo))
    return falla(fmt::format("Respuesta \"{}\" no esta en UTF-8, {}", id, *mal));
  if (r->estado >= 200 && r->estado <= 299) {
    auto leido = leer_contenido(r->cuerpo);
    if (!leido)
      return falla(fmt::format("Formato del cuerpo WS recibido incorrecto en \"{}\", {}", id, leido.error()));
    return {};
  }
  // A body that is no envelope is not reported as such; the status line below stands in for it.
  if (auto error = leer_error(r->cuerpo)) return falla(std::move(*error));
  return falla(fmt::format("Respuesta HTTP {} {} en \"{}\"", r->estado, r->razon, id));
}

}  // namespace sincronizador
