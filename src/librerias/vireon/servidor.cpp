// Sections:
//   the stop handle and the peer rule
//   the listener (servir) and the connection threads
//   the request loop and the dispatch
//   the methods: id, obt_tiempo, ivloc, data, the nine posts
#include "librerias/vireon/servidor.hpp"

#include <sys/socket.h>

#include <malloc.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <set>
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
#include "controles_ui/redibujo.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/ordenes_logica.hpp"
#include "librerias/reloj.hpp"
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
  aviso_.avisar();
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

/// How often the accept loop looks again at whether this terminal is still
/// the local server while no connection comes: the configuration that names
/// another one arrives with a sync download, every 10 s at the soonest.
constexpr std::chrono::milliseconds REVISION_PAPEL{10'000};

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
/// connections closed. When the total is reached, one open connection is
/// shut down to admit the new one: the idle one whose last complete request
/// (or, for one that never completed any, whose opening) is oldest; while
/// none is idle, the one opened first. A connection reading a request or
/// busy with one (its handler, its reply) is idle only once it is done, so
/// peers that asked once and stay silent cannot keep the terminals out.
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
    abiertas_.emplace(n, Abierta{ip, fd, ++marca_, false});
    ++por_ip_[ip];
    return n;
  }
  /// The connection starts reading a request (true) or has answered it
  /// (false: idle again, its last complete request now the newest).
  void ocupada(std::uint64_t n, bool si) {
    std::lock_guard<std::mutex> g(m_);
    auto it = abiertas_.find(n);
    if (it == abiertas_.end()) return;
    it->second.ocupada = si;
    if (!si) it->second.ultima = ++marca_;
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
    std::uint64_t ultima;  // order of its opening or of its last complete request
    bool ocupada;          // reading a request, or handling and answering it
  };
  using Mapa = std::map<std::uint64_t, Abierta>;  // by order of acceptance

  void liberar(Mapa::iterator it) {
    auto p = por_ip_.find(it->second.ip);
    if (p != por_ip_.end() && --p->second == 0) por_ip_.erase(p);
    abiertas_.erase(it);
  }
  /// Cuts one open connection (see the class); false when none is open.
  bool desalojar() {
    auto elegida = abiertas_.end();
    for (auto it = abiertas_.begin(); it != abiertas_.end(); ++it)
      if (!it->second.ocupada && (elegida == abiertas_.end() || it->second.ultima < elegida->second.ultima))
        elegida = it;
    if (elegida == abiertas_.end()) elegida = abiertas_.begin();
    if (elegida == abiertas_.end()) return false;
    ::shutdown(elegida->second.fd, SHUT_RDWR);  // its thread reads the end and closes it
    liberar(elegida);
    return true;
  }

  std::mutex m_;
  std::size_t por_par_;
  std::size_t total_;
  std::uint64_t siguiente_ = 0;
  std::uint64_t marca_ = 0;  // the order of openings and complete requests
  Mapa abiertas_;
  std::unordered_map<std::string, std::size_t> por_ip_;
  std::deque<std::string> cerradas_;
};

/// One memory budget for the peer bytes a server run holds in its own
/// memory: requests being read, the copies made to decode them and replies
/// waiting to be written. Each connection holds its first `PROPIO` bytes
/// outside the budget, so small requests and replies never wait. Bytes
/// beyond that are asked for first (`tomar`); when they would take the sum
/// past the budget, the connection waits without reading (its bytes stay in
/// the kernel), unless nothing else is held beyond the allowances: so one
/// frame larger than what is free is still taken whole. When the budget has
/// stayed full for a second, the connection holding the most is shut down
/// (one busy with a complete request only when no other holds anything).
class Presupuesto {
 public:
  static constexpr std::size_t PROPIO = std::size_t{64} << 10;
  /// Buffers from this size on are mapped on their own (and so given back
  /// to the system as soon as they are freed).
  static constexpr std::size_t GRANDE = std::size_t{1} << 20;

  /// What one connection holds.
  struct Tenencia {
    int fd = -1;
    std::size_t propio = 0;   // bytes of its own: the request, its decoded copy, its reply
    std::size_t comun = 0;    // bytes of a shared reply it is writing (to choose whom to close)
    std::size_t pico = 0;     // the most it held since its last release
    bool completa = false;    // its request is whole: it is being handled
    bool cerrada = false;     // shut down to free the budget
  };

