#pragma once
// The data folder and its file primitives.
//
// Every file the system keeps lies below one base folder, the data folder
// that each `Contexto` carries from its construction (the folder of the
// running executable in the program, any folder in tests and tools), so one
// process can hold several installations side by side. Every primitive takes
// that folder as its first argument; an empty one is refused. A file is addressed by a relative folder as stored in
// records, written with the backslash and ending with it ("data\c\"; the
// empty text is the base folder itself), and a file name without extension.
// Stored folder texts keep that form; they become native paths only here,
// part by part, and no part may be empty, "." or "..", so a text from outside
// can never leave the base folder.
//
// Layout below the base folder:
//   pandora          the installation record
//   data\a\          catalogue tables, named by the catalogue index
//   data\b\          cat (catalogue index), trn (local file index), 00vl,
//                    01vl, 02vl, dirord; trnj (the journal of changes to
//                    trn since it was last written whole); bloqueo, the running copy's lock
//                    (never a record); "{name}.roto.{date and time}", an
//                    unreadable fixed file set aside and kept
//   data\c\ … \l\    one file per account, kitchen order, cash cut,
//                    end-of-day record and log entry
//   data\p\, data\p\tick\   pictures and ticket logos
//   repo\, compl\hll\       downloaded packages, the fingerprint service
//
// Replacing a file: a temporary file ".<name>.<6 letters or digits>" is
// created exclusively in the target's folder (0600), written, flushed to the
// device and renamed over the target; then the folder itself is flushed, so
// that the rename survives a power cut. A reader sees the old or the new
// bytes, never a mixture. Folders are created 0700.
//
// Every write, flush, rename, status check and read goes through one seam,
// `SistemaArchivos`, so that tests can fail or cut the Nth call and check
// that the store reads as before or as after, never between.
//
// Error texts are a Spanish prefix and the system's description: its
// message, " (os error ", the error number and ")".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "librerias/resultado.hpp"

namespace basedatos::archivos {

// =============================================================================
// The file-system seam
// =============================================================================

/// What a status check found at a path.
struct Estado {
  bool carpeta = false;      // a folder stands there
  bool archivo = false;      // a regular file stands there
  bool enlace = false;       // a symbolic link stands there (it is not followed)
  std::uint64_t tamano = 0;  // bytes of a regular file
};

/// One entry of a folder listing.
struct EntradaCarpeta {
  std::string nombre;
  bool archivo = false;  // a regular file (not a folder, link or device)
};

/// The calls the data store makes to the file system. Each returns 0 on
/// success or the system's error number (errno); none throws.
class SistemaArchivos {
 public:
  virtual ~SistemaArchivos() = default;

