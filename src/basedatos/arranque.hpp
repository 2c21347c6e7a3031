#pragma once
// The start-up data load, run by the start-up loader in a job thread until
// one run completes:
//
//   arranque                  "🌕   0%"; on a first start (`primera_vez`) the
//                             cloud catalogue download and, on the local
//                             server, the restore of the backed-up records,
//                             then `primera_vez` false, saved; on a later
//                             start the local catalogue, no cloud request (a
//                             table or "cat" it cannot read is named in a red
//                             toast and left to the synchronizer's next
//                             download; while the configuration is unread, a
//                             folder with "trn" is read as the server's);
//                             then (local server) the local records; last an
//                             empty progress text and `arranque_completo`
//   restaurar_respaldo        the cloud's list of backed-up record files,
//                             each fetched and written back into its kind's
//                             folder ("🌓"), and the index "trn" rebuilt
//   cargar_registros_locales  the store's reconciliation, then every file of
//                             "trn" into memory ("🌒"), marking missing files
//                             `borrar` and unreadable ones with their `error`
//
// The restore never writes outside its kind's folder: an id must be the
// store's own key for the kind, fixed-file kinds ("00vl", "01vl", "dirord")
// take only their key and are written only when they decipher and parse as
// their kind, and a Volatil entry is indexed as "000" with no file. A
// refused entry is skipped with a line on stderr. It never drops local
// records either: when "trn" already lists any file, only the fixed files
// set aside as unreadable and not written since are brought back.
#include "librerias/resultado.hpp"
#include "sistema/contexto.hpp"

namespace basedatos {

struct TablasCatalogo;

/// One start-up run; Ok once `arranque_completo` is set, otherwise the text
/// of the step that failed.
Resultado<void> arranque(const sistema::Sistema& sistema, const sistema::Contexto& ctx);

/// The restore of the backed-up record files (first start, local server).
/// The first failed request or write ends it with its text.
Resultado<void> restaurar_respaldo(const sistema::Sistema& sistema, const sistema::Contexto& ctx);

/// The local records into memory (local server). A failure of one file is
/// kept in its entry; only a damaged fixed file of "data\b\" (day counters,
/// interface configurations, routing rules), which is set aside so that no
/// save writes over it, fails the run with "{name}: {cause}", after every
/// other file has been loaded and "trn" written. A fixed file set aside on
/// an earlier run and not written since fails every later run the same way
/// (never read as absent, so no default counters), and a record folder that
/// cannot be listed (a link or a plain file in its place) fails the run with
/// "Registros locales no cargados: {cause}".
Resultado<void> cargar_registros_locales(const sistema::Sistema& sistema, const sistema::Contexto& ctx);

// The same three over the given tables (their progress text, folder and id
// source); the ones above use the context's.
Resultado<void> arranque(const TablasCatalogo& tablas, const sistema::Sistema& sistema, const sistema::Contexto& ctx);
Resultado<void> restaurar_respaldo(const TablasCatalogo& tablas, const sistema::Sistema& sistema,
                                   const sistema::Contexto& ctx);
Resultado<void> cargar_registros_locales(const TablasCatalogo& tablas, const sistema::Sistema& sistema,
                                         const sistema::Contexto& ctx);

}  // namespace basedatos