  explicit Presupuesto(std::size_t total) : total_(total) {}

  void alta(Tenencia& t) {
    std::lock_guard<std::mutex> g(m_);
    tenencias_.insert(&t);
  }
  /// Releases what `t` holds and forgets it; true when it had held more
  /// than its allowance (the freed memory is then given back).
  bool baja(Tenencia& t) {
    const bool grande = soltar(t);
    std::lock_guard<std::mutex> g(m_);
    tenencias_.erase(&t);
    return grande;
  }

  /// `n` more bytes for `t`, waiting while the budget is full; false when
  /// the connection was shut down (to free the budget, or by the stop handle).
  bool tomar(Tenencia& t, std::size_t n) {
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
      if (t.cerrada) return false;
      const std::size_t antes = exceso(t.propio);
      const std::size_t extra = exceso(t.propio + n) - antes;
      if (extra == 0 || usado_ + extra <= total_ || usado_ == antes) {
        t.propio += n;
        t.pico = std::max(t.pico, t.propio);
        usado_ += extra;
        if (esperando_ == 0) lleno_desde_.reset();
        return true;
      }
      const auto ahora = std::chrono::steady_clock::now();
      if (!lleno_desde_) lleno_desde_ = ahora;
      if (ahora - *lleno_desde_ >= std::chrono::seconds(1)) {
        cerrar_mayor();
        lleno_desde_ = ahora;
        continue;
      }
      ++esperando_;
      cv_.wait_until(g, std::min(*lleno_desde_ + std::chrono::seconds(1), ahora + std::chrono::milliseconds(100)));
      --esperando_;
      // The stop handle shuts every connection down: its end is seen here.
      pollfd p{t.fd, 0, 0};
      if (t.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
    }
  }
  /// `n` more bytes for `t` that it already holds (a reply made): counted
  /// without waiting.
  void contar(Tenencia& t, std::size_t n) {
    std::lock_guard<std::mutex> g(m_);
    usado_ += exceso(t.propio + n) - exceso(t.propio);
    t.propio += n;
    t.pico = std::max(t.pico, t.propio);
  }
  /// Marks `t`'s request whole (being handled) or not.
  void completa(Tenencia& t, bool si) {
    std::lock_guard<std::mutex> g(m_);
    t.completa = si;
  }
  /// The shared reply `t` writes, or 0 when it is done.
  void escribe_comun(Tenencia& t, std::size_t n) {
    std::lock_guard<std::mutex> g(m_);
    t.comun = n;
  }
  /// Releases all `t` holds; true when it had held more than its allowance
  /// since the last release.
  bool soltar(Tenencia& t) {
    bool grande = false;
    {
      std::lock_guard<std::mutex> g(m_);
      usado_ -= exceso(t.propio);
      grande = t.pico > PROPIO;
      t.propio = 0;
      t.pico = 0;
      t.completa = false;
    }
    cv_.notify_all();
    return grande;
  }
  /// A shared reply's bytes, counted once for all the connections writing it.
  void contar_comun(std::size_t n) {
    std::lock_guard<std::mutex> g(m_);
    usado_ += n;
  }
  void soltar_comun(std::size_t n) {
    {
      std::lock_guard<std::mutex> g(m_);
      usado_ -= std::min(usado_, n);
    }
    cv_.notify_all();
  }

 private:
  static std::size_t exceso(std::size_t h) { return h > PROPIO ? h - PROPIO : 0; }

