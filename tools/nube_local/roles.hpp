#pragma once
// The cloud's roles as the stand-in plays them by default. Each role is a
// few lines: a path and a function from the request to the reply.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "basedatos/produccion.hpp"
#include "nube_local/servidor.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace nube_local {

/// The synchronizer's terminal report, for both device kinds: replies the
/// published program version `version` as the terminal state.
void rol_estado_terminal(NubeLocal& nube, std::string version);

/// The synchronizer's terminal report as a scriptable role: the published
/// version (absent, or any text), a refusal, or a stall; the bodies and paths
/// it received are kept.
class CelvoLocal {
 public:
  struct Guion {
    std::optional<std::string> v = std::string("2.0.7");  // absent: the reply leaves `v` out
    std::optional<std::string> rechazar;                   // refused with this text (500)
    std::chrono::milliseconds demora{0};                   // a stall before the reply
  };
  void instalar(NubeLocal& nube);
  Guion& guion() { return guion_; }  // change under `bloquear` while requests may arrive
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(mutex_); }
  /// (path, body) of every report received.
  std::vector<std::pair<std::string, std::string>> recibidos() const;

 private:
  mutable std::mutex mutex_;
  Guion guion_;
  std::vector<std::pair<std::string, std::string>> recibidos_;
};

/// The update repository: packages by name, each described at
/// "/{name}/" (any "?v=") by a bare `InfoPaq` and served at
/// "/{name}/{vers}.{tipo}". Every package can be scripted to misbehave.
class RepositorioLocal {
 public:
  struct Paquete {
    std::string vers = "1.0";
    std::string tipo = "exe";
    std::string bytes;  // the file
    // Scripted misbehaviour:
    std::optional<std::string> descripcion;  // the description body as given (empty, an envelope …)
    bool sin_hash = false;                   // the description leaves `hash` out
    bool hash_mayusculas = false;            // `hash` in upper case
    std::optional<std::string> bytes_servidos;  // the file served with other bytes than `bytes`
    bool rechazar_descripcion = false;       // the description refused (404)
    bool rechazar_archivo = false;           // the file refused (500)
    bool cortar_archivo = false;             // the file dropped halfway
  };
  /// Puts (or replaces) a package: the one described without "?v=" (and for
  /// any version that has none of its own), or with `version`, the one
  /// described for "?v={version}".
  void poner(std::string nombre, Paquete paquete, std::optional<std::string> version = std::nullopt);
  /// Changes a package in place under the lock.
  void cambiar(const std::string& nombre, const std::function<void(Paquete&)>& cambio);
  /// Registers the package's paths on `nube` (call after `poner` of each name).
  void instalar(NubeLocal& nube, const std::string& nombre);
  /// The request targets (path and query) received for a package.
  std::vector<std::string> pedidos(const std::string& nombre) const;
  /// File transfers served for a package.
  std::size_t descargas(const std::string& nombre) const;

 private:
  Respuesta atender(const std::string& nombre, const Peticion& p);

  mutable std::mutex mutex_;
  std::map<std::string, Paquete> paquetes_;
  std::map<std::pair<std::string, std::string>, Paquete> por_version_;  // (name, version)
  std::map<std::string, std::vector<std::string>> pedidos_;
  std::map<std::string, std::size_t> descargas_;
};

/// A stand-in updater: a shell script that appends its working folder and
/// then each of its arguments (argv[0] first), one per line, to `registro`,
/// followed by a line "--".
std::string script_brelix(const std::filesystem::path& registro);

