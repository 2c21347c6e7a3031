// Sections:
//   the stop handle and the peer rule
//   the listener (servir) and the connection threads
//   the request loop and the dispatch
//   the methods: id, obt_tiempo, ivloc, data, the nine posts
#include "librerias/vireon/servidor.hpp"

#include <sys/socket.h>

#include <poll.h>

#include <array>
#include <deque>
#include <exception>
#include <map>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "librerias/tiempo.hpp"
#include "librerias/vireon/cuerpo.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "sistema/contadores.hpp"
#include "sistema/ids.hpp"

namespace librerias::vireon::servidor {

using modelo::archivos::IndiceArchivoLocal;
using modelo::archivos::TipoArchivoLocal;

// =============================================================================
// The stop handle and the peer rule
// =============================================================================

void ControlServidor::detener() {
  std::lock_guard<std::mutex> g(m_);
  detenido_ = true;
  for (const auto& [fd, n] : abiertas_) ::shutdown(fd, SHUT_RDWR);
}

bool ControlServidor::detenido() const {
  std::lock_guard<std::mutex> g(m_);
  return detenido_;
}

void ControlServidor::registrar(int fd) {
  std::lock_guard<std::mutex> g(m_);
  abiertas_[fd] = 1;
  if (detenido_) ::shutdown(fd, SHUT_RDWR);
}

void ControlServidor::quitar(int fd) {
  std::lock_guard<std::mutex> g(m_);
  abiertas_.erase(fd);
}

namespace {

/// The first three octets of a dotted IPv4 address.
std::optional<std::array<int, 3>> prefijo_24(std::string_view ip) {
  std::array<int, 4> o{};
  int n = 0;
  int valor = -1;
  for (char c : ip) {
    if (c >= '0' && c <= '9') {
      valor = (valor < 0 ? 0 : valor * 10) + (c - '0');
      if (valor > 255) return std::nullopt;
    } else if (c == '.' && valor >= 0 && n < 3) {
      o[static_cast<std::size_t>(n++)] = valor;
      valor = -1;
    } else {
      return std::nullopt;
    }
  }
  if (n != 3 || valor < 0) return std::nullopt;
  return std::array<int, 3>{o[0], o[1], o[2]};
}

}  // namespace

bool par_admitido(const plataforma::DireccionIp& par, const plataforma::DireccionIp& local) {
  if (plataforma::es_loopback(par.ip)) return true;
  if (par.v6 || local.v6) return false;
  auto a = prefijo_24(par.ip);
  auto b = prefijo_24(local.ip);
  return a && b && *a == *b;
}

// =============================================================================
// The listener and the connection threads
// =============================================================================

namespace {

/// The open connections per peer address and in all, and the order in which
/// connections closed. When the total is reached, the oldest open connection
/// that has not completed a request is shut down to admit the new one: idle
/// peers cannot keep the terminals out, and a terminal being served is never
/// cut for this.
class Cupos {
 public:
  Cupos(std::size_t por_par, std::size_t total) : por_par_(por_par), total_(total) {}

  /// A place for a new connection from `ip`, with its descriptor; 0 when refused.
  std::uint64_t tomar(const std::string& ip, int fd) {
    std::lock_guard<std::mutex> g(m_);
    auto it = por_ip_.find(ip);
    if (it != por_ip_.end() && it->second >= por_par_) return 0;
    if (abiertas_.size() >= total_ && !desalojar()) return 0;
    const std::uint64_t n = ++siguiente_;
    abiertas_.emplace(n, Abierta{ip, fd, {}});
    ++por_ip_[ip];
    return n;
  }
  /// The connection's record: once it counts a request read, the connection
  /// is never cut to admit another.
  void registrar(std::uint64_t n, sistema::Parte<ClienteServidor> registro) {
    std::lock_guard<std::mutex> g(m_);
    if (auto it = abiertas_.find(n); it != abiertas_.end()) it->second.registro = std::move(registro);
  }
  /// Frees the place; called before the descriptor is closed, so that a cut
  /// never reaches a descriptor already given to another socket.
  void soltar(std::uint64_t n) {
    std::lock_guard<std::mutex> g(m_);
    auto it = abiertas_.find(n);
    if (it == abiertas_.end()) return;  // already cut, its place already given
    liberar(it);
  }

