/*
 * Builds the running program and drives its frames. `crear_aplicacion` has `nuevo` make the
 * context (data folder, link record, background services), then plugs in the dialogs and the
 * fingerprint, cash and invoicing hooks. On each frame `preparar_cuadro` comes first, since it may
 * rebuild the font atlas and so has to run before the ImGui frame opens; `update` then draws
 * inside it. Screens, settings and the open invoice are shared through lockable parts of the
 * context, which is how other code hands work to the frame.
 */
#include "interface/aplicacion.hpp"

#include <algorithm>
#include <chrono>

#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "basedatos/rutina_dia.hpp"
#include "controles_ui/colores.hpp"
#include "controles_ui/desplazamiento.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "interface/acciones_ventas.hpp"
#include "interface/arranque.hpp"
#include "interface/pantalla_actualizacion.hpp"
#include "librerias/impresion_escpos/comanda.hpp"
#include "librerias/subhilo.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/servidor.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/entrar.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "paneles/facturacion/ventana.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "perifericos/enlace_huella.hpp"
#include "perifericos/reciclador.hpp"
#include "plataforma/audio.hpp"
#include "sincronizador/brelix.hpp"
#include "sincronizador/sincronizador.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/hilos.hpp"
#include "sistema/instalacion.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace interface {

void aplicar_estilo(ImGuiStyle& s, const modelo::interfaz::Configuracion& a) {
  using controles_ui::imgui_vec4;
  using controles_ui::rgb;
  // Starting from a fresh style makes the result depend on `a` alone: when settings are applied
  // again, no size from the previous ones survives.
  s = ImGuiStyle();
  ImGui::StyleColorsLight(&s);
  ImVec4* c = s.Colors;
  const ImVec4 negro(0, 0, 0, 1);
  c[ImGuiCol_Text] = negro;
  c[ImGuiCol_WindowBg] = imgui_vec4(rgb(247, 247, 247));
  c[ImGuiCol_PopupBg] = imgui_vec4(rgb(247, 247, 247));
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_Border] = imgui_vec4(rgb(166, 177, 191));
  c[ImGuiCol_FrameBg] = imgui_vec4(rgb(240, 240, 255));
  c[ImGuiCol_FrameBgHovered] = imgui_vec4(rgb(228, 232, 250));
  c[ImGuiCol_FrameBgActive] = imgui_vec4(rgb(215, 225, 248));
  c[ImGuiCol_Button] = imgui_vec4(rgb(206, 221, 244));
  c[ImGuiCol_ButtonHovered] = imgui_vec4(rgb(186, 205, 236));
  c[ImGuiCol_ButtonActive] = imgui_vec4(rgb(160, 185, 225));
  c[ImGuiCol_Header] = imgui_vec4(rgb(206, 221, 244));
  c[ImGuiCol_HeaderHovered] = imgui_vec4(rgb(186, 205, 236));
  c[ImGuiCol_HeaderActive] = imgui_vec4(rgb(160, 185, 225));
  c[ImGuiCol_TableRowBg] = imgui_vec4(rgb(255, 255, 255));
  c[ImGuiCol_CheckMark] = negro;
  // Scroll bars in the foreground colour: no track at rest, the handle shown
  // at 0.6 and fully under the pointer or while dragged.
  c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ScrollbarGrab] = ImVec4(0, 0, 0, 0.6f);
  c[ImGuiCol_ScrollbarGrabHovered] = ImVec4(0, 0, 0, 1.0f);
  c[ImGuiCol_ScrollbarGrabActive] = ImVec4(0, 0, 0, 1.0f);
  s.ItemSpacing = ImVec2(8, 8);
  // Vertical padding counts twice in a frame's height: a 20-point font gives 20 + 2 × 12 = 44
  // points.
  s.FramePadding = ImVec2(18, 12);
  s.FrameBorderSize = 1;
  s.FrameRounding = 1;
  s.GrabRounding = 1;
  s.PopupRounding = 1;
  s.WindowRounding = 2;
  // The toolkit draws nothing sensible below one point.
  s.ScrollbarSize = std::max(modelo::interfaz::estilo_barras(a).ancho, 1.0f);
  s.ScrollbarRounding = 0;
  s.GrabMinSize = 12;
}

