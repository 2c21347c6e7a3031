/*
 * Applies a device's settings once and edits the table they come from. The aplicada flag in the
 * running configuration links the two: while it is true, table changes have no effect on that
 * configuration, so it has to be cleared before aplicar reads the table again. Separately, keypad
 * texts are reduced to a card number and a scroll amount.
 */
#include "modelo/interfaz.hpp"

#include <array>
#include <cmath>

namespace modelo::interfaz {

Configuracion configuracion_inicial() {
  Configuracion c;
  c.sin_teclado = true;
  c.factoraje_zoom = 1.0f;
  c.pantalla_resistiva = false;
  c.ancho_barra_scroll = 12.0f;
  return c;
}

float zoom_utilizable(const Configuracion& config) {
  const float z = config.factoraje_zoom;
  // Beyond these bounds the frame would be a few points wide, or its fonts
  // an atlas larger than any texture.
  return std::isfinite(z) && z > 0.1f && z < 10.0f ? z : 1.0f;
}

EstiloBarras estilo_barras(const Configuracion& config) {
  if (config.pantalla_resistiva) return {true, config.ancho_barra_scroll};
  return {false, 2.0f};
}

std::optional<Aplicacion> aplicar(Configuracion& actual, const ConfigsInterfaz& tabla,
                                  std::int32_t id_disp) {
  if (actual.aplicada) return std::nullopt;
  if (const Configuracion* entrada = tabla.buscar(id_disp)) actual = *entrada;
  // Set after the copy, which overwrites the flag along with everything else.
  actual.aplicada = true;
  return Aplicacion{zoom_utilizable(actual), estilo_barras(actual)};
}

void fijar_impresora_predet(ConfigsInterfaz& tabla, std::int32_t id_disp,
                            const Configuracion& actual, const InfoImpresora& impresora) {
  Configuracion* entrada = tabla.buscar(id_disp);
  if (entrada == nullptr) {
    Configuracion copia = actual;
    // Table entries are stored as not applied, since the flag describes only a running
    // configuration.
    copia.aplicada = false;
    tabla.insertar(id_disp, std::move(copia));
    entrada = tabla.buscar(id_disp);
  }
  // An existing entry keeps its other settings; actual is not changed here.
  entrada->impresora_predet = impresora;
}

void fijar_configuracion(ConfigsInterfaz& tabla, std::int32_t id_disp, Configuracion config) {
  config.aplicada = false;
  tabla.insertar(id_disp, std::move(config));
}

// With the default mapping, the texts "/", "/", "*", "3", "7" give desplazamiento 1 and numero 7:
// scrolls add up, while a later number replaces an earlier one.
TeclasKds leer_teclas(const MapeoTeclado& mapeo, std::span<const std::string> textos) {
  const std::array<const std::string*, 9> numeros = {&mapeo.num1, &mapeo.num2, &mapeo.num3,
                                                     &mapeo.num4, &mapeo.num5, &mapeo.num6,
                                                     &mapeo.num7, &mapeo.num8, &mapeo.num9};
  TeclasKds r;
  for (const std::string& t : textos) {
    bool decidido = false;
    // Position i stands for number i + 1, so the array order matters. If two keys share a text,
    // the lower number wins, and numbers win over navigation.
    for (std::size_t i = 0; i < numeros.size(); ++i) {
      if (t == *numeros[i]) {
        r.numero = static_cast<std::uint8_t>(i + 1);
        decidido = true;
        break;
      }
    }
    if (decidido) continue;
    if (t == mapeo.nav_izq) ++r.desplazamiento;
    else if (t == mapeo.nav_der) --r.desplazamiento;
    // cambio_modo and unknown texts do nothing.
  }
  return r;
}

}  // namespace modelo::interfaz

// The JSON reader and writer of the records of interfaz.hpp.
QUOVI_JSON_INSTANCIA(modelo::interfaz::InfoImpresora)
QUOVI_JSON_INSTANCIA(modelo::interfaz::MapeoTeclado)
QUOVI_JSON_INSTANCIA(modelo::interfaz::Configuracion)