  /// Records a closed connection's id; returns the ids of the closed records
  /// past `max`, the ones closed longest ago first.
  std::vector<std::string> cerrar(std::string id, std::size_t max) {
    std::lock_guard<std::mutex> g(m_);
    cerradas_.push_back(std::move(id));
    std::vector<std::string> fuera;
    while (cerradas_.size() > max) {
      fuera.push_back(std::move(cerradas_.front()));
      cerradas_.pop_front();
    }
    return fuera;
  }
  /// Records closed before this run, in the order of their ids.
  void cerradas_previas(std::vector<std::string> ids) {
    std::lock_guard<std::mutex> g(m_);
    cerradas_.insert(cerradas_.begin(), std::make_move_iterator(ids.begin()), std::make_move_iterator(ids.end()));
  }

 private:
  struct Abierta {
    std::string ip;
    int fd;
    sistema::Parte<ClienteServidor> registro;  // null until the thread made it
  };
  using Mapa = std::map<std::uint64_t, Abierta>;  // by order of acceptance

  void liberar(Mapa::iterator it) {
    auto p = por_ip_.find(it->second.ip);
    if (p != por_ip_.end() && --p->second == 0) por_ip_.erase(p);
    abiertas_.erase(it);
  }
  bool desalojar() {
    for (auto it = abiertas_.begin(); it != abiertas_.end(); ++it) {
      if (it->second.registro) {
        auto r = it->second.registro->bloquear();
        if (r->bytes_rec != 0 || r->bytes_env != 0) continue;
      }
      ::shutdown(it->second.fd, SHUT_RDWR);  // its thread reads the end and closes it
      liberar(it);
      return true;
    }
    return false;
  }

  std::mutex m_;
  std::size_t por_par_;
  std::size_t total_;
  std::uint64_t siguiente_ = 0;
  Mapa abiertas_;
  std::unordered_map<std::string, std::size_t> por_ip_;
  std::deque<std::string> cerradas_;
};

tiempo::FechaHora ahora(const sistema::Contexto& ctx) { return tiempo::ahora_local(*ctx.reloj); }

void contar_rechazo(const sistema::Contexto& ctx) { ++ctx.vireon->bloquear()->rechazadas; }

/// Drops the given closed records from `clientes`.
void podar_cerrados(const sistema::Contexto& ctx, const std::vector<std::string>& fuera) {
  if (fuera.empty()) return;
  auto v = ctx.vireon->bloquear();
  auto tabla = v->clientes->bloquear();
  for (const auto& id : fuera) tabla->quitar(id);
}

/// The closed records already in `clientes`, in the order of their ids.
std::vector<std::string> cerrados_previos(const sistema::Contexto& ctx) {
  std::vector<std::string> ids;
  auto v = ctx.vireon->bloquear();
  auto tabla = v->clientes->bloquear();
  for (const auto& [id, r] : *tabla)
    if (!r->bloquear()->conectado) ids.push_back(id);
  return ids;
}

/// The thread of one accepted connection: its record, the request loop,
/// the final marks. Nothing escapes it.
void hilo_conexion(sistema::Contexto ctx, plataforma::Socket conexion, plataforma::DireccionIp par,
                   std::shared_ptr<Cupos> cupos, std::uint64_t cupo, OpcionesServidor opciones) noexcept {
  const int fd = conexion.fd();
  if (opciones.control) opciones.control->registrar(fd);
  try {
    auto id = sistema::nuevo_id(ctx);
    if (id) {
      auto registro = sistema::nueva_parte<ClienteServidor>();
      {
        auto r = registro->bloquear();
        r->dir = par.texto();
        r->conectado_en = ahora(ctx);
        r->ult_act = r->conectado_en;
      }
      {
        auto v = ctx.vireon->bloquear();
        v->clientes->bloquear()->insertar(*id, registro);
      }
      cupos->registrar(cupo, registro);
      try {
        atender_conexion(conexion, *registro, ctx, opciones);
      } catch (...) {
        // An abnormal end leaves `desconectado_en` absent; the marks below still run.
      }
      if (opciones.control) opciones.control->quitar(fd);
      cupos->soltar(cupo);  // the place is free once the record says so
      conexion.cerrar();
      registro->bloquear()->conectado = false;
      podar_cerrados(ctx, cupos->cerrar(*id, opciones.max_cerrados));
      return;
    }
  } catch (...) {
  }
  if (opciones.control) opciones.control->quitar(fd);
  cupos->soltar(cupo);
  conexion.cerrar();
}

/// The notice of a terminal that stops serving: the configuration that the
/// download brought names another terminal as the local server.
void avisar_fin_servicio(const sistema::Contexto& ctx) {
  const std::int32_t otro = ctx.sistema.configuracion->bloquear()->servidor_local;
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo,
                    fmt::format("Esta terminal deja de servir a las demás: la configuración descargada nombra "
                                "servidor local a la terminal {}",
                                otro),
                    std::nullopt, *ctx.reloj);
}

}  // namespace

