/*
 * Runs the fingerprint service as a child process and turns its output lines into screen state,
 * logins and attendance marks. `iniciar_servicio` reserves `entrada` and detaches a thread on
 * `servicio`, which calls `correr` (install if missing, end an old copy, launch, read lines) and
 * then `terminar_enlace`, whatever the outcome. A line goes through `despachar`; a verify-mode
 * sample goes on to `verificar_muestra`, whose search puts its questions through `preguntar` on
 * the same line reader. Other threads share the locked parts of `Huella` with the link, and the
 * list of live children decides whether the link or `terminar_al_salir` ends a child.
 */
#include "perifericos/enlace_huella.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "basedatos/peticion_ws.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/redibujo.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/huellas.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "paneles/entrar.hpp"
#include "perifericos/huella_dialogos.hpp"
#include "plataforma/procesos.hpp"
#include "sincronizador/paquetes.hpp"
#include "sistema/contadores.hpp"
#include "sistema/contexto.hpp"
#include "sistema/textos.hpp"

namespace perifericos::huella {

namespace fs = std::filesystem;
using plataforma::procesos::LectorLineas;

namespace {

constexpr float kVidaAvisoHuella = 6000;
constexpr float kVidaConfirmacionHuella = 10000;
// Atomic because the setter may run on another thread than the link, which reads it as each
// question starts; a wait already under way keeps its old limit.
std::atomic<std::int64_t> espera_respuesta_ms{5000};

// For refusals and service errors met while the link goes on. The frame is requested after the
// message is added, so that the frame has something new to draw.
void aviso_huella(const sistema::Contexto& ctx, std::string texto) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), kVidaAvisoHuella, *ctx.reloj);
  controles_ui::redibujo::pedir(std::chrono::milliseconds(0));
}

/// A frame soon: something the screens show of the link has changed.
void despertar_pantalla() { controles_ui::redibujo::pedir(std::chrono::milliseconds(0)); }

// Strips the whole run of trailing CR and LF, so "ERROR: x\r\n" becomes "ERROR: x"; breaks inside
// the text stay.
std::string sin_salto(std::string_view linea) {
  while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.remove_suffix(1);
  return std::string(linea);
}

// ---------------------------------------------------------------------------
// The package
// ---------------------------------------------------------------------------

struct ArchivoLeido {
  // Owned through this struct so that the many early returns of the unpacking release the reader.
  archive* a = archive_read_new();
  ~ArchivoLeido() { archive_read_free(a); }
};

// libarchive gives null when it recorded no message, and building a std::string from null is
// undefined, hence the fallback text.
std::string error_archivo(archive* a) {
  const char* e = archive_error_string(a);
  return e != nullptr ? std::string(e) : std::string("error desconocido");
}

/// Whether an entry name stays inside the folder: relative, no "..", no
/// drive or backslash tricks.
bool nombre_seguro(std::string_view nombre) {
  if (nombre.empty() || nombre.front() == '/' || nombre.front() == '\\') return false;
  // A colon or backslash is refused anywhere in the name, not just at its start, so "C:x" and
  // "a\b" both fail.
  if (nombre.find(':') != std::string_view::npos || nombre.find('\\') != std::string_view::npos) return false;
  std::size_t i = 0;
  while (i <= nombre.size()) {
    // `min` turns "no more slashes" into the end of the name, so the last component is compared
    // too. For "a/../b" the first pass takes "a" (i=0, j=1) and the second takes ".." (i=2, j=4)
    // and refuses. Whole components are compared, so "a..b" passes.
    const std::size_t j = std::min(nombre.find('/', i), nombre.size());
    if (nombre.substr(i, j - i) == "..") return false;
    i = j + 1;
  }
  return true;
}

/// The most bytes a package may unpack to, all entries together.
constexpr std::uint64_t MAX_PAQUETE_HLL = std::uint64_t{256} << 20;

std::string texto_paquete_hll_grande() { return "el paquete pasa de 256 MiB al descomprimirse"; }

