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
    // The user id is a signed 32-bit number held in an unsigned part: it
    // goes out in decimal with its sign, as "Disp-Id" does.
    const auto usuario = static_cast<std::int32_t>(ctx.usuario->copia());
    d.encabezados.insertar("Usu", fmt::format("{}", usuario));
    if (extra)
      for (auto& [nombre, valor] : *extra) d.encabezados.insertar(nombre, std::move(valor));
    d.host = p.host;
  }
  return d;
}

}  // namespace basedatos