Resultado<void> servir(const sistema::Contexto& ctx, const OpcionesServidor& opciones) {
  if (!sistema::es_servidor_local(ctx)) return {};
  auto escucha = plataforma::escuchar_tcp(opciones.ip, opciones.puerto);
  if (!escucha) return falla(std::move(escucha.error()));
  {
    auto v = ctx.vireon->bloquear();
    v->servidor->bloquear()->con_error = false;
    v->servidor_activo = true;
  }
  if (opciones.al_escuchar) {
    plataforma::DireccionIp d;
    if (auto l = escucha->direccion_local()) d = *l;
    opciones.al_escuchar(d);
  }
  auto cupos = std::make_shared<Cupos>(opciones.max_por_par, opciones.max_total);
  cupos->cerradas_previas(cerrados_previos(ctx));
  for (;;) {
    if (opciones.control && opciones.control->detenido()) break;
    // A terminal that served on its records alone, until the downloaded
    // configuration named another one.
    if (!sistema::es_servidor_local(ctx)) {
      avisar_fin_servicio(ctx);
      break;
    }
    auto conexion = plataforma::aceptar(*escucha, std::chrono::milliseconds(200));
    if (!conexion) continue;  // a time-out or a failed accept: the listener goes on
    auto par = conexion->direccion_remota();
    auto local = conexion->direccion_local();
    if (!par || !local) continue;  // closed unrecorded
    const std::uint64_t cupo = par_admitido(*par, *local) ? cupos->tomar(par->ip, conexion->fd()) : 0;
    if (cupo == 0) {
      contar_rechazo(ctx);
      continue;  // closed at once, unread
    }
    try {
      std::thread(hilo_conexion, sistema::clonar_contexto(ctx), std::move(*conexion), *par, cupos, cupo, opciones)
          .detach();
    } catch (...) {
      cupos->soltar(cupo);
      ctx.vireon->bloquear()->servidor_activo = false;
      throw;  // the supervisor records it and starts the runner again
    }
  }
  ctx.vireon->bloquear()->servidor_activo = false;
  return {};
}

// =============================================================================
// The request loop and the dispatch
// =============================================================================

namespace {

/// Waits for the first byte of the next request, or the end of the stream,
/// for `tiempo` on the context's clock (looked at every tenth of a second)
/// and at most as long on the machine's; false when the time passed first:
/// the connection is idle and is cut.
bool esperar_peticion(const plataforma::Socket& conexion, const sistema::Contexto& ctx,
                      std::chrono::milliseconds tiempo) {
  const librerias::Instante desde = ctx.reloj->ahora();
  const auto hasta = std::chrono::steady_clock::now() + tiempo;
  for (;;) {
    pollfd p{conexion.fd(), POLLIN, 0};
    const int n = ::poll(&p, 1, 100);
    if (n != 0) return true;  // readable, closed or failed: the read tells which
    if (ctx.reloj->ahora() - desde >= tiempo || std::chrono::steady_clock::now() >= hasta) return false;
  }
}

}  // namespace

