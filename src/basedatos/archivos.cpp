#include "basedatos/archivos.hpp"

#include <dirent.h>
#include <stdio.h>  // renameat2
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace basedatos::archivos {

namespace fs = std::filesystem;

// =============================================================================
// POSIX seam
// =============================================================================

namespace {
int error_o_cero(int r) { return r == 0 ? 0 : errno; }
}  // namespace

int SistemaArchivosPosix::estado(const fs::path& ruta, Estado& estado) {
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) != 0) return errno;
  estado.carpeta = S_ISDIR(st.st_mode);
  estado.archivo = S_ISREG(st.st_mode);
  estado.enlace = S_ISLNK(st.st_mode);
  estado.tamano = estado.archivo ? static_cast<std::uint64_t>(st.st_size) : 0;
  return 0;
}

int SistemaArchivosPosix::crear_carpeta(const fs::path& ruta) {
  return error_o_cero(::mkdir(ruta.c_str(), 0700));
}

int SistemaArchivosPosix::crear_exclusivo(const fs::path& ruta, int& descriptor) {
  descriptor = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  return descriptor < 0 ? errno : 0;
}

int SistemaArchivosPosix::abrir_lectura(const fs::path& ruta, int& descriptor) {
  // A link is never followed: a file of the data folder is read from the
  // data folder or not at all (ELOOP).
  descriptor = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  return descriptor < 0 ? errno : 0;
}

int SistemaArchivosPosix::abrir_anexo(const fs::path& ruta, int& descriptor) {
  descriptor = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  return descriptor < 0 ? errno : 0;
}

int SistemaArchivosPosix::abrir_escritura(const fs::path& ruta, int& descriptor) {
  descriptor = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return descriptor < 0 ? errno : 0;
}

