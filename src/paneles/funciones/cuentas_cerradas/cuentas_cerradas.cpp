// Sections: the screen and its list · the viewer and its action bar · the
// reopen dialog, its launcher and worker · the reopening itself.
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "basedatos/peticion_ws.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/piezas.hpp"
#include "controles_ui/redibujo.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_pequenos.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "controles_ui/widgets.hpp"
#include "librerias/formateos.hpp"
#include "librerias/vireon/cliente.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/enums.hpp"
#include "modelo/pandora.hpp"
#include "modelo/registro.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/barras.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"
#include "paneles/ventas/cuenta/vista.hpp"
#include "sincronizador/servicios_nube.hpp"
#include "sistema/contadores.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/nombres.hpp"
#include "sistema/permisos.hpp"
#include "sistema/sincronizar.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::cuentas_cerradas {

// The body of the request that asks the cloud service to reopen an account; `tarea_reabrir` fills
// it.
struct CuerpoReabrir {
  std::string id_c;
  std::string motivo;
};
// The unnamed pointer only selects the overload by type. Keep the function in the type's own
// namespace, where argument-dependent lookup can find it.
inline auto descriptor_json(const CuerpoReabrir*) {
  return modelo::registro<CuerpoReabrir>("CuerpoReabrir", modelo::requerido("id_c", &CuerpoReabrir::id_c),
                                         modelo::requerido("motivo", &CuerpoReabrir::motivo));
}

namespace {

namespace dsp = controles_ui::disposicion;

/// The width of the viewer's account view.
constexpr float kAnchoVistaVisor = 420;
/// The list's gap between columns, and its document button (a finger's tap
/// high): its width and a glyph size that reads.
constexpr float kEspacioColumnas = 12;
constexpr float kAnchoBotonVer = 56;
constexpr float kTamGlifoVer = 26;
/// The vertical margin of the reopen dialog's reason field: a field at
/// least 44 points high.
constexpr float kMargenMotivo = 13;
namespace tabla = controles_ui::tabla;
namespace rep = paneles::reportes;

void rojo_cc(const sistema::Contexto& ctx, std::string texto, std::optional<float> vida) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), vida, *ctx.reloj);
}

/// A job in a detached thread under the sync layer's turn (pull, `cambio`,
/// push); nothing escapes it.
template <class F>
void lanzar_cambio_cc(const sistema::Contexto& ctx, F cambio) {
  // The outer handler covers a thread that cannot be started: the change then never runs and the
  // operator sees a red message. The synchronised turn itself is taken by the callables passed in,
  // which call `cambio_sincronizado`.
  try {
    // The detached thread can outlive the caller's frame, so it owns a clone of the context and
    // the moved callable. `mutable` lets the callable move its own captures out.
    std::thread([c = sistema::clonar_contexto(ctx), cambio = std::move(cambio)]() mutable {
      // An exception leaving a thread's function would end the whole program, so both handlers
      // turn it into a message; the redraw below then runs after a failure as well.
      try {
        cambio(c);
      } catch (const std::exception& e) {
        rojo_cc(c, fmt::format("Pánico: {}", e.what()), std::nullopt);
      } catch (...) {
        rojo_cc(c, "Pánico: SIN MOTIVO", std::nullopt);
      }
      controles_ui::redibujo::pedir(std::chrono::milliseconds(0));  // what the change did shows
    }).detach();
  } catch (const std::system_error& e) {
    rojo_cc(ctx, fmt::format("Pánico: {}", e.what()), std::nullopt);
  }
}

// ImGui takes the widget's identity from the part after "###" alone, so a button keeps its id when
// the language changes its caption.
std::string boton_cc(const sistema::Contexto& ctx, std::uint32_t texto, std::string_view id) {
  return fmt::format("{}###{}", sistema::texto(ctx, texto), id);
}