/// Creates the folders of `relativa` under `carpeta` that do not exist yet,
/// each 0700; an existing one must be a folder (never a link to elsewhere).
Resultado<void> crear_carpetas_hll(const fs::path& carpeta, const fs::path& relativa) {
  fs::path ruta = carpeta;
  for (const auto& parte : relativa) {
    ruta /= parte;
    // Creating first and asking afterwards leaves no gap between a check and the creation; EEXIST
    // is the one failure that still needs a look.
    if (::mkdir(ruta.c_str(), 0700) == 0) continue;
    if (errno != EEXIST)
      return falla(fmt::format("no se pudo crear la carpeta \"{}\": {}", ruta.string(), std::strerror(errno)));
    struct stat st {};
    // `lstat` describes a symbolic link itself rather than its target, so a link that points to a
    // folder fails S_ISDIR and is refused.
    if (::lstat(ruta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return falla(fmt::format("\"{}\" no es una carpeta", ruta.string()));
  }
  return {};
}

/// Unpacks the ZIP `zip` into `carpeta`: every entry is checked first (a
/// relative name without "..", a regular file or a folder, and at most
/// 256 MiB in all by the sizes the package gives), so a refused package
/// writes nothing; each is then written at `carpeta` joined with its name,
/// never through a symbolic link. Files 0600, `qhll.exe` 0700, every folder
/// 0700 (also those only implied by a file's name). The bytes are counted
/// again while they are written: past 256 MiB the unpacking fails and what
/// it wrote is removed.
Resultado<void> descomprimir_hll(const fs::path& zip, const fs::path& carpeta) {
  {
    // The first pass reads headers alone. A libarchive reader moves forward through the file, so
    // writing needs a second reader; this block closes the first one beforehand.
    ArchivoLeido r;
    archive_read_support_format_zip(r.a);
    if (archive_read_open_filename(r.a, zip.c_str(), 10240) != ARCHIVE_OK) return falla(error_archivo(r.a));
    archive_entry* e = nullptr;
    std::uint64_t total = 0;
    for (;;) {
      const int s = archive_read_next_header(r.a, &e);
      if (s == ARCHIVE_EOF) break;
      if (s != ARCHIVE_OK) return falla(error_archivo(r.a));
      // A ZIP entry may carry no size in its header, in which case it adds nothing here; the
      // second pass counts the real bytes for that reason.
      if (archive_entry_size_is_set(e) != 0 && archive_entry_size(e) > 0) {
        // The size is known to be positive, so the cast keeps its value. The sum cannot wrap
        // either: `total` is at most 256 MiB before each addition and one signed 64-bit size fits
        // on top.
        total += static_cast<std::uint64_t>(archive_entry_size(e));
        if (total > MAX_PAQUETE_HLL) return falla(texto_paquete_hll_grande());
      }
      const char* n = archive_entry_pathname(e);
      const std::string nombre = n != nullptr ? n : "";
      const auto tipo = archive_entry_filetype(e);
      if (!nombre_seguro(nombre)) return falla(fmt::format("ruta no permitida \"{}\"", nombre));
      if ((tipo != AE_IFREG && tipo != AE_IFDIR) || archive_entry_hardlink(e) != nullptr ||
          archive_entry_symlink(e) != nullptr)
        return falla(fmt::format("entrada no permitida \"{}\"", nombre));
    }
  }
  ArchivoLeido r;
  archive_read_support_format_zip(r.a);
  if (archive_read_open_filename(r.a, zip.c_str(), 10240) != ARCHIVE_OK) return falla(error_archivo(r.a));
  archive* w = archive_write_disk_new();
  // SECURE_SYMLINKS refuses to write through a link, UNLINK removes an existing file before
  // creating the new one instead of writing into it, and PERM applies the modes set below without
  // the umask reducing them.
  archive_write_disk_set_options(w, ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                        ARCHIVE_EXTRACT_UNLINK | ARCHIVE_EXTRACT_PERM);
  Resultado<void> resultado;
  // Holds just the paths that were absent beforehand, so the cleanup after a failure leaves alone
  // what the folder already contained.
  std::vector<fs::path> escritos;  // files and folders made here, in order
  std::uint64_t total = 0;
  archive_entry* e = nullptr;
  for (;;) {
    const int s = archive_read_next_header(r.a, &e);
    if (s == ARCHIVE_EOF) break;
    if (s != ARCHIVE_OK) {
      resultado = falla(error_archivo(r.a));
      break;
    }
    const std::string nombre = archive_entry_pathname(e);
    const bool carpeta_entrada = archive_entry_filetype(e) == AE_IFDIR;
    // The whole entry name is compared, so a "qhll.exe" inside a subfolder is an ordinary 0600
    // file.
    const bool programa = !carpeta_entrada && nombre == PROGRAMA_HLL;
    // Normalising drops "." parts, so "./a/b" is handled as "a/b". A folder entry "datos/" keeps
    // its final slash, which makes its parent path "datos": the folder itself is then noted and
    // created by the steps below.
    const fs::path relativa = fs::path(nombre).lexically_normal();
    {
      // The folders above the entry: each made here, 0700.
      fs::path ruta = carpeta;
      // This must run before `crear_carpetas_hll`, since afterwards there is no telling which
      // folders were new. `symlink_status` does not follow links, so a dangling link counts as
      // present.
      for (const auto& parte : relativa.parent_path()) {
        ruta /= parte;
        if (!fs::exists(fs::symlink_status(ruta))) escritos.push_back(ruta);
      }
    }
    // Created here rather than left to libarchive, so that folders merely implied by a file's name
    // also get 0700 and pass the link check.
    if (auto c = crear_carpetas_hll(carpeta, relativa.parent_path()); !c) {
      resultado = falla(std::move(c.error()));
      break;
    }
    if (!fs::exists(fs::symlink_status(carpeta / relativa))) escritos.push_back(carpeta / relativa);
    archive_entry_set_pathname(e, (carpeta / nombre).c_str());
    archive_entry_set_perm(e, carpeta_entrada || programa ? 0700 : 0600);
    if (archive_write_header(w, e) != ARCHIVE_OK) {
      resultado = falla(error_archivo(w));
      break;
    }
    const void* bloque = nullptr;
    std::size_t tam = 0;
    la_int64_t desplazamiento = 0;
    int d = ARCHIVE_OK;
    // On leaving the loop `d` tells the outcome: ARCHIVE_EOF for a complete entry, otherwise a
    // reader error or the ARCHIVE_FATAL set below when the limit or the disk stopped it.
    while ((d = archive_read_data_block(r.a, &bloque, &tam, &desplazamiento)) == ARCHIVE_OK) {
      // Counted before the write, so the block that crosses the limit does not reach the disk.
      total += tam;
      if (total > MAX_PAQUETE_HLL) {
        d = ARCHIVE_FATAL;
        resultado = falla(texto_paquete_hll_grande());
        break;
      }
      if (archive_write_data_block(w, bloque, tam, desplazamiento) != ARCHIVE_OK) {
        d = ARCHIVE_FATAL;
        resultado = falla(error_archivo(w));
        break;
      }
    }
    if (d != ARCHIVE_EOF) {
      // A limit or disk error has already stored its reason; the reader's message is used just
      // when the reader itself failed.
      if (resultado) resultado = falla(error_archivo(r.a));
      break;
    }
    if (archive_write_finish_entry(w) != ARCHIVE_OK) {
      resultado = falla(error_archivo(w));
      break;
    }
  }
  // The errors above break out instead of returning so that the writer is closed and freed here.
  // Closing comes before the removal because libarchive may leave folder attributes to be applied
  // at close.
  archive_write_close(w);
  archive_write_free(w);
  if (!resultado) {
    // Nothing of a failed unpacking stays: the next start downloads it again.
    std::error_code ec;
    // Backwards, because `fs::remove` deletes a folder only when it is empty: for "a" then "a/b",
    // the file goes first. Removal errors are ignored and the unpacking's own reason is returned.
    for (auto it = escritos.rbegin(); it != escritos.rend(); ++it) fs::remove(*it, ec);
  }
  return resultado;
}

// ---------------------------------------------------------------------------
// The record of the running copy
// ---------------------------------------------------------------------------

struct PidGuardado {
  // The pid alone does not identify a process, as the system reuses numbers; paired with the start
  // time it does.
  int pid = 0;
  std::uint64_t inicio = 0;
};

std::optional<PidGuardado> leer_pid(const fs::path& ruta) {
  std::ifstream f(ruta);
  PidGuardado p;
  // A missing or half-written record counts as no record. Pids of zero or below are refused
  // because POSIX signals address process groups with them.
  if (!(f >> p.pid >> p.inicio) || p.pid <= 0) return std::nullopt;
  return p;
}

void guardar_pid(const fs::path& ruta, int pid) {
  const auto inicio = plataforma::procesos::inicio_proceso(pid);
  // Without a start time the pair could not be checked later, so no record is left at all.
  if (!inicio) return;
  const std::string texto = fmt::format("{} {}\n", pid, *inicio);
  // Written aside and renamed over the record, so a reader finds either the old text or the
  // complete new one. A short write counts as a failure and discards the temporary file.
  const fs::path temporal = ruta.string() + ".tmp";
  const int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool ok = ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
  ::close(fd);
  if (ok) std::rename(temporal.c_str(), ruta.c_str());
  else ::unlink(temporal.c_str());
}

// ---------------------------------------------------------------------------
// The template search
// ---------------------------------------------------------------------------

/// One question to the service and its reply, matched to it: reader and
/// sample lines that arrive meanwhile are dispatched, "OK:" lines dropped.
Resultado<std::string> preguntar(const Huella& h, const sistema::Contexto& ctx, LectorLineas& salida,
                                 std::string_view linea) {
  if (auto r = enviar_comando(h.entrada, linea); !r) return falla(std::move(r.error()));
  using Reloj = std::chrono::steady_clock;
  // One deadline for the whole question: lines dispatched in between do not extend it. With 5 s, a
  // reader line after 3 s leaves 2 s for the reply.
  const auto limite = Reloj::now() + espera_respuesta();
  for (;;) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now());
    // Clamped because the deadline may pass while a line is being dispatched, which would make the
    // remainder negative.
    auto l = salida.leer(std::max(resta, std::chrono::milliseconds(0)));
    if (!l) return falla(std::move(l.error()));
    if (l->estado == LectorLineas::Estado::agotado) return falla(std::string("Sin respuesta del servicio de huella"));
    // The end of the stream is handed to the search as an empty reply, not as an error.
    if (l->estado == LectorLineas::Estado::fin) return std::string();
    const std::string_view s = l->linea;
    if (s.starts_with("OnReaderConnect") || s.starts_with("OnReaderDisconnect") ||
        s.starts_with("MUESTRAS_REQUERIDAS")) {
      (void)despachar(h, ctx, s);
      continue;
    }
    // A finger placed again during the search produces this line; taken as a reply, it would shift
    // the later answers onto the wrong templates.
    if (s.starts_with("OK:")) continue;
    return std::move(l->linea);
  }
}

