#pragma once
// The interface settings of one device (`interfaz::Configuracion`), with the
// link to its default printer (`InfoImpresora`) and the keypad mapping of a
// kitchen display (`MapeoTeclado`); the table of every terminal's settings;
// and the pure steps of applying and changing them.
//
// Two sets of values exist side by side: the defaults of missing keys
// (false, 0.0, 0.0 ...) and the initial configuration a device uses before
// any has been read (`configuracion_inicial`: no keyboard dialogs, zoom 1.0,
// scroll bars 12.0). A zoom that cannot be used (0, negative, not finite)
// is applied as 1.0.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"

namespace modelo::interfaz {

/// How a device reaches a printer. Every key is required.
struct InfoImpresora {
  MetodoCom metodo_com = MetodoCom::RsTcpIp;
  std::string direccion;           // MAC, IPv4 address or spooler printer name
  std::uint32_t ancho_puntos = 0;  // paper width in printer dots
  friend bool operator==(const InfoImpresora&, const InfoImpresora&) = default;
};

inline auto descriptor_json(const InfoImpresora*) {
  return modelo::registro<InfoImpresora>(
      "InfoImpresora", modelo::requerido("metodo_com", &InfoImpresora::metodo_com),
      modelo::requerido("direccion", &InfoImpresora::direccion),
      modelo::requerido("ancho_puntos", &InfoImpresora::ancho_puntos));
}

/// The texts a kitchen display's keypad keys produce.
struct MapeoTeclado {
  std::string num1 = "1";  // num1..num9 finish the pending card with that number
  std::string num2 = "2";
  std::string num3 = "3";
  std::string num4 = "4";
  std::string num5 = "5";
  std::string num6 = "6";
  std::string num7 = "7";
  std::string num8 = "8";
  std::string num9 = "9";
  std::string nav_izq = "/";      // scroll the cards one width towards the start
  std::string nav_der = "*";      // ... towards the end
  std::string cambio_modo = "-";  // no action
  friend bool operator==(const MapeoTeclado&, const MapeoTeclado&) = default;
};

inline auto descriptor_json(const MapeoTeclado*) {
  using modelo::con_defecto;
  using T = MapeoTeclado;
  return modelo::registro_por_defecto<T>(
      "MapeoTeclado", con_defecto("num1", &T::num1), con_defecto("num2", &T::num2),
      con_defecto("num3", &T::num3), con_defecto("num4", &T::num4), con_defecto("num5", &T::num5),
      con_defecto("num6", &T::num6), con_defecto("num7", &T::num7), con_defecto("num8", &T::num8),
      con_defecto("num9", &T::num9), con_defecto("nav_izq", &T::nav_izq),
      con_defecto("nav_der", &T::nav_der), con_defecto("cambio_modo", &T::cambio_modo));
}

struct Configuracion {
  bool sin_teclado = false;          // true: fields are edited in place, no keyboard dialog
  float factoraje_zoom = 0.0f;       // zoom of the whole interface
  bool pantalla_resistiva = false;   // solid scroll bars, no drag scrolling
  float ancho_barra_scroll = 0.0f;   // scroll-bar width while pantalla_resistiva
  std::optional<InfoImpresora> impresora_predet;  // this device's default printer
  MapeoTeclado mapeo_teclado_kds;
  bool aplicada = false;             // the interface applied it; never in JSON
  friend bool operator==(const Configuracion&, const Configuracion&) = default;
};

inline auto descriptor_json(const Configuracion*) {
  using modelo::con_defecto;
  using T = Configuracion;
  return modelo::registro_por_defecto<T>(
      "Configuracion", con_defecto("sin_teclado", &T::sin_teclado),
      con_defecto("factoraje_zoom", &T::factoraje_zoom),
      con_defecto("pantalla_resistiva", &T::pantalla_resistiva),
      con_defecto("ancho_barra_scroll", &T::ancho_barra_scroll),
      con_defecto("impresora_predet", &T::impresora_predet),
      con_defecto("mapeo_teclado_kds", &T::mapeo_teclado_kds));
}

/// Every terminal's settings by terminal id (file "01vl").
using ConfigsInterfaz = librerias::MapaOrdenado<std::int32_t, Configuracion>;

/// The configuration a device uses before any has been read.
Configuracion configuracion_inicial();

/// The zoom to apply, to the frame and to the fonts alike: `factoraje_zoom`
/// when it lies above 0.1 and below 10, else 1.0 (0, negative, not finite).
float zoom_utilizable(const Configuracion& config);

/// The scroll-bar style: solid bars `ancho_barra_scroll` wide on a resistive
/// screen, otherwise floating bars 2.0 wide.
struct EstiloBarras {
  bool solidas = false;
  float ancho = 2.0f;
  friend bool operator==(const EstiloBarras&, const EstiloBarras&) = default;
};
EstiloBarras estilo_barras(const Configuracion& config);

/// What the interface sets when it applies a configuration.
struct Aplicacion {
  float zoom = 1.0f;
  EstiloBarras barras;
  friend bool operator==(const Aplicacion&, const Aplicacion&) = default;
};

/// One frame's step of applying the configuration. Nothing when `actual` is
/// already applied. Otherwise this device's entry of the table (if any) is
/// copied into `actual`, `actual` is marked applied and the values to set
/// are returned.
std::optional<Aplicacion> aplicar(Configuracion& actual, const ConfigsInterfaz& tabla,
                                  std::int32_t id_disp);

/// Sets this device's default printer in the table: a device without an
/// entry gets one holding `actual` (its current settings).
void fijar_impresora_predet(ConfigsInterfaz& tabla, std::int32_t id_disp,
                            const Configuracion& actual, const InfoImpresora& impresora);

/// Puts the configuration under this device's id, replacing any entry.
void fijar_configuracion(ConfigsInterfaz& tabla, std::int32_t id_disp, Configuracion config);

/// What a kitchen display does with the texts typed in one frame.
struct TeclasKds {
  std::optional<std::uint8_t> numero;  // the card number 1..9 selected last
  std::int32_t desplazamiento = 0;     // card widths to add to the scroll offset
  friend bool operator==(const TeclasKds&, const TeclasKds&) = default;
};

/// Compares each text with the mapping's fields in declared order; the
/// first equal field decides; texts equal to none do nothing.
TeclasKds leer_teclas(const MapeoTeclado& mapeo, std::span<const std::string> textos);

}  // namespace modelo::interfaz

// Their JSON reader and writer are compiled once, in interfaz.cpp.
QUOVI_JSON_EXTERNO(modelo::interfaz::InfoImpresora)
QUOVI_JSON_EXTERNO(modelo::interfaz::MapeoTeclado)
QUOVI_JSON_EXTERNO(modelo::interfaz::Configuracion)