int SistemaArchivosPosix::escribir_en(int descriptor, std::span<const char> bytes, std::uint64_t desde,
                                      std::size_t& escritos) {
  for (;;) {
    const ssize_t n = ::pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(desde));
    if (n >= 0) {
      escritos = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int SistemaArchivosPosix::escribir(int descriptor, std::span<const char> bytes, std::size_t& escritos) {
  for (;;) {
    const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n >= 0) {
      escritos = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int SistemaArchivosPosix::leer(int descriptor, std::span<char> destino, std::size_t& leidos) {
  for (;;) {
    const ssize_t n = ::read(descriptor, destino.data(), destino.size());
    if (n >= 0) {
      leidos = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int SistemaArchivosPosix::sincronizar(int descriptor) { return error_o_cero(::fsync(descriptor)); }

int SistemaArchivosPosix::sincronizar_datos(int descriptor) { return error_o_cero(::fdatasync(descriptor)); }

int SistemaArchivosPosix::truncar(int descriptor, std::uint64_t tamano) {
  for (;;) {
    if (::ftruncate(descriptor, static_cast<off_t>(tamano)) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int SistemaArchivosPosix::cerrar(int descriptor) {
  // A close interrupted by a signal has still released the descriptor.
  if (::close(descriptor) != 0 && errno != EINTR) return errno;
  return 0;
}

int SistemaArchivosPosix::renombrar(const fs::path& origen, const fs::path& destino) {
  // Over an existing file the two names are exchanged in one step, and the
  // old file, under the source's name now, is deleted: the target's name
  // holds the old bytes or the new ones at every moment, as with a plain
  // rename. A plain rename over an existing file makes ext4 write out the
  // new file's data then and there (its heuristic for programs that never
  // flush), which cost a record's save more than its journal flush; callers
  // that need the bytes on the device flush them themselves. Where the
  // exchange does not apply (no target, a file system without it), the
  // plain rename.
  if (::renameat2(AT_FDCWD, origen.c_str(), AT_FDCWD, destino.c_str(), RENAME_EXCHANGE) == 0) {
    if (::unlink(origen.c_str()) == 0) return 0;
    // A folder stood at the target, or the old file cannot go: back as they
    // were, and the plain rename tells what it makes of it. Should that
    // fail too, the new bytes are in place and the old ones wait under a
    // temporary name, which the start-up removes.
    if (::renameat2(AT_FDCWD, origen.c_str(), AT_FDCWD, destino.c_str(), RENAME_EXCHANGE) != 0) return 0;
  }
  return error_o_cero(::rename(origen.c_str(), destino.c_str()));
}

int SistemaArchivosPosix::sincronizar_carpeta(const fs::path& ruta) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int r = 0;
  if (::fsync(fd) != 0) r = errno;
  ::close(fd);
  // Some file systems cannot flush a folder; their renames are as durable
  // as they get.
  if (r == EINVAL || r == ENOTSUP) r = 0;
  return r;
}

int SistemaArchivosPosix::borrar(const fs::path& ruta) { return error_o_cero(::unlink(ruta.c_str())); }

int SistemaArchivosPosix::listar(const fs::path& carpeta, std::vector<EntradaCarpeta>& entradas) {
  entradas.clear();
  // A link in place of the folder is not followed: records never come from
  // outside the data folder.
  const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  int r = 0;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) {
      r = errno;
      break;
    }
    const std::string_view nombre(e->d_name);
    if (nombre == "." || nombre == "..") continue;
    bool archivo = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      archivo = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    entradas.push_back({std::string(nombre), archivo});
  }
  ::closedir(d);
  return r;
}

namespace {

struct EstadoGlobal {
  std::mutex mutex;
  std::shared_ptr<SistemaArchivos> sistema;  // the seam in use; null until first asked
};

EstadoGlobal& global() {
  static EstadoGlobal g;
  return g;
}

}  // namespace

std::shared_ptr<SistemaArchivos> sistema_archivos() {
  auto& g = global();
  std::lock_guard<std::mutex> cerrojo(g.mutex);
  if (!g.sistema) g.sistema = std::make_shared<SistemaArchivosPosix>();
  return g.sistema;
}

void poner_sistema_archivos(std::shared_ptr<SistemaArchivos> sistema) {
  auto& g = global();
  std::lock_guard<std::mutex> cerrojo(g.mutex);
  g.sistema = std::move(sistema);
}

std::string descripcion_so(int numero) {
  return fmt::format("{} (os error {})", std::system_category().message(numero), numero);
}

// =============================================================================
// Paths
// =============================================================================

Resultado<fs::path> ruta_ejecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return falla("No se pudo obtener la ruta actual del ejecutable, " + descripcion_so(ec.value()));
  return exe.parent_path();
}

namespace {

bool es_separador(char c) { return c == '\\' || c == '/'; }

bool parte_valida(std::string_view parte) {
  return !parte.empty() && parte != "." && parte != ".." && parte.find('\0') == std::string_view::npos;
}

/// The parts of a stored folder text, or nothing when one is not allowed.
std::optional<std::vector<std::string_view>> partes_carpeta(std::string_view carpeta) {
  std::vector<std::string_view> partes;
  if (carpeta.empty()) return partes;
  if (es_separador(carpeta.back())) carpeta.remove_suffix(1);
  std::size_t inicio = 0;
  for (std::size_t i = 0; i <= carpeta.size(); ++i) {
    if (i == carpeta.size() || es_separador(carpeta[i])) {
      const std::string_view parte = carpeta.substr(inicio, i - inicio);
      if (!parte_valida(parte)) return std::nullopt;
      partes.push_back(parte);
      inicio = i + 1;
    }
  }
  return partes;
}

}  // namespace

Resultado<fs::path> unir_carpeta(const fs::path& base, std::string_view carpeta) {
  auto partes = partes_carpeta(carpeta);
  if (!partes) return falla(fmt::format("Carpeta no permitida: \"{}\"", carpeta));
  fs::path ruta = base;
  for (std::string_view p : *partes) ruta /= fs::path(std::string(p));
  return ruta;
}

Resultado<void> validar_nombre(std::string_view nombre) {
  if (!parte_valida(nombre) || nombre.find('\\') != std::string_view::npos ||
      nombre.find('/') != std::string_view::npos)
    return falla(fmt::format("Nombre de archivo no permitido: \"{}\"", nombre));
  return {};
}

namespace {
constexpr std::string_view ALFANUMERICOS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool es_alfanumerico(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
}  // namespace

std::string nombre_temporal(std::string_view nombre) {
  thread_local std::mt19937_64 azar{[] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }()};
  std::uniform_int_distribution<std::size_t> elegir(0, ALFANUMERICOS.size() - 1);
  std::string t;
  t.reserve(nombre.size() + 8);
  t += '.';
  t += nombre;
  t += '.';
  for (int i = 0; i < 6; ++i) t += ALFANUMERICOS[elegir(azar)];
  return t;
}

bool es_nombre_temporal(std::string_view nombre) {
  if (nombre.size() < 9 || nombre.front() != '.') return false;
  const std::size_t punto = nombre.size() - 7;
  if (nombre[punto] != '.') return false;
  for (std::size_t i = punto + 1; i < nombre.size(); ++i)
    if (!es_alfanumerico(nombre[i])) return false;
  return true;
}

// =============================================================================
// Bytes in waiting
// =============================================================================

namespace {

struct Espera {
  std::mutex m;
  std::atomic<std::size_t> cuantos{0};  // entries of `por_ruta`, read without the lock
  std::map<std::string, std::shared_ptr<const std::string>> por_ruta;
};

Espera& espera() {
  static Espera e;
  return e;
}

std::shared_ptr<const std::string> en_espera(const fs::path& ruta) {
  auto& e = espera();
  if (e.cuantos.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard<std::mutex> g(e.m);
  auto it = e.por_ruta.find(ruta.string());
  return it == e.por_ruta.end() ? nullptr : it->second;
}

/// True when `ruta` lies below `base`.
bool esta_bajo(const std::string& ruta, const std::string& base) {
  return ruta.size() > base.size() && ruta.starts_with(base) && ruta[base.size()] == '/';
}

}  // namespace

void poner_en_espera(const fs::path& ruta, std::shared_ptr<const std::string> bytes) {
  auto& e = espera();
  std::lock_guard<std::mutex> g(e.m);
  e.por_ruta[ruta.string()] = std::move(bytes);
  e.cuantos.store(e.por_ruta.size(), std::memory_order_release);
}

void quitar_en_espera(const fs::path& ruta, const std::shared_ptr<const std::string>& bytes) {
  auto& e = espera();
  if (e.cuantos.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> g(e.m);
  auto it = e.por_ruta.find(ruta.string());
  if (it == e.por_ruta.end() || (bytes && it->second != bytes)) return;
  e.por_ruta.erase(it);
  e.cuantos.store(e.por_ruta.size(), std::memory_order_release);
}

std::vector<std::pair<fs::path, std::shared_ptr<const std::string>>> en_espera_bajo(const fs::path& base) {
  std::vector<std::pair<fs::path, std::shared_ptr<const std::string>>> r;
  auto& e = espera();
  if (e.cuantos.load(std::memory_order_acquire) == 0) return r;
  const std::string b = base.string();
  std::lock_guard<std::mutex> g(e.m);
  for (const auto& [ruta, bytes] : e.por_ruta)
    if (esta_bajo(ruta, b)) r.emplace_back(ruta, bytes);
  return r;
}

void olvidar_en_espera_bajo(const fs::path& base) {
  auto& e = espera();
  if (e.cuantos.load(std::memory_order_acquire) == 0) return;
  const std::string b = base.string();
  std::lock_guard<std::mutex> g(e.m);
  std::erase_if(e.por_ruta, [&](const auto& x) { return esta_bajo(x.first, b); });
  e.cuantos.store(e.por_ruta.size(), std::memory_order_release);
}

// =============================================================================
// Primitives
// =============================================================================

namespace {

Resultado<void> enlace_rechazado(std::string_view carpeta, const fs::path& parte) {
  return falla(fmt::format(
      "La carpeta \"{}\" pasa por un enlace simbólico ({}); no se escribe fuera de la carpeta de datos", carpeta,
      parte.filename().string()));
}

/// Creates the missing folders from `base` down to `ruta`, through the seam;
/// `carpeta` names the folder in error texts.
Resultado<void> crear_partes(SistemaArchivos& sis, const fs::path& base, const fs::path& ruta,
                             std::string_view carpeta) {
  auto no_creada = [&](int e) {
    return falla(fmt::format("No se pudo crear la carpeta \"{}\", {}", carpeta, descripcion_so(e)));
  };
  if (ruta == base) return {};  // the base folder is the caller's, link or not
  Estado est;
  const int e = sis.estado(ruta, est);
  if (e == 0) {
    if (est.enlace) return enlace_rechazado(carpeta, ruta);
    return {};
  }
  if (e != ENOENT) return no_creada(e);

  // Create every missing part from the base down.
  fs::path actual = base;
  for (const fs::path& p : ruta.lexically_relative(base)) {
    actual /= p;
    Estado ep;
    const int ee = sis.estado(actual, ep);
    if (ee == 0) {
      if (ep.enlace) return enlace_rechazado(carpeta, actual);
      continue;
    }
    if (ee != ENOENT) return no_creada(ee);
    const int ec = sis.crear_carpeta(actual);
    if (ec != 0 && ec != EEXIST) return no_creada(ec);
  }
  return {};
}

}  // namespace

Resultado<fs::path> crear_carpeta(const fs::path& base, std::string_view carpeta) {
  if (base.empty()) return falla(std::string(SIN_CARPETA_DATOS));
  auto ruta = unir_carpeta(base, carpeta);
  if (!ruta) return falla(std::move(ruta.error()));
  if (auto c = crear_partes(*sistema_archivos(), base, *ruta, carpeta); !c) return falla(std::move(c.error()));
  return ruta;
}

Resultado<void> crear_carpetas_bajo(const fs::path& base, const fs::path& ruta) {
  if (base.empty()) return falla(std::string(SIN_CARPETA_DATOS));
  const fs::path relativa = ruta.lexically_relative(base);
  if (relativa.empty() || *relativa.begin() == "..")
    return falla(fmt::format("Carpeta no permitida: \"{}\"", ruta.string()));
  return crear_partes(*sistema_archivos(), base, ruta, ruta.string());
}

Resultado<std::optional<std::string>> leer_archivo_local(const fs::path& base, std::string_view carpeta,
                                                        std::string_view nombre, Vacio vacio) {
  if (base.empty()) return falla(std::string(SIN_CARPETA_DATOS));
  auto ruta = unir_carpeta(base, carpeta);
  if (!ruta) return falla(std::move(ruta.error()));
  if (auto v = validar_nombre(nombre); !v) return falla(std::move(v.error()));
  *ruta /= fs::path(std::string(nombre));
  // New bytes that the journal holds and the file not yet.
  if (auto bytes = en_espera(*ruta)) return std::optional<std::string>(*bytes);
  auto sis = sistema_archivos();

  Estado est;
  const int e = sis->estado(*ruta, est);
  if (e == ENOENT) return std::optional<std::string>{};
  if (e != 0) return falla("No se pudo abrir el archivo local, " + descripcion_so(e));

  int fd = -1;
  if (const int ea = sis->abrir_lectura(*ruta, fd); ea != 0) {
    if (ea == ENOENT) return std::optional<std::string>{};  // removed since the status check
    return falla("No se pudo abrir el archivo local, " + descripcion_so(ea));
  }
  // Read straight into the result: sized from the status, grown if the file
  // grew since.
  std::string bytes;
  std::size_t leidos = 0;
  bytes.resize(est.archivo ? static_cast<std::size_t>(est.tamano) + 1 : std::size_t{1} << 16);
  for (;;) {
    if (leidos == bytes.size()) bytes.resize(bytes.size() * 2);
    std::size_t n = 0;
    if (const int el = sis->leer(fd, std::span<char>(bytes.data() + leidos, bytes.size() - leidos), n); el != 0) {
      sis->cerrar(fd);
      return falla("No se pudo leer el archivo local, " + descripcion_so(el));
    }
    if (n == 0) break;
    leidos += n;
  }
  bytes.resize(leidos);
  sis->cerrar(fd);
  if (bytes.empty()) {
    if (vacio == Vacio::danado) return falla(std::string(kArchivoVacio));
    return std::optional<std::string>{};
  }
  return std::optional<std::string>(std::move(bytes));
}

Reemplazo::Reemplazo(fs::path ruta, fs::path temporal, int descriptor)
    : ruta_(std::move(ruta)), temporal_(std::move(temporal)), fd_(descriptor) {}

Reemplazo::Reemplazo(Reemplazo&& otro) noexcept
    : ruta_(std::move(otro.ruta_)), temporal_(std::move(otro.temporal_)), fd_(otro.fd_), hecho_(otro.hecho_) {
  otro.fd_ = -1;
  otro.hecho_ = true;
}

Reemplazo::~Reemplazo() {
  if (hecho_) return;
  auto sis = sistema_archivos();
  if (fd_ >= 0) sis->cerrar(fd_);
  sis->borrar(temporal_);
}

Resultado<Reemplazo> Reemplazo::preparar(const fs::path& ruta, std::string_view bytes) {
  const fs::path carpeta = ruta.has_parent_path() ? ruta.parent_path() : fs::path(".");
  const std::string nombre = ruta.filename().string();
  auto sis = sistema_archivos();

  fs::path temporal;
  int fd = -1;
  for (;;) {
    temporal = carpeta / nombre_temporal(nombre);
    const int e = sis->crear_exclusivo(temporal, fd);
    if (e == 0) break;
    if (e != EEXIST) return falla("No se pudo crear el archivo, " + descripcion_so(e));
  }
  Reemplazo r(ruta, std::move(temporal), fd);

  std::span<const char> resto(bytes.data(), bytes.size());
  while (!resto.empty()) {
    std::size_t n = 0;
    int e = sis->escribir(fd, resto, n);
    if (e == 0 && n == 0) e = EIO;  // a write that makes no progress
    if (e != 0) return falla("No se pudo escribir el archivo, " + descripcion_so(e));  // deletes the temporary file
    resto = resto.subspan(n);
  }
  return r;
}

Resultado<void> Reemplazo::consolidar() {
  auto sis = sistema_archivos();
  auto no_consolidado = [](int e) { return falla("No se pudo consolidar el archivo, " + descripcion_so(e)); };
  // From here on a failure keeps the temporary file.
  hecho_ = true;
  const int fd = std::exchange(fd_, -1);
  if (const int e = sis->sincronizar(fd); e != 0) {
    sis->cerrar(fd);
    return no_consolidado(e);
  }
  if (const int e = sis->cerrar(fd); e != 0) return no_consolidado(e);
  if (const int e = sis->renombrar(temporal_, ruta_); e != 0) return no_consolidado(e);
  const fs::path carpeta = ruta_.has_parent_path() ? ruta_.parent_path() : fs::path(".");
  if (const int e = sis->sincronizar_carpeta(carpeta); e != 0) return no_consolidado(e);
  return {};
}

Resultado<void> Reemplazo::renombrar() {
  auto sis = sistema_archivos();
  auto no_consolidado = [](int e) { return falla("No se pudo consolidar el archivo, " + descripcion_so(e)); };
  const int fd = std::exchange(fd_, -1);
  if (const int e = sis->cerrar(fd); e != 0) return no_consolidado(e);  // the destructor deletes it
  if (const int e = sis->renombrar(temporal_, ruta_); e != 0) return no_consolidado(e);
  hecho_ = true;
  return {};
}

Resultado<void> escribir_archivo_atomico(const fs::path& ruta, std::string bytes) {
  auto r = Reemplazo::preparar(ruta, bytes);
  if (!r) return falla(std::move(r.error()));
  return r->consolidar();
}

Resultado<void> escribir_archivo(const fs::path& base, std::string_view carpeta, std::string_view nombre,
                                 std::string bytes) {
  if (auto v = validar_nombre(nombre); !v) return falla(std::move(v.error()));
  auto ruta = crear_carpeta(base, carpeta);
  if (!ruta) return falla(std::move(ruta.error()));
  return escribir_archivo_atomico(*ruta / fs::path(std::string(nombre)), std::move(bytes));
}

}  // namespace basedatos::archivos
