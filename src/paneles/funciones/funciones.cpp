/*
 * Draws the functions panel one frame at a time and acts on the entry clicked in it. On each frame
 * the static category table is filtered by the operator's permissions and drawn as rows of
 * buttons; the text id of a clicked entry then goes to activar_entrada, which picks the action.
 * The end of day spans several frames: the click only asks for confirmation, and a later
 * Funciones::mostrar finds the answer and runs the work here or in a job. Shared tables are read
 * under short locks that end before the next table is locked.
 */
#include "paneles/funciones/funciones.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas.hpp"
#include "basedatos/cortes.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/impresion_escpos/impresion.hpp"
#include "librerias/tiempo.hpp"
#include "librerias/vireon/cliente.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "paneles/funciones/sistema.hpp"
#include "sistema/contadores.hpp"
#include "sistema/fin_de_dia.hpp"
#include "sistema/hilos.hpp"
#include "sistema/permisos.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones {

namespace dsp = controles_ui::disposicion;

namespace {

// Each id is both the button's label and the value activar_entrada switches on. An entry added to
// the table without a case there is drawn, but its click does nothing.
constexpr std::uint32_t TX_FIN_DE_DIA = 56;
constexpr std::uint32_t TX_CUENTAS_CERRADAS = 57;
constexpr std::uint32_t TX_CORTES = 58;
constexpr std::uint32_t TX_ABRIR_GAVETA = 59;
constexpr std::uint32_t TX_TERM_IMPR = 60;
constexpr std::uint32_t TX_MESAS_IMPR = 61;
constexpr std::uint32_t TX_TERM_VID = 62;
constexpr std::uint32_t TX_MESAS_VID = 63;
constexpr std::uint32_t TX_HUELLAS_USU = 65;
constexpr std::uint32_t TX_HUELLAS_EMP = 66;
constexpr std::uint32_t TX_SISTEMA = 55;
constexpr std::string_view kAviso = "⚠  ";

}  // namespace

const std::vector<Seccion>& tabla_categorias() {
  // Built on the first call and kept for the whole run. The keys are views of string literals, so
  // the filtered copies made on each frame can hold them without owning text.
  static const std::vector<Seccion> tabla{
      {50, "fn.gen", {{TX_FIN_DE_DIA, "fn.gen.eod"}, {TX_CUENTAS_CERRADAS, "fn.gen.cntcr"}}},
      {51, "fn.caj", {{TX_CORTES, "fn.caj.crt"}, {TX_ABRIR_GAVETA, "fn.caj.abr_cash"}}},
      {52,
       "fn.cmds",
       {{TX_TERM_IMPR, "fn.cmds.asg_impr_term"},
        {TX_MESAS_IMPR, "fn.cmds.asg_impr_mesas"},
        {TX_TERM_VID, "fn.cmds.asg_vid_term"},
        {TX_MESAS_VID, "fn.cmds.asg_vid_mesas"}}},
      {53, "fn.usu", {{TX_HUELLAS_USU, "fn.usu.reghll_usu"}, {TX_HUELLAS_EMP, "fn.usu.reghll_emp"}}},
      {54, "fn.herr", {}},
      {TX_SISTEMA, "", {}},
  };
  return tabla;
}

std::vector<Seccion> secciones_visibles(const ::sistema::Contexto& ctx) {
  std::vector<Seccion> v;
  for (const Seccion& s : tabla_categorias()) {
    // An empty key skips the permission check, which is why the system section passes for each
    // operator. A refused section drops out with its entries, even those whose own key is granted.
    if (!s.clave.empty() && !::sistema::tiene_permiso(ctx, s.clave)) continue;
    // Starts with no entries and takes only the granted ones. A section whose entries are all
    // refused is still returned, so its heading is drawn above an empty row.
    Seccion visible{s.texto, s.clave, {}};
    for (const Entrada& e : s.entradas)
      if (::sistema::tiene_permiso(ctx, e.clave)) visible.entradas.push_back(e);
    v.push_back(std::move(visible));
  }
  return v;
}

Funciones Funciones::nuevo(const ::sistema::Contexto& ctx) {
  Funciones f;
  // The guard lives until the return, so the four copied values belong to one state of the
  // settings. Later changes to the shared settings do not reach these copies.
  auto c = ctx.sistema.config_interfaz->bloquear();
  f.factoraje_zoom = c->factoraje_zoom;
  f.ancho_barra_scroll = c->ancho_barra_scroll;
  f.sin_teclado = c->sin_teclado;
  f.pantalla_resistiva = c->pantalla_resistiva;
  return f;
}

