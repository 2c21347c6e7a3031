// The account ticket's print job: one copy after another on the default
// printer, each within the user's print limit, counted in the account
// before it is laid out, then saved and audited, or uncounted again when
// it did not reach the printer.
#include <fmt/format.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/pandora.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta::impresion {

namespace {

/// Clears the held account's printing mark however the job ends.
struct LiberarMarca {
  const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta;
  ~LiberarMarca() {
    try {
      cuenta->bloquear()->imprimiendo = false;
    } catch (...) {
    }
  }
};

void rojo(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), mensajes::kVidaCorta, *ctx.reloj);
}

}  // namespace

void lanzar_impresion_cuenta(const sistema::Contexto& ctx, sistema::Parte<basedatos::cuentas::Cuenta> cuenta,
                             std::int32_t copias) {
  if (copias <= 0 || !cuenta) return;
  {
    auto c = cuenta->bloquear();
    if (c->imprimiendo) return;
    c->imprimiendo = true;
  }
  const bool iniciado = librerias::impresion_escpos::lanzar_hilo(
      ctx, [cuenta, copias](const sistema::Contexto& clon) { hilo_impresion_cuenta(clon, cuenta, copias); });
  if (!iniciado) cuenta->bloquear()->imprimiendo = false;
}

void hilo_impresion_cuenta(const sistema::Contexto& ctx, const sistema::Parte<basedatos::cuentas::Cuenta>& cuenta,
                           std::int32_t copias) {
  LiberarMarca liberar{cuenta};
  for (std::int32_t i = 0; i < copias; ++i) {
    auto doc = librerias::impresion_escpos::nueva_impresion_predet(ctx, true);
    if (!doc) return;
    const std::int32_t limite = sistema::permiso_entero(ctx, "v.impr_lim");
    if (limite != 0) {
      bool alcanzado = false;
      {
        auto c = cuenta->bloquear();
        alcanzado = c->num_impr >= static_cast<std::uint32_t>(limite);
      }
      if (alcanzado) {
        rojo(ctx, std::string(sistema::texto(ctx, 213)));
        return;
      }
    }
    basedatos::cuentas::Cuenta copia;
    std::uint32_t puesto = 0;
    {
      auto c = cuenta->bloquear();
      puesto = ++c->num_impr;
      copia = *c;
    }
    auto identidad = ctx.sistema.identidad->copia();
    auto config = ctx.sistema.configuracion->bloquear()->config_ticket;
    const modelo::Pais pais = ctx.pandora->bloquear()->pais;
    TicketCuenta t{std::move(*doc), std::move(copia), sistema::clonar_contexto(ctx), std::move(identidad),
                   std::move(config), {}, {}, pais};
    const auto r = imprimir_cuenta(std::move(t));
    std::vector<std::string> fallas;
    {
      auto c = cuenta->bloquear();
      if (r && *r == Entrega::Enviado) {
        if (auto g = basedatos::cuentas::guardar_cuenta(ctx, *c); !g) fallas.push_back(g.error());
        const std::string detalle =
            fmt::format("{}, {}, No. {}", sistema::texto(ctx, 27), c->id, c->num_impr);
        if (auto l = sistema::registrar_log(ctx, modelo::EventoLog::Cuenta, detalle); !l) fallas.push_back(l.error());
      } else if (c->num_impr == puesto && puesto > 0) {
        --c->num_impr;  // a pull may have replaced the account meanwhile: only our own count goes back
      }
    }
    if (!r) rojo(ctx, r.error());
    for (const auto& f : fallas) librerias::impresion_escpos::avisar_falla_almacen(ctx, f);
  }
}

}  // namespace paneles::ventas::cuenta::impresion
