// Frame time of the window, headless and CPU only: the first screen and a
// screen with 100 toasts, each against a yardstick frame of plain Dear ImGui
// (one window, one line of text). The counter "razon" is the frame's time
// over the yardstick's.
//
// Idle CPU of the real program: a whole branch of quovi-pos (the one built
// beside this benchmark, or QUOVI_PROGRAMA), the local server, a second
// sales terminal and the kitchen display, each on its own Xvfb display with
// software GL in a fresh folder holding its demo role (tools/datos_demo),
// the scripted fingerprint service (tools/huella_guion) reporting a present
// reader, all in one network namespace of its own (loopback and a pair of
// virtual Ethernet ends: the terminal and the display find their server,
// and nothing leaves). Once loaded and routed, with no toast animating, each one's CPU
// time over 10 s of wall time is its share of one core ("cpu_pct"; "razon"
// is that share over the row's target, below 1 meets it), with its wake-ups
// a second (every thread's but the software rasteriser's workers, and the
// GUI thread's alone, about its frames). Rows: the server's login screen
// with the reader on, before its idle view (target 2 %), and each role
// idle (target 1 %); each prints its target with "met" or "MISSED", and
// says so where only the clock on screen (one frame a second) keeps a
// figure over it. The branch takes about a minute, so a short run
// (--benchmark_min_time below 1) or a machine without Xvfb or network
// namespaces skips them at once.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "controles_ui/disposicion.hpp"
#include "controles_ui/fuentes.hpp"
#include "interface/aplicacion.hpp"
#include "paneles/bienvenida.hpp"
#include "sistema/texturas.hpp"
#include "librerias/reloj.hpp"
#include "mensajes/mensajes.hpp"
#include "gui_sin_ventana.hpp"