// ---------------------------------------------------------------------------
// The link thread
// ---------------------------------------------------------------------------

/// One verify-mode sample: login or attendance unless somebody is logged
/// in, then verify mode again (whose failure ends the link).
Resultado<void> verificar_muestra(const Huella& h, const sistema::Contexto& ctx, LectorLineas& salida) {
  h.estado_lector->bloquear()->validando = true;
  despertar_pantalla();
  // With somebody logged in, the sample is not searched at all; the flag is cleared and verify
  // mode requested again.
  if (sistema::usuario_actual(ctx) == 0) {
    bool con_huella = false;
    {
      // The flag is copied out so that the configuration lock is not held through the search,
      // which may wait on the service for many replies.
      auto c = ctx.sistema.configuracion->bloquear();
      con_huella = c->permitir_accesar_con_huella;
    }
    // Attendance is the fallback: login is tried just when the configuration permits it and
    // attendance is not being forced.
    const bool asistencia = !con_huella || h.asistencia_forzada->copia();
    auto r = asistencia ? validar_asistencia(h, ctx, salida) : validar_acceso(h, ctx, salida);
    // A failed search or refusal ends here as a toast and the link continues; the mode change
    // below is the one failure passed up.
    if (!r) aviso_huella(ctx, std::move(r.error()));
  }
  h.estado_lector->bloquear()->validando = false;
  despertar_pantalla();
  return cambiar_modo(h, false);
}