/// The device link: replies `pandora_json` (the installation record as JSON
/// text) as the payload.
void rol_vincular(NubeLocal& nube, std::string pandora_json);

}  // namespace nube_local

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace nube_local {

/// The path of a request with device headers to a role: "/" and its id.
std::string ruta_punto(sincronizador::PuntoNube rol);

/// The value of the integer member `nombre` in a JSON body ({"id_prc":12}).
std::optional<std::int64_t> entero_en(std::string_view cuerpo, std::string_view nombre);

/// The external ordering apps' side: a list of pre-accounts with their
/// details and the pre-payment list, answered on the five roles (list,
/// detail, pre-payments, accept, close). An acknowledged acceptance turns its
/// entry to "A" and moves the list version; a close acknowledgement takes
/// the entry out of the list. Every switch scripts one way the cloud fails.
class PrecuentasLocal {
 public:
  struct Entrada {
    std::int32_t id_prc = 0;
    std::string app = "app1";        // key of the app in the list
    std::string nom_app = "Pedidos";
    std::int32_t trm_autoacept = 0;
    char estado = 'P';
    std::string nom_c = "Pedido";
    std::string nom_cli = "Cliente";
    std::string detalle_json;        // the DetallePrecuenta payload, JSON text
  };

  /// Scripted failures; each stays until changed.
  struct Guion {
    std::optional<std::string> rechazar_lista;     // the list request refused with this text (500)
    std::optional<std::string> rechazar_prepagos;  // the pre-payment request refused
    std::optional<std::string> rechazar_detalle;   // every detail refused
    std::optional<std::string> rechazar_aceptar;   // every acceptance refused
    std::optional<std::string> rechazar_cerrar;    // every close refused
    bool ok_falso = false;                 // acknowledgements answer 200 with `ok` false
    bool fallar_lista_tras_acuse = false;  // a good acknowledgement makes the next lists fail
    bool mantener_en_p = false;            // an accepted entry stays at "P"
  };

  void instalar(NubeLocal& nube);

  void agregar(Entrada entrada);
  void poner_prepagos(std::string prepagos_json);
  Guion& guion() { return guion_; }  // change before requests arrive, or under `bloquear`
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(mutex_); }

  /// The list as the cloud sends it now.
  std::string lista_json() const;
  std::uint32_t version() const;
  std::vector<std::int32_t> aceptadas() const;  // acknowledged acceptances, in order
  std::vector<std::int32_t> cerradas() const;   // acknowledged closings, in order
  std::optional<char> estado(std::int32_t id_prc) const;

 private:
  std::string lista_sin_bloqueo() const;
  Respuesta acuse(std::string_view cuerpo, bool aceptar);

  mutable std::mutex mutex_;
  Guion guion_;
  std::vector<Entrada> entradas_;
  std::string prepagos_ = R"({"version":"p1","num_pendientes":0,"listado":{}})";
  std::uint32_t version_ = 1;
  std::vector<std::int32_t> aceptadas_;
  std::vector<std::int32_t> cerradas_;
};

/// The integrated payment services' side: cancellation and voucher reprint
/// of a payment {"id_cp"}, each able to refuse with a text or to stall.
class PagosIntegradosLocal {
 public:
  struct Guion {
    std::optional<std::string> rechazar_anular;
    std::optional<std::string> rechazar_reimprimir;
    std::chrono::milliseconds demora_anular{0};      // past the client's time-out to stall it
    std::chrono::milliseconds demora_reimprimir{0};
  };

  void instalar(NubeLocal& nube);
  Guion& guion() { return guion_; }
  std::vector<std::string> anulados() const;
  std::vector<std::string> reimpresos() const;

  /// The text of a good cancellation reply for a payment (sent as a JSON string).
  static std::string respuesta_anulacion(std::string_view id_cp);

 private:
  mutable std::mutex mutex_;
  Guion guion_;
  std::vector<std::string> anulados_;
  std::vector<std::string> reimpresos_;
};

}  // namespace nube_local

namespace nube_local {

/// Production orders as the cloud keeps them: the order list by category,
/// the detail of every order and the production groups, answered on the
/// seven production roles. Confirming the ingredients marks them confirmed
/// and takes the sent used quantities; confirming the results closes the
/// order ("C") and a cancellation ends it ("D"), both taking it out of the
/// list; a creation from a known group and batch adds an order "OP-<n>" to
/// the first category. Every switch scripts one way the cloud fails.
class ProduccionLocal {
 public:
  struct Guion {
    std::map<sincronizador::PuntoNube, std::string> rechazos;  // role → refusal text (400)
    std::optional<std::string> fallar_recarga;  // after an accepted change, the next detail request fails with this
    std::chrono::milliseconds demora{0};        // every production reply waits this long
  };

  void instalar(NubeLocal& nube);

  void poner_categorias(std::vector<basedatos::produccion::InfCategorias> c);
  void poner_detalle(basedatos::produccion::DetalleOrden d);
  void poner_grupos(basedatos::produccion::Grupos g);
  /// Change before requests arrive, or under `bloquear`.
  Guion& guion() { return guion_; }
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(mutex_); }

  std::optional<basedatos::produccion::DetalleOrden> detalle(const std::string& id) const;
  std::vector<basedatos::produccion::InfCategorias> categorias() const;

  /// Replaces everything with a small demo set: two categories, three open
  /// orders, one group with two batches.
  void cargar_demo();

 private:
  Respuesta responder(sincronizador::PuntoNube rol, const Peticion& p);
  void quitar_de_lista(const std::string& id);

  mutable std::mutex mutex_;
  Guion guion_;
  std::vector<basedatos::produccion::InfCategorias> categorias_;
  std::map<std::string, basedatos::produccion::DetalleOrden> detalles_;
  basedatos::produccion::Grupos grupos_;
  int siguiente_ = 1;
  bool recarga_pendiente_ = false;  // an accepted change armed `fallar_recarga`
};

}  // namespace nube_local