namespace {

/// What the program's day routine reaches: the kitchen tickets, the ticket
/// of an accepted pre-account, the updater launcher over the context's
/// folder and clock, the alert through the default audio output.
basedatos::precuentas::AccionesRutina acciones_rutina(const sistema::Contexto& ctx) {
  basedatos::precuentas::AccionesRutina a;
  a.imprimir_comanda = &librerias::impresion_escpos::imprimir_comanda;
  a.ventas = acciones_ventas();
  // The options are built once, when the lambda is created, so the updater can be launched later
  // without reaching for `ctx`.
  a.actualizar = [op = sincronizador::OpcionesBrelix{ctx.carpeta, std::nullopt, ctx.reloj}] {
    return sincronizador::ejecutar_brelix(op);
  };
  a.sonar_alerta = [] { return plataforma::audio::sonar_alerta_precuentas(); };
  return a;
}

// Leaves `servidor` unset, because that task depends on the start options; `nuevo` adds it before
// launching.
sistema::TareasServicios tareas_servicios(const sistema::Contexto& contexto) {
  sistema::TareasServicios t;
  t.sincronizar = [](const sistema::Contexto& ctx) { return sincronizador::sincronizar(ctx); };
  // The actions are built once and kept in the lambda, while the context comes anew with each run.
  t.rutina_dia = [acciones = acciones_rutina(contexto)](const sistema::Contexto& ctx) {
    return basedatos::precuentas::rutina_diaria(ctx, acciones);
  };
  t.cliente = [](const sistema::Contexto& ctx) { return librerias::vireon::cliente::ejecutar(ctx); };
  return t;
}

}  // namespace

// Problems met here do not stop the start: a folder that cannot be found or a bad link record
// becomes a red message, and the context is returned all the same.
sistema::Contexto Aplicacion::nuevo(const OpcionesAplicacion& op) {
  std::filesystem::path carpeta = op.carpeta;
  std::optional<std::string> sin_carpeta;
  if (carpeta.empty()) {
    // Only an empty folder is looked up; one given by the caller is used as it is. An error is
    // kept aside because the message list belongs to the context, which does not exist yet.
    if (auto exe = basedatos::archivos::ruta_ejecutable()) carpeta = std::move(*exe);
    else sin_carpeta = std::move(exe.error());
  }
  sistema::Contexto ctx = sistema::Contexto::nuevo(
      op.reloj, op.cola, std::make_shared<const sistema::Enlaces>(basedatos::enlaces_almacen()), std::move(carpeta));
  ctx.entorno_red = op.entorno_red;
  if (sin_carpeta) mensajes::agregar(*ctx.mensajes, mensajes::kRojo, *sin_carpeta, std::nullopt, *ctx.reloj);
  if (op.iconos) sistema::texturas::registrar_iconos(*ctx.texturas);
  if (op.leer_pandora) {
    // An unreadable record is set aside, so that linking again never
    // writes over it.
    auto r = basedatos::leer_fijo<modelo::pandora::Pandora>(ctx.carpeta, "", "pandora", *ctx.reloj);
    // Three cases end in the same message: the record cannot be read, it is absent, or it is read
    // but fails `revisar_pandora`. The outer result tells the first, the optional inside it the
    // second.
    Resultado<void> ok;
    if (!r) {
      ok = falla("no se pudo leer \"pandora\": " + r.error());
    } else if (!*r) {
      ok = falla("No existe el archivo");
    } else if (auto v = sistema::revisar_pandora(**r); !v) {
      ok = v;
    } else {
      // Reached only by a record that passed the check, so in the other cases the context keeps
      // the link record it was created with.
      ctx.pandora->poner(std::move(**r));
    }
    if (!ok)
      mensajes::agregar(*ctx.mensajes, mensajes::kRojo, "Pandora: L: " + ok.error(), std::nullopt, *ctx.reloj);
  }
  if (op.cargador) iniciar_cargador(ctx);
  // "Actualizar ahora" starts the repository's updater.
  poner_actualizador([](const sistema::Contexto& c) { return sincronizador::ejecutar_brelix(c); });
  // The supervised services: the cloud synchronizer first, then the day
  // routine, the sync server and the sync client.
  if (op.servicios) {
    sistema::TareasServicios tareas = tareas_servicios(ctx);
    // The server options are copied into the lambda, since `op` is a reference that may be gone by
    // the time the service runs. Without options the server falls back on its own defaults.
    tareas.servidor = [opciones = op.servidor](const sistema::Contexto& c) -> Resultado<void> {
      return opciones ? librerias::vireon::servidor::servir(c, *opciones) : librerias::vireon::servidor::servir(c);
    };
    // Comes last so that the services start with the folder, network environment and link record
    // already in place.
    sistema::lanzar_servicios(ctx, tareas);
  }
  return ctx;
}