/// The reopening's change, on the caller's thread.
void cambio_reabrir_cc(const sistema::Contexto& ctx, const SolicitudReapertura& s) {
  std::string id;
  Resultado<void> guardado;
  {
    // The stamp is made before the account is locked, so building it does not lengthen the time
    // the account is held.
    const basedatos::Responsable sello = basedatos::cuentas::nuevo_sello(ctx);
    auto c = s.cuenta->bloquear();
    // The flag, the reopening record and the save share one lock, so no other holder of the
    // account sees it open without its reason and stamp.
    c->cerrado = false;
    c->reaperturas.push_back(basedatos::cuentas::Reapertura{s.motivo, sello});
    guardado = basedatos::cuentas::guardar_cuenta(ctx, *c);
    id = c->id;
  }
  // A failed save is reported after the lock is released and does not undo the change in memory;
  // the log entry, the green message and the closing of the viewer follow in either case.
  if (!guardado) rojo_cc(ctx, guardado.error(), mensajes::kVidaCorta);
  // The audit entry is a stored record: its word is the Spanish one in every language.
  (void)sistema::registrar_log(ctx, modelo::EventoLog::Cuenta,
                               fmt::format("{}, {}, {}", id, sistema::texto_en(sistema::IDIOMA_ESPANOL, 266),
                                           s.motivo));
  mensajes::agregar(*ctx.mensajes, mensajes::kVerde, s.mensaje, mensajes::kVidaLarga, *ctx.reloj);
  *s.cerrar->bloquear() = true;
}

/// The launcher's check and start.
void verificar_e_iniciar_cc(const sistema::Contexto& ctx, const std::string& motivo, const Bandera& cerrar,
                            const CuentaCompartida& cuenta, const EnCurso& en_curso) {
  std::string id;
  bool cerrada = false;
  {
    // State and id are copied out under a short lock, so the account is free while the message or
    // the job is started.
    auto c = cuenta->bloquear();
    cerrada = c->cerrado;
    id = c->id;
  }
  // Refuses an account that is already open, for instance one reopened meanwhile from elsewhere.
  // Returning here starts no job, and once the callers' copies of `en_curso` are gone the dialog
  // accepts a new request.
  if (!cerrada) {
    rojo_cc(ctx, std::string(sistema::texto(ctx, 265)), mensajes::kVidaCorta);
    return;
  }
  // The job gets copies, since the parameters are references that may not last as long as it does.
  // Its copy of `en_curso` keeps the dialog marked as busy while it works.
  ctx.subhilo.iniciar(ctx, sistema::texto(ctx, 264),
                      [id, motivo, cerrar, cuenta, en_curso](const sistema::Contexto& c, sistema::Parte<std::string>) {
                        tarea_reabrir(c, id, motivo, cerrar, cuenta, en_curso);
                      });
}

}  // namespace

// ---------------------------------------------------------------------------
// The screen and its list
// ---------------------------------------------------------------------------

CuentasCerradas::CuentasCerradas(reportes::EstadoReporte e)
    : estado(std::move(e)), modales(sistema::nueva_parte<std::optional<VisorCuentaCerrada>>()) {}

void CuentasCerradas::mostrar(sistema::Contexto& ctx) { lista(ctx, *this); }

CuentasCerradas nueva(const sistema::Contexto& ctx) {
  return CuentasCerradas(rep::nuevo_estado(ctx, std::string(NOMBRE)));
}

void abrir(const sistema::Contexto& ctx) { interface::cambiar_pantalla(ctx, nueva(ctx)); }

void recorrer_cerradas(const sistema::Contexto& ctx, reportes::Fecha fecha,
                       const std::function<void(const CuentaCompartida&, const Cuenta&)>& visitar) {
  basedatos::cuentas::recorrer_cerradas_de(
      ctx, fecha, [&](const std::string&, const CuentaCompartida& parte, const Cuenta& c) { visitar(parte, c); });
}

