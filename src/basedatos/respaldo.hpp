#pragma once
// The backup run, called by the cloud synchronizer after its own exchange:
//
//   1  the catalogue download (no progress texts)
//   2  once per program run, the system report (operating system and
//      processor) to its endpoint; `info_sistema_enviada` once accepted
//   3  local server only: every pending record file of the local file index
//      (not Volatil, version_local not 0 and not the cloud's, not marked, no
//      error) deciphered, decoded and posted to its kind's endpoint with
//      "Trn-Local-Id", "Trn-Local-Tip", "Trn-Local-Ver" and, when it has an
//      expiry, "Trn-Local-Cad"; the cloud's number becomes `version_nube`,
//      and "trn" is written after every entry
//   4  then every marked entry, and every expired one the cloud holds, is
//      removed with its file
//
// A failing catalogue download or report does not stop the uploads: the run
// goes on and returns the first failure at its end. A file that cannot be
// opened, read, deciphered or decoded gets that text in its entry's `error`
// and is skipped (the first such text is the run's result); a failed request
// or "trn" write ends the walk and the run with nothing deleted. An end-of-
// day record or a log is marked for deletion only when the cloud's number is
// the version that was sent and the entry still holds it, so a save made
// during its upload is never lost. In the deletion phase a missing data
// folder, a failed "trn" write or a removal failing other than "not found"
// is the run's error, and that entry stays indexed and marked.
//
// Locks are taken one at a time and never across a request, a read or a
// removal; the index lock is held while "trn" is written.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "librerias/resultado.hpp"
#include "modelo/archivos.hpp"
#include "sincronizador/http.hpp"
#include "sistema/contexto.hpp"

namespace basedatos {

/// The writer of "trn" during a run: the index is written whole after each
/// entry, but each entry's JSON is kept from the last write and made again
/// only when the entry changed, so a write costs little more than its
/// enciphering and the disk. The bytes are those of the store's writer.
class EscritorTrn {
 public:
  /// The file's bytes for `indice` (JSON, enciphered).
  Resultado<std::string> bytes(const modelo::archivos::IndiceLocal& indice);
  /// Writes `indice` as "trn" below `base`; call it with the index locked.
  Resultado<void> escribir(const std::filesystem::path& base, const modelo::archivos::IndiceLocal& indice);

 private:
  struct Fragmento {
    modelo::archivos::IndiceArchivoLocal entrada;
    std::string json;  // "key":{entry}
  };
  std::unordered_map<std::string, Fragmento> fragmentos_;
};

/// Time spent writing "trn" by backup runs, for measurements.
struct MedidaTrn {
  std::atomic<std::uint64_t> escrituras{0};
  std::atomic<std::uint64_t> nanosegundos{0};
};
MedidaTrn& medida_trn();

/// One whole run; nothing after a complete run, else the first failure.
Resultado<void> respaldar_y_actualizar(const sistema::Sistema& sistema, const sistema::Contexto& ctx);

/// The upload headers of an entry.
sincronizador::Encabezados encabezados_respaldo(std::string_view clave, const modelo::archivos::IndiceArchivoLocal& e);

/// The system report's body as this machine gives it.
modelo::archivos::InfoSistema info_sistema();

}  // namespace basedatos
