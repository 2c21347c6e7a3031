#pragma once
// The application object the run loop drives. Before each frame
// `preparar_cuadro` applies this terminal's interface configuration when it
// has not been applied (fonts at the zoom factor, theme, style, full screen);
// inside the frame `update` draws, in order: the screen chosen last frame is
// installed, the picture job is started when the list changed, the toasts,
// the current screen with the confirmation dialog (or the update-required
// screen), the worker status and the application's own dialogs (the
// fingerprint prompt, then the sync-connection window), the scroll bars'
// backgrounds take their opacity, and at the end the modal layers are
// raised.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <imgui.h>

#include "interface/pantalla.hpp"
#include "modelo/version.hpp"
#include "paneles/facturacion.hpp"
#include "sistema/contexto.hpp"

namespace librerias::vireon::servidor {
struct OpcionesServidor;
}
namespace modelo::interfaz {
struct Configuracion;
}

namespace interface {

/// The program's version text, and the window title built from it.
inline constexpr const char* kVersion = modelo::VERSION.data();
inline constexpr auto kTituloTexto = modelo::detalle_version::con_version("Quovi POS  ");
inline constexpr const char* kTitulo = kTituloTexto.data();

/// What the loop must do before the frame after `preparar_cuadro`.
struct Preparacion {
  bool fuentes_cambiadas = false;          // the font texture must be made again
  std::optional<bool> pantalla_completa;   // the full-screen command to send
};

/// The light theme with the system's colours, spacing and scroll bars.
void aplicar_estilo(ImGuiStyle& estilo, const modelo::interfaz::Configuracion& config);

/// How the application is built: the shared state's clock, message queue
/// and store links, and whether the background threads start (tests build
/// the application without them).
struct OpcionesAplicacion {
  std::shared_ptr<librerias::Reloj> reloj;                       // null: the process clock
  std::shared_ptr<sistema::Compartido<mensajes::Cola>> cola;     // null: the process queue
  bool iconos = true;             // rasterise the built-in icons
  bool leer_pandora = true;       // load the installation record from its file
  bool cargador = true;           // start the start-up loader thread
  /// The context's data folder; empty: the executable's folder.
  std::filesystem::path carpeta;
  bool servicios = true;          // start the supervised services (cloud synchronizer, day routine, sync server, sync client)
  /// The sync server's address, port and limits; null: its defaults.
  std::shared_ptr<const librerias::vireon::servidor::OpcionesServidor> servidor;
  /// The network the sync client and discovery reach; null: the machine's.
  std::shared_ptr<const red::EntornoRed> entorno_red;
};

class Aplicacion {
 public:
  Aplicacion(sistema::Contexto contexto, std::unique_ptr<Pantalla> primera);

  sistema::Contexto contexto;          // the first and owning handle
  std::unique_ptr<Pantalla> pantalla;  // the current screen

  /// Builds the shared state: every part at its initial value, the built-in
  /// icons as textures, the installation record from "pandora" (a red toast
  /// "Pandora: L: …" when it cannot be read), then the start-up loader and
  /// the supervised services.
  static sistema::Contexto nuevo(const OpcionesAplicacion& opciones = {});

  /// Before NewFrame: applies the interface configuration when `aplicada`
  /// is clear, rebuilding the fonts of `atlas`.
  Preparacion preparar_cuadro(ImFontAtlas& atlas);

  /// The frame's drawing, between NewFrame and Render.
  void update();

  /// Adds a dialog drawn by the application after the worker status, in
  /// every mode (the fingerprint prompt, the connection window).
  void agregar_dialogo(std::function<void(sistema::Contexto&)> dialogo);

  /// The routine that draws a pending invoice-status dialog (mode 0, after
  /// the current screen, with `modal_factura` held: it must not lock that
  /// part again). Without one the dialog is not drawn; either way a stored
  /// dialog whose `cerrar` is set is removed after the frame's drawing.
  using DialogoFactura = std::function<void(sistema::Contexto&, paneles::facturacion::ModalFacturacion&)>;
  void poner_dialogo_factura(DialogoFactura dialogo) { dialogo_factura_ = std::move(dialogo); }

  /// The zoom factor applied last.
  float zoom() const { return zoom_; }

 private:
  std::vector<std::function<void(sistema::Contexto&)>> dialogos_;
  DialogoFactura dialogo_factura_;  // draws the pending invoice-status dialog
  float zoom_ = 1.0f;
};

/// The program's own dialogs, in the order they are drawn after the worker
/// status: the fingerprint prompt, then the sync-connection window.
void poner_dialogos_del_programa(Aplicacion& app);

/// The factory the run loop calls once the window is open: the shared
/// state on the data folder `carpeta` (empty: the executable's folder), and
/// the welcome screen as the first screen.
std::unique_ptr<Aplicacion> crear_aplicacion(std::filesystem::path carpeta = {});

}  // namespace interface
