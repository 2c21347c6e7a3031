#pragma once
// The kitchen-display screen. It draws the orders that the sync client's
// kitchen-display pass keeps in the shared order state (`EstadoKds`) as
// cards in columns, counts pending and finished orders, shows the article
// counters of this display's screen record and a status bar, finishes an
// order on a touch of its card or on its number typed on a keypad, and
// rings the alert when the pass changed the order list.
//
//   cargar_estado          builds the screen (reads "02vl" for the key map)
//   PantallaKds::mostrar   one frame: top bar, status bar, counters, cards, alert check
//   filas_contadores       the rows of the counter panel
//   dibujar_tarjetas …     the cards (tarjetas.cpp)
//   lanzar_terminar_orden  the finish job (terminar.cpp)
//   hilo_alerta            the alert thread: plays the clip, then clears `sonando`
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interface/pantalla.hpp"
#include "librerias/resultado.hpp"
#include "librerias/tiempo.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/pantallas_kds.hpp"

namespace kds {

using EstadoKds = librerias::vireon::EstadoKds;

/// Starts the finish job for the order under `clave` in a detached thread
/// (with clones of both handles) and returns at once.
void lanzar_terminar_orden(const sistema::Contexto& ctx, const sistema::Parte<EstadoKds>& estado,
                           std::string clave);

/// The finish job: under the order state's lock, a pending order found by
/// its key takes the server clock of the last pass as its `cierre` and
/// version 0 (sent back by the next pass); a finished or missing one is
/// left alone. The counters are recounted in every case.
void terminar_orden(const sistema::Contexto& ctx, const sistema::Parte<EstadoKds>& estado, const std::string& clave);

}  // namespace kds

namespace kds::principal {

using librerias::tiempo::FechaHora;
using modelo::pantallas_kds::ContaArt;

/// Where the card area's content starts and where the last card row ended,
/// for the column-break decoration.
struct AreaTarjetas {
  float alto_inicio = 0;                  // y of the content's start
  std::pair<float, float> ultima_pos{0, 0};  // cursor after the last row drawn
};

/// Plays the alert clip once; a failure is dropped by the alert thread.
using Reproductor = std::function<Resultado<void>()>;

class PantallaKds final : public interface::Pantalla {
 public:
  /// Everything it shows comes with the pulls (the orders and the server's
  /// clock, which the card ages count from), and each pull that changes it
  /// asks for a frame.
  void mostrar(sistema::Contexto& ctx) override;

  sistema::Parte<EstadoKds> estado_kds;  // the sync state's order state
  FechaHora reloj;                       // the server clock, copied every frame; 1970-01-01 at first
  sistema::Parte<AreaTarjetas> area = sistema::nueva_parte<AreaTarjetas>();
  bool pendientes = true;                // the view: pending (true) or finished orders
  Reproductor reproductor;               // the player; empty: `sonar_alerta`
};

/// The screen the welcome screen installs on a kitchen display: this
/// terminal's interface configuration is read from "data\b\02vl" (the
/// built-in one when the file is missing or unreadable, without a message)
/// and replaces the one in the shared state, to be applied on the next
/// frame; the screen takes the sync state's order state.
PantallaKds cargar_estado(const sistema::Contexto& ctx);

/// The waiting text of `segundos` whole seconds: minutes and seconds, each
/// with at least two digits, joined by ":" (07:05, 125:40, -01:-05).
std::string texto_espera(std::int64_t segundos);

/// The width that sizes the counter panel's cells: a fifth of the screen,
/// at least 300 and at most 500.
float ancho_contadores(float ancho_pantalla);

/// The text of a counter's count: rounded half to even to 6 decimals,
/// trailing zeros removed, "," before every third integer digit.
std::string texto_cantidad(const librerias::Decimal& cantidad);

/// The counter rows, in a two-column table the caller has begun: the count
/// shown (`pendiente` in the pending view, else `terminado`) and the name,
/// both at 19 points, white when the count is not zero, #373737 when it is.
void filas_contadores(const std::vector<ContaArt>& contadores, bool ver_pendientes);

/// The alert thread: runs the player in a thread of its own and waits for
/// it (its failure is dropped), then clears `sonando`.
void hilo_alerta(sistema::Parte<EstadoKds> estado, Reproductor reproductor = {});

/// Plays the built-in kitchen-display clip once on the default output.
Resultado<void> sonar_alerta();

/// Draws the cards of the current view into the scroll area (tarjetas.cpp).
/// `seleccion` is the card number the keys chose this frame (0: none); a
/// pending card with that number is finished and not drawn, and the
/// selection is reset to 0.
void dibujar_tarjetas(const sistema::Contexto& ctx, PantallaKds& pantalla, float ancho_tarjeta,
                      std::uint8_t& seleccion);

}  // namespace kds::principal
