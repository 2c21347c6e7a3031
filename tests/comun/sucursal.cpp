/*
 * Builds a branch's nodes, runs their background work and takes them down again. Sucursal::crear
 * goes printer, server, clients, because each step needs an address or port that the one before it
 * yielded. A Nodo owns a data folder, the state that cargar builds over it, and up to two threads,
 * one for the sync server and one for the day routine. Both threads must be joined before the
 * state is replaced or the folder is deleted. Failures travel up as a Resultado, gaining a prefix
 * that names the stage.
 */
#include "comun/sucursal.hpp"

#include <future>
#include <random>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/arranque.hpp"
#include "interface/aplicacion.hpp"
#include "librerias/impresion_escpos/comanda.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/interfaz.hpp"
#include "sistema/compartido.hpp"
#include "sistema/servicios.hpp"

namespace prueba_sucursal {

namespace fs = std::filesystem;
namespace vn = librerias::vireon;
using namespace std::chrono_literals;

// Only composes a path; nothing is created or checked on disk. Two random draws make a clash
// between test processes running side by side unlikely.
fs::path carpeta_nueva(const char* prefijo) {
  std::random_device rd;
  return fs::temp_directory_path() / fmt::format("{}{}{}", prefijo, rd(), rd());
}

std::shared_ptr<red::EntornoRed> entorno_cliente(const std::string& local, const std::string& ip_servidor,
                                                 std::uint16_t puerto) {
  // Starts from the real environment, so whatever is not overwritten below keeps its real
  // behaviour. The lambdas hold copies of the strings and may outlive the arguments.
  auto e = std::make_shared<red::EntornoRed>(red::entorno_real());
  e->ip_local = [local] { return std::optional<std::string>(local); };
  // The scan asks whether the local address's /24 may be probed: the
  // server's /24, which holds the local address too.
  const std::string red_servidor = ip_servidor.substr(0, ip_servidor.rfind('.') + 1);
  e->escaneable = [red_servidor](std::string_view i) { return i.starts_with(red_servidor); };
  e->eco = [ip_servidor](const std::string& i, std::chrono::milliseconds) { return i == ip_servidor; };
  e->vecinos = [] { return std::vector<red::VecinoRed>{}; };
  e->puerto = puerto;
  e->espera_eco = 1s;
  e->espera_eco_cache = 1s;
  e->espera_conexion = 2s;
  e->espera_red = 5s;
  return e;
}

std::size_t pendientes(const sistema::Contexto& ctx) {
  std::size_t n = 0;
  auto i = ctx.sistema.indice_local->bloquear();
  // The comparison adds 0 or 1, so local versions 0, 3, 0 count as 2. The index stays locked for
  // the whole count.
  for (const auto& [k, e] : *i) n += e.version_local == 0;
  return n;
}

void apuntar_impresoras(const sistema::Contexto& ctx, const std::string& direccion) {
  {
    auto t = ctx.sistema.impresoras->bloquear();
    for (auto& [id, imp] : *t)
      if (imp.metodo_com == modelo::MetodoCom::TcpIpv4) imp.direccion = direccion;
  }
  // Leaves alone a configuration with no default printer, or one whose printer is not reached over
  // TCP.
  auto apuntar = [&](modelo::interfaz::Configuracion& c) {
    if (c.impresora_predet && c.impresora_predet->metodo_com == modelo::MetodoCom::TcpIpv4)
      c.impresora_predet->direccion = direccion;
  };
  {
    auto todas = ctx.sistema.config_interfaces->bloquear();
    for (auto& [id, c] : *todas) apuntar(c);
  }
  // The temporary guard lives until the end of the statement, so the lock covers the whole call.
  // The three tables are locked one after another, never together.
  apuntar(*ctx.sistema.config_interfaz->bloquear());
}

// =============================================================================
// Nodo
// =============================================================================

Resultado<std::unique_ptr<Nodo>> Nodo::crear(datos_demo::Rol rol, std::int32_t terminal,
                                             std::shared_ptr<librerias::Reloj> reloj,
                                             std::shared_ptr<const red::EntornoRed> red) {
  std::unique_ptr<Nodo> n(new Nodo());
  // Set before the first step that can fail, so that an early return lets the destructor remove
  // whatever was written.
  n->dir_ = carpeta_nueva("quovi_sucursal_");
  if (auto w = datos_demo::escribir_demo(n->dir_, rol, terminal); !w) return falla("demo: " + w.error());
  n->reloj = std::move(reloj);
  n->red_ = std::move(red);
  if (auto r = n->cargar(); !r) return falla(std::move(r.error()));
  return n;
}

Resultado<void> Nodo::cargar() {
  interface::OpcionesAplicacion oa;
  oa.reloj = reloj;
  oa.cola = sistema::nueva_parte<mensajes::Cola>();
  oa.carpeta = dir_;
  oa.iconos = false;
  oa.cargador = false;
  oa.servicios = false;  // the branch runs the ones it needs
  oa.entorno_red = red_;
  ctx = interface::Aplicacion::nuevo(oa);
  // Keeps the clock the context ended up with, so a later reiniciar passes that same one back in.
  reloj = ctx.reloj;
  if (auto r = basedatos::arranque(ctx.sistema, ctx); !r) return falla("arranque: " + r.error());
  return {};
}

Resultado<void> Nodo::reiniciar() {
  // Both threads stop before cargar replaces ctx: detener_rutina finds the routine's state through
  // ctx, and after the swap it would wake the new one while the old thread slept on.
  detener_rutina();
  detener_servidor();
  return cargar();
}

Nodo::~Nodo() {
  detener_rutina();
  detener_servidor();
  std::error_code ec;
  // The error_code overload reports a failed removal instead of throwing, which in a destructor
  // would end the process.
  fs::remove_all(dir_, ec);
}

Resultado<std::uint16_t> Nodo::servir(const std::string& ip, std::uint16_t p,
                                      vn::servidor::OpcionesServidor op) {
  if (sirviendo()) return falla("el servidor ya escucha");
  // Kept in the node as well as in the options, since detener_servidor stops the server through
  // it.
  control_ = op.control ? op.control : std::make_shared<vn::servidor::ControlServidor>();
  op.ip = ip;
  op.puerto = p;
  op.control = control_;
  auto listo = std::make_shared<std::promise<Resultado<std::uint16_t>>>();
  auto futuro = listo->get_future();
  auto avisado = std::make_shared<std::atomic<bool>>(false);
  // The promise accepts one value only, and both this callback and the thread's end may try to set
  // it; whoever flips avisado first does. The caller's own callback runs before the promise is
  // set, so it has finished by the time a successful start returns.
  op.al_escuchar = [listo, avisado, propio = std::move(op.al_escuchar)](const plataforma::DireccionIp& d) {
    if (propio) propio(d);
    if (!avisado->exchange(true)) listo->set_value(d.puerto);
  };
  hilo_servidor_ = std::thread([ctx = ctx, op, listo, avisado] {
    auto r = vn::servidor::servir(ctx, op);
    // Reached with avisado still false only if the server ended without listening; that failure
    // then wakes the waiting caller at once rather than after 20 seconds.
    if (!avisado->exchange(true)) listo->set_value(falla(r ? std::string("sin escuchar") : r.error()));
  });
  if (futuro.wait_for(20s) != std::future_status::ready) {
    detener_servidor();
    return falla("el servidor no escuchó en " + ip);
  }
  auto r = futuro.get();
  if (!r) {
    // The thread has nothing left to do but must be joined, or sirviendo() would stay true and
    // block another attempt.
    detener_servidor();
    return r;
  }
  puerto = *r;
  return r;
}

void Nodo::detener_servidor() {
  // The stop request comes before the join, which would otherwise wait on a server still running.
  // With no server the function does nothing.
  if (control_) control_->detener();
  if (hilo_servidor_.joinable()) hilo_servidor_.join();
  control_.reset();
}

Resultado<void> Nodo::conectar(const std::string& ip) {
  auto f = vn::cliente::conectar(ip, red::entorno_de(ctx));
  if (!f) return falla(f.error());
  auto c = conexion();
  *c.flujo->bloquear() = std::move(*f);
  c.estado->bloquear()->reconectar = false;
  return {};
}

void Nodo::iniciar_rutina(std::optional<basedatos::precuentas::AccionesRutina> acciones,
                          std::function<void()> al_empezar) {
  // Assigning to a std::thread that is still joinable terminates the process, so an earlier
  // routine is ended first.
  detener_rutina();
  basedatos::precuentas::AccionesRutina a;
  if (acciones) {
    a = std::move(*acciones);
  } else {
    a.imprimir_comanda = &librerias::impresion_escpos::imprimir_comanda;
  }
  // detener_rutina has just left this flag true; the new loop's stop condition reads it.
  parar_rutina_ = false;
  auto estado = ctx.vireon->bloquear()->rutina_dia;
  sistema::servicios::Condiciones cond;
  cond.configurado = [] { return true; };
  cond.arranque_completo = [] { return true; };
  cond.detener = [this] { return parar_rutina_.load(); };
  cond.reloj = librerias::reloj_actual();  // the cadence is the program's, whatever the state's clock
  sistema::servicios::Tarea tarea = [ctx = sistema::clonar_contexto(ctx), a = std::move(a),
                                     al_empezar = std::move(al_empezar)] {
    if (al_empezar) al_empezar();
    return basedatos::precuentas::rutina_diaria(ctx, a);
  };
  hilo_rutina_ = std::thread([estado, cond, tarea] {
    {
      // Interval and counter are set before the loop starts, and the lock is released before
      // repetir_tarea receives the same state.
      auto g = estado->bloquear();
      g->intervalo = sistema::servicios::INTERVALO_RUTINA_DIA;
      g->contador = 0;
    }
    // An exception leaving a thread's function would call std::terminate; caught here, it ends
    // this routine only.
    try {
      sistema::servicios::repetir_tarea(*estado, cond, tarea);
    } catch (...) {
    }
  });
}

void Nodo::detener_rutina() {
  // The flag is raised before the wake-up, so the awakened loop finds it set. The lock on
  // ctx.vireon is dropped before the join.
  parar_rutina_ = true;
  if (hilo_rutina_.joinable()) {
    sistema::servicios::despertar(*ctx.vireon->bloquear()->rutina_dia);  // out of its wait at once
    hilo_rutina_.join();
  }
}

vn::cliente::Conexion Nodo::conexion() const { return ctx.vireon->bloquear()->conexion; }

std::optional<modelo::archivos::IndiceArchivoLocal> Nodo::entrada(const std::string& clave) const {
  auto i = ctx.sistema.indice_local->bloquear();
  // Returns a copy, because the pointer is only protected while the index is locked.
  if (const auto* e = i->buscar(clave)) return *e;
  return std::nullopt;
}

// =============================================================================
// Sucursal
// =============================================================================

Resultado<std::unique_ptr<Sucursal>> Sucursal::crear(OpcionesSucursal op) {
  std::unique_ptr<Sucursal> s(new Sucursal());
  s->opciones_ = op;
  op.impresora.ip = IP_IMPRESORA;
  // Port 0 asks for a free one; the port obtained is read back below and kept for restarts.
  op.impresora.puerto = 0;
  auto imp = impresora_virtual::ImpresoraVirtual::iniciar(op.impresora);
  if (!imp) return falla("impresora: " + imp.error());
  s->impresora = std::move(*imp);
  s->puerto_impresora_ = s->impresora->puerto();
  const std::string dir_imp = s->direccion_impresora();

  auto srv = Nodo::crear(datos_demo::Rol::servidor, 0, op.reloj);
  if (!srv) return falla("servidor: " + srv.error());
  s->servidor = std::move(*srv);
  apuntar_impresoras(s->servidor->ctx, dir_imp);
  // Saved, so that the terminals pull the default printers as pointed.
  if (auto g = basedatos::guardar_config_interf(s->servidor->ctx, false); !g)
    return falla("configuración de interfaz: " + g.error());
  auto escucha = s->servidor->servir(IP_SERVIDOR);
  if (!escucha) return falla("servidor: " + escucha.error());
  const std::uint16_t puerto = *escucha;

  // The client's environment carries the server's real port, so the server must already be
  // listening here.
  auto trm = Nodo::crear(datos_demo::Rol::terminal, 0, op.reloj, entorno_cliente(IP_TERMINAL, IP_SERVIDOR, puerto));
  if (!trm) return falla("terminal: " + trm.error());
  s->terminal = std::move(*trm);
  apuntar_impresoras(s->terminal->ctx, dir_imp);
  if (auto c = s->terminal->conectar(IP_SERVIDOR); !c) return falla("terminal: " + c.error());

  if (op.kds) {
    auto k = Nodo::crear(datos_demo::Rol::kds, 0, op.reloj, entorno_cliente(IP_KDS, IP_SERVIDOR, puerto));
    if (!k) return falla("kds: " + k.error());
    s->kds = std::move(*k);
    if (auto c = s->kds->conectar(IP_SERVIDOR); !c) return falla("kds: " + c.error());
  }
  return s;
}

Sucursal::~Sucursal() {
  // The clients first, then the server, then the printer it prints on.
  kds.reset();
  terminal.reset();
  servidor.reset();
  if (impresora) impresora->detener();
}

std::string Sucursal::direccion_impresora() const { return fmt::format("{}:{}", IP_IMPRESORA, puerto_impresora_); }

Resultado<void> Sucursal::reiniciar_impresora(impresora_virtual::Modo modo) {
  if (impresora) impresora->detener();
  // The old printer goes before the new one starts, because both use the same port. If the start
  // fails, impresora stays null.
  impresora.reset();
  impresora_virtual::Opciones o = opciones_.impresora;
  o.ip = IP_IMPRESORA;
  o.puerto = puerto_impresora_;
  o.modo = modo;
  auto imp = impresora_virtual::ImpresoraVirtual::iniciar(o);
  if (!imp) return falla("impresora: " + imp.error());
  impresora = std::move(*imp);
  return {};
}

}  // namespace prueba_sucursal