/// The services this process started and has not ended yet, with their
/// records: who takes one out of here ends that child (the link at its end,
/// or the program as it closes), so that it is signalled and collected once.
struct ServicioVivo {
  int pid;
  fs::path ruta_pid;
};
// A function-local static is built on first use, with initialisation synchronised by C++11. Every
// access to the list below takes this mutex.
std::mutex& mutex_vivos() {
  static std::mutex m;
  return m;
}
std::vector<ServicioVivo>& servicios_vivos() {
  static std::vector<ServicioVivo> v;
  return v;
}
void anotar_vivo(int pid, fs::path ruta_pid) {
  std::lock_guard<std::mutex> g(mutex_vivos());
  servicios_vivos().push_back({pid, std::move(ruta_pid)});
}
// Search and removal share one lock, so for a given entry a single caller gets true, and that
// caller must end the child.
bool tomar_vivo(int pid) {
  std::lock_guard<std::mutex> g(mutex_vivos());
  auto& v = servicios_vivos();
  const auto it = std::find_if(v.begin(), v.end(), [pid](const ServicioVivo& s) { return s.pid == pid; });
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

/// Steps 1 to 7: everything up to the end of the stream; the reason the
/// link ends. `hijo` receives the started process.
std::string correr(const Huella& h, const sistema::Contexto& ctx, plataforma::procesos::HijoConTubos& hijo) {
  auto carpeta = basedatos::archivos::crear_carpeta(ctx.carpeta, CARPETA_HLL);
  if (!carpeta) return carpeta.error();
  const fs::path programa = fs::absolute(*carpeta / PROGRAMA_HLL);
  struct stat st {};
  // Installation happens when `lstat` fails; an existing program is started as it is.
  if (::lstat(programa.c_str(), &st) != 0) {
    auto paquete = sincronizador::actualizar_paquete(ctx.carpeta, sincronizador::PAQUETE_HUELLA);
    if (!paquete) return paquete.error();
    if (auto r = descomprimir_hll(*paquete, *carpeta); !r)
      return "No se pudo descomprimir el paquete hll: " + r.error();
  }
  // A copy left by an earlier run, only while it is still that process.
  const fs::path ruta_pid = *carpeta / PID_HLL;
  // The old record has to be used before it is deleted, and both before the launch, as
  // `guardar_pid` writes the new child to the same path.
  if (auto p = leer_pid(ruta_pid)) (void)plataforma::procesos::terminar_ajeno(p->pid, p->inicio);
  std::error_code ec;
  fs::remove(ruta_pid, ec);

  auto iniciado = plataforma::procesos::iniciar_con_tubos(programa, *carpeta);
  if (!iniciado) return "Failed to spawn child process: " + iniciado.error();
  // Handed to the caller at once, so that a later error or exception still lets `terminar_enlace`
  // close the pipes and end the child.
  hijo = *iniciado;
  guardar_pid(ruta_pid, hijo.pid);
  anotar_vivo(hijo.pid, ruta_pid);
  LectorLineas salida(hijo.salida);
  {
    auto e = h.entrada->bloquear();
    if (!*e) *e = std::make_shared<EntradaServicio>();
    (*e)->cerrar();
    (*e)->fd = hijo.entrada;
    (*e)->pid = hijo.pid;
  }
  // Otherwise `terminar_enlace` would close the number a second time, when it might already belong
  // to another open file.
  hijo.entrada = -1;  // owned by `entrada` now
  // Sent before the first read, so the service and `modo_registro` agree on verify mode from the
  // start.
  if (auto r = cambiar_modo(h, false); !r) return r.error();

  for (;;) {
    auto l = salida.leer();
    if (!l) return l.error();
    if (l->estado != LectorLineas::Estado::linea) return "Servicio terminado";
    if (despachar(h, ctx, l->linea).ok_verificacion) {
      // Runs on this thread and borrows `salida`, so the loop reads nothing until the search is
      // over.
      if (auto r = verificar_muestra(h, ctx, salida); !r) return r.error();
    }
  }
}

/// Step 10: the input closed, the flags cleared, the child ended and
/// collected, the record removed, the link let go, and the reason shown.
void terminar_enlace(const Huella& h, const sistema::Contexto& ctx, plataforma::procesos::HijoConTubos& hijo,
                     const std::string& razon) {
  {
    // Closing first makes later commands drop. The pointer stays set until the end of the cleanup,
    // so `iniciar_servicio` refuses a second service while this child is still being ended.
    auto e = h.entrada->bloquear();
    if (*e) (*e)->cerrar();
  }
  {
    auto l = h.estado_lector->bloquear();
    l->conectado = false;
    l->validando = false;
  }
  // Still open here if the link failed between the launch and the hand-over to `entrada`.
  if (hijo.entrada >= 0) ::close(hijo.entrada);
  if (hijo.salida >= 0) ::close(hijo.salida);
  // Unless the program, closing, has ended it already.
  if (hijo.pid > 0 && tomar_vivo(hijo.pid)) {
    plataforma::procesos::terminar_hijo(hijo.pid);
    std::error_code ec;
    fs::remove(ctx.carpeta / CARPETA_HLL / PID_HLL, ec);
  }
  // Must follow the child's end and the removal of its record: from here a new start is accepted,
  // and it would use the same record path.
  h.entrada->bloquear()->reset();
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, "Huella Digital: " + razon, std::nullopt, *ctx.reloj);
  despertar_pantalla();
}

