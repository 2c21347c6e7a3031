// Frame time of the window, headless and CPU only: the first screen and a
// screen with 100 toasts, each against a yardstick frame of plain Dear ImGui
// (one window, one line of text). The counter "razon" is the frame's time
// over the yardstick's.
//
// Idle CPU of the real program: quovi-pos (the one built beside this
// benchmark, or QUOVI_PROGRAMA) runs on its own Xvfb display with software
// GL in a fresh folder holding a demo branch role (written by
// tools/datos_demo), with no toast left waiting for a click (a toast keeps
// the window at 60 frames a second); once it has loaded and routed, its CPU
// time over 10 s of wall time is measured. Two roles: the kitchen display
// (BM_CpuReposo), and the demo's sales terminal on its login screen with
// fingerprints on, the scripted service (tools/huella_guion) reporting a
// present reader (BM_CpuReposoTerminal). "cpu_pct" is the share of one
// core; "razon" is that share over the 2 % target (below 1 meets it). They
// need about 15 s and 26 s, so a short run (--benchmark_min_time below 1)
// or a machine without Xvfb skips them at once. The program runs in a
// network namespace of its own holding only loopback (`unshare --net`, then
// `ip link set lo up`): a terminal that finds a private address searches its
// /24 for the local server, and the benchmark must not probe the machine's
// network. Where no namespace can be made they are skipped.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// The program built beside this benchmark (build/<variant>/quovi-pos).
/// Whether a network namespace of our own, with loopback up, can be made.
bool red_propia(const fs::path& unshare, const fs::path& ip) {
  const std::string orden = "'" + unshare.string() + "' --net -- '" + ip.string() + "' link set lo up >/dev/null 2>&1";
  return std::system(orden.c_str()) == 0;
}

std::optional<fs::path> programa() {
  if (const char* v = std::getenv("QUOVI_PROGRAMA"); v && *v) return fs::path(v);
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (int i = 0; i < 3 && !dir.empty(); ++i, dir = dir.parent_path())
    if (::access((dir / "quovi-pos").c_str(), X_OK) == 0) return dir / "quovi-pos";
  return std::nullopt;
}

// The demo-data tool built beside the program.
std::optional<fs::path> datos_demo(const fs::path& prog) {
  for (const fs::path& p : {prog.parent_path() / "tools" / "datos_demo", prog.parent_path() / "datos_demo"})
    if (::access(p.c_str(), X_OK) == 0) return p;
  return std::nullopt;
}

