// Runs a fuzz target without libFuzzer (the g++ builds): every seed file in a
// folder, then a fixed number of mutations of them drawn from a fixed seed,
// so a failing run fails the same way again. The input that stopped the run
// is written to "fuzz-fallo.bin" in the working folder.
//
//   fuzz_<name> <seed folder> [rounds]        (rounds: 2000 by default)
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo);

namespace {

constexpr std::size_t LARGO_MAXIMO = 1 << 16;

// The input being run, for the signal handler.
const std::string* en_curso = nullptr;

extern "C" void al_abortar(int senal) {
  if (en_curso != nullptr) {
    const int fd = ::open("fuzz-fallo.bin", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      std::size_t hecho = 0;
      while (hecho < en_curso->size()) {
        const ssize_t n = ::write(fd, en_curso->data() + hecho, en_curso->size() - hecho);
        if (n <= 0) break;
        hecho += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
    static const char aviso[] = "fuzz: la entrada que detuvo la prueba quedó en fuzz-fallo.bin\n";
    [[maybe_unused]] const ssize_t n = ::write(2, aviso, sizeof aviso - 1);
  }
  std::signal(senal, SIG_DFL);
  std::raise(senal);
}

void correr(const std::string& entrada) {
  en_curso = &entrada;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(entrada.data()), entrada.size());
  en_curso = nullptr;
}

// Bytes that change how a text document or a frame reads.
constexpr char INTERESANTES[] = {'\0', '\x7f', '\xff', '"', '\\', '{', '}', '[', ']', ',', ':', '-', '.', 'e',
                                 '0', '9', '\t', '\x17', '\n', 'u', 't', 'n', '\xc3', '\xa9', '\xf0'};

std::string mutar(const std::vector<std::string>& semillas, std::mt19937_64& azar) {
  auto numero = [&](std::size_t hasta) { return hasta == 0 ? 0 : static_cast<std::size_t>(azar() % hasta); };
  std::string s = semillas[numero(semillas.size())];
  const std::size_t pasos = 1 + numero(4);
  for (std::size_t i = 0; i < pasos; ++i) {
    const std::size_t pos = numero(s.size() + 1);
    switch (numero(7)) {
      case 0:  // flip one bit
        if (!s.empty()) s[std::min(pos, s.size() - 1)] ^= static_cast<char>(1u << numero(8));
        break;
      case 1:  // one byte set to a telling value
        if (!s.empty()) s[std::min(pos, s.size() - 1)] = INTERESANTES[numero(sizeof INTERESANTES)];
        break;
      case 2:  // one byte more
        s.insert(pos, 1, numero(2) ? INTERESANTES[numero(sizeof INTERESANTES)] : static_cast<char>(azar()));
        break;
      case 3:  // a range less
        s.erase(pos, numero(s.size() - pos + 1));
        break;
      case 4: {  // a range repeated
        const std::string trozo = s.substr(pos, numero(s.size() - pos + 1));
        s.insert(numero(s.size() + 1), trozo);
        break;
      }
      case 5: {  // spliced with another seed
        const std::string& otra = semillas[numero(semillas.size())];
        const std::size_t desde = numero(otra.size() + 1);
        s = s.substr(0, pos) + otra.substr(desde);
        break;
      }
      default:  // cut short
        s.resize(pos);
        break;
    }
  }
  if (s.size() > LARGO_MAXIMO) s.resize(LARGO_MAXIMO);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "uso: %s <carpeta de semillas> [rondas]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> semillas;
  std::error_code ec;
  std::vector<std::filesystem::path> archivos;
  for (const auto& e : std::filesystem::directory_iterator(argv[1], ec))
    if (e.is_regular_file()) archivos.push_back(e.path());
  if (ec) {
    std::fprintf(stderr, "fuzz: no se pudo leer la carpeta %s: %s\n", argv[1], ec.message().c_str());
    return 2;
  }
  std::sort(archivos.begin(), archivos.end());
  for (const auto& a : archivos) {
    std::ifstream f(a, std::ios::binary);
    semillas.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  if (semillas.empty()) semillas.emplace_back();
  long rondas = 2000;
  if (argc == 3) {
    char* fin = nullptr;
    rondas = std::strtol(argv[2], &fin, 10);
    if (fin == argv[2] || *fin != '\0' || rondas < 0) {
      std::fprintf(stderr, "fuzz: número de rondas no válido: %s\n", argv[2]);
      return 2;
    }
  }
  std::signal(SIGABRT, al_abortar);
  std::signal(SIGSEGV, al_abortar);

  for (const auto& s : semillas) correr(s);
  correr(std::string());
  std::mt19937_64 azar(0x51756f7669ULL);
  for (long i = 0; i < rondas; ++i) correr(mutar(semillas, azar));
  std::printf("fuzz: %zu semillas y %ld mutaciones sin fallo\n", semillas.size(), rondas);
  return 0;
}