void atender_conexion(plataforma::Socket& conexion, sistema::Compartido<ClienteServidor>& registro,
                      const sistema::Contexto& ctx, const OpcionesServidor& opciones) {
  constexpr std::size_t MAX_LOG = 11;
  for (;;) {
    if (!esperar_peticion(conexion, ctx, opciones.tiempo_lectura) || !sistema::es_servidor_local(ctx)) {
      conexion.cerrar_ambos();
      break;
    }
    auto mensaje = leer_mensaje(conexion, opciones.limite_mensaje, opciones.tiempo_lectura);
    if (!mensaje) break;
    registro.bloquear()->bytes_rec += static_cast<std::uint32_t>(mensaje->size());
    // As `despachar`, but a reply written for a failed request counts too.
    Respuesta respuesta = responder(ctx, std::move(*mensaje));
    std::size_t enviado = 0;
    std::optional<std::string> fallo = std::move(respuesta.falla);
    if (respuesta.mensaje) {
      auto escrito = escribir_mensaje(conexion, std::move(*respuesta.mensaje), opciones.tiempo_escritura);
      if (escrito) enviado = *escrito;
      else fallo = std::move(escrito.error());
    }
    const tiempo::FechaHora t = ahora(ctx);
    auto r = registro.bloquear();
    r->ult_act = t;
    r->bytes_env += static_cast<std::uint32_t>(enviado);
    if (fallo) {
      if (r->log.size() >= MAX_LOG) r->log.erase(r->log.begin());
      r->log.emplace_back(t, std::move(*fallo));
    }
  }
  registro.bloquear()->desconectado_en = ahora(ctx);
}

namespace {

std::string respuesta_falla(std::string_view texto) {
  auto cuerpo = serializar_cuerpo(std::string(texto));
  return armar_mensaje("0", cuerpo ? std::move(*cuerpo) : std::string("\"\""));
}

}  // namespace

Respuesta responder(const sistema::Contexto& ctx, std::string mensaje) {
  Respuesta r;
  auto m = separar_mensaje(std::move(mensaje));
  if (!m) {
    r.falla = std::move(m.error());
    return r;
  }
  const Metodo metodo = buscar_metodo(m->nombre);
  if (metodo == nullptr) {
    const std::string texto = "Metodo inválido: " + cortar_cita(m->nombre);
    r.mensaje = respuesta_falla(texto);
    r.falla = texto;
    return r;
  }
  Resultado<std::string> resultado = [&]() -> Resultado<std::string> {
    try {
      return metodo(ctx, std::move(m->cuerpo));
    } catch (const std::exception& e) {
      return falla(fmt::format("Pánico: {}", e.what()));
    }
  }();
  if (resultado) {
    r.mensaje = armar_mensaje("1", std::move(*resultado));
    return r;
  }
  auto cuerpo = serializar_cuerpo(resultado.error());
  if (!cuerpo) {
    r.falla = std::move(cuerpo.error());
    return r;
  }
  r.mensaje = armar_mensaje("0", std::move(*cuerpo));
  return r;
}

Resultado<std::size_t> despachar(const sistema::Contexto& ctx, plataforma::Socket& conexion, std::string mensaje,
                                 std::chrono::milliseconds tiempo) {
  Respuesta r = responder(ctx, std::move(mensaje));
  if (!r.mensaje) return falla(std::move(*r.falla));
  auto escrito = escribir_mensaje(conexion, std::move(*r.mensaje), tiempo);
  if (!escrito) return escrito;
  if (r.falla) return falla(std::move(*r.falla));
  return escrito;
}

// =============================================================================
// The methods
// =============================================================================

namespace {

/// The version as the reply's body.
Resultado<std::string> version(Resultado<std::uint64_t> v) {
  if (!v) return falla(std::move(v.error()));
  return serializar_cuerpo(*v);
}

/// The key a record kind's post saves under, checked before anything
/// changes: allowed for the kind, and not the key of another kind.
Resultado<std::string> revisar_clave(const sistema::Contexto& ctx, TipoArchivoLocal tipo, std::string_view clave) {
  auto c = basedatos::clave_de_guardado(tipo, clave);
  if (!c) return c;
  auto indice = ctx.sistema.indice_local->bloquear();
  if (const IndiceArchivoLocal* e = indice->buscar(*c); e && e->tipo != tipo)
    return falla(fmt::format("La clave \"{}\" ya es de tipo {}, no de tipo {}", cortar_cita(*c), basedatos::nombre_tipo(e->tipo),
                             basedatos::nombre_tipo(tipo)));
  return c;
}

std::optional<IndiceArchivoLocal> entrada(const sistema::Contexto& ctx, const std::string& clave) {
  auto indice = ctx.sistema.indice_local->bloquear();
  if (const IndiceArchivoLocal* e = indice->buscar(clave)) return *e;
  return std::nullopt;
}

template <class T>
Resultado<std::string> par_data(IndiceArchivoLocal e, const T& registro) {
  return serializar_cuerpo(CuerpoData<T>{std::move(e), registro});
}

}  // namespace