// A child started with posix_spawn, killed and reaped when it goes.
struct Hijo {
  pid_t pid = -1;
  ~Hijo() { terminar(); }
  void terminar() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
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

// The scripted fingerprint service built beside the program.
std::optional<fs::path> huella_guion(const fs::path& prog) {
  for (const fs::path& p : {prog.parent_path() / "tools" / "huella_guion", prog.parent_path() / "huella_guion"})
    if (::access(p.c_str(), X_OK) == 0) return p;
  return std::nullopt;
}

void cpu_reposo(benchmark::State& state, const std::string& rol, bool con_huella, int espera_inicial) {
  if (corrida_corta) {
    for (auto _ : state) {
    }
    state.SetLabel("omitido: corrida corta (--benchmark_min_time < 1)");
    return;
  }
  const auto xvfb = buscar_en_path("Xvfb");
  const auto prog = programa();
  const auto demo = prog ? datos_demo(*prog) : std::nullopt;
  const auto huella = prog && con_huella ? huella_guion(*prog) : std::nullopt;
  const auto unshare = buscar_en_path("unshare");
  const auto ip = buscar_en_path("ip");
  if (!xvfb || !prog || !demo || (con_huella && !huella) || !unshare || !ip || !red_propia(*unshare, *ip)) {
    for (auto _ : state) {
    }
    state.SetLabel(!xvfb ? "omitido: no hay Xvfb"
                   : !prog ? "omitido: no se encuentra quovi-pos"
                   : !demo ? "omitido: no se encuentra datos_demo"
                   : (con_huella && !huella) ? "omitido: no se encuentra huella_guion"
                                             : "omitido: no se puede crear un espacio de red propio (unshare --net)");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / ("quovi_reposo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The data folder is the program's folder: a copy in a fresh folder
  // (not linked to any branch: it routes to the device-link screen).
  const fs::path copia = dir / "quovi-pos";
  std::error_code ec;
  fs::create_hard_link(*prog, copia, ec);
  if (ec) fs::copy_file(*prog, copia, fs::copy_options::overwrite_existing, ec);
  {
    Hijo d;
    posix_spawn_file_actions_t acc;
    posix_spawn_file_actions_init(&acc);
    posix_spawn_file_actions_addopen(&acc, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {demo->string(), dir.string(), "--rol", rol};
    if (huella) {
      args.push_back("--huella");
      args.push_back(huella->string());
    }
    const bool ok = lanzar(d, args, {}, &acc);
    posix_spawn_file_actions_destroy(&acc);
    int estado = -1;
    if (ok) ::waitpid(d.pid, &estado, 0);
    d.pid = -1;
    if (!ok || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
      for (auto _ : state) {
      }
      state.SkipWithError("datos_demo falló");
      fs::remove_all(dir, ec);
      return;
    }
  }
  const fs::path aviso = dir / "primer_cuadro";
  double pct = -1;
  for (auto _ : state) {
    Hijo x, p;
    // Xvfb picks a free display and writes its number to the pipe.
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) break;
    posix_spawn_file_actions_t acc;
    posix_spawn_file_actions_init(&acc);
    posix_spawn_file_actions_adddup2(&acc, tubo[1], 3);
    posix_spawn_file_actions_addopen(&acc, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acc, 2, "/dev/null", O_WRONLY, 0);
    const bool ok = lanzar(x, {xvfb->string(), "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                           {}, &acc);
    posix_spawn_file_actions_destroy(&acc);
    ::close(tubo[1]);
    std::string pantalla;
    if (ok) {
      char c;
      while (::read(tubo[0], &c, 1) == 1 && c != '\n') pantalla += c;
    }
    ::close(tubo[0]);
    if (pantalla.empty()) {
      state.SkipWithError("Xvfb no arrancó");
      break;
    }
    std::vector<std::string> entorno = {
        "DISPLAY=:" + pantalla, "QUOVI_GL_SOFTWARE=1", "SDL_AUDIODRIVER=dummy",
        "QUOVI_PUERTO_INSTANCIA=" + std::to_string(puerto_libre()), "QUOVI_AVISO_CUADRO=" + aviso.string(),
        "HOME=" + dir.string(), "ASAN_OPTIONS=detect_leaks=0"};
    if (const char* path = std::getenv("PATH")) entorno.push_back(std::string("PATH=") + path);
    posix_spawn_file_actions_t acc2;
    posix_spawn_file_actions_init(&acc2);
    posix_spawn_file_actions_addopen(&acc2, 1, (dir / "programa.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&acc2, 2, (dir / "programa.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // unshare and the shell exec in turn: the pid measured is the program's.
    const bool ok2 = lanzar(p,
                            {unshare->string(), "--net", "--", "/bin/sh", "-c",
                             "\"$0\" link set lo up && exec \"$1\"", ip->string(), copia.string()},
                            entorno, &acc2);
    posix_spawn_file_actions_destroy(&acc2);
    if (!ok2) {
      state.SkipWithError("no se pudo iniciar quovi-pos");
      break;
    }
    bool listo = false;
    for (int i = 0; i < 300 && !listo; ++i) {
      listo = fs::exists(aviso);
      if (!listo) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!listo) {
      state.SkipWithError("quovi-pos no dibujó su primer cuadro");
      break;
    }
    // The start-up load, the welcome screen's 2 s (it animates), then the
    // screen waits; the terminal's automatic end of day shows a green toast
    // for 10 s first, which animates until it has faded.
    std::this_thread::sleep_for(std::chrono::seconds(espera_inicial));
    const auto t0 = ticks_cpu(p.pid);
    const auto r0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const auto t1 = ticks_cpu(p.pid);
    const double seg = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
    if (!t0 || !t1) {
      state.SkipWithError("quovi-pos terminó durante la medición");
      break;
    }
    pct = static_cast<double>(*t1 - *t0) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seg * 100.0;
    state.SetIterationTime(seg);
    p.terminar();
    x.terminar();
  }
  fs::remove_all(dir, ec);
  if (pct >= 0) {
    state.counters["cpu_pct"] = pct;
    state.counters["razon"] = pct / 2.0;
  }
}

BENCHMARK(BM_Vara);
BENCHMARK(BM_Bienvenida);
BENCHMARK(BM_CienToasts);
void BM_CpuReposo(benchmark::State& state) { cpu_reposo(state, "kds", false, 5); }
void BM_CpuReposoTerminal(benchmark::State& state) { cpu_reposo(state, "servidor", true, 16); }

BENCHMARK(BM_CpuReposo)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CpuReposoTerminal)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