// Takes both arguments by value because the thread is detached and may outlive the caller's
// objects. Exceptions are caught here, since one leaving a thread function ends the program
// through std::terminate.
void servicio(Huella h, sistema::Contexto ctx) {
  plataforma::procesos::HijoConTubos hijo;
  std::string razon;
  try {
    razon = correr(h, ctx, hijo);
  } catch (const std::exception& e) {
    razon = e.what();
  } catch (...) {
    razon = "SIN MOTIVO";
  }
  try {
    terminar_enlace(h, ctx, hijo, razon);
  } catch (...) {
    // A broken lock: the link is gone either way.
  }
}

}  // namespace

void terminar_al_salir() {
  std::vector<ServicioVivo> vivos;
  {
    std::lock_guard<std::mutex> g(mutex_vivos());
    // The list is emptied under the lock but the children are ended outside it, as that can take
    // seconds. A link finishing meanwhile finds its entry gone in `tomar_vivo` and skips the
    // signal and the record.
    vivos.swap(servicios_vivos());
  }
  for (const auto& s : vivos) {
    plataforma::procesos::terminar_hijo(s.pid);  // SIGTERM, SIGKILL after 2 s, collected
    std::error_code ec;
    fs::remove(s.ruta_pid, ec);
  }
}

EntradaServicio::~EntradaServicio() { cerrar(); }

