/*
 * Links the installation to its cloud account: the screen takes a code, a background job sends it,
 * and the returned record is checked, saved, read back and published in the context. The screen's
 * mostrar only starts that job; vincular_dispositivo runs it and turns the outcome into a toast or
 * a change of screen, while vincular does the steps and returns the first error. The order in
 * vincular matters: the record is checked before it touches the disk, and the shared copy is
 * replaced only after the file has been read back.
 */
#include "paneles/vincular.hpp"

#include <cerrno>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/guardar.hpp"
#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/widgets.hpp"
#include "interface/aplicacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "modelo/registro.hpp"
#include "paneles/bienvenida.hpp"
#include "sincronizador/cliente_ws.hpp"
#include "sincronizador/servicios_nube.hpp"
#include "sistema/instalacion.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace paneles::vincular {

// Maps the request body to its JSON keys; the pointer parameter serves only to select the overload
// by type. The return type is deduced, so this definition has to stand before the code that
// serialises a CuerpoVinculo.
inline auto descriptor_json(const CuerpoVinculo*) {
  return modelo::registro<CuerpoVinculo>("CuerpoVinculo", modelo::requerido("x", &CuerpoVinculo::x),
                                         modelo::requerido("dc", &CuerpoVinculo::dc));
}

}  // namespace paneles::vincular

namespace sistema {

Resultado<void> guardar_pandora(const std::filesystem::path& carpeta, const modelo::pandora::Pandora& pandora,
                                const librerias::Reloj& reloj) {
  // A record that is there but cannot be read is set aside first, never
  // replaced: under a wrong data key it is still the good one.
  if (auto actual = basedatos::leer_fijo<modelo::pandora::Pandora>(carpeta, "", "pandora", reloj); !actual) {
    // A failed read blocks the write unless the file is confirmed to be absent. ENOENT means
    // nothing would be overwritten; a file still in place, or any other error from the query,
    // stops here. An empty folder is refused before the query is made.
    basedatos::archivos::Estado est;
    if (carpeta.empty() || basedatos::archivos::sistema_archivos()->estado(carpeta / "pandora", est) != ENOENT)
      return falla(fmt::format("Pandora: G: no se reemplaza \"pandora\", que no se pudo leer: {}", actual.error()));
  }
  auto r = basedatos::escribir(carpeta, "", "pandora", pandora, true);
  if (!r) return falla("Pandora: G: " + r.error());
  return {};
}

}  // namespace sistema

namespace paneles::vincular {

using modelo::pandora::Pandora;

Resultado<Pandora> vincular(const sistema::Contexto& ctx, sistema::Parte<std::string> estado,
                            const std::string& codigo, const std::string& base) {
  // The job started by the screen passes no base, so it takes the cloud address.
  const std::string direccion = base.empty() ? sincronizador::url_celvo() : base;
  const std::string id = sincronizador::id_punto(sincronizador::PuntoNube::vincular_dispositivo);
  // The answer is decoded directly as a Pandora, so a reply that cannot be read as one ends in the
  // error branch below, just like a failed connection.
  auto recibido = sincronizador::enviar_ws<Pandora>(direccion, id, sincronizador::Encabezados{},
                                                    CuerpoVinculo{codigo, 30}, 15);
  if (!recibido) return falla(std::move(recibido.error()));
  librerias::subhilo::SubHilo::poner_estado(*estado, sistema::texto(ctx, 126));
  Pandora p = std::move(*recibido);
  // Checked before anything is saved, so a refused record leaves both the file and the shared copy
  // as they were.
  if (auto v = sistema::revisar_pandora(p); !v) return falla(std::move(v.error()));
  // These two fields are set here whatever the cloud sent, and before saving, so that the file
  // carries them too.
  p.version = 10;
  p.primera_vez = true;
  if (auto g = sistema::guardar_pandora(ctx.carpeta, p, *ctx.reloj); !g) return falla(std::move(g.error()));
  // What gets published is the record as read from disk, not the one received. The result has two
  // levels: the outer one fails on a read error, the inner one is empty when there is no file.
  auto leido = basedatos::leer_archivo<Pandora>(ctx.carpeta, "", "pandora", true);
  if (!leido) return falla("Pandora: L: " + leido.error());
  if (!*leido) return falla("Pandora: L: No existe el archivo");
  // Publishing comes before the move below; in the opposite order the context would receive a
  // moved-from record.
  ctx.pandora->poner(**leido);
  return std::move(**leido);
}

void vincular_dispositivo(const sistema::Contexto& ctx, sistema::Parte<std::string> estado, std::string codigo,
                          std::string base) {
  auto r = vincular(ctx, estado, codigo, base);
  if (!r) {
    // After a failure the screen is not changed, so the user can type a code again.
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, r.error(), std::nullopt, *ctx.reloj);
    return;
  }
  librerias::subhilo::SubHilo::poner_estado(*estado, sistema::texto(ctx, 127));
  // Leaves the final status text up for a second before the screen changes. This blocks the
  // calling thread, which is the job's own when started from the screen.
  ctx.reloj->dormir(std::chrono::seconds(1));
  interface::cambiar_pantalla(ctx, bienvenida::Bienvenida{});
}

