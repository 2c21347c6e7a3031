#include "basedatos/peticion_ws.hpp"

#include <fmt/format.h>

#include "modelo/pandora.hpp"
#include "modelo/registro.hpp"
#include "sistema/instalacion.hpp"

namespace basedatos {

Resultado<DestinoWs> destino_ws(const sistema::Contexto& ctx, std::optional<sincronizador::Encabezados> extra) {
  DestinoWs d;
  {
    auto pandora = sistema::pandora_configurada(ctx);
    if (!pandora) return falla(std::move(pandora.error()));
    const auto& p = **pandora;
    d.encabezados.insertar("Disp-Tip", std::string(modelo::nombre_variante(p.tipo_disp)));
    d.encabezados.insertar("Disp-Id", fmt::format("{}", p.id_disp));
    d.encabezados.insertar("Hll", p.hll);
    d.encabezados.insertar("Tkn", p.tkn);
    const std::uint32_t usuario = ctx.usuario->copia();
    d.encabezados.insertar("Usu", fmt::format("{}", usuario));
    if (extra)
      for (auto& [nombre, valor] : *extra) d.encabezados.insertar(nombre, std::move(valor));
    d.host = p.host;
  }
  return d;
}

std::string texto_respuesta(const RespuestaWs& respuesta) {
  auto texto = modelo::deserializar_txt<std::string>(respuesta.texto);
  if (texto) return std::move(*texto);
  return respuesta.texto;
}

}  // namespace basedatos