void filas(sistema::Contexto& ctx, CuentasCerradas& pantalla, const float (&w)[7]) {
  // Collects the accounts whose button was pressed, because the viewer must not be opened from
  // inside the walk below.
  std::vector<CuentaCompartida> abrir_de;
  {
    rep::EstiloFilas estilo;
    // Cells touch, as the heading's do (the gap between columns is in their
    // widths), so that each value stands under its heading; rows keep 5
    // points between them.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 5));
    // The document button: a finger's size, its glyph large enough to read;
    // the row's texts stand level with its middle.
    const float alto_ver = controles_ui::kAltoToque;
    // Half of what the button is taller than a text line, never negative: with a button of 48 and
    // a line of 18 the texts go down 15.
    const float bajar = std::max(0.0f, (alto_ver - ImGui::GetTextLineHeight()) * 0.5f);
    int i = 0;
    recorrer_cerradas(ctx, pantalla.estado.fecha(), [&](const CuentaCompartida& parte, const Cuenta& c) {
      // Each row gets its own id scope; without it the buttons, all with the id "ver", would
      // clash.
      controles_ui::registro::Ambito a(i++);
      tabla::fila([&] {
        dsp::celda(w[0], [&] {
          controles_ui::fuentes::AmbitoFuente f(kTamGlifoVer);
          // The button leaves 10 points of its column free, within 1 and 56: a column of 50 gives
          // 40, one of 112 gives 56, and a very narrow one still gets a positive width.
          if (controles_ui::boton("🖹###ver", ImVec2(std::min(std::max(w[0] - 10, 1.0f), kAnchoBotonVer), alto_ver)))
            abrir_de.push_back(parte);
        });
        ImGui::SameLine(0, 0);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + bajar);
        rep::celda(w[1], 0, c.id);
        rep::celda(w[2], 0, std::to_string(c.folio));
        rep::celda(w[3], 0, librerias::tiempo::hora_hm(c.registro.hora));
        rep::celda(w[4], 0, c.nom);
        // If the total cannot be brought to two decimals it is shown as stored, so the cell is
        // never empty because of the rounding.
        rep::celda(w[5], 2, librerias::formateos::monto_con_miles(c.total.con_escala(2).value_or(c.total)));
        rep::celda(w[6], 0, sistema::nombre_terminal(ctx, c.registro.trm));
      });
      ImGui::Separator();
    });
    ImGui::PopStyleVar();
  }
  // Opened once the map is released: the client path's job takes it.
  for (auto& cuenta : abrir_de) abrir_visor(pantalla.modales, ctx, std::move(cuenta));
}

void lista(sistema::Contexto& ctx, CuentasCerradas& pantalla) {
  // The request is cleared before the launch, so it starts one synchronisation and not one per
  // frame. A date changed in the panel below sets it again, and the next frame picks it up here.
  if (pantalla.estado.sincronizar) {
    pantalla.estado.sincronizar = false;
    sistema::lanzar_sincronizar(ctx);
  }
  dsp::panel_superior("titulo cuentas cerradas", dsp::opciones_panel(rep::kGrisPanel, dsp::Margen::igual(15)), [&] {
    rep::AlturaTactil alto;
    if (controles_ui::boton(boton_cc(ctx, 6, "regresar")))
      interface::cambiar_pantalla(ctx, menu_principal::PantallaMenu::nueva(ctx, false));
    ImGui::SameLine(0, 8);
    controles_ui::piezas::encabezado_cuentas_cerradas(ctx, pantalla.estado.selector);
    if (pantalla.estado.selector.cambiado) {
      pantalla.estado.selector.cambiado = false;
      pantalla.estado.sincronizar = true;
    }
  });
  rep::panel_central("cuerpo cuentas cerradas", [&] {
    rep::tarjeta("lista", std::nullopt, std::nullopt, [&] {
      // The columns share the width less 80 points, the gaps between them:
      // each column but the last ends in a gap of 12 before the next.
      const float a = ImGui::GetContentRegionAvail().x - 80;
      const float g = kEspacioColumnas;
      // The fractions add up to 1. With 1080 points available, `a` is 1000 and the widths are 112,
      // 192, 132, 132, 202, 142 and 160: 1072 in all, 8 less than the space. Heading and rows use
      // this same array, which keeps them aligned.
      const float w[7] = {a * 0.10f + g, a * 0.18f + g, a * 0.12f + g, a * 0.12f + g,
                          a * 0.19f + g, a * 0.13f + g, a * 0.16f};
      tabla::encabezado("tabla enca cuentas cerradas", std::nullopt, [&] {
        rep::celda_titulo(w[0], 0, "");
        rep::celda_titulo(w[1], 0, "ID");
        rep::celda_titulo(w[2], 0, sistema::texto(ctx, 105));
        rep::celda_titulo(w[3], 0, sistema::texto(ctx, 16));
        rep::celda_titulo(w[4], 0, sistema::texto(ctx, 158));
        rep::celda_titulo(w[5], 2, sistema::texto(ctx, 80));
        rep::celda_titulo(w[6], 0, sistema::texto(ctx, 185));
      });
      tabla::cuerpo_desplazable(ctx, "cuerpo lista cuentas cerradas", [&] { filas(ctx, pantalla, w); });
    });
  });
  // The lock is held while the dialogs are drawn, so a job that wants to store a viewer waits
  // until this frame is done with the current one. The viewer is dropped only after it reports
  // that it should close.
  auto m = pantalla.modales->bloquear();
  if (*m && mostrar_modales(ctx, **m)) m->reset();
}