namespace {

using Reloj = std::chrono::steady_clock;

GuiSinVentana& contexto() {
  static GuiSinVentana c(ImVec2(1280, 800));
  return c;
}

template <class F>
double por_cuadro(F&& cuerpo, int n) {
  const auto t0 = Reloj::now();
  for (int i = 0; i < n; ++i) {
    ImGui::NewFrame();
    cuerpo();
    ImGui::Render();
  }
  return std::chrono::duration<double>(Reloj::now() - t0).count() / n;
}

void vara_cuerpo() {
  ImGui::Begin("vara");
  ImGui::TextUnformatted("Quovi POS");
  ImGui::End();
}

double vara() {
  static const double t = [] {
    contexto();
    por_cuadro(vara_cuerpo, 50);
    return por_cuadro(vara_cuerpo, 500);
  }();
  return t;
}

template <class F>
void medir(benchmark::State& state, F&& cuerpo) {
  contexto();
  const double v = vara();
  std::int64_t n = 0;
  const auto t0 = Reloj::now();
  for (auto _ : state) {
    ImGui::NewFrame();
    cuerpo();
    ImGui::Render();
    ++n;
  }
  const double t = std::chrono::duration<double>(Reloj::now() - t0).count() / static_cast<double>(n ? n : 1);
  state.counters["razon"] = t / v;
}

void BM_Vara(benchmark::State& state) { medir(state, vara_cuerpo); }

// A clock that stands still: the welcome screen never reaches its routing
// instant, and the toasts stay fully shown.
std::shared_ptr<librerias::RelojFijo> reloj_quieto() {
  return std::make_shared<librerias::RelojFijo>(librerias::Instante(std::chrono::hours(24 * 365 * 50)), 0, false);
}

void BM_Bienvenida(benchmark::State& state) {
  interface::Aplicacion app(sistema::Contexto::nuevo(reloj_quieto(), std::make_shared<mensajes::ColaMensajes>()),
                            std::make_unique<paneles::bienvenida::Bienvenida>());
  sistema::texturas::registrar_iconos(*app.contexto.texturas);
  medir(state, [&] { app.update(); });
}

void BM_CienToasts(benchmark::State& state) {
  auto reloj = reloj_quieto();
  interface::Aplicacion app(sistema::Contexto::nuevo(reloj, std::make_shared<mensajes::ColaMensajes>()),
                            std::make_unique<paneles::bienvenida::Bienvenida>());
  for (int i = 0; i < 100; ++i)
    mensajes::agregar_str(*app.contexto.mensajes, mensajes::kRojo, "Error de arranque: sin conexión 🖼",
                          std::nullopt, *reloj);
  reloj->avanzar(std::chrono::seconds(1));  // past the fade-in
  medir(state, [&] { app.update(); });
}

// ---------------------------------------------------------------------------
// Idle CPU of the real program under Xvfb
// ---------------------------------------------------------------------------

namespace fs = std::filesystem;

bool corrida_corta = false;  // --benchmark_min_time below 1 s: the smoke run

std::optional<fs::path> buscar_en_path(const std::string& nombre) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    const fs::path p = fs::path(dir) / nombre;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

/// Whether a network namespace of our own, with loopback up, can be made.
bool red_propia(const fs::path& unshare, const fs::path& ip) {
  const std::string orden = "'" + unshare.string() + "' --net -- '" + ip.string() + "' link set lo up >/dev/null 2>&1";
  return std::system(orden.c_str()) == 0;
}

// The program built beside this benchmark (build/<variant>/quovi-pos).
std::optional<fs::path> programa() {
  if (const char* v = std::getenv("QUOVI_PROGRAMA"); v && *v) return fs::path(v);
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (int i = 0; i < 3 && !dir.empty(); ++i, dir = dir.parent_path())
    if (::access((dir / "quovi-pos").c_str(), X_OK) == 0) return dir / "quovi-pos";
  return std::nullopt;
}

// A tool built beside the program (build/<variant>/tools/<name>).
std::optional<fs::path> herramienta(const fs::path& prog, const std::string& nombre) {
  for (const fs::path& p : {prog.parent_path() / "tools" / nombre, prog.parent_path() / nombre})
    if (::access(p.c_str(), X_OK) == 0) return p;
  return std::nullopt;
}

bool vivo(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// A process started here (or by a shell started here, whose pid it wrote),
// stopped by its pid: SIGTERM, then SIGKILL after 5 s. Only a direct child
// is reaped; the others are their shell's.
struct Hijo {
  pid_t pid = -1;
  bool propio = true;  // a child of this process
  ~Hijo() { terminar(); }
  void terminar() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (propio ? ::waitpid(pid, nullptr, WNOHANG) == pid : !vivo(pid)) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    if (propio) ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

bool lanzar(Hijo& h, const std::vector<std::string>& args, const std::vector<std::string>& entorno,
            const posix_spawn_file_actions_t* acciones) {
  std::vector<char*> a, e;
  for (const auto& s : args) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : entorno) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  return ::posix_spawn(&h.pid, a[0], acciones, nullptr, a.data(), e.data()) == 0;
}

// User plus system time of a process, in clock ticks.
std::optional<long long> ticks_cpu(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  if (!std::getline(f, linea)) return std::nullopt;
  const auto cierre = linea.rfind(')');
  if (cierre == std::string::npos) return std::nullopt;
  std::istringstream campos(linea.substr(cierre + 2));
  std::string c;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && campos >> c; ++i) {
    if (i == 14) utime = std::stoll(c);
    if (i == 15) stime = std::stoll(c);
  }
  return utime + stime;
}

// Wake-ups of a process so far: the voluntary context switches (a thread
// that slept and was woken) of its threads, by thread id, leaving out the
// software rasteriser's workers (woken by each frame the GUI thread draws,
// which counts already). Also the GUI thread's own.
struct Despertares {
  std::map<std::string, long long> por_hilo;
  long long total() const {
    long long t = 0;
    for (const auto& [tid, n] : por_hilo) t += n;
    return t;
  }
};

Despertares despertares(pid_t pid) {
  Despertares d;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream nombre(e.path() / "comm");
    std::string comm;
    std::getline(nombre, comm);
    if (comm.starts_with("llvmpipe")) continue;
    std::ifstream st(e.path() / "status");
    std::string linea;
    while (std::getline(st, linea)) {
      constexpr std::string_view kClave = "voluntary_ctxt_switches:";
      if (linea.starts_with(kClave)) d.por_hilo[e.path().filename().string()] = std::stoll(linea.substr(kClave.size()));
    }
  }
  return d;
}

/// Wake-ups per second between two readings (threads present in both).
double por_segundo(const Despertares& a, const Despertares& b, double seg) {
  long long n = 0;
  for (const auto& [tid, v] : b.por_hilo) {
    auto it = a.por_hilo.find(tid);
    n += v - (it == a.por_hilo.end() ? 0 : it->second);
  }
  return seg > 0 ? static_cast<double>(n) / seg : 0;
}