void PantallaVinculacion::mostrar(sistema::Contexto& ctx) {
  using namespace controles_ui;
  const Color fondo = rgb(242, 242, 242);
  // The footer is placed by its height before it is drawn: one line of its
  // 12-point label inside the margins.
  float linea = 0;
  {
    // The height depends on the active font, so it is measured inside this scope, which ends
    // before the panels are drawn.
    fuentes::AmbitoFuente f(12);
    linea = ImGui::GetTextLineHeight();
  }
  // The 20 is the margin of 10 above and below: a line of 14 gives a footer of 34.
  disposicion::panel_inferior("pie_vincular", {fondo, disposicion::Margen::igual(10), 20 + linea}, [] {
    disposicion::Fila f("version", disposicion::Direccion::centrada);
    f.item([] { etiqueta(fmt::format("v{}", interface::kVersion), 12, rgb(150, 150, 150)); });
  });
  disposicion::panel_central("vincular", {fondo, disposicion::Margen::igual(40), 20}, [&] {
    const float ancho = std::min(disposicion::disponible().ancho(), 300.0f);
    disposicion::columna_limitada(ancho, [&] {
      espacio(15);
      const disposicion::Rect d = disposicion::disponible();
      {
        disposicion::Fila f("icono", disposicion::Direccion::centrada);
        f.item([&] {
          // Each side takes 70 % of the free space up to 110: a column 300 wide gives 110, one 100
          // wide gives 70.
          sistema::imagen_textura_opc(ctx, sistema::texturas::ICONO_SISTEMA,
                                      ImVec2(std::min(d.ancho() * 0.7f, 110.0f), std::min(d.alto() * 0.7f, 110.0f)),
                                      rgb(20, 0, 55));
        });
      }
      espacio(15);
      const std::string idioma =
          fmt::format("🌐 {}: {}###idioma", sistema::texto(ctx, 123), sistema::nombre_idioma(ctx.idioma->copia()));
      {
        disposicion::Fila f("fila_idioma", disposicion::Direccion::centrada);
        f.item([&] {
          if (boton(idioma)) sistema::siguiente_idioma(ctx);
        });
      }
      espacio(15);
      {
        disposicion::Fila f("fila_titulo", disposicion::Direccion::centrada);
        f.item([&] { etiqueta(fmt::format("{}:", sistema::texto(ctx, 122))); });
      }
      {
        disposicion::Fila f("fila_codigo", disposicion::Direccion::centrada);
        f.item([&] {
          controles_ui::campo_numerico(ctx, sistema::texto(ctx, 122), codigo, controles_ui::ModoTeclado::libre());
        });
      }
      espacio(15);
      // The click is carried out of the row's block, so the job starts once the row has been
      // closed.
      bool aceptar = false;
      {
        disposicion::Fila f("fila_aceptar", disposicion::Direccion::centrada);
        f.item([&] { aceptar = boton(fmt::format("{}###aceptar_vinculo", sistema::texto(ctx, 1))); });
      }
      if (aceptar) {
        if (!codigo.empty()) {
          // Taking the code out empties the field, so pressing again without typing leads to the
          // error toast and not to a second request.
          std::string enviado = std::exchange(codigo, std::string());
          ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 125),
                              [enviado = std::move(enviado)](const sistema::Contexto& c,
                                                             sistema::Parte<std::string> estado) {
                                vincular_dispositivo(c, std::move(estado), enviado);
                              });
        } else {
          mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, sistema::texto(ctx, 124), mensajes::kVidaCorta,
                                *ctx.reloj);
        }
      }
    });
  });
}

}  // namespace paneles::vincular