// ---------------------------------------------------------------------------
// The viewer
// ---------------------------------------------------------------------------

VisorCuentaCerrada nuevo_visor(CuentaCompartida cuenta) {
  {
    // Clears selection marks left on the items, which belong to the shared account and not to the
    // view. The lock ends before the viewer is built.
    auto c = cuenta->bloquear();
    for (auto& p : c->partidas) p.seleccionada = false;
  }
  // Each viewer starts with a fresh close flag. The reopen dialog and its jobs carry the same
  // flag, which is how a finished reopening closes the viewer from another thread.
  VisorCuentaCerrada v{cuenta, sistema::nueva_parte<bool>(false), std::nullopt, {}};
  v.vista.cuenta = std::move(cuenta);
  return v;
}

void abrir_visor(const Modales& modales, const sistema::Contexto& ctx, CuentaCompartida cuenta) {
  // On the local server the data is already at hand and the viewer is there at once; elsewhere a
  // job synchronises first, and the viewer shows up in a later frame.
  if (sistema::es_servidor_local(ctx)) {
    VisorCuentaCerrada v = nuevo_visor(std::move(cuenta));
    *modales->bloquear() = std::move(v);
    return;
  }
  lanzar_cambio_cc(ctx, [modales, cuenta](const sistema::Contexto& c) mutable {
    abrir_visor_cliente(c, std::move(modales), std::move(cuenta));
  });
}

void abrir_visor_cliente(const sistema::Contexto& ctx, Modales modales, CuentaCompartida cuenta) {
  librerias::vireon::cliente::cambio_sincronizado(ctx, [&] {
    // The pulled copy: the map's entry for the account's id.
    const std::string id = cuenta->bloquear()->id;
    {
      // Synchronising may have put another object in the map under the same id, so the viewer
      // takes that one; if the id is not found, it keeps the account it was given. The map is
      // released before the account is locked by `nuevo_visor`.
      auto mapa = ctx.sistema.cuentas->bloquear();
      if (const auto* p = mapa->buscar(id)) cuenta = *p;
    }
    VisorCuentaCerrada v = nuevo_visor(cuenta);
    *modales->bloquear() = std::move(v);
  });
}

bool mostrar_modales(sistema::Contexto& ctx, VisorCuentaCerrada& visor) {
  // The dialog is centred in the area the screen's panels leave free.
  const dsp::Rect libre = dsp::disponible();
  controles_ui::modal(*ctx.capas_modal, "modal visor precuenta", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] {
      // The account view in a box of its own: as tall as the area the
      // dialog is centred in leaves once the dialog's margins, the space and
      // the action bar are taken, so that neither the dialog nor its totals
      // band is ever cut at the bottom.
      const ImGuiStyle& st = ImGui::GetStyle();
      // What the dialog needs around the box is subtracted from the free height, with a floor of
      // 160: if 200 is taken, 700 free points give a box of 500, and anything below 360 gives 160.
      const float alto = std::max(
          160.0f, libre.alto() - 2 * (controles_ui::kMargenDialogo30 + st.WindowPadding.y) - 15 -
                      2 * st.ItemSpacing.y - std::max(ImGui::GetFrameHeight(), controles_ui::kAltoToque) - 8);
      ImGui::BeginChild("vista visor", ImVec2(kAnchoVistaVisor, alto), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
      paneles::ventas::cuenta::vista_cuenta(visor.vista, ctx);
      ImGui::EndChild();
      controles_ui::espacio(15);
      acciones_cuenta(visor, ctx);
    });
  });
  // Drawn after the viewer's own dialog, whose action bar may have created it in this same frame.
  if (visor.reabrir) {
    controles_ui::modal(*ctx.capas_modal, "modal reabrir cuenta", [&] {
      controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo30, [&] { dialogo_reabrir(ctx, *visor.reabrir); });
    });
    // Dropped only after drawing has ended, since `dialogo_reabrir` works on a reference to it.
    if (visor.reabrir->cerrar) visor.reabrir.reset();
  }
  // Read last, so a press of the back button closes the viewer in this frame; a job that finished
  // a reopening sets the same flag.
  return *visor.cerrar->bloquear();
}

