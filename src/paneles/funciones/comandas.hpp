#pragma once
// The order-routing entries of the functions panel and the screens it opens
// whose own screens are built elsewhere: the order-routing editor and the
// closed-accounts list. Until those screens exist, each opens a screen with
// its title and a button back to the main menu.
#include <cstdint>
#include <optional>

#include "interface/pantalla.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/contexto.hpp"

namespace paneles::funciones::comandas {

enum class Origenes : std::uint8_t { Terminales, Mesas };
enum class Destinos : std::uint8_t { Impresoras, Videos };

/// The editor's opening value from the functions panel: origin and
/// destination kinds and the floor shown (the first floor, 0 with none);
/// the selection starts empty.
struct DireccionOrd {
  Origenes origen = Origenes::Terminales;
  Destinos destino = Destinos::Impresoras;
  std::int32_t piso = 0;
};

/// The value for an entry, with the first floor of the floor table.
DireccionOrd valor_editor(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino);

/// Switches to the order-routing editor with the value.
void abrir_editor(const ::sistema::Contexto& ctx, const DireccionOrd& valor);

/// An order-routing entry clicked: the editor at once on the local server;
/// elsewhere a job that pulls, opens the editor on what it pulled and pushes.
void entrada_editor(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino);

/// The client path's job body.
void abrir_editor_cliente(const ::sistema::Contexto& ctx, Origenes origen, Destinos destino);

/// Switches to the closed-accounts list of the business date `dob`.
void abrir_cuentas_cerradas(const ::sistema::Contexto& ctx, const librerias::tiempo::Fecha& dob);

/// The stand-in screen of a screen not built yet: its title and "Regresar".
class PantallaPendiente final : public interface::Pantalla {
 public:
  PantallaPendiente(::sistema::Contexto ctx, std::uint32_t titulo) : ctx_(std::move(ctx)), titulo(titulo) {}
  void mostrar(::sistema::Contexto& ctx) override;

 private:
  ::sistema::Contexto ctx_;

 public:
  std::uint32_t titulo;                  // text id of the title
  std::optional<DireccionOrd> editor;    // the editor's value, for the editor's stand-in
  std::optional<librerias::tiempo::Fecha> fecha;  // the closed accounts' date
};

}  // namespace paneles::funciones::comandas