Aplicacion::Aplicacion(sistema::Contexto ctx, std::unique_ptr<Pantalla> primera)
    : contexto(std::move(ctx)), pantalla(std::move(primera)) {}

// Applies interface settings that are still pending and tells the caller what changed. The
// settings stay locked to the end, so the zoom, the fonts and the style all come from the same
// values.
Preparacion Aplicacion::preparar_cuadro(ImFontAtlas& atlas) {
  Preparacion p;
  auto g = contexto.sistema.config_interfaz->bloquear();
  // The usual way out: once the settings are applied, a frame costs one lock and an empty answer.
  if (g->aplicada) return p;
  p.pantalla_completa = contexto.sistema.configuracion->bloquear()->pantalla_completa;
  std::optional<modelo::interfaz::Aplicacion> valores;
  {
    // The inner scope releases the list of configurations before the fonts are built, which takes
    // far longer than choosing the values.
    auto todas = contexto.sistema.config_interfaces->bloquear();
    const std::int32_t id = contexto.pandora->bloquear()->id_disp;
    valores = modelo::interfaz::aplicar(*g, *todas, id);
  }
  // The full-screen wish is already in `p` here, so the caller gets it even when fonts and style
  // stay as they were.
  if (!valores) return p;
  zoom_ = valores->zoom;
  controles_ui::fuentes::construir(atlas, zoom_);
  p.fuentes_cambiadas = true;
  ImGuiIO& io = ImGui::GetIO();
  // Cancels in the layout the zoom the fonts were built with: at zoom 2 the scale is 0.5, so text
  // keeps its size in points.
  io.FontGlobalScale = 1.0f / zoom_;
  aplicar_estilo(ImGui::GetStyle(), *g);
  return p;
}

// The order of the calls matters: `update` runs the dialogs in the order they were added.
void Aplicacion::agregar_dialogo(std::function<void(sistema::Contexto&)> dialogo) {
  dialogos_.push_back(std::move(dialogo));
}