Resultado<std::string> metodo_id(const sistema::Contexto& ctx, std::string) {
  return serializar_cuerpo(id_red_propio(ctx));
}

Resultado<std::string> metodo_obt_tiempo(const sistema::Contexto& ctx, std::string) {
  return serializar_cuerpo(tiempo::ahora_con_formato("%F %T", *ctx.reloj));
}

Resultado<std::string> metodo_ivloc(const sistema::Contexto& ctx, std::string) {
  std::vector<IndArchLocalMini> lista;
  {
    auto indice = ctx.sistema.indice_local->bloquear();
    lista.reserve(indice->size());
    for (const auto& [clave, e] : *indice) {
      if (e.error) continue;
      switch (e.tipo) {
        case TipoArchivoLocal::Volatil:
        case TipoArchivoLocal::Vars:
        case TipoArchivoLocal::ConfigInterface:
        case TipoArchivoLocal::DirOrdenes:
        case TipoArchivoLocal::Cuentas:
        case TipoArchivoLocal::Cortes: lista.push_back({clave, e.tipo, e.version_local}); break;
        default: break;
      }
    }
  }
  // An account or a cut that memory does not hold cannot be served by
  // "data"; listed, it would stop every client's pull there.
  bool hay_cuentas = false, hay_cortes = false;
  for (const auto& m : lista) {
    hay_cuentas |= m.t == TipoArchivoLocal::Cuentas;
    hay_cortes |= m.t == TipoArchivoLocal::Cortes;
  }
  if (hay_cuentas) {
    auto cuentas = ctx.sistema.cuentas->bloquear();
    std::erase_if(lista, [&](const IndArchLocalMini& m) {
      return m.t == TipoArchivoLocal::Cuentas && !cuentas->contiene(m.i);
    });
  }
  if (hay_cortes) {
    auto cortes = ctx.sistema.cortes->bloquear();
    std::erase_if(lista, [&](const IndArchLocalMini& m) {
      return m.t == TipoArchivoLocal::Cortes && !cortes->contiene(m.i);
    });
  }
  return serializar_cuerpo(lista);
}

Resultado<std::string> metodo_data(const sistema::Contexto& ctx, std::string cuerpo) {
  auto clave = deserializar_cuerpo<std::string>(cuerpo);
  if (!clave) return falla(std::move(clave.error()));
  auto e = entrada(ctx, *clave);
  if (!e) return falla(fmt::format("Índice {} no existente", cortar_cita(*clave)));
  // The entry is read again under the record's lock, so the version
  // answered is the one of the record answered.
  auto releer = [&] {
    if (auto otra = entrada(ctx, *clave)) e = std::move(otra);
  };
  switch (e->tipo) {
    case TipoArchivoLocal::Volatil: {
      auto s = ctx.sesiones->bloquear();
      releer();
      return par_data(*e, modelo::volatil::Volatil{*s});
    }
    case TipoArchivoLocal::Vars: {
      auto v = ctx.sistema.vars->bloquear();
      releer();
      return par_data(*e, *v);
    }
    case TipoArchivoLocal::ConfigInterface: {
      auto c = ctx.sistema.config_interfaces->bloquear();
      releer();
      return par_data(*e, *c);
    }
    case TipoArchivoLocal::DirOrdenes: {
      auto d = ctx.sistema.dir_ordenes->bloquear();
      releer();
      return par_data(*e, *d);
    }
    case TipoArchivoLocal::Cuentas: {
      sistema::Parte<basedatos::cuentas::Cuenta> cuenta;
      {
        auto mapa = ctx.sistema.cuentas->bloquear();
        if (const auto* p = mapa->buscar(*clave)) cuenta = *p;
      }
      if (!cuenta) return falla(fmt::format("Cuenta {} no encontrada", *clave));
      auto c = cuenta->bloquear();
      releer();
      return par_data(*e, *c);
    }
    case TipoArchivoLocal::Cortes: {
      auto cortes = ctx.sistema.cortes->bloquear();
      const auto* corte = cortes->buscar(*clave);
      if (corte == nullptr) return falla(fmt::format("Corte {} no encontrado", *clave));
      releer();
      return par_data(*e, *corte);
    }
    default: break;
  }
  return falla(fmt::format("No soportado para: {}: {} ", basedatos::nombre_tipo(e->tipo), *clave));
}

