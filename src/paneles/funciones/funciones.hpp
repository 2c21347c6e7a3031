#pragma once
// The functions panel of the main menu: the back-office functions of the
// terminal by category (general, cash, order routing, users, tools, system),
// each section and entry drawn only when the operator's level grants its key
// ("Sistema" has none and is always drawn).
//
// An entry switches to a screen (closed accounts, cash cuts, the order-
// routing editor), opens a panel inside this one (fingerprint registration,
// the Sistema section's dialogs) or starts a job (the drawer, the end of
// day). A change of shared data runs at once on the local server; elsewhere
// it becomes a job that pulls from the server, changes and pushes
// (`librerias::vireon::cliente::cambio_sincronizado`).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paneles/funciones/comandas.hpp"
#include "paneles/funciones/estado_ventana.hpp"
#include "paneles/funciones/red.hpp"
#include "paneles/funciones/registrar_huellas.hpp"
#include "paneles/funciones/selector_impresora.hpp"
#include "paneles/menu_principal.hpp"

namespace paneles::funciones {

/// The end-of-day confirmation's id.
inline constexpr std::string_view ID_CONFIRMAR_FIN_DE_DIA = "f649881a-35e1-4735-ad2c-1f4f2ee04777";

/// The panel's state, built each time the functions tile is chosen.
struct Funciones {
  // The Sistema section's edited interface settings, copied once from the
  // active configuration.
  float factoraje_zoom = 0;
  float ancho_barra_scroll = 0;
  bool sin_teclado = false;
  bool pantalla_resistiva = false;
  std::optional<selector_impresora::SelectorImpresora> selector_impresora;  // the open selector
  std::optional<red::Escaner> escaner;  // the open LAN scanner
  EstadoVentana ventana_impresoras_comandas = EstadoVentana::Cerrada;
  EstadoVentana ventana_logs = EstadoVentana::Cerrada;
  EstadoVentana ventana_servidor = EstadoVentana::Cerrada;
  std::optional<registrar_huellas::RegistroHuellas> registro_huellas;  // the open registration

  /// The state with the settings of this terminal's active configuration.
  static Funciones nuevo(const ::sistema::Contexto& ctx);

  /// One frame: the top band, the sections in a scroll area, the
  /// registration panel when open, and the end-of-day answer.
  void mostrar(const ::sistema::Contexto& ctx);
};

/// One section of the category table: its heading text, its key (empty:
/// always shown) and its entries with their text and key.
struct Entrada {
  std::uint32_t texto;
  std::string_view clave;
};
struct Seccion {
  std::uint32_t texto;
  std::string_view clave;
  std::vector<Entrada> entradas;
};

/// The category table in drawing order.
const std::vector<Seccion>& tabla_categorias();

/// The sections and entries the logged-in operator sees, in drawing order.
std::vector<Seccion> secciones_visibles(const ::sistema::Contexto& ctx);

/// Draws the sections (`categorias`), a section heading (`categoria`) and
/// one entry button 175 points wide (`entrada`, true when clicked).
void categorias(Funciones& f, const ::sistema::Contexto& ctx);
void categoria(const ::sistema::Contexto& ctx, std::uint32_t texto);
bool entrada(const ::sistema::Contexto& ctx, std::uint32_t texto);

/// Acts on a clicked entry of the table (by its text id).
void activar_entrada(Funciones& f, const ::sistema::Contexto& ctx, std::uint32_t texto);

// ---------------------------------------------------------------------------
// End of day
// ---------------------------------------------------------------------------

/// The confirmation text: text 180, with the open-cuts warning (any open
/// cut of any terminal) and the open-accounts warning (their count) above.
std::string texto_confirmacion_fin_de_dia(const ::sistema::Contexto& ctx);

/// "Fin de Día" clicked: toast 179 when the business date is today,
/// otherwise the confirmation.
void pedir_fin_de_dia(const ::sistema::Contexto& ctx);

/// Each frame: on an accepted confirmation, the end of day at once on the
/// local server, else as a synchronised change; an error is a red toast
/// without lifetime.
void respuesta_fin_de_dia(const ::sistema::Contexto& ctx);

/// The client path's job body (runs on its own thread).
void fin_de_dia_cliente(const ::sistema::Contexto& ctx);

/// "Abrir Gaveta": a thread that opens the drawer of the default printer,
/// after the printing service's message when there is none.
void abrir_gaveta(const ::sistema::Contexto& ctx);

/// The main menu's sub-panel that holds the state.
class PanelFunciones final : public menu_principal::PanelMenu {
 public:
  explicit PanelFunciones(const ::sistema::Contexto& ctx) : estado(Funciones::nuevo(ctx)) {}
  void mostrar(controles_ui::disposicion::Rect region, const ::sistema::Contexto& ctx) override;
  std::string_view titulo() const override { return menu_principal::OPCION_FUNCIONES; }
  Funciones estado;
};

}  // namespace paneles::funciones