void Funciones::mostrar(const ::sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("funciones");
  // The top band (the menu's body is already a panel: a frame, not a panel).
  dsp::marco(dsp::Margen::igual(10), std::nullopt, [&] {
    controles_ui::etiqueta(::sistema::texto(ctx, 29), controles_ui::fuentes::kTitulo2);
  });
  ImGui::Separator();
  controles_ui::area_desplazable(ctx, "funciones_secciones",
                                 [&] { controles_ui::piezas::lista_categorias([&] { categorias(*this, ctx); }); });
  // Drawn after the sections, so a registration opened by a click in this frame already appears in
  // it.
  if (registro_huellas) {
    registrar_huellas::mostrar(*registro_huellas, ctx);
    // The state is destroyed only once its own drawing has returned, since that call works on a
    // reference to it.
    if (registro_huellas->cerrar) registro_huellas.reset();
  }
  // The answer is looked for only while this panel is being drawn.
  respuesta_fin_de_dia(ctx);
}

void categoria(const ::sistema::Contexto& ctx, std::uint32_t texto) {
  controles_ui::espacio(8);
  controles_ui::etiqueta(::sistema::texto(ctx, texto), 22);
  controles_ui::espacio(6);
}

bool entrada(const ::sistema::Contexto& ctx, std::uint32_t texto) {
  bool clic = false;
  dsp::region(175, [&] { controles_ui::piezas::region_entrada(clic, ctx, texto); });
  return clic;
}

void categorias(Funciones& f, const ::sistema::Contexto& ctx) {
  for (const Seccion& s : secciones_visibles(ctx)) {
    controles_ui::registro::Ambito as(static_cast<int>(s.texto));
    categoria(ctx, s.texto);
    // Recognised by its text id, not by its key. This section draws its own body, so the row of
    // buttons below is skipped.
    if (s.texto == TX_SISTEMA) {
      sistema::mostrar(f, ctx);
      continue;
    }
    // The click is only noted while the row is being laid out. The inner block ends the row first,
    // and the action runs afterwards, outside the layout, where it may change the screen or the
    // panel's state.
    std::optional<std::uint32_t> clic;
    {
      dsp::Fila fila("entradas", dsp::Direccion::envolvente);
      for (const Entrada& e : s.entradas)
        fila.item([&] {
          if (entrada(ctx, e.texto)) clic = e.texto;
        });
      // A section without entries keeps an empty row.
      if (s.entradas.empty()) fila.item([] { ImGui::Dummy(ImVec2(0, ImGui::GetFrameHeight())); });
    }
    controles_ui::espacio(6);
    if (clic) activar_entrada(f, ctx, *clic);
  }
}

