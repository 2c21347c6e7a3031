#pragma once
// Record saves and the local file index.
//
// Every shared record kind is saved through `guardar<T>`. On every terminal
// its entry in the local file index `indice_local` is updated; on the local
// server the entry's change, with the record file's bytes (enciphered), is
// then appended to the journal of "trn" (diario.hpp) and flushed while the
// index lock is held: that one flush makes the save durable, and "trn" with
// its journal always holds a state the in-memory index had. The record's
// file, prepared in a temporary file beforehand, is renamed into place right
// after, and ends as the record's bytes; until it does, readers get the
// journal's bytes. The save's cost does not grow with the index. On any
// other terminal nothing touches the disk and the entry's version becomes 0
// (changed here, still to be pushed).
//
// Keys never steer a path: the kinds Volatil, Vars, ConfigInterface and
// DirOrdenes always save under their own fixed key ("000", "00vl", "01vl",
// "dirord"), whatever key a message carries; the keys of Cuentas, Ordenes,
// Cortes, FinesDeDia and Logs must be 1 to 128 characters of
// [0-9A-Za-z_.()-], must not start with "." and must not be one of the
// fixed names of "data\b\" or "000"; any other key is refused and nothing is
// written. A key already in the index under another kind is refused too.
//
// Two saves of one key take turns (one lock per key, process-wide), so the
// file, the entry and "trn" always move together. A save takes at most the
// day-counter lock (only to read the business date for an expiry, before
// its key's turn) and then the index lock, never both at once; so a caller
// that holds the day counters (the end of day closing the cuts, a folio) may
// save without an expiry while other saves of the same keys run.
//
// On the local server's start `reconciliar` makes the index match the
// folders after a crash: see there.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basedatos/almacen.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/logs.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"
#include "modelo/archivos.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/vars.hpp"
#include "sistema/compartido.hpp"