// Repeatable: the descriptor becomes -1, so the destructor after an explicit close does nothing
// more.
void EntradaServicio::cerrar() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

Huella Huella::nuevo() {
  // The parts are created here because the functions of this unit dereference them without
  // checking. A null `entrada` value means no link, and `modo_registro` false means verify mode.
  Huella h;
  h.modo_registro = sistema::nueva_parte<bool>(false);
  h.estado_lector = sistema::nueva_parte<EstadoLector>();
  h.entrada = sistema::nueva_parte<std::shared_ptr<EntradaServicio>>();
  h.plantilla_capturada = sistema::nueva_parte<std::optional<std::string>>();
  h.asistencia_forzada = sistema::nueva_parte<bool>(false);
  return h;
}

std::chrono::milliseconds espera_respuesta() { return std::chrono::milliseconds(espera_respuesta_ms.load()); }
void poner_espera_respuesta(std::chrono::milliseconds espera) { espera_respuesta_ms.store(espera.count()); }

void iniciar_servicio(const Huella& h, const sistema::Contexto& ctx) {
  {
    // Check and reservation happen under one lock. The placeholder has descriptor -1, so commands
    // sent before the launch are dropped rather than failing.
    auto e = h.entrada->bloquear();
    if (*e) return;
    *e = std::make_shared<EntradaServicio>();
  }
  try {
    std::thread(servicio, h, sistema::clonar_contexto(ctx)).detach();
  } catch (const std::exception& ex) {
    // Undoes the reservation when the thread cannot be created or the context cloned; left in
    // place, it would make later start requests return at the check above.
    h.entrada->bloquear()->reset();
    mensajes::agregar(*ctx.mensajes, mensajes::kRojo, fmt::format("Huella Digital: {}", ex.what()), std::nullopt,
                      *ctx.reloj);
  }
}