  /// Shuts down the connection holding the most (m_ held).
  void cerrar_mayor() {
    Tenencia* mayor = nullptr;
    for (bool tambien_completas : {false, true}) {
      for (Tenencia* t : tenencias_) {
        if (t->cerrada || (t->completa && !tambien_completas)) continue;
        if (mayor == nullptr || t->propio + t->comun > mayor->propio + mayor->comun) mayor = t;
      }
      if (mayor != nullptr && mayor->propio + mayor->comun > 0) break;
      mayor = nullptr;
    }
    if (mayor == nullptr) return;
    mayor->cerrada = true;
    if (mayor->fd >= 0) ::shutdown(mayor->fd, SHUT_RDWR);  // its thread sees the end and releases
    cv_.notify_all();
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::size_t total_;
  std::size_t usado_ = 0;  // beyond the allowances, shared replies included
  std::set<Tenencia*> tenencias_;
  std::optional<std::chrono::steady_clock::time_point> lleno_desde_;  // since when a connection waits
  std::size_t esperando_ = 0;
};

/// A reply frame (with its end byte) ready to be written; a shared one is
/// counted once in the budget until the last connection writing it drops it.
struct Trama {
  std::string bytes;
  std::shared_ptr<Presupuesto> comun;  // set: a shared reply, counted there
  Trama(std::string b, std::shared_ptr<Presupuesto> p) : bytes(std::move(b)), comun(std::move(p)) {
    if (comun) comun->contar_comun(bytes.capacity());
  }
  ~Trama() {
    if (comun) comun->soltar_comun(bytes.capacity());
  }
  Trama(const Trama&) = delete;
  Trama& operator=(const Trama&) = delete;
};

/// The "data" replies being written, by key and record version: a peer
/// asking for a record that another connection is still being sent gets
/// the same bytes, never a copy of its own.
class RepartoData {
 public:
  /// From this size on a reply is shared.
  static constexpr std::size_t MIN_COMUN = Presupuesto::PROPIO;

  std::shared_ptr<const Trama> buscar(const std::string& clave, std::uint64_t version) {
    std::lock_guard<std::mutex> g(m_);
    auto it = hechas_.find(clave);
    if (it == hechas_.end() || it->second.first != version) return nullptr;
    return it->second.second.lock();
  }
  void guardar(const std::string& clave, std::uint64_t version, const std::shared_ptr<const Trama>& t) {
    std::lock_guard<std::mutex> g(m_);
    std::erase_if(hechas_, [](const auto& e) { return e.second.second.expired(); });
    hechas_[clave] = {version, t};
  }

  std::mutex turno;  // one large reply is made at a time: the others wait and share it