void acciones_cuenta(VisorCuentaCerrada& visor, sistema::Contexto& ctx) {
  controles_ui::registro::Ambito a("acciones");
  rep::AlturaTactil alto;
  ImGui::BeginGroup();
  bool primero = true;
  // Puts each button on the line of the one before it. The first needs no such call, and which one
  // is first depends on the operator's permissions.
  const auto separar = [&] {
    if (!primero) ImGui::SameLine();
    primero = false;
  };
  if (sistema::tiene_permiso(ctx, "fn.gen.cntcr.reimp")) {
    separar();
    if (controles_ui::boton(boton_cc(ctx, 27, "imprimir")))
      paneles::ventas::cuenta::impresion::lanzar_impresion_cuenta(ctx, visor.cuenta, 1);
    paneles::ventas::cuenta::insignia_impresiones(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), visor.cuenta);
  }
  // The country is copied in one statement, so the shared settings are not held locked while the
  // buttons are drawn and their actions run.
  const modelo::Pais pais = ctx.pandora->bloquear()->pais;
  if (modelo::pandora::ofrece_facturar(pais) && sistema::tiene_permiso(ctx, "v.fact_cnt")) {
    separar();
    if (controles_ui::boton(boton_cc(ctx, 326, "facturar"))) ::paneles::facturacion::iniciar_factura(ctx, visor.cuenta);
  }
  if (sistema::tiene_permiso(ctx, "fn.gen.cntcr.reabrir")) {
    separar();
    // Every press starts a dialog with an empty reason and its own busy flag, but with the
    // viewer's close flag and account, so that success closes both.
    if (controles_ui::boton(boton_cc(ctx, 262, "reabrir")))
      visor.reabrir =
          DialogoReabrir{std::string(), visor.cerrar, visor.cuenta, false, ::sistema::nueva_parte<bool>(false)};
  }
  separar();
  controles_ui::espacio_h(15);
  ImGui::SameLine();
  if (controles_ui::boton(boton_cc(ctx, 6, "regresar"))) *visor.cerrar->bloquear() = true;
  ImGui::EndGroup();
}

// ---------------------------------------------------------------------------
// The reopen dialog, its launcher and worker
// ---------------------------------------------------------------------------

void dialogo_reabrir(sistema::Contexto& ctx, DialogoReabrir& d) {
  controles_ui::registro::Ambito a("reabrir");
  rep::AlturaTactil alto;
  controles_ui::etiqueta(sistema::texto(ctx, 262), controles_ui::fuentes::kTitulo2);
  controles_ui::espacio(15);
  // An account that carries a `precuenta` cannot be reopened from here: the dialog shows text 263
  // and offers only the way back.
  const bool de_precuenta = d.cuenta->bloquear()->precuenta.has_value();
  if (de_precuenta) {
    controles_ui::etiqueta(sistema::texto(ctx, 263));
    controles_ui::espacio(15);
    if (controles_ui::boton(boton_cc(ctx, 6, "regresar"))) d.cerrar = true;
    return;
  }
  controles_ui::etiqueta(sistema::texto(ctx, 155));
  controles_ui::campo_texto(ctx, sistema::texto(ctx, 155), std::nullopt, kMargenMotivo, d.motivo);
  controles_ui::espacio(15);
  if (controles_ui::boton(boton_cc(ctx, 6, "regresar"))) d.cerrar = true;
  ImGui::SameLine();
  // Accepting does not close the dialog. Success closes it along with the viewer, while a refusal
  // or failure leaves it open with the reason still typed, ready for another try.
  if (controles_ui::boton(boton_cc(ctx, 1, "aceptar"))) solicitar_reapertura(d, ctx);
}