  /// What stands at the path itself: a symbolic link is reported as one,
  /// never followed.
  virtual int estado(const std::filesystem::path& ruta, Estado& estado) = 0;
  /// One folder, mode 0700; its parent must exist.
  virtual int crear_carpeta(const std::filesystem::path& ruta) = 0;
  /// A new file for writing, mode 0600; EEXIST when the name is taken.
  virtual int crear_exclusivo(const std::filesystem::path& ruta, int& descriptor) = 0;
  /// A file for reading; a symbolic link is not followed (ELOOP).
  virtual int abrir_lectura(const std::filesystem::path& ruta, int& descriptor) = 0;
  /// A file for appending, created (0600) when missing; every write goes to
  /// its end. A symbolic link is not followed.
  virtual int abrir_anexo(const std::filesystem::path& ruta, int& descriptor) = 0;
  /// A file for writing where its caller says, created (0600) when missing.
  /// A symbolic link is not followed.
  virtual int abrir_escritura(const std::filesystem::path& ruta, int& descriptor) = 0;
  /// Writes some of the bytes; `escritos` tells how many.
  virtual int escribir(int descriptor, std::span<const char> bytes, std::size_t& escritos) = 0;
  /// Writes some of the bytes at byte `desde` of the file.
  virtual int escribir_en(int descriptor, std::span<const char> bytes, std::uint64_t desde, std::size_t& escritos) = 0;
  /// Reads up to the buffer's size; 0 bytes read means the end.
  virtual int leer(int descriptor, std::span<char> destino, std::size_t& leidos) = 0;
  /// Flushes a file's contents to the storage device.
  virtual int sincronizar(int descriptor) = 0;
  /// Flushes a file's contents and its size, not its other metadata.
  virtual int sincronizar_datos(int descriptor) = 0;
  /// Cuts a file to `tamano` bytes.
  virtual int truncar(int descriptor, std::uint64_t tamano) = 0;
  virtual int cerrar(int descriptor) = 0;
  /// Renames over an existing target in one step.
  virtual int renombrar(const std::filesystem::path& origen, const std::filesystem::path& destino) = 0;
  /// Flushes a folder's entries (after a rename into it).
  virtual int sincronizar_carpeta(const std::filesystem::path& ruta) = 0;
  virtual int borrar(const std::filesystem::path& ruta) = 0;
  /// A folder's entries; a symbolic link in place of the folder is not
  /// followed (ELOOP or ENOTDIR).
  virtual int listar(const std::filesystem::path& carpeta, std::vector<EntradaCarpeta>& entradas) = 0;
};

/// The operating system's calls (POSIX).
class SistemaArchivosPosix : public SistemaArchivos {
 public:
  int estado(const std::filesystem::path& ruta, Estado& estado) override;
  int crear_carpeta(const std::filesystem::path& ruta) override;
  int crear_exclusivo(const std::filesystem::path& ruta, int& descriptor) override;
  int abrir_lectura(const std::filesystem::path& ruta, int& descriptor) override;
  int abrir_anexo(const std::filesystem::path& ruta, int& descriptor) override;
  int abrir_escritura(const std::filesystem::path& ruta, int& descriptor) override;
  int escribir(int descriptor, std::span<const char> bytes, std::size_t& escritos) override;
  int escribir_en(int descriptor, std::span<const char> bytes, std::uint64_t desde, std::size_t& escritos) override;
  int leer(int descriptor, std::span<char> destino, std::size_t& leidos) override;
  int sincronizar(int descriptor) override;
  int sincronizar_datos(int descriptor) override;
  int truncar(int descriptor, std::uint64_t tamano) override;
  int cerrar(int descriptor) override;
  int renombrar(const std::filesystem::path& origen, const std::filesystem::path& destino) override;
  int sincronizar_carpeta(const std::filesystem::path& ruta) override;
  int borrar(const std::filesystem::path& ruta) override;
  int listar(const std::filesystem::path& carpeta, std::vector<EntradaCarpeta>& entradas) override;
};

/// The seam in use: the POSIX one unless a test installed another.
std::shared_ptr<SistemaArchivos> sistema_archivos();
/// Installs a seam (nullptr: back to POSIX). Test seam: tests plug a failing or cutting stand-in here.
void poner_sistema_archivos(std::shared_ptr<SistemaArchivos> sistema);

/// The system's description of an error number: "… (os error N)".
std::string descripcion_so(int numero);

// =============================================================================
// Paths
// =============================================================================

/// The folder of the running executable (the program's data folder), or
/// "No se pudo obtener la ruta actual del ejecutable, " and the system's
/// description.
Resultado<std::filesystem::path> ruta_ejecutable();

/// The text of a primitive given no data folder.
inline constexpr std::string_view SIN_CARPETA_DATOS = "Carpeta de datos no asignada";

/// The native path of a stored relative folder below `base`. Parts are
/// separated by "\" (or "/"); one trailing separator is allowed; an empty,
/// "." or ".." part, a NUL or a leading separator is refused with
/// "Carpeta no permitida: \"…\"".
Resultado<std::filesystem::path> unir_carpeta(const std::filesystem::path& base, std::string_view carpeta);

/// A file name without folder: not empty, not "." or "..", no separator and
/// no NUL; otherwise "Nombre de archivo no permitido: \"…\"".
Resultado<void> validar_nombre(std::string_view nombre);

/// A temporary name of a replacement of `nombre`: ".", the name, "." and six
/// characters drawn uniformly from A-Z, a-z and 0-9.
std::string nombre_temporal(std::string_view nombre);
/// True for a name of exactly that form (some name between the dots).
bool es_nombre_temporal(std::string_view nombre);

// =============================================================================
// Primitives
// =============================================================================

// Each primitive takes the data folder `base` first: an empty one fails with
// SIN_CARPETA_DATOS and touches nothing.

/// Makes sure the relative folder exists below the base folder and returns
/// its absolute path. Nothing is created when a folder already stands there.
/// Failure: "No se pudo crear la carpeta \"{carpeta}\", " and the system's
/// description (parents created so far stay); a part that is a symbolic link
/// is never followed: "La carpeta \"{carpeta}\" pasa por un enlace
/// simbólico ({part}); no se escribe fuera de la carpeta de datos".
Resultado<std::filesystem::path> crear_carpeta(const std::filesystem::path& base, std::string_view carpeta);

/// Creates every missing folder of the absolute path `ruta` below `base`
/// (which must exist), each 0700, refusing symbolic links as `crear_carpeta`
/// does. For folders outside the stored-text form (the pictures' folders).
Resultado<void> crear_carpetas_bajo(const std::filesystem::path& base, const std::filesystem::path& ruta);

/// What a read makes of a file of zero bytes.
enum class Vacio {
  ausente,  // absent, like a missing file
  danado,   // an error: "el archivo está vacío" (a replace never leaves one)
};

/// The whole file, or absent when it does not exist or (by default) holds
/// zero bytes. Any other failure is an error: "No se pudo abrir el archivo
/// local, " (status check or opening) or "No se pudo leer el archivo local, ".
/// A symbolic link in the file's place is never followed: it is an error
/// (opening, ELOOP), so each reader handles it as its kind's unreadable file.
Resultado<std::optional<std::string>> leer_archivo_local(const std::filesystem::path& base, std::string_view carpeta,
                                                        std::string_view nombre, Vacio vacio = Vacio::ausente);

/// The text of an empty file read with `Vacio::danado`.
inline constexpr std::string_view kArchivoVacio = "el archivo está vacío";

/// A replacement of the file at `ruta` (absolute) in two steps, so that a
/// caller can make something else durable in between: `preparar` creates
/// the temporary file and writes the bytes into it; `consolidar` flushes it,
/// renames it over the target and flushes the folder; `renombrar` only
/// renames it (for a caller whose bytes are durable elsewhere, and which
/// flushes the target itself later). Dropped before either, the temporary
/// file is deleted.
class Reemplazo {
 public:
  /// Failures: "No se pudo crear el archivo, ", "No se pudo escribir el
  /// archivo, " (the temporary file is deleted); the target is untouched.
  static Resultado<Reemplazo> preparar(const std::filesystem::path& ruta, std::string_view bytes);
  /// "No se pudo consolidar el archivo, ": the target keeps its previous
  /// contents unless only the folder's flush failed; the temporary file stays.
  Resultado<void> consolidar();
  /// "No se pudo consolidar el archivo, ": the target keeps its previous
  /// contents; the temporary file is deleted.
  Resultado<void> renombrar();

