#pragma once
// The external-app orders panel of the main menu: a row of cards for the
// pending prepayments, then, for each ordering app, its name and a row of
// cards for its pre-accounts. A pre-account card opens the pre-account
// viewer for that order and fetches the order's detail in the worker slot;
// a prepayment card only records the panel's request flag. The cards keep
// nothing between frames: they are drawn from the shared lists each frame,
// the prepayment list's lock held over its row and the pre-account list's
// over all the app rows (never both).
//
// The pre-account viewer itself belongs to the account screens
// (paneles/ventas/cuenta/visor_precuenta.hpp).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "basedatos/precuentas.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "librerias/resultado.hpp"
#include "librerias/tiempo.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/visor_precuenta.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas::modo_appex {

namespace bpre = basedatos::precuentas;
using librerias::tiempo::FechaHora;

/// The pre-account viewer's state as a card opens it: the clicked entry
/// (`entrada`) and the order's detail, filled by the detail worker (absent
/// until then).
using VisorPrecuenta = paneles::ventas::VisorPrecuenta;

/// The panel's state: the open viewer, and the request flag (unset, false,
/// true) that the prepayment cards set.
struct EstadoApps {
  std::optional<VisorPrecuenta> visor;
  std::optional<bool> solicitud;
  /// The panel's own handle on the shared state, cloned the first time the
  /// viewer is drawn: the viewer's dialogs take a handle they may change.
  std::shared_ptr<sistema::Contexto> contexto;
};

/// The viewer's drawing, once per frame while `visor` is set: it draws the
/// account screens' viewer with its dialogs and, when the viewer closes,
/// moves its state out of the panel state and hands it back.
std::optional<VisorPrecuenta> mostrar_modal_visor_precuenta(EstadoApps& estado, const sistema::Contexto& ctx);

/// The target card width of every row.
inline constexpr float kAnchoTarjeta = 250;
/// The glyph the cards draw with the blink level.
inline constexpr std::string_view kGlifoPendiente = "⏺";

/// 1 less the hundredths of the current second over 100, within [0, 1].
float nivel_parpadeo(const FechaHora& ahora);

/// How a row shares its width: W = available − 3, n = W / card width
/// rounded down (at least 1), each cell W / n.
struct RejillaApps {
  std::size_t por_linea;
  float ancho;
};
RejillaApps rejilla_apps(float disponible, float ancho_tarjeta = kAnchoTarjeta);

/// The age on a pre-account card: under a named app "{n} d/h/m" at 15
/// points; under an unnamed one (apps mixed) "H:MM:SS" at 18.
controles_ui::TextoRico edad_precuenta(const FechaHora& desde, const FechaHora& ahora, bool app_con_nombre);

/// The glyph and colour of a pre-account's status.
struct AspectoEstado {
  std::string_view glifo;
  controles_ui::Color color;
  bool anima;  // pending: the row asks for a frame within 30 ms
};
AspectoEstado aspecto_estado(modelo::EstadoPrecuenta estado, float nivel);

/// A prepayment's account line: "▓ <table> ⏵ <account>" on a table, the
/// account's name without one, "???" when the account is not open.
std::string linea_cuenta_prepago(const sistema::Contexto& ctx, const std::string& c_prp);
/// Amount and gratuity, 2 decimals half to even, trailing zeros dropped,
/// grouped, a blank and the branch's currency.
std::string monto_prepago(const sistema::Contexto& ctx, const bpre::Prepago& p);

/// One card: the status glyph at 34 points in `color_glifo`, 12 points, the
/// text block; white, shadowed, darkened while hovered. True when clicked.
bool tarjeta(std::string_view id, float ancho, controles_ui::Color relleno, std::string_view glifo,
             controles_ui::Color color_glifo, const std::function<void()>& texto);
void texto_precuenta(const bpre::apps::Precuenta& entrada, const FechaHora& ahora, const bpre::InfoApp& app);
void texto_prepago(const bpre::Prepago& prepago, const FechaHora& ahora, const sistema::Contexto& ctx);

/// The rows. A pre-account click replaces the viewer with a new one for the
/// entry (`pedir_ordenes`); a prepayment click sets the request flag false.
void fila_precuentas(const bpre::InfoApp& app, const FechaHora& ahora, float nivel, const sistema::Contexto& ctx,
                     std::optional<VisorPrecuenta>& visor, float ancho_tarjeta = kAnchoTarjeta);
void fila_prepagos(const bpre::Prepagos& prepagos, const FechaHora& ahora, float nivel, const sistema::Contexto& ctx,
                   std::optional<bool>& solicitud, float ancho_tarjeta = kAnchoTarjeta);

/// A new viewer for the entry; the detail worker starts in the worker slot
/// (status 226 "Consultando") unless another worker runs.
VisorPrecuenta pedir_ordenes(const sistema::Contexto& ctx, bpre::apps::Precuenta entrada);
/// Fetches the order's detail into the viewer.
Resultado<void> actualizar_ordenes(const VisorPrecuenta& visor, const sistema::Contexto& ctx);

/// The panel.
class PanelApps final : public menu_principal::PanelMenu, public EstadoApps {
 public:
  void mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) override;
  std::string_view titulo() const override { return menu_principal::OPCION_APPS; }
};

}  // namespace paneles::ventas::modo_appex