void solicitar_reapertura(DialogoReabrir& d, const sistema::Contexto& ctx) {
  {
    auto ocupado = d.ocupado->bloquear();
    // The test and the set happen under one lock, so a second press while a request is under way
    // does nothing.
    if (*ocupado) return;
    *ocupado = true;
  }
  // A shared pointer runs its deleter even when it holds null, here once the last copy is gone.
  // The busy flag is therefore lowered on every way out, be it refusal, failed request, exception
  // or success, with no explicit call. It captures the flag and not the dialog, which may be gone
  // by then.
  EnCurso en_curso(nullptr, [ocupado = d.ocupado](void*) {
    // The deleter runs while a pointer is being destroyed, where an escaping exception would end
    // the program.
    try {
      ocupado->poner(false);
    } catch (...) {
    }
  });
  lanzar_reabrir(ctx, d.motivo, d.cerrar_visor, d.cuenta, std::move(en_curso));
}

void lanzar_reabrir(const sistema::Contexto& ctx, std::string motivo, Bandera cerrar, CuentaCompartida cuenta,
                    EnCurso en_curso) {
  // The local server checks the account on the calling thread; elsewhere the same check runs in a
  // job, inside a synchronised change, so the interface does not wait for the network.
  if (sistema::es_servidor_local(ctx)) {
    verificar_e_iniciar_cc(ctx, motivo, cerrar, cuenta, en_curso);
    return;
  }
  lanzar_cambio_cc(ctx, [motivo = std::move(motivo), cerrar, cuenta, en_curso](const sistema::Contexto& c) {
    librerias::vireon::cliente::cambio_sincronizado(
        c, [&] { verificar_e_iniciar_cc(c, motivo, cerrar, cuenta, en_curso); });
  });
}

void tarea_reabrir(const sistema::Contexto& ctx, const std::string& id_c, std::string motivo, Bandera cerrar,
                   CuentaCompartida cuenta, EnCurso en_curso) {
  // The service is asked before anything changes here: the account is opened only once it has
  // accepted.
  auto r = basedatos::peticion_ws<basedatos::RespuestaWs>(ctx, sincronizador::PuntoNube::reabrir_cuenta,
                                                          CuerpoReabrir{id_c, motivo});
  if (!r) {
    // The account stays closed, and leaving drops this job's hold on the busy flag.
    rojo_cc(ctx, std::move(r.error()), std::nullopt);
    return;
  }
  // The service's reply becomes the green message of success. `en_curso` moves on with the
  // request, so the dialog stays busy until the local change is done too.
  reabrir(ctx, SolicitudReapertura{std::move(motivo), basedatos::texto_respuesta(*r), std::move(cerrar),
                                   std::move(cuenta), std::move(en_curso)});
}

// ---------------------------------------------------------------------------
// The reopening
// ---------------------------------------------------------------------------

void reabrir(const sistema::Contexto& ctx, SolicitudReapertura s) {
  // The job already runs away from the interface, so the local server applies the change right
  // here; elsewhere a further thread takes the request over.
  if (sistema::es_servidor_local(ctx)) {
    cambio_reabrir_cc(ctx, s);
    return;
  }
  lanzar_cambio_cc(ctx, [s = std::move(s)](const sistema::Contexto& c) { reabrir_cliente(c, s); });
}

void reabrir_cliente(const sistema::Contexto& ctx, SolicitudReapertura s) {
  // Applies the same change as the local server, but inside a synchronised turn, so that the
  // reopened account is shared with the other terminals.
  librerias::vireon::cliente::cambio_sincronizado(ctx, [&] { cambio_reabrir_cc(ctx, s); });
}

}  // namespace paneles::funciones::cuentas_cerradas