Resultado<std::string> metodo_post_volatil(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<CuerpoPost<modelo::volatil::Volatil>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto s = ctx.sesiones->bloquear();
  *s = std::move(std::get<1>(*b).sesiones_usuarios);
  return version(basedatos::guardar_volatil(ctx));
}

Resultado<std::string> metodo_post_vars(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<CuerpoPost<modelo::vars::VarsLocal>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto v = ctx.sistema.vars->bloquear();
  *v = std::move(std::get<1>(*b));
  return version(basedatos::guardar_vars(*v, ctx));
}

Resultado<std::string> metodo_post_config_interf(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<CuerpoPost<modelo::interfaz::ConfigsInterfaz>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto c = ctx.sistema.config_interfaces->bloquear();
  *c = std::move(std::get<1>(*b));
  // Saved from the table held here; this terminal's own interface is not
  // asked to apply its configuration again.
  return version(basedatos::guardar(ctx, TipoArchivoLocal::ConfigInterface, "01vl", *c, std::nullopt));
}

Resultado<std::string> metodo_post_dir_ordenes(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<CuerpoPost<basedatos::ordenes::DirOrdenes>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto d = ctx.sistema.dir_ordenes->bloquear();
  auto v = basedatos::guardar(ctx, TipoArchivoLocal::DirOrdenes, "dirord", std::get<1>(*b), std::nullopt);
  if (v) *d = std::move(std::get<1>(*b));
  return version(std::move(v));
}

Resultado<std::string> metodo_post_cuenta(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<CuerpoPost<basedatos::cuentas::Cuenta>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  basedatos::cuentas::Cuenta& cuenta = std::get<1>(*b);
  auto clave = revisar_clave(ctx, TipoArchivoLocal::Cuentas, cuenta.id);
  if (!clave) return falla(std::move(clave.error()));
  const std::optional<std::uint64_t> expira = cuenta.cerrado ? std::optional<std::uint64_t>(5) : std::nullopt;

  auto buscar = [&] {
    sistema::Parte<basedatos::cuentas::Cuenta> h;
    auto mapa = ctx.sistema.cuentas->bloquear();
    if (const auto* p = mapa->buscar(cuenta.id)) h = *p;
    return h;
  };
  sistema::Parte<basedatos::cuentas::Cuenta> abierta = buscar();
  if (!abierta) {
    // A new account: saved first, registered only once saved, one new
    // account at a time, so that two first posts of one id register in the
    // order they saved.
    static std::mutex nuevas;
    std::lock_guard<std::mutex> turno(nuevas);
    abierta = buscar();
    if (!abierta) {
      auto v = basedatos::guardar(ctx, TipoArchivoLocal::Cuentas, cuenta.id, cuenta, expira);
      if (v) basedatos::cuentas::registrar_cuenta_abierta(ctx, std::move(cuenta));
      return version(std::move(v));
    }
  }
  // A held account: replaced and saved under its own lock, as the
  // terminal's own saves take it.
  auto c = abierta->bloquear();
  auto v = basedatos::guardar(ctx, TipoArchivoLocal::Cuentas, cuenta.id, cuenta, expira);
  if (v) {
    cuenta.indice_articulos = c->indice_articulos;
    *c = std::move(cuenta);
    basedatos::cuentas::reindexar_partidas(*c);
    basedatos::cuentas::tocar_cuenta(ctx, c->id);
  }
  return version(std::move(v));
}

