#pragma once
// The journal of the local file index: "trnj" beside "trn" in "data\b\".
//
// "trn" holds the whole index as it was when last written whole; the journal
// holds every change made since, in order, so that a save appends one small
// frame in place of rewriting every entry.
//
//   frame      length n (4 bytes, little-endian), then n bytes of ciphertext
//              (the data-file cipher, like every record file)
//   plaintext  the CRC-32C of the body (4 bytes, little-endian), then the body
//   body       'B' the base: the size of "trn" and the CRC-32C of its bytes,
//                  the "trn" the frames after it apply to; always the first
//              'E' a key and its entry as the index stores it
//              'R' the same, then what the file held before (0: the bytes of
//                  this key's previous frame; 1: no file; 2 + its CRC-32C),
//                  then the bytes of the record's file
//              'Q' a key that left the index
// Numbers in the body are LEB128 varints; texts a varint length and bytes.
// Zeros may follow the last frame: room written ahead, which the next frames
// are written over, so that their flush leaves the file's size alone and
// writes the data only (the append that grows the file writes the next room
// with its frames). A journal that ends at its last frame (as earlier builds
// wrote it) reads the same.
//
// Every writer of the index goes through here: a change of some entries
// appends their frames and flushes them (`anotar`); a writer of the whole
// index writes "trn" atomically and then empties the journal
// (`escribir_entero`). A crash between the two leaves a journal whose base
// is the old "trn": the load sees that and sets it aside, since the new
// "trn" already holds its frames. The journal is compacted (written whole,
// then emptied) when its frames, less the records' bytes they carry, pass
// max(¼ of "trn", 4 MiB), or those records' bytes pass 16 MiB; at the
// start-up load; and when the program closes normally.
//
// A record's save is one flush (`anotar_registro`): its frame carries the
// record file's bytes, and its `fdatasync` makes the save durable. The
// record file is then renamed into place without a flush of its own; every
// such file is flushed, with its folder, before a compaction empties the
// journal that holds its bytes, and the start-up load writes the records of
// the journal's frames into their files (flushed) before it compacts, where
// the file is missing, empty (a power cut after its unflushed rename) or
// holds what it held before one of the frames; a file written since (after
// a failed append), or damaged, is kept. A file
// the rename could not put in place keeps its bytes in waiting
// (archivos.hpp), so every reader gets the journal's bytes until a
// compaction writes the file.
//
// Callers hold the index lock across a call, so "trn" with its journal
// always holds a state that the in-memory index had.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basedatos/archivos.hpp"

#include "librerias/reloj.hpp"
#include "librerias/resultado.hpp"
#include "modelo/archivos.hpp"
#include "sistema/compartido.hpp"