Resultado<void> enviar_comando(const sistema::Parte<std::shared_ptr<EntradaServicio>>& entrada,
                               std::string_view comando) {
  // Held until the function returns, so commands from different threads do not interleave and the
  // descriptor is not closed in mid-write.
  auto e = entrada->bloquear();
  if (!*e || (*e)->fd < 0) return {};
  std::string linea(comando);
  linea += '\n';
  if (auto r = plataforma::procesos::escribir_todo((*e)->fd, linea); !r) {
    const auto dos_puntos = comando.find(':');
    // "VALIDAR_PLANTILLA:abc" is reported as "VALIDAR_PLANTILLA:", colon included; a command
    // without a colon is reported whole.
    const std::string_view clave = dos_puntos == std::string_view::npos ? comando : comando.substr(0, dos_puntos + 1);
    return falla(fmt::format("Failed to send command {}: {}", clave, r.error()));
  }
  return {};
}

Resultado<void> cambiar_modo(const Huella& h, bool registrar) {
  // Sent before any state changes, so a failed write leaves the mode, the template and the sample
  // count as they were.
  if (auto r = enviar_comando(h.entrada, registrar ? "MODO_REGISTRAR" : "MODO_VERIFICAR"); !r) return r;
  if (registrar) {
    h.plantilla_capturada->poner(std::nullopt);
    h.estado_lector->bloquear()->muestras = 4;
  }
  h.modo_registro->poner(registrar);
  despertar_pantalla();
  return {};
}

void mostrar_validando(const Huella& h, const sistema::Contexto& ctx) {
  // The temporary lock ends with this condition, so the dialog is drawn without holding the reader
  // state against the link thread.
  if (!h.estado_lector->bloquear()->validando) return;
  controles_ui::modal(*ctx.capas_modal, "validando huella colocada", [&] {
    controles_ui::cuerpo_dialogo(controles_ui::kMargenDialogo40, [&] { cuerpo_validando(ctx); });
  });
}

std::optional<std::int32_t> leer_muestras(std::string_view linea) {
  const auto dos_puntos = linea.find(':');
  if (dos_puntos == std::string_view::npos) return std::nullopt;
  std::string_view v = linea.substr(dos_puntos + 1);
  auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!v.empty() && blanco(v.front())) v.remove_prefix(1);
  while (!v.empty() && blanco(v.back())) v.remove_suffix(1);
  // `from_chars` accepts "-" but not "+", so one plus is dropped: "+3" gives 3. In "+-3" it is
  // kept, so the parse fails and gives 0 instead of -3.
  if (v.starts_with('+') && v.size() > 1 && v[1] != '-') v.remove_prefix(1);
  std::int32_t n = 0;
  const auto [fin, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // Trailing text and overflow count as no number: ": 4\n" gives 4, while ":4x" and ":9999999999"
  // give 0.
  if (ec != std::errc() || fin != v.data() + v.size() || v.empty()) return 0;
  return n;
}

std::string plantilla_de(std::string_view linea) {
  std::string p;
  // Indexes 0 to 2 are "OK:" and index 3 is skipped unread, so "OK: ABC\n" gives "ABC". A line of
  // four bytes or fewer gives an empty template.
  if (linea.size() > 4) p.assign(linea.substr(4));
  std::erase(p, '\n');
  return p;
}

Despacho despachar(const Huella& h, const sistema::Contexto& ctx, std::string_view linea) {
  if (linea.starts_with("ERROR:")) {
    aviso_huella(ctx, sin_salto(linea));
  } else if (linea.starts_with("OnReaderConnect")) {
    h.estado_lector->bloquear()->conectado = true;
    despertar_pantalla();
  } else if (linea.starts_with("OnReaderDisconnect")) {
    h.estado_lector->bloquear()->conectado = false;
    despertar_pantalla();
  } else if (linea.starts_with("MUESTRAS_REQUERIDAS") && linea.size() > 18) {
    if (auto n = leer_muestras(linea)) {
      h.estado_lector->bloquear()->muestras = *n;
      despertar_pantalla();
    }
  } else if (linea.starts_with("OK:")) {
    // Returned to the caller because verifying needs the line reader, which this function does not
    // have.
    if (!h.modo_registro->copia()) return Despacho{true};
    h.plantilla_capturada->poner(plantilla_de(linea));
    despertar_pantalla();
  }
  // A line that matches no branch is ignored without a message.
  return {};
}

