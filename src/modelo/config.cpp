/*
 * Applies the branch configuration to concrete decisions: when the day closes by itself, when cash
 * exceeds its limit, and what a closing account prints. The functions keep no changing state; the
 * caller supplies the business date, current time, cash held and text lookup. Date failures come
 * back as an error result, which toca_fin_de_dia_auto passes on from limite_fin_de_dia_auto.
 */
#include "modelo/config.hpp"

#include <fmt/format.h>

namespace modelo::config {

using librerias::tiempo::Fecha;
using librerias::tiempo::FechaHora;
using librerias::tiempo::Hora;

Resultado<FechaHora> limite_fin_de_dia_auto(const Fecha& dob, const Hora& hora) {
  if (!librerias::tiempo::fecha_valida(dob)) return falla(std::string(DESBORDAMIENTO_FIN_DE_DIA));
  const Fecha siguiente = librerias::tiempo::sumar_dias(dob, 1);
  // The day after the last representable date saturates back onto it.
  if (siguiente <= dob || siguiente.anio > librerias::tiempo::ANIO_MAX)
    return falla(std::string(DESBORDAMIENTO_FIN_DE_DIA));
  // A business date of 2025-01-31 with 04:00 gives 2025-02-01 04:00.
  return FechaHora{siguiente, hora};
}

Resultado<bool> toca_fin_de_dia_auto(const Configuracion& config, bool es_servidor_local,
                                     const Fecha& dob, const FechaHora& ahora) {
  // Leaves before the date is examined, so an invalid `dob` is an error only where the automatic
  // end of day applies.
  if (!es_servidor_local || !config.fin_de_dia_auto) return false;
  auto limite = limite_fin_de_dia_auto(dob, config.fin_de_dia_auto_hora);
  if (!limite) return falla(std::move(limite.error()));
  return ahora >= *limite;
}

bool efectivo_excedido(const librerias::Decimal& maximo, const librerias::Decimal& efectivo) {
  static const librerias::Decimal sin_limite = *librerias::Decimal::desde_partes(1, 2, false);  // 0.01
  // Strictly above: with a limit of 500, holding 500 is accepted and 500.01 is exceeded.
  return maximo > sin_limite && efectivo > maximo;
}

ImpresionAlCerrar impresion_al_cerrar(const Configuracion& config, bool impresora_predet) {
  if (config.preg_impr_ticket_al_cerrar && impresora_predet) return {true, 0};
  // A negative count becomes 0 copies. Without a default printer the question is dropped, but the
  // configured copies remain.
  return {false, config.num_impr_cerrar_cuenta > 0 ? config.num_impr_cerrar_cuenta : 0};
}

bool ofrece_huella(const Configuracion& config) {
  return config.usa_biometrico && config.permitir_accesar_con_huella;
}

std::optional<std::string> logo_ticket(const ConfiguracionTicket& ticket) {
  if (ticket.logo.empty() || ticket.logo == "0") return std::nullopt;
  return ticket.logo;
}

std::optional<BloqueFacturacion> bloque_facturacion(const ConfiguracionTicket& ticket, bool cerrada,
                                                    std::string_view id_cuenta,
                                                    const BuscarTexto& texto) {
  if (!cerrada || !(ticket.mostrar_leyenda_facturacion || ticket.mostrar_qr_facturacion))
    return std::nullopt;
  BloqueFacturacion b;
  // The QR option wins when both are on: texts 168 and 169 are used, and 170 only for the legend
  // alone.
  if (ticket.mostrar_qr_facturacion) {
    b.encabezado_qr = std::string(texto(168));
    b.qr = fmt::format("{}/{}", ticket.url_fact, id_cuenta);
    b.linea = fmt::format("{}:", texto(169));
  } else {
    b.linea = fmt::format("{}:", texto(170));
  }
  b.url = ticket.url_fact;
  return b;
}

}  // namespace modelo::config

// The JSON reader and writer of the records of config.hpp.
QUOVI_JSON_INSTANCIA(modelo::config::ConfiguracionTicket)
QUOVI_JSON_INSTANCIA(modelo::config::Configuracion)