void activar_entrada(Funciones& f, const ::sistema::Contexto& ctx, std::uint32_t texto) {
  using comandas::Destinos;
  using comandas::Origenes;
  switch (texto) {
    case TX_FIN_DE_DIA:
      pedir_fin_de_dia(ctx);
      break;
    case TX_CUENTAS_CERRADAS:
      comandas::abrir_cuentas_cerradas(ctx);
      break;
    case TX_CORTES:
      interface::cambiar_pantalla(ctx, cortes::Cortes::nuevo(ctx));
      break;
    case TX_ABRIR_GAVETA:
      abrir_gaveta(ctx);
      break;
    case TX_TERM_IMPR:
      comandas::entrada_editor(ctx, Origenes::Terminales, Destinos::Impresoras);
      break;
    case TX_MESAS_IMPR:
      comandas::entrada_editor(ctx, Origenes::Mesas, Destinos::Impresoras);
      break;
    case TX_TERM_VID:
      comandas::entrada_editor(ctx, Origenes::Terminales, Destinos::Videos);
      break;
    case TX_MESAS_VID:
      comandas::entrada_editor(ctx, Origenes::Mesas, Destinos::Videos);
      break;
    case TX_HUELLAS_USU:
      // Both fingerprint entries fill the same optional, so opening one registration replaces the
      // other; the argument, 0 or 1, tells them apart.
      f.registro_huellas = registrar_huellas::nuevo(0);
      break;
    case TX_HUELLAS_EMP:
      f.registro_huellas = registrar_huellas::nuevo(1);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// End of day
// ---------------------------------------------------------------------------

std::string texto_confirmacion_fin_de_dia(const ::sistema::Contexto& ctx) {
  // The warnings are put in front of this base text one after the other, so the one checked last
  // ends on top. With an open cut and 3 open accounts the operator reads the accounts line with
  // "(3)", then the cuts warning, then text 180.
  std::string texto(::sistema::texto(ctx, 180));
  bool hay_cortes = false;
  {
    auto tabla = ctx.sistema.cortes->bloquear();
    for (const auto& [id, c] : *tabla)
      if (c.es_abierto) {
        hay_cortes = true;
        // One open cut is enough, as this warning carries no count.
        break;
      }
  }
  if (hay_cortes) texto = fmt::format("{}{}\n\n\n{}", kAviso, ::sistema::texto(ctx, 269), texto);
  std::size_t abiertas = 0;
  {
    // The map stays locked while each account is locked in turn for a single read. Code that needs
    // both locks must take them in this order, map first, or the two could block each other.
    auto mapa = ctx.sistema.cuentas->bloquear();
    for (const auto& [id, parte] : *mapa)
      if (!parte->bloquear()->cerrado) ++abiertas;
  }
  if (abiertas != 0)
    texto = fmt::format("{}{} ({}),\n{}.\n\n\n{}", kAviso, ::sistema::texto(ctx, 268), abiertas,
                        ::sistema::texto(ctx, 385), texto);
  return texto;
}

void pedir_fin_de_dia(const ::sistema::Contexto& ctx) {
  const librerias::tiempo::Fecha dob = ctx.sistema.vars->bloquear()->dob;
  const librerias::tiempo::Fecha hoy = librerias::tiempo::ahora_local(*ctx.reloj).fecha;
  // Only equality stops the request: a business date of yesterday, or one ahead of today, goes on
  // to the confirmation.
  if (dob == hoy) {
    mensajes::agregar_str(*ctx.mensajes, mensajes::kRojo, ::sistema::texto(ctx, 179), mensajes::kVidaCorta,
                          *ctx.reloj);
    return;
  }
  // Nothing is closed here. The answer is picked up under the same id by respuesta_fin_de_dia, and
  // the warnings show the state at the time of the click.
  mensajes::pedir_confirmacion_texto(*ctx.confirmacion, ID_CONFIRMAR_FIN_DE_DIA, texto_confirmacion_fin_de_dia(ctx),
                                     1);
}

namespace {

// Shared by the local path and the client job, so a failure gives the same toast in both; it may
// therefore run on the drawing thread or on the job's.
void fin_de_dia_con_aviso(const ::sistema::Contexto& ctx) {
  if (auto r = ::sistema::fin_de_dia(ctx); !r)
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(r.error()), std::nullopt, *ctx.reloj);
}

}  // namespace

void fin_de_dia_cliente(const ::sistema::Contexto& ctx) {
  // The end of day is passed in as the change step, so its failure is reported from inside the
  // synchronised change.
  librerias::vireon::cliente::cambio_sincronizado(ctx, [&] { fin_de_dia_con_aviso(ctx); });
}

void respuesta_fin_de_dia(const ::sistema::Contexto& ctx) {
  // Any answer but 2, including none yet, leaves the dialog as it is.
  if (mensajes::respuesta_confirmacion(*ctx.confirmacion, ID_CONFIRMAR_FIN_DE_DIA) != 2) return;
  // Closed before the work starts, so the next frame does not find the same answer and begin a
  // second end of day.
  mensajes::cerrar_confirmacion(*ctx.confirmacion);
  // On the local server the work runs within this frame, and the return keeps the client job from
  // being started as well.
  if (::sistema::es_servidor_local(ctx)) {
    fin_de_dia_con_aviso(ctx);
    return;
  }
  (void)::sistema::lanzar_trabajo(ctx, [](const ::sistema::Contexto& c) { fin_de_dia_cliente(c); });
}

// The printing work stays off the drawing thread. The job captures nothing and uses the context it
// is handed, so it does not rely on the caller's reference. Without a document the drawer is not
// tried, and the result of opening it is dropped.
void abrir_gaveta(const ::sistema::Contexto& ctx) {
  (void)::sistema::lanzar_trabajo(ctx, [](const ::sistema::Contexto& c) {
    if (auto doc = librerias::impresion_escpos::nueva_impresion_predet(c, true)) (void)doc->abrir_cajon(c, false);
  });
}

void PanelFunciones::mostrar(controles_ui::disposicion::Rect, const ::sistema::Contexto& ctx) { estado.mostrar(ctx); }

}  // namespace paneles::funciones
