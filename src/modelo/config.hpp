#pragma once
// The system configuration of the branch (`config::Configuracion`) with the
// options of the printed account ticket (`ConfiguracionTicket`), and the
// rules the rest of the system applies to them: the automatic end of day,
// the cash limit, what closing an account prints, the fingerprint login and
// the invoicing block of the ticket. Both records are fully defaulted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "librerias/decimal.hpp"
#include "librerias/resultado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/buscar_texto.hpp"
#include "modelo/registro.hpp"

namespace modelo::config {

struct ConfiguracionTicket {
  std::string logo;                         // picture in "data\p\tick\"; "" or "0": none
  std::string enca;                         // header text under the business lines
  std::string pie;                          // footer text
  bool ver_dir_cli = false;                 // carried and written back
  std::string dir_cntrb;                    // the taxpayer's fiscal address
  std::string dir_suc;                      // the branch's address
  std::string url_fact;                     // where customers ask for their invoice
  bool mostrar_leyenda_facturacion = false; // closed accounts carry the invoicing block
  bool mostrar_qr_facturacion = false;      // ... with its QR code
  bool mostrar_codigo_barras_id_c = false;  // a CODE93 barcode of the account id
  bool mostrar_notas = false;               // carried and written back
  bool mostrar_notas_cliente = false;       // the customer's notes are printed
  bool mostrar_unidad_de_medida = false;    // each line shows its unit of measure
  bool ocultar_impuestos = false;           // the taxes block is left out
  bool ocultar_razon_social = false;        // the legal-name line is left out
  friend bool operator==(const ConfiguracionTicket&, const ConfiguracionTicket&) = default;
};

inline auto descriptor_json(const ConfiguracionTicket*) {
  using modelo::con_defecto;
  using T = ConfiguracionTicket;
  return modelo::registro_por_defecto<T>(
      "ConfiguracionTicket", con_defecto("logo", &T::logo), con_defecto("enca", &T::enca),
      con_defecto("pie", &T::pie), con_defecto("ver_dir_cli", &T::ver_dir_cli),
      con_defecto("dir_cntrb", &T::dir_cntrb), con_defecto("dir_suc", &T::dir_suc),
      con_defecto("url_fact", &T::url_fact),
      con_defecto("mostrar_leyenda_facturacion", &T::mostrar_leyenda_facturacion),
      con_defecto("mostrar_qr_facturacion", &T::mostrar_qr_facturacion),
      con_defecto("mostrar_codigo_barras_id_c", &T::mostrar_codigo_barras_id_c),
      con_defecto("mostrar_notas", &T::mostrar_notas),
      con_defecto("mostrar_notas_cliente", &T::mostrar_notas_cliente),
      con_defecto("mostrar_unidad_de_medida", &T::mostrar_unidad_de_medida),
      con_defecto("ocultar_impuestos", &T::ocultar_impuestos),
      con_defecto("ocultar_razon_social", &T::ocultar_razon_social));
}

struct Configuracion {
  std::int32_t servidor_local = 0;         // terminal id of the branch's local server
  std::string servidor_local_hll;          // that terminal's installation code
  bool modo_qs = false;                    // the main menu offers counter sales
  bool modo_ts = false;                    // the main menu offers table service
  bool modo_rs = false;                    // carried and written back
  bool pantalla_completa = false;          // the window starts full screen
  bool fin_de_dia_auto = false;            // the local server closes the day by itself
  librerias::tiempo::Hora fin_de_dia_auto_hora;  // local time of that end of day
  std::string menu_predet;                 // key of the menu the account screen shows first
  std::int32_t num_impr_cerrar_cuenta = 0; // ticket copies printed on closing
  librerias::Decimal maximo_efectivo;      // cash limit of the open cut; 0: none
  bool usa_biometrico = false;             // the branch uses the fingerprint reader
  bool permitir_accesar_con_huella = false;  // fingerprint login (with usa_biometrico)
  bool alerta_appex = false;               // sound while app orders wait
  bool preg_impr_ticket_al_cerrar = false; // ask before printing on closing
  bool impr_tick_acept_appex = false;      // print on accepting an app order
  ConfiguracionTicket config_ticket;
  bool usa_separacion_comensales = false;  // copied into every new account
  bool usa_separacion_tiempos = false;     // copied into every new account
  friend bool operator==(const Configuracion&, const Configuracion&) = default;
};

inline auto descriptor_json(const Configuracion*) {
  using modelo::con_defecto;
  using T = Configuracion;
  return modelo::registro_por_defecto<T>(
      "Configuracion", con_defecto("servidor_local", &T::servidor_local),
      con_defecto("servidor_local_hll", &T::servidor_local_hll), con_defecto("modo_qs", &T::modo_qs),
      con_defecto("modo_ts", &T::modo_ts), con_defecto("modo_rs", &T::modo_rs),
      con_defecto("pantalla_completa", &T::pantalla_completa),
      con_defecto("fin_de_dia_auto", &T::fin_de_dia_auto),
      con_defecto("fin_de_dia_auto_hora", &T::fin_de_dia_auto_hora, modelo::hora_del_dia),
      con_defecto("menu_predet", &T::menu_predet),
      con_defecto("num_impr_cerrar_cuenta", &T::num_impr_cerrar_cuenta),
      con_defecto("maximo_efectivo", &T::maximo_efectivo),
      con_defecto("usa_biometrico", &T::usa_biometrico),
      con_defecto("permitir_accesar_con_huella", &T::permitir_accesar_con_huella),
      con_defecto("alerta_appex", &T::alerta_appex),
      con_defecto("preg_impr_ticket_al_cerrar", &T::preg_impr_ticket_al_cerrar),
      con_defecto("impr_tick_acept_appex", &T::impr_tick_acept_appex),
      con_defecto("config_ticket", &T::config_ticket),
      con_defecto("usa_separacion_comensales", &T::usa_separacion_comensales),
      con_defecto("usa_separacion_tiempos", &T::usa_separacion_tiempos));
}

/// The error of a deadline beyond the last representable date.
inline constexpr std::string_view DESBORDAMIENTO_FIN_DE_DIA =
    "Desbordamiento en el cálculo de la fecha limite de fin de dia automático";

/// The deadline of the automatic end of day: the day after the business
/// date, at the configured local time.
Resultado<librerias::tiempo::FechaHora> limite_fin_de_dia_auto(const librerias::tiempo::Fecha& dob,
                                                               const librerias::tiempo::Hora& hora);

/// Whether this pass of the day routine runs the end of day: only on the
/// local server, only with the automatic end of day on, once the local time
/// is at or after the deadline.
Resultado<bool> toca_fin_de_dia_auto(const Configuracion& config, bool es_servidor_local,
                                     const librerias::tiempo::Fecha& dob,
                                     const librerias::tiempo::FechaHora& ahora);

/// Whether a cash payment or a manual cash entry is refused for the cash
/// limit `maximo` (text 386): a limit above 0.01 that the cash the open cut
/// already holds exceeds (0.01 or less is no limit).
bool efectivo_excedido(const librerias::Decimal& maximo, const librerias::Decimal& efectivo);

/// What closing an account prints.
struct ImpresionAlCerrar {
  bool preguntar = false;     // ask "¿Desea imprimir el ticket?" first
  std::int32_t copias = 0;    // otherwise print this many (0: nothing)
  friend bool operator==(const ImpresionAlCerrar&, const ImpresionAlCerrar&) = default;
};
/// The question is asked only when the configuration asks for it and this
/// terminal has a default printer (`impresora_predet`); otherwise
/// `num_impr_cerrar_cuenta` copies are printed when it is above 0.
ImpresionAlCerrar impresion_al_cerrar(const Configuracion& config, bool impresora_predet);

/// Whether the login screen offers the fingerprint login.
bool ofrece_huella(const Configuracion& config);

/// The ticket's logo file name, or none for an empty name or "0".
std::optional<std::string> logo_ticket(const ConfiguracionTicket& ticket);

/// The invoicing block of a closed account's ticket.
struct BloqueFacturacion {
  std::string encabezado_qr;      // text 168, above the QR; empty without it
  std::optional<std::string> qr;  // the QR's content: url_fact, "/" and the account id
  std::string linea;              // text 169 or 170 followed by ":"
  std::string url;                // url_fact on a line of its own
  friend bool operator==(const BloqueFacturacion&, const BloqueFacturacion&) = default;
};

/// The block for an account, or none when it is open or the ticket options
/// ask for no block.
std::optional<BloqueFacturacion> bloque_facturacion(const ConfiguracionTicket& ticket, bool cerrada,
                                                    std::string_view id_cuenta,
                                                    const BuscarTexto& texto);

}  // namespace modelo::config

// Their JSON reader and writer are compiled once, in config.cpp.
QUOVI_JSON_EXTERNO(modelo::config::ConfiguracionTicket)
QUOVI_JSON_EXTERNO(modelo::config::Configuracion)