namespace basedatos::diario {

using modelo::archivos::IndiceArchivoLocal;
using modelo::archivos::IndiceLocal;

/// The journal's file name in "data\b\".
inline constexpr std::string_view NOMBRE = "trnj";

/// Appends one frame for each key (its entry in `indice`, or its removal when
/// `indice` no longer holds it), together with the frames of keys marked
/// `pendiente`, and flushes them to the device. When the journal would pass
/// its bound, "trn" is written whole instead. Call with the index locked.
Resultado<void> anotar(const std::filesystem::path& base, const IndiceLocal& indice,
                       std::initializer_list<std::string_view> claves);

/// The largest record file whose bytes travel in its save's frame; a larger
/// one is written and flushed on its own before its entry's frame.
inline constexpr std::size_t REGISTRO_MAX = 1 << 20;

/// The save of a record file on the local server, with the index locked and
/// its entry already changed in `indice`: one frame with the entry and
/// `bytes` (with those of keys marked `pendiente`), flushed; then `archivo`
/// (the record's replacement, its bytes written) is renamed into place
/// without a flush. A failed append fails with the journal's text, and as
/// when the index cannot be written the record file is still written
/// (flushed, since no frame holds it); `bytes` wait for the file when it
/// could not be written and the frame may have stayed. A rename that fails
/// after the append fails the save with its text, the bytes waiting for the
/// file. Past the journal's
/// bound the index is then written whole; a failure there is told on stderr
/// and does not fail the save, which is already durable.
Resultado<void> anotar_registro(const std::filesystem::path& base, const IndiceLocal& indice, std::string_view clave,
                                const std::filesystem::path& ruta, std::shared_ptr<const std::string> bytes,
                                archivos::Reemplazo& archivo);

/// Marks a key whose entry changed in memory only (the volatile state's
/// save on the local server): its frame goes with the next append.
void pendiente(const std::filesystem::path& base, std::string_view clave);

/// Remembers the index of a data folder, so that `compactar_al_cerrar` can
/// write it whole.
void recordar(const std::filesystem::path& base, const sistema::Parte<IndiceLocal>& indice);

/// Writes "trn" whole from `indice`, then empties the journal; before that,
/// every record file whose bytes the journal holds is flushed (or written,
/// when its bytes wait). Call with the index locked.
Resultado<void> escribir_entero(const std::filesystem::path& base, const IndiceLocal& indice);
/// The same with the bytes of "trn" (enciphered JSON) already made.
Resultado<void> reemplazar_trn(const std::filesystem::path& base, std::string bytes);

/// A record's file as the journal's frames carry it.
struct RegistroDiario {
  std::string carpeta;                 // stored folder text of the entry
  std::string bytes;                   // the file's bytes after the last frame
  std::set<std::uint32_t> anteriores;  // CRC-32C of what the file held before each frame
};

/// What a replay found.
struct Reproduccion {
  std::size_t marcos = 0;               // entry and removal frames applied
  std::size_t cortados = 0;             // bytes of a torn or damaged last frame cut off
  std::optional<std::string> apartado;  // the name the journal was set aside as
  std::size_t registros = 0;            // record files written from the frames applied
};

/// Which "trn" a journal applies to: its size and CRC-32C (zero: none).
struct HuellaTrn {
  std::uint64_t tamano = 0;
  std::uint32_t crc = 0;
  friend bool operator==(const HuellaTrn&, const HuellaTrn&) = default;
};
HuellaTrn huella_trn(const std::optional<std::string>& trn);

/// Replays the journal onto `indice`, which holds the "trn" of `trn`
/// (`huella_trn` of its bytes, absent: there is no "trn"). A torn or damaged last frame is cut
/// off, with a line on stderr. A damaged frame with frames after it, or a
/// journal whose base is another "trn", is set aside ("trnj.roto." and the
/// local date and time) with a line on stderr; the frames before the damage
/// stay applied. A symbolic link in the journal's place is set aside unread.
/// The last bytes that the applied frames carry for each record are written
/// into its file (flushed), and no bytes wait for files of `base` any more.
/// Errors also: writing a record file. Errors: reading the journal, cutting it, setting it aside.
Resultado<Reproduccion> reproducir(const std::filesystem::path& base, const HuellaTrn& trn, IndiceLocal& indice,
                                   const librerias::Reloj& reloj);

/// The index as the disk holds it, "trn" with its journal, changing no file:
/// a damaged frame ends the replay there. Absent "trn" and journal: empty.
Resultado<IndiceLocal> leer_indice(const std::filesystem::path& base);

/// Writes whole the index of every data folder this process journals, whose
/// index is still alive. For the program's normal close.
void compactar_al_cerrar();

namespace detalle {
std::uint32_t crc32c(std::string_view datos);
/// The body of an entry frame.
void cuerpo_entrada(std::string& destino, std::string_view clave, const IndiceArchivoLocal& e);
/// Test seam: sets the bound of the journal's frames in bytes, less the
/// records' bytes they carry; none: the normal bound.
void poner_limite(std::optional<std::uint64_t> bytes);
}  // namespace detalle

}  // namespace basedatos::diario
