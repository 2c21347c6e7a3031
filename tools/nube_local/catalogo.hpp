#pragma once
// Two more of the cloud's roles as the stand-in plays them: the catalogue
// (the change list and the 22 table endpoints) and the file index of the
// record backup (the backup list and one backed-up file). Both count the
// requests of each role and can be scripted to fail in the ways the cloud
// does.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "librerias/resultado.hpp"
#include "nube_local/servidor.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace nube_local {

/// The value of the text member `nombre` in a JSON body ({"tabla":"pisos"}).
std::optional<std::string> texto_en(std::string_view cuerpo, std::string_view nombre);

/// The catalogue: tables by kind name, each with its version text and its
/// content (JSON text), listed in the change list in the order they were put.
class CatalogoLocal {
 public:
  struct Guion {
    std::optional<std::string> cambios_json;  // the change list's content as given, instead of the tables'
    std::size_t rechazar_tabla = 0;           // the N-th table request (1-based) is refused (500)
    std::size_t cortar_tabla = 0;             // the N-th table request is dropped halfway
    std::chrono::milliseconds demora{0};      // every reply waits this long
  };

  /// Puts (or replaces, keeping its place) a table.
  void poner(std::string tipo, std::string version, std::string contenido_json);
  /// Drops a table from the change list and from the endpoints.
  void quitar(const std::string& tipo);
  /// The tables a data folder written by the demo tool holds ("cat" and
  /// "data\a\"), each at version "1".
  Resultado<void> cargar_carpeta(const std::filesystem::path& carpeta);

  void instalar(NubeLocal& nube);
  Guion& guion() { return guion_; }  // change before requests arrive, or under `bloquear`
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(mutex_); }

  /// Requests received on a role's path.
  std::size_t peticiones(sincronizador::PuntoNube rol) const;
  /// Table requests received on any table endpoint.
  std::size_t peticiones_tablas() const;
  /// The "tabla" names asked for, in order, with the role each came by.
  std::vector<std::pair<std::string, sincronizador::PuntoNube>> pedidas() const;
  /// The change list as the cloud sends it now.
  std::string cambios_json() const;

 private:
  struct Tabla {
    std::string tipo;
    std::string version;
    std::string contenido;
  };
  Respuesta tabla(sincronizador::PuntoNube rol, const Peticion& p);
  std::string cambios_sin_bloqueo() const;

  mutable std::mutex mutex_;
  Guion guion_;
  std::vector<Tabla> tablas_;
  std::map<sincronizador::PuntoNube, std::size_t> cuentas_;
  std::vector<std::pair<std::string, sincronizador::PuntoNube>> pedidas_;
};

/// The record backup: the eight upload roles and the system report, and the
/// file index the restore reads (the list and one backed-up file). An upload
/// keeps its record by kind and key ("Trn-Local-Tip", "Trn-Local-Id"), so a
/// later restore serves what was uploaded.
class RespaldoLocal {
 public:
  /// What an upload answers.
  enum class ModoVersion { eco, fija, otra, no_numero };  // Trn-Local-Ver; `version_fija`; Trn-Local-Ver + 1; a text
  struct Archivo {
    std::string id;
    std::string tip;                   // the kind's name ("Cuentas")
    std::string ver = "1";             // written as a JSON string
    std::string cad = "0000-00-00";
    std::string contenido_json = "{}"; // the record as the file request replies it
  };
  struct Guion {
    std::optional<std::string> lista_json;     // the list's content as given, instead of the files'
    std::optional<std::string> rechazar_lista; // the list request refused with this text (500)
    std::size_t rechazar_archivo = 0;          // the N-th file request (1-based) is refused (500)
    ModoVersion respuesta = ModoVersion::eco;  // what uploads answer
    std::uint64_t version_fija = 0;
    std::size_t rechazar_subida = 0;           // the N-th upload (1-based) is refused (500)
    std::optional<std::string> rechazar_informe;  // the system report refused with this text (500)
    std::string contenido_informe = "null";    // what an accepted report's reply carries
    bool guardar = true;                       // keep uploaded records (off: count only, for benchmarks)
  };
  /// An upload as received.
  struct Subida {
    std::string ruta;
    std::string id, tip, ver;
    std::optional<std::string> cad;
    std::string cuerpo;
  };
  /// Runs before an upload is answered, outside the role's lock.
  using Gancho = std::function<void(const Peticion&)>;

  void agregar(Archivo archivo);
  void instalar(NubeLocal& nube);
  Guion& guion() { return guion_; }  // change before requests arrive, or under `bloquear`
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(mutex_); }
  void poner_gancho(Gancho gancho);

  std::vector<Subida> subidas() const;
  std::size_t num_subidas() const;
  /// The bodies of the system reports received.
  std::vector<std::string> informes() const;
  /// The kept record of a kind and key, JSON text.
  std::optional<std::string> guardado(std::string_view tip, std::string_view id) const;

  /// The bodies of the file requests, in order.
  std::vector<std::string> pedidos() const;
  std::size_t peticiones_lista() const;
  std::string lista_json() const;

 private:
  std::string lista_sin_bloqueo() const;

  mutable std::mutex mutex_;
  Guion guion_;
  std::vector<Archivo> archivos_;
  std::vector<std::string> pedidos_;
  std::size_t listas_ = 0;
  std::vector<Subida> subidas_;
  std::size_t num_subidas_ = 0;
  std::vector<std::string> informes_;
  Gancho gancho_;
};

}  // namespace nube_local