Resultado<void> validar_acceso(const Huella& h, const sistema::Contexto& ctx, LectorLineas& salida) {
  Resultado<std::int32_t> id = 0;
  {
    // The span views the table in place, so the lock lasts for the whole search; the block
    // releases it before the session is opened.
    auto tabla = ctx.sistema.usuarios_hll->bloquear();
    id = modelo::huellas::buscar_usuario(std::span<const modelo::usuarios::InfoHll>(*tabla),
                                         [&](std::string_view l) { return preguntar(h, ctx, salida, l); });
  }
  if (!id) return falla(std::move(id.error()));
  if (*id == 0) return falla(std::string(sistema::texto(ctx, 307)));
  iniciar_sesion_huella(ctx, *id);
  return {};
}

std::string cuerpo_asistencia(std::int32_t id_emp, std::int32_t id_trm, std::string_view dob) {
  // Doubled braces are fmt's escape for literal ones: employee 7 on terminal 2 starts as
  // {"id_emp":7,"id_trm":2. The date text goes in unescaped, so it must contain no quotes or
  // backslashes.
  return fmt::format("{{\"id_emp\":{},\"id_trm\":{},\"dob\":\"{}\"}}", id_emp, id_trm, dob);
}

Resultado<void> validar_asistencia(const Huella& h, const sistema::Contexto& ctx, LectorLineas& salida) {
  Resultado<std::int32_t> id = 0;
  {
    auto tabla = ctx.sistema.empleados_hll->bloquear();
    id = modelo::huellas::buscar_empleado(std::span<const modelo::empleados::InfoHll>(*tabla),
                                          [&](std::string_view l) { return preguntar(h, ctx, salida, l); });
  }
  if (!id) return falla(std::move(id.error()));
  if (*id == 0) return falla(std::string(sistema::texto(ctx, 136)));
  // The terminal id and the business date are copied out under brief locks, none of which is held
  // during the cloud request.
  const std::int32_t trm = ctx.pandora->bloquear()->id_disp;
  const std::string dob = librerias::tiempo::texto_fecha(ctx.sistema.vars->bloquear()->dob);
  auto r = basedatos::peticion_ws<basedatos::RespuestaWs>(ctx, sincronizador::PuntoNube::asistencia_huella,
                                                         modelo::ValorJson{cuerpo_asistencia(*id, trm, dob)});
  if (!r) return falla(std::move(r.error()));
  mensajes::agregar(*ctx.mensajes, mensajes::kVerde, basedatos::texto_respuesta(*r), kVidaConfirmacionHuella,
                    *ctx.reloj);
  despertar_pantalla();
  return {};
}

void iniciar_sesion_huella(const sistema::Contexto& ctx, std::int32_t usuario) {
  // The decision is stored and acted on after the block, so neither the toast nor the session
  // opening runs with the user and permission locks held.
  std::optional<std::uint32_t> rechazo;
  {
    auto usuarios = ctx.sistema.usuarios->bloquear();
    auto permisos = ctx.sistema.permisos->bloquear();
    const std::int32_t id_suc = ctx.sistema.identidad->bloquear()->id_suc;
    const modelo::usuarios::Usuario* u = usuarios->buscar(usuario);
    // An unknown user and an inactive one get the same text. The null test must come first, as
    // `activo` takes the dereferenced user.
    if (u == nullptr || !modelo::usuarios::activo(*u)) {
      rechazo = 307;
    } else if (auto n = modelo::usuarios::verificar_nivel(*u, *permisos, id_suc); !n) {
      rechazo = modelo::usuarios::fila_texto(n.error());
    }
  }
  if (rechazo) {
    aviso_huella(ctx, std::string(sistema::texto(ctx, *rechazo)));
    return;
  }
  // On the local server the session is opened directly on this thread; elsewhere the entry job is
  // prepared for the user and handed to `lanzar`.
  if (sistema::es_servidor_local(ctx)) {
    paneles::entrar::abrir_sesion(ctx, usuario);
  } else {
    paneles::entrar::lanzar(ctx, paneles::entrar::trabajo_entrar, paneles::entrar::preparar_trabajo(ctx, usuario));
  }
  despertar_pantalla();
}

}  // namespace perifericos::huella