  Reemplazo(Reemplazo&& otro) noexcept;
  Reemplazo& operator=(Reemplazo&&) = delete;
  Reemplazo(const Reemplazo&) = delete;
  ~Reemplazo();

 private:
  Reemplazo(std::filesystem::path ruta, std::filesystem::path temporal, int descriptor);
  std::filesystem::path ruta_;
  std::filesystem::path temporal_;
  int fd_ = -1;        // the temporary file, open until the rename
  bool hecho_ = false;  // renamed, or given up and kept
};

/// Replaces the file at `ruta` (absolute) atomically; creates no folder.
/// Failures: "No se pudo crear el archivo, " (the temporary file; the target
/// is untouched), "No se pudo escribir el archivo, " (the temporary file is
/// deleted), "No se pudo consolidar el archivo, " (the flush, the rename or
/// the folder's flush: the target keeps its previous contents unless only
/// the folder's flush failed, and the temporary file stays).
Resultado<void> escribir_archivo_atomico(const std::filesystem::path& ruta, std::string bytes);

// -----------------------------------------------------------------------------
// Bytes in waiting
// -----------------------------------------------------------------------------
//
// A record file whose new bytes are durable elsewhere (the journal of the
// index) but could not be put in its file yet. Until they are, every read of
// that file through `leer_archivo_local` gets these bytes.

/// Puts `bytes` in waiting for the file at `ruta` (absolute), replacing any.
void poner_en_espera(const std::filesystem::path& ruta, std::shared_ptr<const std::string> bytes);
/// Removes the bytes in waiting for `ruta`, when they are still `bytes`
/// (null: whatever waits).
void quitar_en_espera(const std::filesystem::path& ruta, const std::shared_ptr<const std::string>& bytes = nullptr);
/// The bytes waiting for files below `base`, by file.
std::vector<std::pair<std::filesystem::path, std::shared_ptr<const std::string>>> en_espera_bajo(
    const std::filesystem::path& base);
/// Drops every file's bytes in waiting below `base`.
void olvidar_en_espera_bajo(const std::filesystem::path& base);

/// Creates the relative folder when needed and replaces the named file in it
/// atomically; the errors of both steps are returned unchanged.
Resultado<void> escribir_archivo(const std::filesystem::path& base, std::string_view carpeta, std::string_view nombre,
                                 std::string bytes);

}  // namespace basedatos::archivos
