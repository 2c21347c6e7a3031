// Sections:
//   opening a stream, one exchange, the connection step, the server search
//   the plain request and "post_orden"
//   the pull
//   the push
//   the retry loops, the job routine
//   the kitchen display's pass, the service run
#include "librerias/vireon/cliente.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/videos.hpp"
#include "controles_ui/redibujo.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/estado.hpp"
#include "librerias/vireon/mensaje.hpp"
#include "modelo/archivos.hpp"
#include "modelo/archivos_nube.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "sistema/contadores.hpp"

namespace librerias::vireon::cliente {

using modelo::archivos::IndiceArchivoLocal;
using modelo::archivos::TipoArchivoLocal;
using modelo::archivos_nube::IndArchLocalMini;

namespace {

constexpr std::string_view SIN_CONEXION = "No se ha establecido una conexión para VN (3127)";

void limpiar_error(const Conexion& c) { c.estado->bloquear()->error.reset(); }

/// A screen draws the link's state or what a pull brought: a frame soon.
void redibujar() { controles_ui::redibujo::pedir(std::chrono::milliseconds(0)); }

/// A transport failure: the stream must be opened again (the connection
/// window opens).
void marcar_rota(const Conexion& c) {
  {
    auto e = c.estado->bloquear();
    e->reconectar = true;
    e->intentos = 0;
  }
  redibujar();
}

Conexion conexion_de(const sistema::Contexto& ctx) { return ctx.vireon->bloquear()->conexion; }

/// A reply's payload decoded as T on "1"; otherwise the server's text.
template <class T>
Resultado<T> leer_respuesta(std::string bytes) {
  auto m = separar_mensaje(std::move(bytes));
  if (!m) return falla(std::move(m.error()));
  if (m->nombre == "1") return deserializar_cuerpo<T>(m->cuerpo);
  auto t = deserializar_cuerpo<std::string>(m->cuerpo);
  if (!t) return falla(std::move(t.error()));
  return falla(std::move(*t));
}

/// "[key,record]" (and ",true"/",false" before the bracket for a cut), no spaces.
template <class T>
Resultado<std::string> cuerpo_post(std::string_view clave, const T& registro, std::optional<bool> tercero) {
  std::string b;
  b.reserve(128);
  try {
    b += '[';
    b += modelo::serializar(std::string(clave));
    b += ',';
    b += modelo::serializar(registro);
    if (tercero) b += *tercero ? ",true" : ",false";
    b += ']';
  } catch (const std::exception& e) {
    return falla(fmt::format("Error mensaje env VN: {}", e.what()));
  }
  return b;
}

/// One exchange of a routine that ran its connection step: a failed
/// exchange marks the handle broken.
Resultado<std::string> exchange(const Conexion& c, std::string_view metodo, std::string cuerpo,
                                std::size_t limite = LIMITE_MENSAJE) {
  auto r = intercambiar(*c.flujo, armar_mensaje(metodo, std::move(cuerpo)), limite);
  if (!r) marcar_rota(c);
  return r;
}

}  // namespace

// =============================================================================
// Opening a stream, one exchange, the connection step, the server search
// =============================================================================

Resultado<Flujo> conectar(std::string_view ip, const red::EntornoRed& entorno) {
  auto s = plataforma::conectar_tcp(ip, entorno.puerto, entorno.espera_conexion);
  if (!s) return falla(fmt::format("Conexión fallida 1: {}", s.error()));
  const auto ms = entorno.espera_red.count();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  if (::setsockopt(s->fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
    return falla(fmt::format("Conexión fallida 2: {}", std::system_category().message(errno)));
  if (::setsockopt(s->fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
    return falla(fmt::format("Conexión fallida 3: {}", std::system_category().message(errno)));
  if (auto ok = plataforma::poner_sin_retardo(*s); !ok) return falla(fmt::format("Conexión fallida 4: {}", ok.error()));
  return Flujo{std::move(*s), std::string(ip), entorno.espera_red};
}

Resultado<std::string> intercambiar(sistema::Compartido<std::optional<Flujo>>& flujo, std::string mensaje,
                                    std::size_t limite) {
  auto f = flujo.bloquear();
  if (!*f || !(*f)->socket.valido()) return falla(std::string(SIN_CONEXION));
  if (auto w = escribir_mensaje((*f)->socket, std::move(mensaje), (*f)->tiempo); !w) return falla(std::move(w.error()));
  return leer_mensaje((*f)->socket, limite, (*f)->tiempo);
}

Resultado<void> asegurar_conexion(const sistema::Contexto& ctx, const Conexion& c) {
  {
    auto e = c.estado->bloquear();
    if (!e->reconectar) return {};
  }
  ++c.estado->bloquear()->intentos;
  auto f = c.flujo->bloquear();  // held through the connect or the whole search
  if (*f) {
    auto nuevo = conectar((*f)->ip, red::entorno_de(ctx));
    if (!nuevo) {
      if (c.estado->bloquear()->intentos >= INTENTOS_SOLTAR_DIRECCION) f->reset();
      return falla(std::move(nuevo.error()));
    }
    *f = std::move(*nuevo);  // the old socket is closed
  } else {
    auto hallado = buscar_servidor(ctx);
    if (!hallado) return falla(std::move(hallado.error()));
    *f = std::move(*hallado);
  }
  c.estado->bloquear()->reconectar = false;
  return {};
}

Resultado<Flujo> buscar_servidor(const sistema::Contexto& ctx) {
  const std::string esperado = id_red_esperado(ctx);
  const red::EntornoRed& entorno = red::entorno_de(ctx);
  for (const red::HostRed& h : red::escanear_red_local(entorno))
    if (h.id && *h.id == esperado) return conectar(h.ip, entorno);
  const std::string fin = esperado.size() > 8 ? esperado.substr(esperado.size() - 8) : esperado;
  return falla(fmt::format("Servidor {} no encontrado", fin));
}

// =============================================================================
// The plain request and "post_orden"
// =============================================================================

Resultado<std::string> solicitar(const Conexion& c, std::string_view metodo) {
  std::string cuerpo;
  cuerpo.reserve(128);
  cuerpo = "null";
  // Discovery asks any host: its answer is read with the short bound.
  auto r = exchange(c, metodo, std::move(cuerpo), LIMITE_RESPUESTA_CORTA);
  if (!r) return falla(std::move(r.error()));
  return leer_respuesta<std::string>(std::move(*r));
}

namespace {

/// A post of one record: error cleared, connection step, body, exchange,
/// the answered version.
template <class T>
Resultado<std::uint64_t> publicar(const sistema::Contexto& ctx, const Conexion& c, std::string_view metodo,
                                  std::string_view clave, const T& registro, std::optional<bool> tercero = {}) {
  limpiar_error(c);
  if (auto ok = asegurar_conexion(ctx, c); !ok) return falla(std::move(ok.error()));
  auto cuerpo = cuerpo_post(clave, registro, tercero);
  if (!cuerpo) return falla(std::move(cuerpo.error()));
  auto r = exchange(c, metodo, std::move(*cuerpo));
  if (!r) return falla(std::move(r.error()));
  return leer_respuesta<std::uint64_t>(std::move(*r));
}

}  // namespace

Resultado<std::uint64_t> enviar_orden(const sistema::Contexto& ctx, const Conexion& c, std::string_view clave,
                                      const basedatos::ordenes::Orden& orden) {
  return publicar(ctx, c, "post_orden", clave, orden);
}

// =============================================================================
// The pull
// =============================================================================

namespace {

/// A pulled entry may only name its own kind's folder and a key a save of
/// that kind would use: the backup deletes files by folder and key.
bool entrada_admitida(const IndArchLocalMini& m, const IndiceArchivoLocal& e) {
  auto c = basedatos::clave_de_guardado(m.t, m.i);
  return c && *c == m.i && e.tipo == m.t && e.carp == modelo::archivos::carpeta_local(m.t);
}

/// Under the index lock (taken inside the record's table lock): puts the
/// received entry, unless the key became pending meanwhile (a local save),
/// in which case the local record and entry stay.
bool poner_entrada(const sistema::Contexto& ctx, const std::string& clave, IndiceArchivoLocal e) {
  auto indice = ctx.sistema.indice_local->bloquear();
  if (IndiceArchivoLocal* actual = indice->buscar(clave)) {
    if (actual->version_local == 0) return false;
    e.guardados = actual->guardados;
    *actual = std::move(e);
  } else {
    indice->insertar(clave, std::move(e));
  }
  // The record taken changes what the screens draw.
  redibujar();
  return true;
}

template <class T>
Resultado<CuerpoData<T>> dato(std::string bytes) {
  return leer_respuesta<CuerpoData<T>>(std::move(bytes));
}

/// Stores one "data" reply. A failure only when the reply is a failure.
Resultado<void> guardar_recibido(const sistema::Contexto& ctx, const IndArchLocalMini& m, std::string respuesta) {
  switch (m.t) {
    case TipoArchivoLocal::Volatil: {
      auto d = dato<modelo::volatil::Volatil>(std::move(respuesta));
      if (!d) return falla(std::move(d.error()));
      auto& [e, r] = *d;
      if (!entrada_admitida(m, e)) return {};
      auto s = ctx.sesiones->bloquear();
      if (poner_entrada(ctx, m.i, std::move(e))) *s = std::move(r.sesiones_usuarios);
      return {};
    }
    case TipoArchivoLocal::Vars: {
      auto d = dato<modelo::vars::VarsLocal>(std::move(respuesta));
      if (!d) return falla(std::move(d.error()));
      auto& [e, r] = *d;
      if (!entrada_admitida(m, e)) return {};
      auto v = ctx.sistema.vars->bloquear();
      if (poner_entrada(ctx, m.i, std::move(e))) *v = std::move(r);
      return {};
    }
    case TipoArchivoLocal::ConfigInterface: {
      auto d = dato<modelo::interfaz::ConfigsInterfaz>(std::move(respuesta));
      if (!d) return falla(std::move(d.error()));
      auto& [e, r] = *d;
      if (!entrada_admitida(m, e)) return {};
      bool puesto = false;
      {
        auto c = ctx.sistema.config_interfaces->bloquear();
        puesto = poner_entrada(ctx, m.i, std::move(e));
        if (puesto) *c = std::move(r);
      }
      // The next frame applies this terminal's configuration again.
      if (puesto) ctx.sistema.config_interfaz->bloquear()->aplicada = false;
      return {};
    }
    case TipoArchivoLocal::DirOrdenes: {
      auto d = dato<basedatos::ordenes::DirOrdenes>(std::move(respuesta));
      if (!d) return falla(std::move(d.error()));
      auto& [e, r] = *d;
      if (!entrada_admitida(m, e)) return {};
      auto dir = ctx.sistema.dir_ordenes->bloquear();
      if (poner_entrada(ctx, m.i, std::move(e))) *dir = std::move(r);
      return {};
    }
    case TipoArchivoLocal::Cuentas: {
      auto d = dato<basedatos::cuentas::Cuenta>(std::move(respuesta));
      if (!d) return falla(std::move(d.error()));
      auto& [e, r] = *d;
      if (!entrada_admitida(m, e) || r.id != m.i) return {};
      (void)basedatos::cuentas::registrar_cuenta_recibida(ctx, std::move(r),
                                                          [&] { return poner_entrada(ctx, m.i, e); });
      return {};
    }
    case TipoArchivoLocal::Cortes: {
      auto d = dato<basedatos::cortes::Corte>(std::move(respuesta));
      if (!d) return falla(std::move(d.error()));
      auto& [e, r] = *d;
      if (!entrada_admitida(m, e)) return {};
      auto cortes = ctx.sistema.cortes->bloquear();
      if (poner_entrada(ctx, m.i, std::move(e))) cortes->insertar(m.i, std::move(r));
      return {};
    }
    default: return {};
  }
}

}  // namespace

Resultado<void> recibir_datos(const sistema::Contexto& ctx, const Conexion& c) {
  limpiar_error(c);
  if (auto ok = asegurar_conexion(ctx, c); !ok) return falla(std::move(ok.error()));
  auto r = exchange(c, "ivloc", "null");
  if (!r) return falla(std::move(r.error()));
  auto lista = leer_respuesta<std::vector<IndArchLocalMini>>(std::move(*r));
  if (!lista) return falla(std::move(lista.error()));
  for (const IndArchLocalMini& m : *lista) {
    {
      auto indice = ctx.sistema.indice_local->bloquear();
      if (const IndiceArchivoLocal* e = indice->buscar(m.i); e && (e->version_local == 0 || e->version_local == m.v))
        continue;
    }
    if (m.t == TipoArchivoLocal::Ordenes || m.t == TipoArchivoLocal::FinesDeDia || m.t == TipoArchivoLocal::Logs)
      continue;
    limpiar_error(c);
    if (auto ok = asegurar_conexion(ctx, c); !ok) return falla(std::move(ok.error()));
    std::string clave;
    try {
      clave = modelo::serializar(m.i);
    } catch (const std::exception& e) {
      return falla(fmt::format("Error mensaje env VN: {}", e.what()));
    }
    auto d = exchange(c, "data", std::move(clave));
    if (!d) return falla(std::move(d.error()));
    if (auto g = guardar_recibido(ctx, m, std::move(*d)); !g) return g;
  }
  return {};
}

// =============================================================================
// The push
// =============================================================================

namespace {

/// A pending entry as the index showed it.
struct Pendiente {
  std::string clave;
  TipoArchivoLocal tipo = TipoArchivoLocal::Volatil;
  bool caduca = false;          // `caducidad` set
  std::uint64_t guardados = 0;  // the entry's save count then
};

template <class Mapa>
auto copia_de(Mapa& parte, const std::string& clave) {
  auto t = parte.bloquear();
  using V = std::remove_cvref_t<decltype(*t->buscar(clave))>;
  std::optional<V> r;
  if (const auto* p = t->buscar(clave)) r = *p;
  return r;
}

/// Sends one pending record: its answered version, none when its record is
/// not in memory (it stays pending), or the failure.
Resultado<std::optional<std::uint64_t>> enviar_pendiente(const sistema::Contexto& ctx, const Conexion& c,
                                                        const Pendiente& p) {
  using R = Resultado<std::optional<std::uint64_t>>;
  auto envuelto = [](Resultado<std::uint64_t> v) -> R {
    if (!v) return falla(std::move(v.error()));
    return std::optional<std::uint64_t>(*v);
  };
  const sistema::Sistema& s = ctx.sistema;
  switch (p.tipo) {
    case TipoArchivoLocal::Volatil:
      return envuelto(publicar(ctx, c, "post_volatil", p.clave, modelo::volatil::Volatil{ctx.sesiones->copia()}));
    case TipoArchivoLocal::Vars: return envuelto(publicar(ctx, c, "post_vars", p.clave, s.vars->copia()));
    case TipoArchivoLocal::ConfigInterface:
      return envuelto(publicar(ctx, c, "post_config_interf", p.clave, s.config_interfaces->copia()));
    case TipoArchivoLocal::DirOrdenes:
      return envuelto(publicar(ctx, c, "post_dir_ordenes", p.clave, s.dir_ordenes->copia()));
    case TipoArchivoLocal::Cuentas: {
      std::optional<basedatos::cuentas::Cuenta> cuenta;
      {
        auto mapa = s.cuentas->bloquear();
        if (const auto* h = mapa->buscar(p.clave)) cuenta = (*h)->copia();
      }
      if (!cuenta) return std::optional<std::uint64_t>();
      return envuelto(publicar(ctx, c, "post_cuenta", p.clave, *cuenta));
    }
    case TipoArchivoLocal::Ordenes: {
      auto orden = copia_de(*s.ordenes, p.clave);
      if (!orden) return std::optional<std::uint64_t>();
      return envuelto(enviar_orden(ctx, c, p.clave, *orden));
    }
    case TipoArchivoLocal::Cortes: {
      auto corte = copia_de(*s.cortes, p.clave);
      if (!corte) return std::optional<std::uint64_t>();
      return envuelto(publicar(ctx, c, "post_corte", p.clave, *corte, p.caduca));
    }
    case TipoArchivoLocal::FinesDeDia: {
      auto fin = copia_de(*s.fines_de_dia, p.clave);
      if (!fin) return std::optional<std::uint64_t>();
      return envuelto(publicar(ctx, c, "post_fin_de_dia", p.clave, *fin));
    }
    case TipoArchivoLocal::Logs: {
      auto log = copia_de(*s.logs, p.clave);
      if (!log) return std::optional<std::uint64_t>();
      return envuelto(publicar(ctx, c, "post_log", p.clave, *log));
    }
  }
  return std::optional<std::uint64_t>();
}

}  // namespace

Resultado<void> enviar_datos(const sistema::Contexto& ctx, const Conexion& c) {
  // The index is held only to list the pending keys and to write each
  // answer back, never across the network.
  std::vector<Pendiente> pendientes;
  {
    auto indice = ctx.sistema.indice_local->bloquear();
    for (const auto& [clave, e] : *indice)
      if (e.version_local == 0) pendientes.push_back({clave, e.tipo, e.caducidad.has_value(), e.guardados});
  }
  for (const Pendiente& p : pendientes) {
    auto v = enviar_pendiente(ctx, c, p);
    if (!v) return falla(std::move(v.error()));
    if (!*v) continue;  // no record in memory: it stays pending
    auto indice = ctx.sistema.indice_local->bloquear();
    // Saved again while on the way: the newer copy stays pending.
    if (IndiceArchivoLocal* e = indice->buscar(p.clave); e && e->version_local == 0 && e->guardados == p.guardados)
      e->version_local = **v;
  }
  return {};
}

// =============================================================================
// The retry loops, the job routine, the service run
// =============================================================================

namespace {

void reintentar(const sistema::Contexto& ctx, Resultado<void> (*pasada)(const sistema::Contexto&, const Conexion&)) {
  const Conexion c = conexion_de(ctx);
  for (std::uint32_t n = 0;; ++n) {
    if (sistema::es_servidor_local(ctx) || ctx.vireon->bloquear()->detener) {
      // Nothing more it may do. The busy count is the jobs' own.
      c.estado->bloquear()->reconectar = false;
      return;
    }
    limpiar_error(c);
    auto r = pasada(ctx, c);
    if (r) return;
    c.estado->bloquear()->error = std::move(r.error());
    if (n + 1 >= INTENTOS_SIN_PAUSA) ctx.reloj->dormir(PAUSA_REINTENTO);
  }
}

}  // namespace

void recibir_datos_reintentando(const sistema::Contexto& ctx) { reintentar(ctx, &recibir_datos); }

void enviar_datos_reintentando(const sistema::Contexto& ctx) { reintentar(ctx, &enviar_datos); }

void cambio_sincronizado(const sistema::Contexto& ctx, const std::function<void()>& cambio) {
  Conexion c;
  {
    auto v = ctx.vireon->bloquear();
    c = v->conexion;
    ++c.estado->bloquear()->ocupado;
  }
  redibujar();  // the connection window shows the job
  // Lowered however the job ends, after the turn is released.
  struct Bajar {
    const sistema::Contexto& ctx;
    const Conexion& c;
    ~Bajar() {
      try {
        auto v = ctx.vireon->bloquear();
        auto e = c.estado->bloquear();
        if (e->ocupado > 0) --e->ocupado;
      } catch (...) {
        try {
          auto e = c.estado->bloquear();
          if (e->ocupado > 0) --e->ocupado;
        } catch (...) {
        }
      }
    }
  } bajar{ctx, c};
  std::lock_guard<std::mutex> turno(*c.turno);
  recibir_datos_reintentando(ctx);
  if (cambio) cambio();
  enviar_datos_reintentando(ctx);
}

// =============================================================================
// The kitchen display's pass
// =============================================================================

namespace {

sistema::Parte<EstadoKds> estado_kds_de(const sistema::Contexto& ctx) { return ctx.vireon->bloquear()->ordenes_kds; }

/// One request with a JSON body after a connection step, its "1" payload
/// decoded as T; a body that cannot be written is "Error mensaje env VN: ".
template <class T, class C>
Resultado<T> pedir_vid(const sistema::Contexto& ctx, const Conexion& c, std::string_view metodo, const C& cuerpo) {
  if (auto ok = asegurar_conexion(ctx, c); !ok) return falla(std::move(ok.error()));
  std::string texto;
  try {
    texto = modelo::serializar(cuerpo);
  } catch (const std::exception& e) {
    return falla(fmt::format("Error mensaje env VN: {}", e.what()));
  }
  auto r = exchange(c, metodo, std::move(texto));
  if (!r) return falla(std::move(r.error()));
  return leer_respuesta<T>(std::move(*r));
}

}  // namespace

Resultado<void> recibir_ordenes_vid(const sistema::Contexto& ctx, const Conexion& c) {
  using basedatos::ordenes::Dispositivo;
  using basedatos::ordenes::OrdenVid;
  const sistema::Parte<EstadoKds> kds = estado_kds_de(ctx);
  limpiar_error(c);
  if (auto ok = asegurar_conexion(ctx, c); !ok) return falla(std::move(ok.error()));

  // The server's clock; a text that does not read leaves the old one.
  {
    auto t = solicitar(c, "obt_tiempo");
    if (!t) return falla(std::move(t.error()));
    if (auto reloj = tiempo::leer_fecha_hora(*t)) {
      bool otro = false;
      {
        auto k = kds->bloquear();
        otro = !(k->reloj == *reloj);
        k->reloj = *reloj;
      }
      if (otro) redibujar();  // the display shows the server's clock
    }
  }

  // The orders finished here go back first, in map order.
  std::vector<std::pair<std::string, basedatos::ordenes::Orden>> terminadas;
  {
    auto k = kds->bloquear();
    for (const auto& [clave, ov] : k->ordenes)
      if (ov.version == 0) terminadas.emplace_back(clave, ov.o);
  }
  for (const auto& [clave, orden] : terminadas) {
    auto v = enviar_orden(ctx, c, clave, orden);
    if (!v) return falla(std::move(v.error()));
    auto k = kds->bloquear();
    if (OrdenVid* ov = k->ordenes.buscar(clave)) ov->version = *v;
  }

  // The list the server routes to this display.
  const std::int32_t id_disp = ctx.pandora->bloquear()->id_disp;
  limpiar_error(c);
  basedatos::ordenes::ParmsVidObtVersOrd parms{Dispositivo::vid(id_disp)};
  auto versiones = pedir_vid<basedatos::ordenes::VersionesOrdenes>(ctx, c, "vid_obt_vers_ord", parms);
  if (!versiones) return falla(std::move(versiones.error()));

  {
    auto k = kds->bloquear();
    for (auto& [clave, ov] : k->ordenes) ov.borrar = true;
  }
  bool cambio = false;
  for (const auto& [clave, version] : *versiones) {
    bool pedir = true;
    {
      auto k = kds->bloquear();
      if (OrdenVid* ov = k->ordenes.buscar(clave)) {
        ov->borrar = false;
        pedir = ov->version != 0 && ov->version != version;
      }
    }
    if (!pedir) continue;
    limpiar_error(c);
    auto detalle = pedir_vid<OrdenVid>(ctx, c, "vid_obt_detalle_ord",
                                       basedatos::ordenes::ParmsVidObtDetalleOrd{clave});
    if (!detalle) return falla(std::move(detalle.error()));
    kds->bloquear()->ordenes.insertar(clave, std::move(*detalle));
    cambio = true;
  }

  {
    auto k = kds->bloquear();
    bool hay_que_borrar = false;
    for (const auto& [clave, ov] : k->ordenes) hay_que_borrar = hay_que_borrar || ov.borrar;
    if (hay_que_borrar) {
      basedatos::videos::OrdenesVid quedan;
      quedan.reserve(k->ordenes.size());
      for (auto& [clave, ov] : k->ordenes)
        if (!ov.borrar) quedan.insertar(clave, std::move(ov));
      k->ordenes = std::move(quedan);
      cambio = true;
    }
  }
  if (cambio) {
    kds->bloquear()->sonar = true;
    {
      auto k = kds->bloquear();
      basedatos::videos::recalc_contadores_vid(ctx, k->ordenes);
    }
    redibujar();
  }
  return {};
}

Resultado<void> ejecutar(const sistema::Contexto& ctx, const PasoKds& kds) {
  if (sistema::es_servidor_local(ctx)) return {};
  Conexion c;
  {
    auto v = ctx.vireon->bloquear();
    if (v->conexion.estado->bloquear()->ocupado > 0) return {};  // a job runs its own pull and push
    c = v->conexion;
  }
  std::lock_guard<std::mutex> turno(*c.turno);
  const modelo::TipoDisp tipo = ctx.pandora->bloquear()->tipo_disp;
  if (tipo == modelo::TipoDisp::Trm) {
    recibir_datos_reintentando(ctx);
    enviar_datos_reintentando(ctx);
    return {};
  }
  {
    auto r = kds ? kds(ctx, c) : recibir_ordenes_vid(ctx, c);
    if (!r) {
      c.estado->bloquear()->error = std::move(r.error());
      ctx.reloj->dormir(PAUSA_REINTENTO);
    }
  }
  return {};
}

}  // namespace librerias::vireon::cliente