// Draws one frame from the bottom up: screen, invoice, confirmation, added dialogs. The pending
// screen is taken before anything is drawn, so a frame never mixes two screens.
void Aplicacion::update() {
  controles_ui::disposicion::comenzar_cuadro();
  // Dialogs scroll by dragging unless this terminal's screen is resistive.
  contexto.capas_modal->poner_arrastre(!contexto.sistema.config_interfaz->bloquear()->pantalla_resistiva);
  {
    // Declared before the lock so that it is destroyed after it: the old screen's destructor runs
    // with `pantalla_pendiente` free again.
    std::unique_ptr<Pantalla> vieja;
    auto g = contexto.pantalla_pendiente->bloquear();
    if (*g) {
      vieja = std::move(pantalla);
      // The move leaves the pending slot empty, so a screen is swapped in once.
      pantalla = std::move(*g);
    }
  }
  sistema::texturas::actualizar_imagenes(sistema::texturas::partes_imagenes(contexto));
  mensajes::mostrar(*contexto.mensajes, *contexto.reloj);
  // Copied once, so the whole frame follows one mode even if it is changed meanwhile.
  const ModoAplicacion modo = contexto.modo->copia();
  if (modo == ModoAplicacion::normal) {
    if (pantalla) pantalla->mostrar(contexto);
    {
      // Held while the dialog draws, so the invoice cannot be replaced or removed under it; the
      // scope frees it before the confirmation is shown.
      auto factura = contexto.modal_factura->bloquear();
      if (*factura) {
        if (dialogo_factura_) dialogo_factura_(contexto, **factura);
        // Read after drawing, so a close asked for in this frame removes the invoice at once.
        if ((*factura)->cerrar) factura->reset();
      }
    }
    mensajes::TextosConfirmacion textos;
    textos.aceptar = sistema::texto(contexto, 1);
    textos.no = sistema::texto(contexto, 70);
    textos.si = sistema::texto(contexto, 69);
    mensajes::mostrar_confirmacion(*contexto.confirmacion, *contexto.capas_modal, textos);
  } else {
    // In any other mode this takes the place of the screen, the invoice and the confirmation.
    pantalla_actualizacion(contexto);
  }
  contexto.subhilo.revisar(contexto);
  // Runs in both modes, so these dialogs also appear over the update screen. A dialog must not add
  // another from here, since that could move the list being walked.
  for (auto& d : dialogos_) d(contexto);
  // Last, once everything that may open a dialog layer in this frame has run.
  controles_ui::elevar_capas(*contexto.capas_modal);
}

void poner_dialogos_del_programa(Aplicacion& app) {
  // The fingerprint prompt, then the sync-connection window: of two open
  // at once the connection window is drawn last and stays on top.
  app.agregar_dialogo([](sistema::Contexto& ctx) { perifericos::huella::mostrar_validando(ctx.huella, ctx); });
  app.agregar_dialogo([](sistema::Contexto& ctx) { librerias::vireon::cliente::modal_conexion(ctx); });
}

std::unique_ptr<Aplicacion> crear_aplicacion(std::filesystem::path carpeta) {
  OpcionesAplicacion op;
  op.carpeta = std::move(carpeta);
  // Everything but the folder keeps the defaults of `OpcionesAplicacion`. The hooks below are set
  // once `nuevo` has returned.
  auto app = std::make_unique<Aplicacion>(Aplicacion::nuevo(op), std::make_unique<paneles::bienvenida::Bienvenida>());
  poner_dialogos_del_programa(*app);
  // The fingerprint reader: the login screen starts its link.
  paneles::entrar::poner_servicio_huella(paneles::entrar::ServicioHuella{
      [](const sistema::Contexto& ctx) { perifericos::huella::iniciar_servicio(ctx.huella, ctx); },
      [](const sistema::Contexto& ctx, bool registro) { return perifericos::huella::cambiar_modo(ctx.huella, registro); }});
  // The payments dialog collects cash through the recycler's client.
  paneles::ventas::cuenta::pagos::poner_cobrar_reciclador(
      [](const sistema::Contexto& ctx, const std::string& host, const librerias::Decimal& total,
         sistema::Parte<std::string> estado, sistema::Parte<bool> cancelar) {
        // The shared status and cancel flag are received by value and passed on by reference, so
        // they stay alive until `cobrar` returns.
        return perifericos::reciclador::cobrar(ctx, host, total, *estado, *cancelar);
      });
  // Electronic invoicing: the window over every screen, and the job that
  // "Facturar" of the closed-accounts screen and of the payments dialog at
  // closing runs in the worker it started.
  app->poner_dialogo_factura(paneles::facturacion::modal_facturacion);
  // Handed to the invoicing module and not stored in `app`, unlike the window set just before.
  paneles::facturacion::poner_lanzar_factura(
      [](const sistema::Contexto& ctx, paneles::facturacion::CuentaCompartida cuenta) {
        paneles::facturacion::lanzar_factura(cuenta, ctx);
      });
  return app;
}

}  // namespace interface
