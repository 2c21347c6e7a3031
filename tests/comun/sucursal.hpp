#pragma once
// A whole branch in one process, for tests and benchmarks (no GoogleTest):
// the demo branch's local server, its second sales terminal and its kitchen
// display, each over a data folder of its own written by the demo writer,
// each with its own shared state built and loaded as the program builds and
// loads it; the sync server on the server node and the sync client on the
// others, each node on its own loopback address; and the virtual printer,
// which the demo printers and the terminals' default printer point at.
//
// The server listens on a free port of 127.0.0.5 and the printer on a free
// port of 127.0.0.21, so that branches of tests running side by side never
// meet. The clients' network environments name 127.0.0.9 (terminal) and
// 127.0.0.13 (display) as their local address and see the server alone.
//
// The supervised services are not started (the cloud synchronizer has no
// place here); the day routine runs on the server at the program's cadence
// when asked (`iniciar_rutina`), and the clients' passes are run by the
// caller (`librerias::vireon::cliente::ejecutar` and its parts).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "basedatos/rutina_dia.hpp"
#include "datos_demo/demo.hpp"
#include "impresora_virtual/impresora_virtual.hpp"
#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"
#include "librerias/vireon/cliente.hpp"
#include "librerias/vireon/servidor.hpp"
#include "modelo/archivos.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/contexto.hpp"

namespace prueba_sucursal {

inline constexpr const char* IP_SERVIDOR = "127.0.0.5";
inline constexpr const char* IP_TERMINAL = "127.0.0.9";
inline constexpr const char* IP_KDS = "127.0.0.13";
inline constexpr const char* IP_IMPRESORA = "127.0.0.21";

/// A new folder name below the system's temporary folder.
std::filesystem::path carpeta_nueva(const char* prefijo);

/// A client's network: `local` as this machine's address (in the server's
/// /24, which a search scans), the server at `ip_servidor`:`puerto` as the
/// only address that answers a search's echo (which stands in for ICMP, so
/// no raw socket is needed), no neighbours, short time-outs.
std::shared_ptr<red::EntornoRed> entorno_cliente(const std::string& local, const std::string& ip_servidor,
                                                 std::uint16_t puerto);

/// Points every TCP printer of the printer table, every terminal's TCP
/// default printer and this device's own at `direccion` ("ip:port"), in
/// memory.
void apuntar_impresoras(const sistema::Contexto& ctx, const std::string& direccion);

/// One installation of the branch.
class Nodo {
 public:
  /// Writes the role's demo folder (device id `terminal` when not 0), builds
  /// the state over it with `reloj` (null: the process clock) and `red`, and
  /// loads it.
  static Resultado<std::unique_ptr<Nodo>> crear(datos_demo::Rol rol, std::int32_t terminal = 0,
                                                std::shared_ptr<librerias::Reloj> reloj = nullptr,
                                                std::shared_ptr<const red::EntornoRed> red = nullptr);
  ~Nodo();
  Nodo(const Nodo&) = delete;

  /// The program started again over the same folder: the day routine and
  /// the sync server stopped, a new state built over the folder as it lies
  /// (same clock, same network) and loaded. The sync server is not started.
  Resultado<void> reiniciar();
  Nodo& operator=(const Nodo&) = delete;

  /// Serves the sync protocol on `ip`:`puerto` (0: a free port, kept in
  /// `puerto` for the next start) with `base`'s limits, stop handle (a new
  /// one when null) and listening call; returns once it listens.
  Resultado<std::uint16_t> servir(const std::string& ip, std::uint16_t puerto = 0,
                                  librerias::vireon::servidor::OpcionesServidor base = {});
  /// Stops the sync server and waits for it.
  void detener_servidor();
  bool sirviendo() const { return hilo_servidor_.joinable(); }

  /// Connects this client to the server at `ip` through its environment, as
  /// after a search, and clears the reconnect request.
  Resultado<void> conectar(const std::string& ip);

  /// Runs the day routine with `acciones` (by default the program's kitchen
  /// printing alone) at the program's cadence (a pass every 2 one-second
  /// ticks of the process clock, the first at once) until `detener_rutina`;
  /// `al_empezar`, when set, is called at the start of every pass.
  void iniciar_rutina(std::optional<basedatos::precuentas::AccionesRutina> acciones = std::nullopt,
                      std::function<void()> al_empezar = {});
  void detener_rutina();

  librerias::vireon::cliente::Conexion conexion() const;
  std::optional<modelo::archivos::IndiceArchivoLocal> entrada(const std::string& clave) const;

  const std::filesystem::path& dir() const { return dir_; }

  std::shared_ptr<librerias::Reloj> reloj;
  sistema::Contexto ctx;
  std::uint16_t puerto = 0;  // the sync server's, once it listened

 private:
  Nodo() = default;
  // The state over `dir_`, built and loaded.
  Resultado<void> cargar();

  std::filesystem::path dir_;
  std::shared_ptr<const red::EntornoRed> red_;
  std::shared_ptr<librerias::vireon::servidor::ControlServidor> control_;
  std::thread hilo_servidor_;
  std::atomic<bool> parar_rutina_{false};
  std::thread hilo_rutina_;
};

struct OpcionesSucursal {
  std::shared_ptr<librerias::Reloj> reloj;  // every node's; null: the process clock
  impresora_virtual::Opciones impresora;    // its `ip` and `puerto` are set by the branch
  bool kds = true;                          // build the kitchen display node
};

/// The three nodes and the printer, connected: the server listens, the
/// clients hold a stream to it, every printer points at the virtual one.
class Sucursal {
 public:
  static Resultado<std::unique_ptr<Sucursal>> crear(OpcionesSucursal opciones = {});
  ~Sucursal();
  Sucursal(const Sucursal&) = delete;
  Sucursal& operator=(const Sucursal&) = delete;

  /// Replaces the printer by one in mode `modo` on the same address.
  Resultado<void> reiniciar_impresora(impresora_virtual::Modo modo);

  std::string direccion_impresora() const;

  std::unique_ptr<impresora_virtual::ImpresoraVirtual> impresora;
  std::unique_ptr<Nodo> servidor, terminal, kds;

 private:
  Sucursal() = default;
  OpcionesSucursal opciones_;
  std::uint16_t puerto_impresora_ = 0;
};

/// Entries of the node's local index not yet on the server (local version 0).
std::size_t pendientes(const sistema::Contexto& ctx);

/// Waits (bounded by `limite`) until `cond` holds, looking every 5 ms.
template <class F>
bool hasta(F cond, std::chrono::milliseconds limite = std::chrono::seconds(20)) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fin) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return cond();
}

}  // namespace prueba_sucursal
