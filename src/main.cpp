// The program entry: one copy per machine (the guard port) and per data
// folder (its lock), the two flags,
// the window options, and the run loop with the application factory.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "basedatos/diario.hpp"
#include "controles_ui/fuentes_incrustadas.hpp"
#include "interface/aplicacion.hpp"
#include "interface/banderas.hpp"
#include "interface/bucle.hpp"
#include "interface/instancia.hpp"
#include "librerias/img.hpp"
#include "perifericos/enlace_huella.hpp"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);

  // 1-2. The guard: a second copy cannot bind the port, or cannot lock the
  // same data folder, and ends here, before any window, record or thread.
  auto linea = [](const std::string& texto) {
    fmt::print("{}\n", texto);
    std::fflush(stdout);
    return 2;
  };
  const auto puerto = interface::puerto_instancia();
  if (!puerto) return linea(puerto.error());
  auto guardia = interface::abrir_guardia(interface::kDireccionGuardia, *puerto);
  if (!guardia) return linea(interface::mensaje_guardia(guardia.error(), interface::kDireccionGuardia, *puerto));
  // The data folder is the executable's: the one locked here is the one
  // the context works in.
  const auto carpeta = basedatos::archivos::ruta_ejecutable();
  if (!carpeta) return linea(carpeta.error());
  // Held (never closed) for the life of the process.
  if (auto bloqueo = interface::bloquear_carpeta_datos(*carpeta); !bloqueo) return linea(bloqueo.error());
  interface::iniciar_guardia(*guardia);

  // 3-4. The window options; an icon that cannot be decoded leaves none.
  interface::OpcionesVentana opciones;
  opciones.titulo = interface::kTitulo;
  if (auto icono = librerias::img::cargar_memoria(
          "ico", std::span<const std::uint8_t>(incrustado::icono_programa, incrustado::icono_programa_tam)))
    opciones.icono = std::move(*icono);

  // 5. The flags: `ventana` true keeps the window out of full screen, false
  // asks for it; `siempre_visible` with either value keeps it on top.
  std::vector<std::string_view> args(argv, argv + argc);
  const interface::Banderas banderas = interface::leer_banderas(args);
  if (banderas.ventana) opciones.pantalla_completa = !*banderas.ventana;
  opciones.siempre_visible = banderas.siempre_visible.has_value();

  // 6-8. The run loop, until the window closes. The guard, the loader and
  // any job still running are not waited for; the process ends without
  // running static destructors under their feet.
  const int codigo = interface::ejecutar(opciones, [&] { return interface::crear_aplicacion(*carpeta); });
  // The fingerprint service ends with the program.
  perifericos::huella::terminar_al_salir();
  // A normal close writes the local file index whole and empties its journal.
  basedatos::diario::compactar_al_cerrar();
  std::fflush(nullptr);
  std::_Exit(codigo);
}
