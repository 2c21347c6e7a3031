#include "sistema/fin_de_dia.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <utility>

#include "basedatos/fines_de_dia.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/enums.hpp"
#include "modelo/vars.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/ids.hpp"
#include "sistema/textos.hpp"

namespace sistema {

namespace {

inline constexpr std::uint32_t TEXTO_FIN_DE_DIA_CORRECTO = 181;

/// One whole line on standard output, written at once.
void linea(std::string_view texto) {
  std::fputs(fmt::format("{}\n", texto).c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

Resultado<void> fin_de_dia(const Contexto& ctx) {
  using librerias::tiempo::texto_fecha;
  linea("EJECUTANDO FIN DE DÍA...");

  librerias::tiempo::Fecha anterior;
  librerias::tiempo::Fecha nueva;
  bool dia_fijado = false;  // the day that ends was a business day
  {
    auto vars = ctx.sistema.vars->bloquear();
    nueva = librerias::tiempo::ahora_local(*ctx.reloj).fecha;
    linea(fmt::format("    DOB ACTUAL: {}", texto_fecha(vars->dob)));
    linea(fmt::format("    DOB NUEVO: {}", texto_fecha(nueva)));
    // Only forward: the same day, or a clock set back, changes nothing.
    if (!(vars->dob < nueva)) {
      linea("    FIN DE DÍA EN TIEMPO ACTUAL");
      return {};
    }
    anterior = vars->dob;
    dia_fijado = modelo::vars::dob_fijado(*vars);
    const modelo::vars::VarsLocal antes = *vars;
    cerrar_cortes_abiertos(ctx);
    modelo::vars::fin_de_dia(*vars, nueva);
    if (auto guardado = guardar_vars(ctx, *vars); !guardado) {
      // Nothing of the new day stays in memory: a retry runs it all again.
      *vars = antes;
      return falla(std::move(guardado.error()));
    }
  }

  // Best effort: the day has moved whether or not the entry is recorded.
  (void)registrar_log(ctx, modelo::EventoLog::FinDeDia,
                      basedatos::fines_de_dia::detalle_fin_de_dia(anterior, nueva));

  // The first end of day of an installation closes no business day, and
  // leaves no record.
  if (dia_fijado) {
    auto id = nuevo_id(ctx);
    if (!id) return falla(std::move(id.error()));
    const auto registro = basedatos::fines_de_dia::nuevo_fin_de_dia(std::move(*id), anterior,
                                                                     librerias::tiempo::ahora_local(*ctx.reloj));
    if (registro) {
      if (auto r = guardar_fin_de_dia(ctx, *registro); !r) return r;
      mensajes::agregar_str(*ctx.mensajes, mensajes::kVerde, texto(ctx, TEXTO_FIN_DE_DIA_CORRECTO),
                            mensajes::kVidaLarga, *ctx.reloj);
    }
  }

  linea("    FIN DE DÍA CORRECTO");
  return {};
}

}  // namespace sistema