// A port the system has just handed out on loopback, for the guard.
int puerto_libre() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t largo = sizeof(dir);
  int puerto = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&dir), sizeof(dir)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&dir), &largo) == 0)
    puerto = ntohs(dir.sin_port);
  ::close(fd);
  return puerto;
}

/// An Xvfb on a display it picks itself (-displayfd): the display's number.
std::string abrir_xvfb(Hijo& x, const fs::path& xvfb) {
  int tubo[2];
  if (::pipe2(tubo, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t acc;
  posix_spawn_file_actions_init(&acc);
  posix_spawn_file_actions_adddup2(&acc, tubo[1], 3);
  posix_spawn_file_actions_addopen(&acc, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acc, 2, "/dev/null", O_WRONLY, 0);
  const bool ok = lanzar(x, {xvfb.string(), "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                         {}, &acc);
  posix_spawn_file_actions_destroy(&acc);
  ::close(tubo[1]);
  std::string pantalla;
  if (ok) {
    char c;
    while (::read(tubo[0], &c, 1) == 1 && c != '\n') pantalla += c;
  }
  ::close(tubo[0]);
  return pantalla;
}

// The idle branch: the local server (sales terminal 1, on its login screen
// with the fingerprint reader present), a second sales terminal and the
// kitchen display, three copies of the program, each on an Xvfb of its
// own with software GL and in a demo folder of its own (tools/datos_demo),
// all in one network namespace made here: loopback and a pair of virtual
// Ethernet ends, one holding 10.77.0.1/24 and the default route, the other
// no address (what goes to the rest of the /24 ends there), so that the
// terminal and
// the display find their server in their /24 (without one they show the
// "Buscando servidor" spinner) and nothing they send leaves the namespace.
// Each one's CPU time and wake-ups are read over windows of 10 s of wall
// time counted from its first frame:
//   the server's login screen, 16 s to 26 s (its idle view starts at 30 s);
//   every role once idle, 40 s to 50 s (the server and the terminal in
//   their idle views; the start-up load, the welcome screen's 2 s and the
//   end-of-day toast long over).
enum class Fila { entrar, servidor, terminal, kds };
constexpr int kFilas = 4;

struct Medida {
  double cpu_pct = -1;        // share of one core
  double despertares = 0;     // wake-ups per second, every thread but the rasteriser's
  double despertares_gui = 0;  // of the GUI thread alone: about its frames
};

struct Rama {
  std::string omitido;  // why nothing was measured
  std::array<Medida, kFilas> filas;
};

constexpr const char* kRoles[] = {"servidor", "terminal", "kds"};

Rama medir_rama() {
  Rama r;
  const auto xvfb = buscar_en_path("Xvfb");
  const auto prog = programa();
  const auto demo = prog ? herramienta(*prog, "datos_demo") : std::nullopt;
  const auto huella = prog ? herramienta(*prog, "huella_guion") : std::nullopt;
  const auto unshare = buscar_en_path("unshare");
  const auto ip = buscar_en_path("ip");
  if (!xvfb || !prog || !demo || !huella || !unshare || !ip || !red_propia(*unshare, *ip)) {
    r.omitido = !xvfb ? "omitido: no hay Xvfb"
                : !prog ? "omitido: no se encuentra quovi-pos"
                : !demo ? "omitido: no se encuentra datos_demo"
                : !huella ? "omitido: no se encuentra huella_guion"
                          : "omitido: no se puede crear un espacio de red propio (unshare --net)";
    return r;
  }
  const fs::path dir = fs::temp_directory_path() / ("quovi_reposo_" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  struct Borrar {
    fs::path d;
    ~Borrar() {
      std::error_code e;
      fs::remove_all(d, e);
    }
  } borrar{dir};
  // Each role's data folder is its program's folder: a copy of the program
  // in a folder of its own, with the role's demo data.
  for (const char* rol : kRoles) {
    const fs::path carpeta = dir / rol;
    fs::create_directories(carpeta);
    fs::create_hard_link(*prog, carpeta / "quovi-pos", ec);
    if (ec) fs::copy_file(*prog, carpeta / "quovi-pos", fs::copy_options::overwrite_existing, ec);
    Hijo d;
    posix_spawn_file_actions_t acc;
    posix_spawn_file_actions_init(&acc);
    posix_spawn_file_actions_addopen(&acc, 1, "/dev/null", O_WRONLY, 0);
    const bool ok = lanzar(d, {demo->string(), carpeta.string(), "--rol", rol, "--huella", huella->string()}, {}, &acc);
    posix_spawn_file_actions_destroy(&acc);
    int estado = -1;
    if (ok) ::waitpid(d.pid, &estado, 0);
    d.pid = -1;
    if (!ok || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
      r.omitido = std::string("datos_demo falló para el papel ") + rol;
      return r;
    }
  }
  Hijo x[3];
  std::string pantallas[3];
  for (int i = 0; i < 3; ++i) {
    pantallas[i] = abrir_xvfb(x[i], *xvfb);
    if (pantallas[i].empty()) {
      r.omitido = "Xvfb no arrancó";
      return r;
    }
  }
  // One shell in the new namespace sets it up and starts the three: the
  // server and the terminal in the background (their pids to files), the
  // display in its place.
  std::string guion =
      "\"$0\" link set lo up && \"$0\" link add v0 type veth peer name v1 && "
      "\"$0\" addr add 10.77.0.1/24 dev v0 && \"$0\" link set v0 up && \"$0\" link set v1 up && "
      "\"$0\" route add default dev v0 || exit 1\n";
  std::vector<std::string> args = {unshare->string(), "--net", "--", "/bin/sh", "-c", "", ip->string()};
  for (int i = 0; i < 3; ++i) {
    const fs::path carpeta = dir / kRoles[i];
    const std::string entorno = fmt::format(
        "env DISPLAY=:{} QUOVI_GL_SOFTWARE=1 SDL_AUDIODRIVER=dummy QUOVI_PUERTO_INSTANCIA={} "
        "QUOVI_AVISO_CUADRO='{}' HOME='{}' ASAN_OPTIONS=detect_leaks=0 '{}' >'{}' 2>&1",
        pantallas[i], puerto_libre(), (carpeta / "primer_cuadro").string(), carpeta.string(),
        (carpeta / "quovi-pos").string(), (carpeta / "programa.out").string());
    if (i < 2)
      guion += fmt::format("{} & echo $! > '{}'\n", entorno, (carpeta / "pid").string());
    else
      guion += "exec " + entorno + "\n";
  }
  args[5] = guion;
  std::vector<std::string> entorno;
  if (const char* path = std::getenv("PATH")) entorno.push_back(std::string("PATH=") + path);
  Hijo kds;
  if (!lanzar(kds, args, entorno, nullptr)) {
    r.omitido = "no se pudo iniciar quovi-pos";
    return r;
  }
  // Started: the server and the terminal are stopped by the pids they wrote.
  Hijo srv, trm;
  srv.propio = trm.propio = false;
  auto leer_pid = [&](const char* rol) {
    std::ifstream f(dir / rol / "pid");
    pid_t p = -1;
    f >> p;
    return p;
  };
  const auto t0 = Reloj::now();
  std::array<std::optional<Reloj::time_point>, 3> primero;
  while (Reloj::now() - t0 < std::chrono::seconds(40)) {
    if (srv.pid <= 0) srv.pid = leer_pid("servidor");
    if (trm.pid <= 0) trm.pid = leer_pid("terminal");
    bool todos = true;
    for (int i = 0; i < 3; ++i) {
      if (!primero[i] && fs::exists(dir / kRoles[i] / "primer_cuadro")) primero[i] = Reloj::now();
      todos = todos && primero[i].has_value();
    }
    if (todos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const pid_t pids[3] = {srv.pid, trm.pid, kds.pid};
  for (int i = 0; i < 3; ++i)
    if (!primero[i]) {
      r.omitido = fmt::format("quovi-pos ({}) no dibujó su primer cuadro", kRoles[i]);
      return r;
    }
  // The windows, by the role's first frame.
  struct Ventana {
    int papel;
    Fila fila;
    int desde;
  };
  const Ventana ventanas[] = {{0, Fila::entrar, 16}, {0, Fila::servidor, 40}, {1, Fila::terminal, 40}, {2, Fila::kds, 40}};
  struct Lectura {
    std::optional<long long> ticks;
    Despertares d;
    Reloj::time_point t;
  };
  std::array<std::optional<Lectura>, kFilas> inicio;
  std::array<bool, kFilas> hecha{};
  const long tck = ::sysconf(_SC_CLK_TCK);
  for (;;) {
    bool quedan = false;
    for (const Ventana& v : ventanas) {
      const auto k = static_cast<std::size_t>(v.fila);
      if (hecha[k]) continue;
      quedan = true;
      const auto desde = *primero[v.papel] + std::chrono::seconds(v.desde);
      const auto ahora = Reloj::now();
      if (!inicio[k] && ahora >= desde) {
        inicio[k] = Lectura{ticks_cpu(pids[v.papel]), despertares(pids[v.papel]), Reloj::now()};
      } else if (inicio[k] && ahora >= inicio[k]->t + std::chrono::seconds(10)) {
        const Lectura fin{ticks_cpu(pids[v.papel]), despertares(pids[v.papel]), Reloj::now()};
        hecha[k] = true;
        if (!inicio[k]->ticks || !fin.ticks) continue;  // ended meanwhile: not measured
        const double seg = std::chrono::duration<double>(fin.t - inicio[k]->t).count();
        Medida& m = r.filas[k];
        m.cpu_pct = static_cast<double>(*fin.ticks - *inicio[k]->ticks) / static_cast<double>(tck) / seg * 100.0;
        m.despertares = por_segundo(inicio[k]->d, fin.d, seg);
        Despertares a, b;
        const std::string gui = std::to_string(pids[v.papel]);
        if (auto it = inicio[k]->d.por_hilo.find(gui); it != inicio[k]->d.por_hilo.end()) a.por_hilo[gui] = it->second;
        if (auto it = fin.d.por_hilo.find(gui); it != fin.d.por_hilo.end()) b.por_hilo[gui] = it->second;
        m.despertares_gui = por_segundo(a, b, seg);
      }
    }
    if (!quedan) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  srv.terminar();
  trm.terminar();
  kds.terminar();
  for (auto& h : x) h.terminar();
  return r;
}

const Rama& rama() {
  static const Rama r = medir_rama();
  return r;
}

void cpu_reposo(benchmark::State& state, Fila fila, double objetivo) {
  if (corrida_corta) {
    for (auto _ : state) {
    }
    state.SetLabel("omitido: corrida corta (--benchmark_min_time < 1)");
    return;
  }
  const Rama& r = rama();
  for (auto _ : state) state.SetIterationTime(10);
  if (!r.omitido.empty()) {
    state.SetLabel(r.omitido);
    return;
  }
  const Medida& m = r.filas[static_cast<std::size_t>(fila)];
  if (m.cpu_pct < 0) {
    state.SkipWithError("quovi-pos terminó durante la medición");
    return;
  }
  state.counters["cpu_pct"] = m.cpu_pct;
  state.counters["razon"] = m.cpu_pct / objetivo;
  state.counters["despertares_s"] = m.despertares;
  state.counters["despertares_gui_s"] = m.despertares_gui;
  const bool cumple = m.cpu_pct < objetivo;
  std::string etiqueta = fmt::format("objetivo < {} % de un núcleo: {}", objetivo, cumple ? "met" : "MISSED");
  // The screen's clock alone: about one frame a second, nothing else.
  if (!cumple && m.despertares_gui <= 1.5)
    etiqueta += "; solo el reloj en pantalla (un cuadro por segundo) lo pasa con llvmpipe";
  state.SetLabel(etiqueta);
}

BENCHMARK(BM_Vara);
BENCHMARK(BM_Bienvenida);
BENCHMARK(BM_CienToasts);
void BM_ReposoEntrarConHuella(benchmark::State& state) { cpu_reposo(state, Fila::entrar, 2.0); }
void BM_ReposoServidor(benchmark::State& state) { cpu_reposo(state, Fila::servidor, 1.0); }
void BM_ReposoTerminal(benchmark::State& state) { cpu_reposo(state, Fila::terminal, 1.0); }
void BM_ReposoKds(benchmark::State& state) { cpu_reposo(state, Fila::kds, 1.0); }

BENCHMARK(BM_ReposoEntrarConHuella)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ReposoServidor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ReposoTerminal)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ReposoKds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a(argv[i]);
    constexpr std::string_view kMin = "--benchmark_min_time=";
    if (a.starts_with(kMin)) corrida_corta = std::strtod(std::string(a.substr(kMin.size())).c_str(), nullptr) < 1.0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
