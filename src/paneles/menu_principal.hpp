#pragma once
// The main menu: a column of tiles (one per option the operator may use,
// under a logout button), a body that shows the selected option's sub-panel,
// and a status bar along the bottom.
//
// An option is named by its tile's icon path. The selected option lives in
// the shared state (`mosaico_menu`), so a screen that returns to the menu
// finds the option that was open; a fresh login (`elegir_primera`) selects
// the first tile the operator sees. The body builds a sub-panel only on the
// frame where the selected option changes.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controles_ui/colores.hpp"
#include "controles_ui/disposicion.hpp"
#include "interface/pantalla.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/contexto.hpp"

namespace paneles::menu_principal {

// The six options, by icon path.
inline constexpr std::string_view OPCION_REPORTES = "sistema/ico_reportes.svg";
inline constexpr std::string_view OPCION_PRODUCCION = "sistema/ico_produccion.svg";
inline constexpr std::string_view OPCION_APPS = "sistema/ico_apps_extern.svg";
inline constexpr std::string_view OPCION_FUNCIONES = "sistema/ico_configuracion.svg";
inline constexpr std::string_view OPCION_MOSTRADOR = "sistema/ico_ventas_terminal.svg";
inline constexpr std::string_view OPCION_RESTAURANTE = "sistema/ico_ventas_restaurante.svg";
inline constexpr std::string_view ICONO_SALIR = "sistema/ico_cerrar_sesion.svg";

/// A sub-panel of the menu's body.
class PanelMenu {
 public:
  virtual ~PanelMenu() = default;
  /// Draws one frame inside the body region.
  virtual void mostrar(controles_ui::disposicion::Rect region, const sistema::Contexto& ctx) = 0;
  /// The option the panel belongs to (for tests and the title of stand-ins).
  virtual std::string_view titulo() const = 0;
};

/// A tile to draw: its option, colour and badge count (none: no badge).
struct Mosaico {
  std::string_view opcion;
  controles_ui::Color color;
  std::optional<std::uint32_t> cuenta;
};

/// The tiles the logged-in operator sees on this terminal, in drawing order.
/// Locks the configuration while it decides; the permission checks and, for
/// the external-app tile, the pre-account and prepayment lists are locked
/// inside it.
std::vector<Mosaico> mosaicos_visibles(const sistema::Contexto& ctx);

/// The sub-panel of an option, with the side effects of building it (the
/// restaurant option releases the operator's tables); null for a text that
/// names no option.
std::unique_ptr<PanelMenu> construir_panel(std::string_view opcion, const sistema::Contexto& ctx);

/// The main-menu screen.
class PantallaMenu final : public interface::Pantalla {
 public:
  /// A fresh menu; `elegir_primera` after a login, clear on a return.
  static PantallaMenu nueva(const sistema::Contexto& ctx, bool elegir_primera);

  PantallaMenu(PantallaMenu&&) = default;
  PantallaMenu& operator=(PantallaMenu&&) = default;

  void mostrar(sistema::Contexto& ctx) override;
  /// One frame of the menu.
  void mostrar(const sistema::Contexto& ctx);

  /// The body's selection step (tiles are drawn first): empties nothing
  /// until a tile filled `primera_opcion`; applies `elegir_primera`; builds
  /// the sub-panel when the selected option changed. True when it built.
  bool resolver_opcion(const sistema::Contexto& ctx);

  std::string opcion_mostrada;                // option whose sub-panel is built
  std::optional<std::string> primera_opcion;  // first tile drawn while absent
  bool mosaicos_desbordan = false;            // the tiles were taller than their column last frame
  std::unique_ptr<PanelMenu> panel;           // sub-panel of opcion_mostrada
  bool elegir_primera = false;                // the next frame selects the first tile

 private:
  explicit PantallaMenu(sistema::Contexto ctx) : ctx_(std::move(ctx)) {}
  sistema::Contexto ctx_;
};

/// Draws the logout button and the visible tiles.
void mosaicos(const sistema::Contexto& ctx, PantallaMenu& menu);

/// Draws one tile and handles its click (the option becomes the selected
/// one).
void mosaico(PantallaMenu& menu, const sistema::Contexto& ctx, std::string_view opcion,
             controles_ui::Color color, std::optional<std::uint32_t> cuenta);

/// Draws the status bar.
void barra_estado(const sistema::Contexto& ctx);

/// The status bar's date and time: "5 Ene 2026  3:07 PM".
std::string fecha_hora_barra(const librerias::tiempo::FechaHora& fh);

/// The texts of the status bar, right to left: date and time, user,
/// terminal, branch, business; last the label at the left end, the version
/// and the cloud synchronizer's clock ("Quovi v" and the version, and the clock glyph,
/// then "  ⚠ " and the message after a failed run).
std::array<std::string, 6> textos_barra_estado(const sistema::Contexto& ctx);

}  // namespace paneles::menu_principal