Resultado<std::string> metodo_post_corte(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<std::tuple<std::string, basedatos::cortes::Corte, bool>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  basedatos::cortes::Corte& corte = std::get<1>(*b);
  auto clave = revisar_clave(ctx, TipoArchivoLocal::Cortes, corte.id);
  if (!clave) return falla(std::move(clave.error()));
  const std::optional<std::uint64_t> expira = std::get<2>(*b) ? std::optional<std::uint64_t>(1) : std::nullopt;
  auto cortes = ctx.sistema.cortes->bloquear();
  auto v = basedatos::guardar(ctx, TipoArchivoLocal::Cortes, *clave, corte, expira);
  // Kept under its own id, like its file: "data" finds it there.
  if (v) cortes->insertar(*clave, std::move(corte));
  return version(std::move(v));
}

Resultado<std::string> metodo_post_orden(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<CuerpoPost<basedatos::ordenes::Orden>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto clave = revisar_clave(ctx, TipoArchivoLocal::Ordenes, std::get<0>(*b));
  if (!clave) return falla(std::move(clave.error()));
  basedatos::ordenes::Orden& orden = std::get<1>(*b);
  auto ordenes = ctx.sistema.ordenes->bloquear();
  // Printed stays printed: a retried post of an older copy must not make the
  // day routine print the ticket again.
  if (!orden.fue_impreso)
    if (const auto* guardada = ordenes->buscar(*clave); guardada && guardada->fue_impreso) orden.fue_impreso = true;
  auto v = basedatos::guardar(ctx, TipoArchivoLocal::Ordenes, *clave, orden, 1);
  if (v) ordenes->insertar(*clave, std::move(orden));
  return version(std::move(v));
}

Resultado<std::string> metodo_post_fin_de_dia(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<CuerpoPost<basedatos::fines_de_dia::FinDeDia>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  basedatos::fines_de_dia::FinDeDia& fin = std::get<1>(*b);
  auto clave = revisar_clave(ctx, TipoArchivoLocal::FinesDeDia, fin.id);
  if (!clave) return falla(std::move(clave.error()));
  auto fines = ctx.sistema.fines_de_dia->bloquear();
  fines->insertar(*clave, fin);  // kept also when the save fails
  return version(basedatos::guardar(ctx, TipoArchivoLocal::FinesDeDia, *clave, fin, std::nullopt));
}

Resultado<std::string> metodo_post_log(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = deserializar_cuerpo<CuerpoPost<basedatos::logs::Log>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto clave = revisar_clave(ctx, TipoArchivoLocal::Logs, std::get<0>(*b));
  if (!clave) return falla(std::move(clave.error()));
  return version(basedatos::guardar(ctx, TipoArchivoLocal::Logs, *clave, std::get<1>(*b), std::nullopt));
}

namespace {

Resultado<std::string> metodo_vid_obt_vers_ord(const sistema::Contexto& ctx, std::string cuerpo) {
  return basedatos::ordenes::vid_obt_vers_ord(ctx, cuerpo);
}
Resultado<std::string> metodo_vid_obt_detalle_ord(const sistema::Contexto& ctx, std::string cuerpo) {
  return basedatos::ordenes::vid_obt_detalle_ord(ctx, cuerpo);
}

struct EntradaMetodo {
  std::string_view nombre;
  Metodo metodo;
};
constexpr EntradaMetodo METODOS[] = {
    {"id", metodo_id},
    {"obt_tiempo", metodo_obt_tiempo},
    {"ivloc", metodo_ivloc},
    {"data", metodo_data},
    {"post_volatil", metodo_post_volatil},
    {"post_vars", metodo_post_vars},
    {"post_config_interf", metodo_post_config_interf},
    {"post_dir_ordenes", metodo_post_dir_ordenes},
    {"post_cuenta", metodo_post_cuenta},
    {"post_corte", metodo_post_corte},
    {"post_orden", metodo_post_orden},
    {"post_fin_de_dia", metodo_post_fin_de_dia},
    {"post_log", metodo_post_log},
    {"vid_obt_vers_ord", metodo_vid_obt_vers_ord},
    {"vid_obt_detalle_ord", metodo_vid_obt_detalle_ord},
};

}  // namespace

Metodo buscar_metodo(std::string_view nombre) {
  for (const auto& m : METODOS)
    if (m.nombre == nombre) return m.metodo;
  return nullptr;
}

}  // namespace librerias::vireon::servidor
