// The process layer: a program starts by its absolute path with exactly its
// arguments in the given folder, without a shell, and is reaped; what
// cannot start is told here.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/procesos.hpp"

namespace procesos_test {

namespace fs = std::filesystem;

// Starts small shell scripts through iniciar and judges them by the file they write. The child
// runs on after iniciar returns, so salida() polls that file until its last line is the mark "--";
// every script used with it must end its output that way. Each test works in a random temporary
// folder, removed afterwards.
class Procesos : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("quovi_procesos_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_ / "trabajo");
    programa_ = dir_ / "prog.sh";
    // Writes the working folder with links resolved, then $0 and each argument on its own line, so
    // an argument split at a space would show.
    std::ofstream(programa_) << "#!/bin/sh\n{ pwd -P; for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } > \""
                             << (dir_ / "salida").string() << "\"\n";
    fs::permissions(programa_, fs::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<std::string> salida() const {
    std::vector<std::string> l;
    // Waits about 10 s at most, then returns whatever was read and leaves the comparison to fail.
    for (int i = 0; i < 1000; ++i) {
      l.clear();
      std::ifstream f(dir_ / "salida");
      for (std::string s; std::getline(f, s);) l.push_back(s);
      if (!l.empty() && l.back() == "--") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a real child process
    }
    return l;
  }
  fs::path dir_, programa_;
};

TEST_F(Procesos, ArrancaConSusArgumentosTalCualEnLaCarpetaDada) {
  // The first argument has to be the script's own path: for a #! script the kernel passes that
  // path to the interpreter, so $0 would not show any other value given here.
  const std::vector<std::string> args{programa_.string(), "Añejo Café.exe", "$(touch x); `y` | z", "repo/pos_windows.zip"};
  auto pid = plataforma::procesos::iniciar(programa_, args, dir_ / "trabajo");
  ASSERT_TRUE(pid) << pid.error();
  auto l = salida();
  // The temporary folder may lie behind a link, which pwd -P resolves.
  std::vector<std::string> esperado{fs::canonical(dir_ / "trabajo").string()};
  esperado.insert(esperado.end(), args.begin(), args.end());
  esperado.push_back("--");
  EXPECT_EQ(l, esperado);
  // A shell reading the arguments would have run touch and left x here.
  EXPECT_FALSE(fs::exists(dir_ / "trabajo" / "x"));
  // The reaper collects it: no zombie stays behind.
  bool recogido = false;
  for (int i = 0; i < 1000 && !recogido; ++i) {
    // Signal 0 only asks whether the pid exists. A zombie still does, so a failure means it was
    // collected.
    recogido = ::kill(*pid, 0) != 0;
    if (!recogido) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(recogido);
}

// The child keeps only its standard descriptors, also one this process
// left open without close-on-exec.
TEST_F(Procesos, ElHijoSoloHeredaLosDescriptoresEstandar) {
  // Takes the lowest free descriptor from 57 up; the copy is inheritable even if the original is
  // not.
  const int abierto = ::fcntl(2, F_DUPFD, 57);  // no close-on-exec
  ASSERT_GE(abierto, 57);
  const fs::path prueba = dir_ / "fd.sh";
  // Writes to a temporary name and renames it, so the reader never sees half a list.
  std::ofstream(prueba) << "#!/bin/sh\nfor n in 0 1 2 " << abierto << "; do [ -e /proc/$$/fd/$n ] && echo $n; done > \""
                        << (dir_ / "salida").string() << ".tmp\"; echo -- >> \"" << (dir_ / "salida").string()
                        << ".tmp\"; mv \"" << (dir_ / "salida").string() << ".tmp\" \"" << (dir_ / "salida").string()
                        << "\"\n";
  fs::permissions(prueba, fs::perms::owner_all);
  auto pid = plataforma::procesos::iniciar(prueba, {prueba.string()}, dir_);
  ::close(abierto);
  ASSERT_TRUE(pid) << pid.error();
  EXPECT_EQ(salida(), (std::vector<std::string>{"0", "1", "2", "--"}));
}

TEST_F(Procesos, LoQueNoPuedeArrancarSeDiceAqui) {
  using plataforma::procesos::iniciar;
  auto falta = iniciar(dir_ / "no_existe", {"x"}, dir_);
  ASSERT_FALSE(falta);
  EXPECT_NE(falta.error().find("(os error 2)"), std::string::npos) << falta.error();
  // Without an execute bit the start fails with EACCES, 13.
  fs::permissions(programa_, fs::perms::owner_read | fs::perms::owner_write);
  auto sin_permiso = iniciar(programa_, {"x"}, dir_);
  ASSERT_FALSE(sin_permiso);
  EXPECT_NE(sin_permiso.error().find("(os error 13)"), std::string::npos) << sin_permiso.error();
  EXPECT_FALSE(iniciar("prog.sh", {"x"}, dir_));  // never by a bare name
  // With the permission restored, only the missing folder can make the next start fail.
  fs::permissions(programa_, fs::perms::owner_all);
  EXPECT_FALSE(iniciar(programa_, {"x"}, dir_ / "no_hay_carpeta"));
}

TEST(RutaPrograma, EsElEjecutableQueCorre) {
  auto r = plataforma::procesos::ruta_programa();
  ASSERT_TRUE(r) << r.error();
  // This is the test binary's own name, so renaming its build target breaks the check.
  EXPECT_EQ(r->filename(), "test_plataforma");
  EXPECT_TRUE(r->is_absolute());
}

}  // namespace procesos_test