 private:
  std::mutex m_;
  std::map<std::string, std::pair<std::uint64_t, std::weak_ptr<const Trama>>> hechas_;
};

/// What one server run shares with its connection threads.
struct Sesion {
  explicit Sesion(const OpcionesServidor& op)
      : cupos(op.max_por_par, op.max_total), presupuesto(std::make_shared<Presupuesto>(op.presupuesto)) {}
  Cupos cupos;
  std::shared_ptr<Presupuesto> presupuesto;
  RepartoData data;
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

void atender(plataforma::Socket& conexion, sistema::Compartido<ClienteServidor>& registro,
             const sistema::Contexto& ctx, const OpcionesServidor& opciones, Sesion* sesion, std::uint64_t cupo);

/// The thread of one accepted connection: its record, the request loop,
/// the final marks. Nothing escapes it.
void hilo_conexion(sistema::Contexto ctx, plataforma::Socket conexion, plataforma::DireccionIp par,
                   std::shared_ptr<Sesion> sesion, std::uint64_t cupo, OpcionesServidor opciones) noexcept {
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
      try {
        atender(conexion, *registro, ctx, opciones, sesion.get(), cupo);
      } catch (...) {
        // An abnormal end leaves `desconectado_en` absent; the marks below still run.
      }
      if (opciones.control) opciones.control->quitar(fd);
      sesion->cupos.soltar(cupo);  // the place is free once the record says so
      conexion.cerrar();
      registro->bloquear()->conectado = false;
      podar_cerrados(ctx, sesion->cupos.cerrar(*id, opciones.max_cerrados));
      return;
    }
  } catch (...) {
  }
  if (opciones.control) opciones.control->quitar(fd);
  sesion->cupos.soltar(cupo);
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
  // Large buffers are mapped on their own and given back when freed, at
  // a fixed threshold (the allocator's own rises after each large free).
  static std::once_flag umbral;
  std::call_once(umbral, [] { ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(Presupuesto::GRANDE)); });
  auto sesion = std::make_shared<Sesion>(opciones);
  sesion->cupos.cerradas_previas(cerrados_previos(ctx));
  const int aviso = opciones.control ? opciones.control->aviso() : -1;
  for (;;) {
    if (opciones.control && opciones.control->detenido()) break;
    // A terminal that served on its records alone, until the downloaded
    // configuration named another one.
    if (!sistema::es_servidor_local(ctx)) {
      avisar_fin_servicio(ctx);
      break;
    }
    auto aceptada = plataforma::aceptar_o_aviso(*escucha, aviso, REVISION_PAPEL);
    // The stop, the role's next look or a failed accept: the listener goes on.
    if (!aceptada || !*aceptada) continue;
    std::optional<plataforma::Socket> conexion = std::move(*aceptada);
    auto par = conexion->direccion_remota();
    auto local = conexion->direccion_local();
    if (!par || !local) continue;  // closed unrecorded
    const std::uint64_t cupo = par_admitido(*par, *local) ? sesion->cupos.tomar(par->ip, conexion->fd()) : 0;
    if (cupo == 0) {
      contar_rechazo(ctx);
      continue;  // closed at once, unread
    }
    try {
      std::thread(hilo_conexion, sistema::clonar_contexto(ctx), std::move(*conexion), *par, sesion, cupo, opciones)
          .detach();
    } catch (...) {
      sesion->cupos.soltar(cupo);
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
/// for `tiempo` on the context's clock and at most as long on the machine's;
/// false when the time passed first: the connection is idle and is cut. On
/// the machine's clock it is one wait; a clock of its own (tests) is looked
/// at every tenth of a second.
bool esperar_peticion(const plataforma::Socket& conexion, const sistema::Contexto& ctx,
                      std::chrono::milliseconds tiempo) {
  const librerias::Instante desde = ctx.reloj->ahora();
  const auto hasta = std::chrono::steady_clock::now() + tiempo;
  const bool reloj_maquina = dynamic_cast<const librerias::RelojSistema*>(ctx.reloj.get()) != nullptr;
  for (;;) {
    pollfd p{conexion.fd(), POLLIN, 0};
    int paso = 100;
    if (reloj_maquina) {
      const auto resta = std::chrono::ceil<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
      paso = static_cast<int>(std::clamp<std::int64_t>(resta.count(), 0, 1 << 30));
    }
    const int n = ::poll(&p, 1, paso);
    if (n != 0) return true;  // readable, closed or failed: the read tells which
    if (ctx.reloj->ahora() - desde >= tiempo || std::chrono::steady_clock::now() >= hasta) return false;
  }
}

Resultado<std::size_t> despachar_en(const sistema::Contexto& ctx, plataforma::Socket& conexion, std::string mensaje,
                                    std::chrono::milliseconds tiempo, Sesion* sesion, Presupuesto::Tenencia* t);

/// Gives freed memory back to the system after a large holding.
void devolver_memoria(bool grande) {
  if (grande) ::malloc_trim(0);
}

/// The request loop. With a server run's `sesion`, it tells the places when
/// the connection is busy with a request and when it is idle again, and
/// holds what it reads, decodes and answers within the budget.
void atender(plataforma::Socket& conexion, sistema::Compartido<ClienteServidor>& registro,
             const sistema::Contexto& ctx, const OpcionesServidor& opciones, Sesion* sesion, std::uint64_t cupo) {
  constexpr std::size_t MAX_LOG = 11;
  Presupuesto::Tenencia tenencia;
  tenencia.fd = conexion.fd();
  Presupuesto* presupuesto = sesion ? sesion->presupuesto.get() : nullptr;
  if (presupuesto) presupuesto->alta(tenencia);
  struct Baja {
    Presupuesto* p;
    Presupuesto::Tenencia& t;
    ~Baja() {
      if (p) devolver_memoria(p->baja(t));
    }
  } baja{presupuesto, tenencia};
  TomaMemoria tomar;
  if (presupuesto) tomar = [&](std::size_t n) { return presupuesto->tomar(tenencia, n); };
  for (;;) {
    if (!esperar_peticion(conexion, ctx, opciones.tiempo_lectura) || !sistema::es_servidor_local(ctx)) {
      conexion.cerrar_ambos();
      break;
    }
    if (sesion) sesion->cupos.ocupada(cupo, true);
    auto mensaje = leer_mensaje(conexion, opciones.limite_mensaje, opciones.tiempo_lectura, tomar);
    if (!mensaje) break;
    if (presupuesto) {
      // Whole: handled now, and its decoded copy counted before it is made.
      presupuesto->completa(tenencia, true);
      if (!presupuesto->tomar(tenencia, mensaje->size())) {
        conexion.cerrar_ambos();
        break;
      }
    }
    registro.bloquear()->bytes_rec += static_cast<std::uint32_t>(mensaje->size());
    auto enviado = despachar_en(ctx, conexion, std::move(*mensaje), opciones.tiempo_escritura, sesion, &tenencia);
    const tiempo::FechaHora t = ahora(ctx);
    {
      auto r = registro.bloquear();
      r->ult_act = t;
      if (enviado) {
        r->bytes_env += static_cast<std::uint32_t>(*enviado);
      } else {
        if (r->log.size() >= MAX_LOG) r->log.erase(r->log.begin());
        r->log.emplace_back(t, std::move(enviado.error()));
      }
    }
    if (presupuesto) devolver_memoria(presupuesto->soltar(tenencia));
    if (sesion) sesion->cupos.ocupada(cupo, false);
  }
  registro.bloquear()->desconectado_en = ahora(ctx);
}

}  // namespace

void atender_conexion(plataforma::Socket& conexion, sistema::Compartido<ClienteServidor>& registro,
                      const sistema::Contexto& ctx, const OpcionesServidor& opciones) {
  atender(conexion, registro, ctx, opciones, nullptr, 0);
}

namespace {

std::string respuesta_falla(std::string_view texto) {
  auto cuerpo = serializar_cuerpo(std::string(texto));
  return armar_mensaje("0", cuerpo ? std::move(*cuerpo) : std::string("\"\""));
}

/// The reply to a message already taken apart (see `responder`).
Respuesta responder_a(const sistema::Contexto& ctx, Mensaje m) {
  Respuesta r;
  const Metodo metodo = buscar_metodo(m.nombre);
  if (metodo == nullptr) {
    const std::string texto = "Metodo inválido: " + cortar_cita(m.nombre);
    r.mensaje = respuesta_falla(texto);
    r.falla = texto;
    return r;
  }
  Resultado<std::string> resultado = [&]() -> Resultado<std::string> {
    try {
      return metodo(ctx, std::move(m.cuerpo));
    } catch (const std::exception& e) {
      return falla(fmt::format("Pánico: {}", e.what()));
    }
  }();
  // A post changed what this terminal's own screens draw (accounts, cuts,
  // orders, sessions, settings): they show it on the next frame.
  if (m.nombre.starts_with("post_")) controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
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

Resultado<std::uint64_t> escribir_data(const sistema::Contexto& ctx, const std::string& clave, std::string& destino);
std::optional<IndiceArchivoLocal> entrada(const sistema::Contexto& ctx, const std::string& clave);

/// The reply frame to "data": made once per record version while some
/// connection still writes it, and shared by every connection that asks
/// for it meanwhile; a small reply or a failure is a frame of its own.
std::shared_ptr<const Trama> trama_data(const sistema::Contexto& ctx, Sesion& sesion, const std::string& cuerpo) {
  auto clave = deserializar_cuerpo<std::string>(cuerpo);
  auto propia = [](std::string bytes) {
    bytes += FIN_MENSAJE;
    return std::make_shared<const Trama>(std::move(bytes), nullptr);
  };
  if (!clave) return propia(respuesta_falla(clave.error()));
  auto hecha = [&]() -> std::shared_ptr<const Trama> {
    auto e = entrada(ctx, *clave);
    return e ? sesion.data.buscar(*clave, e->version_local) : nullptr;
  };
  if (auto t = hecha()) return t;
  std::lock_guard<std::mutex> turno(sesion.data.turno);
  if (auto t = hecha()) return t;
  std::string bytes = "1";
  bytes += SEPARADOR;
  auto version = escribir_data(ctx, *clave, bytes);
  if (!version) return propia(respuesta_falla(version.error()));
  if (bytes.size() + 1 < RepartoData::MIN_COMUN) return propia(std::move(bytes));
  bytes += FIN_MENSAJE;
  auto t = std::make_shared<const Trama>(std::move(bytes), sesion.presupuesto);
  sesion.data.guardar(*clave, *version, t);
  return t;
}

Resultado<std::size_t> despachar_en(const sistema::Contexto& ctx, plataforma::Socket& conexion, std::string mensaje,
                                    std::chrono::milliseconds tiempo, Sesion* sesion, Presupuesto::Tenencia* t) {
  auto m = separar_mensaje(std::move(mensaje));
  if (!m) return falla(std::move(m.error()));
  Presupuesto* presupuesto = sesion && t ? sesion->presupuesto.get() : nullptr;
  if (presupuesto && m->nombre == "data") {
    std::shared_ptr<const Trama> trama;
    try {
      trama = trama_data(ctx, *sesion, m->cuerpo);
    } catch (const std::exception& e) {
      trama = std::make_shared<const Trama>(respuesta_falla(fmt::format("Pánico: {}", e.what())) + FIN_MENSAJE, nullptr);
    }
    std::string().swap(m->cuerpo);
    if (trama->comun) presupuesto->escribe_comun(*t, trama->bytes.size());
    else presupuesto->contar(*t, trama->bytes.capacity());
    auto escrito = escribir_trama(conexion, trama->bytes, tiempo);
    presupuesto->escribe_comun(*t, 0);
    return escrito;
  }
  Respuesta r = responder_a(ctx, std::move(*m));
  if (!r.mensaje) return falla(std::move(*r.falla));
  if (presupuesto) presupuesto->contar(*t, r.mensaje->capacity());
  auto escrito = escribir_mensaje(conexion, std::move(*r.mensaje), tiempo);
  if (!escrito) return escrito;
  if (r.falla) return falla(std::move(*r.falla));
  return escrito;
}

}  // namespace

Respuesta responder(const sistema::Contexto& ctx, std::string mensaje) {
  auto m = separar_mensaje(std::move(mensaje));
  if (!m) {
    Respuesta r;
    r.falla = std::move(m.error());
    return r;
  }
  return responder_a(ctx, std::move(*m));
}

Resultado<std::size_t> despachar(const sistema::Contexto& ctx, plataforma::Socket& conexion, std::string mensaje,
                                 std::chrono::milliseconds tiempo) {
  return despachar_en(ctx, conexion, std::move(mensaje), tiempo, nullptr, nullptr);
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

/// Appends [entry, record] to `destino` as the body codec writes the pair,
/// from the record itself (no copy of it is made).
template <class T>
Resultado<std::uint64_t> par_data(const IndiceArchivoLocal& e, const T& registro, std::string& destino) {
  try {
    destino += '[';
    modelo::serializar(e, destino);
    destino += ',';
    modelo::serializar(registro, destino);
    destino += ']';
  } catch (const std::exception& x) {
    return falla(fmt::format("Error al serializar CuerpoVn: {}", x.what()));
  }
  return e.version_local;
}

/// A body decoded; its bytes are freed at once, before the handler's work.
template <class T>
Resultado<T> decodificar(std::string& cuerpo) {
  auto r = deserializar_cuerpo<T>(cuerpo);
  std::string().swap(cuerpo);
  return r;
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
  std::string r;
  if (auto v = escribir_data(ctx, *clave, r); !v) return falla(std::move(v.error()));
  return r;
}

namespace {

/// The "data" payload of `clave` appended to `destino`; its result is the
/// version answered.
Resultado<std::uint64_t> escribir_data(const sistema::Contexto& ctx, const std::string& clave, std::string& destino) {
  auto e = entrada(ctx, clave);
  if (!e) return falla(fmt::format("Índice {} no existente", cortar_cita(clave)));
  // The entry is read again under the record's lock, so the version
  // answered is the one of the record answered.
  auto releer = [&] {
    if (auto otra = entrada(ctx, clave)) e = std::move(otra);
  };
  switch (e->tipo) {
    case TipoArchivoLocal::Volatil: {
      auto s = ctx.sesiones->bloquear();
      releer();
      return par_data(*e, modelo::volatil::Volatil{*s}, destino);
    }
    case TipoArchivoLocal::Vars: {
      auto v = ctx.sistema.vars->bloquear();
      releer();
      return par_data(*e, *v, destino);
    }
    case TipoArchivoLocal::ConfigInterface: {
      auto c = ctx.sistema.config_interfaces->bloquear();
      releer();
      return par_data(*e, *c, destino);
    }
    case TipoArchivoLocal::DirOrdenes: {
      auto d = ctx.sistema.dir_ordenes->bloquear();
      releer();
      return par_data(*e, *d, destino);
    }
    case TipoArchivoLocal::Cuentas: {
      sistema::Parte<basedatos::cuentas::Cuenta> cuenta;
      {
        auto mapa = ctx.sistema.cuentas->bloquear();
        if (const auto* p = mapa->buscar(clave)) cuenta = *p;
      }
      if (!cuenta) return falla(fmt::format("Cuenta {} no encontrada", clave));
      auto c = cuenta->bloquear();
      releer();
      return par_data(*e, *c, destino);
    }
    case TipoArchivoLocal::Cortes: {
      auto cortes = ctx.sistema.cortes->bloquear();
      const auto* corte = cortes->buscar(clave);
      if (corte == nullptr) return falla(fmt::format("Corte {} no encontrado", clave));
      releer();
      return par_data(*e, *corte, destino);
    }
    default: break;
  }
  return falla(fmt::format("No soportado para: {}: {} ", basedatos::nombre_tipo(e->tipo), clave));
}

}  // namespace

Resultado<std::string> metodo_post_volatil(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = decodificar<CuerpoPost<modelo::volatil::Volatil>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto s = ctx.sesiones->bloquear();
  *s = std::move(std::get<1>(*b).sesiones_usuarios);
  return version(basedatos::guardar_volatil(ctx));
}

Resultado<std::string> metodo_post_vars(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = decodificar<CuerpoPost<modelo::vars::VarsLocal>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto v = ctx.sistema.vars->bloquear();
  *v = std::move(std::get<1>(*b));
  return version(basedatos::guardar_vars(*v, ctx));
}

Resultado<std::string> metodo_post_config_interf(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = decodificar<CuerpoPost<modelo::interfaz::ConfigsInterfaz>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto c = ctx.sistema.config_interfaces->bloquear();
  *c = std::move(std::get<1>(*b));
  // Saved from the table held here; this terminal's own interface is not
  // asked to apply its configuration again.
  return version(basedatos::guardar(ctx, TipoArchivoLocal::ConfigInterface, "01vl", *c, std::nullopt));
}

Resultado<std::string> metodo_post_dir_ordenes(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = decodificar<CuerpoPost<basedatos::ordenes::DirOrdenes>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  auto d = ctx.sistema.dir_ordenes->bloquear();
  auto v = basedatos::guardar(ctx, TipoArchivoLocal::DirOrdenes, "dirord", std::get<1>(*b), std::nullopt);
  if (v) *d = std::move(std::get<1>(*b));
  return version(std::move(v));
}

Resultado<std::string> metodo_post_cuenta(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = decodificar<CuerpoPost<basedatos::cuentas::Cuenta>>(cuerpo);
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
  if (v) basedatos::cuentas::reemplazar_cuenta_abierta(ctx, *c, std::move(cuenta));
  return version(std::move(v));
}

Resultado<std::string> metodo_post_corte(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = decodificar<std::tuple<std::string, basedatos::cortes::Corte, bool>>(cuerpo);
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
  auto b = decodificar<CuerpoPost<basedatos::ordenes::Orden>>(cuerpo);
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
  auto b = decodificar<CuerpoPost<basedatos::fines_de_dia::FinDeDia>>(cuerpo);
  if (!b) return falla(std::move(b.error()));
  basedatos::fines_de_dia::FinDeDia& fin = std::get<1>(*b);
  auto clave = revisar_clave(ctx, TipoArchivoLocal::FinesDeDia, fin.id);
  if (!clave) return falla(std::move(clave.error()));
  auto fines = ctx.sistema.fines_de_dia->bloquear();
  fines->insertar(*clave, fin);  // kept also when the save fails
  return version(basedatos::guardar(ctx, TipoArchivoLocal::FinesDeDia, *clave, fin, std::nullopt));
}

Resultado<std::string> metodo_post_log(const sistema::Contexto& ctx, std::string cuerpo) {
  auto b = decodificar<CuerpoPost<basedatos::logs::Log>>(cuerpo);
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