namespace basedatos {

using modelo::archivos::IndiceArchivoLocal;
using modelo::archivos::IndiceLocal;
using modelo::archivos::TipoArchivoLocal;

/// The parts of the shared state the store's saves use, each behind its own
/// lock (the same parts as in `Contexto`).
struct PartesAlmacen {
  sistema::Parte<modelo::pandora::Pandora> pandora;          // id_disp, tipo_disp
  sistema::Parte<modelo::config::Configuracion> configuracion;  // servidor_local
  sistema::Parte<bool> configuracion_ilegible;  // the role is unknown (null: never)
  sistema::Parte<bool> servidor_por_registros;  // the folder holds the server's records (null: no)
  sistema::Parte<modelo::vars::VarsLocal> vars_local;        // business date for expiries
  sistema::Parte<IndiceLocal> indice_local;
  sistema::Parte<modelo::interfaz::ConfigsInterfaz> configs_interfaz;
  sistema::Parte<modelo::interfaz::Configuracion> config_interfaz;  // this device's, with `aplicada`
  sistema::Parte<librerias::MapaOrdenado<std::string, fines_de_dia::FinDeDia>> fines_de_dia;
  sistema::Parte<librerias::MapaOrdenado<std::string, logs::Log>> logs_pendientes;
  sistema::Parte<std::uint32_t> usuario_sesion;  // logged-in user; 0: nobody
  sistema::Parte<std::uint64_t> ultimo_id;      // last id issued by nuevo_id
  std::shared_ptr<librerias::Reloj> reloj;      // null: the process clock
  std::filesystem::path carpeta;                // the data folder every file lies below
};

/// Parts with the initial values of a fresh state (tests, tools) over the
/// data folder `carpeta`.
PartesAlmacen partes_nuevas(std::filesystem::path carpeta = {});

/// The folder text of "trn", "cat", "00vl", "01vl", "02vl" and "dirord".
inline constexpr std::string_view CARPETA_INDICES = "data\\b\\";

/// The kind's name: "Volatil", "Vars", "ConfigInterface", "DirOrdenes",
/// "Cuentas", "Ordenes", "Cortes", "FinesDeDia", "Logs".
std::string_view nombre_tipo(TipoArchivoLocal tipo);

/// The fixed key of Volatil, Vars, ConfigInterface and DirOrdenes; none for
/// the kinds keyed by record.
std::optional<std::string_view> clave_fija(TipoArchivoLocal tipo);

/// The key a save of this kind uses: the fixed key, or `clave` when it is
/// allowed for a record file; otherwise "Clave no permitida para {kind}: …".
Resultado<std::string> clave_de_guardado(TipoArchivoLocal tipo, std::string_view clave);

/// True on the local server: the installation is a terminal whose device id
/// is the configured local server. Locks `pandora`, and the configuration
/// while holding it.
bool es_servidor_local(const PartesAlmacen& partes);

namespace detalle {
/// Produces the record file's bytes for the key (only called when a file
/// is written).
using Productor = std::function<Resultado<std::string>(std::string_view clave)>;
Resultado<std::uint64_t> guardar_con(const PartesAlmacen& partes, TipoArchivoLocal tipo, std::string_view clave,
                                     std::optional<std::uint64_t> caducidad_dias, const Productor& bytes);
}  // namespace detalle

/// Saves one record of a kind; the result is the entry's new version. The
/// expiry, when given, is that many days after the business date (none when
/// the days exceed 2147483647 or the date would leave the calendar). The
/// writer's errors come back unchanged: a failed record write (its folder,
/// its temporary file: a full disk) changes nothing; a failed journal append
/// leaves the new entry in memory and the record file written.
template <class T>
Resultado<std::uint64_t> guardar(const PartesAlmacen& partes, TipoArchivoLocal tipo, std::string_view clave,
                                 const T& registro, std::optional<std::uint64_t> caducidad_dias) {
  return detalle::guardar_con(partes, tipo, clave, caducidad_dias,
                              [&](std::string_view nombre) { return bytes_de_registro(nombre, registro, true); });
}

/// Runs `cuerpo` holding the save turn of `clave`: no save of that key
/// writes its file or its entry meanwhile (take the index lock inside it,
/// never around it).
void con_turno_de_clave(std::string_view clave, const std::function<void()>& cuerpo);

/// The save of the volatile state (the user sessions, which live in memory
/// only): moves the version of the entry "000"; never writes a file, and on
/// the local server the next save of another kind writes the entry to "trn".
Resultado<std::uint64_t> guardar_volatil(const PartesAlmacen& partes);

/// The expiry of a save: `dias` after the business date of `vars_local`.
std::optional<librerias::tiempo::Fecha> caducidad(const PartesAlmacen& partes, std::optional<std::uint64_t> dias);

// =============================================================================
// Fixed files that cannot be read
// =============================================================================

/// Moves the unreadable file `nombre` of the stored folder `carpeta` aside in
/// the same folder, kept and never deleted, as "{nombre}.roto." and the local
/// date and time ("trn.roto.20250105140312"; "-2", "-3" … follow when that
/// name is taken). The new name, or "No se pudo apartar el archivo ilegible
/// \"{carpeta}{nombre}\", " and the system's description.
Resultado<std::string> apartar_ilegible(const std::filesystem::path& base, std::string_view carpeta,
                                        std::string_view nombre, const librerias::Reloj& reloj);

/// The newest set-aside copy of the fixed file `nombre` of `carpeta` while no
/// file of that name stands there: a copy set aside and nothing written
/// since (a save puts a new file in its place). Nothing when the file stands
/// there or no copy was ever set aside; the listing's error otherwise.
Resultado<std::optional<std::string>> apartado_sin_reemplazo(const std::filesystem::path& base,
                                                              std::string_view carpeta, std::string_view nombre);

/// The deciphering failure as a fixed file's read reports it.
inline constexpr std::string_view kNoDescifrado = "no se pudo descifrar: clave de datos incorrecta o archivo dañado";

namespace detalle {
/// The error of a fixed file that cannot be used: sets it aside when
/// `apartar` (not for a key setting of the wrong form, which damages no
/// file), writes one line to stderr naming the file, and returns the cause
/// followed by "; se apartó como \"{new name}\"" (or the set-aside's error).
std::string fijo_ilegible(const std::filesystem::path& base, std::string_view carpeta, std::string_view nombre,
                          std::string causa, bool apartar, const librerias::Reloj& reloj);
}  // namespace detalle

/// Reads a fixed file that a save replaces whole ("pandora", "cat", "00vl",
/// "01vl", "dirord", the catalogue tables): absent only when it does not
/// exist. An empty file, one that cannot be read, deciphered (`kNoDescifrado`)
/// or parsed is damaged: it is set aside (`apartar_ilegible`), so the next
/// save writes a new file beside the kept one and never over it, and the
/// error says why and where the file went.
template <class T>
Resultado<std::optional<T>> leer_fijo(const std::filesystem::path& base, std::string_view carpeta,
                                      std::string_view nombre, const librerias::Reloj& reloj) {
  auto bytes = archivos::leer_archivo_local(base, carpeta, nombre, archivos::Vacio::danado);
  if (!bytes) return falla(detalle::fijo_ilegible(base, carpeta, nombre, std::move(bytes.error()), true, reloj));
  if (!*bytes) return std::optional<T>{};
  auto claro = cifrado::desencriptar(std::move(**bytes));
  if (!claro) {
    const bool danado = claro.error() == cifrado::kFallaDatos;
    return falla(detalle::fijo_ilegible(base, carpeta, nombre, danado ? std::string(kNoDescifrado) : claro.error(),
                                        danado, reloj));
  }
  auto valor = modelo::deserializar<T>(std::string_view(*claro));
  if (!valor)
    return falla(detalle::fijo_ilegible(base, carpeta, nombre, "No se pudo deserealizar bytes json, " + valor.error(),
                                        true, reloj));
  return std::optional<T>(std::move(*valor));
}

// =============================================================================
// Reconciliation on the local server's start
// =============================================================================

/// What `reconciliar` did.
struct Reconciliacion {
  std::vector<std::string> agregadas;   // keys given an entry
  std::vector<std::string> borrados;    // temporary files removed (folder text + name)
  std::optional<std::string> apartado;  // where an unreadable "trn" was moved
  std::optional<std::string> diario_apartado;  // where an untrustworthy journal was moved
  std::size_t marcos = 0;                      // journal frames replayed
  std::size_t cortados = 0;                    // bytes of a torn last frame cut off
};

/// Reads "trn" into `indice_local`, replays its journal (a torn last frame
/// is cut off; a journal damaged in the middle, or written over another
/// "trn", is set aside as "trnj.roto." and the date, keeping the frames
/// before the damage), and makes the index match the folders:
/// - a record file of "data\c\" … "data\l\" with an allowed key, or "00vl",
///   "01vl" or "dirord" in "data\b\", that the index does not list gets the
///   entry a first server save gives (its kind from its folder or name,
///   version_local 1, version_nube 0, no mark, error or expiry);
/// - the entry "000" is added when missing;
/// - only files of the exact temporary-name form are removed (in "data\a\"
///   … "data\l\", and ".pandora.…" beside the installation record);
/// - an unreadable "trn" is moved aside, kept, not deleted ("trn.roto." and
///   the local date and time), the index is rebuilt from the folders, and a
///   line goes to stderr.
/// Then "trn" is written whole and the journal emptied. Errors: reading or
/// setting aside the journal, listing a folder, moving "trn" aside, writing
/// "trn".
Resultado<Reconciliacion> reconciliar(const PartesAlmacen& partes);

}  // namespace basedatos
