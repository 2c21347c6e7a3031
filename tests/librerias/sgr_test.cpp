// File digests: known SHA-256 texts, equal content under other names, and
// failures for what cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "librerias/sgr.hpp"

namespace sgr_test {

namespace fs = std::filesystem;

// Gives each test its own temporary directory and removes it, with whatever was written there,
// when the test ends.
class Digestos : public ::testing::Test {
 protected:
  Digestos() {
    std::random_device rd;
    // The process id separates concurrent runs, and the random number separates fixtures created
    // within one process.
    carpeta_ = fs::temp_directory_path() / ("quovi-sgr-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(carpeta_);
  }
  ~Digestos() override {
    // The error_code overload reports a failed removal without throwing, which matters inside a
    // destructor.
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
  }
  // The stream closes on return, so the bytes are flushed before the caller hashes the path.
  fs::path escribir(const std::string& nombre, const std::string& bytes) {
    std::ofstream f(carpeta_ / nombre, std::ios::binary);
    f << bytes;
    return carpeta_ / nombre;
  }
  fs::path carpeta_;
};

TEST_F(Digestos, TextosConocidos) {
  using librerias::sgr::sha256_archivo;
  EXPECT_EQ(*sha256_archivo(escribir("vacio", "")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(*sha256_archivo(escribir("abc.png", "abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Larger than one read block, with the same text by either route.
  std::string grande(200000, '\0');
  // The pattern repeats only every 251 bytes, so blocks of a power-of-two size differ from one
  // another and a lost or swapped block would change the digest.
  for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i * 31 % 251);
  const auto a = sha256_archivo(escribir("a.bin", grande));
  const auto b = sha256_archivo(escribir("otro nombre.jpg", grande));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, librerias::sgr::sha256_bytes(grande));
  EXPECT_EQ(a->size(), 64u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(Digestos, LoQueNoSeLeeEsFalla) {
  using librerias::sgr::sha256_archivo;
  fs::create_directories(carpeta_ / "sub");
  auto carpeta = sha256_archivo(carpeta_ / "sub");
  ASSERT_FALSE(carpeta);
  // Failures come back as a value whose text carries the system's message and number.
  EXPECT_EQ(carpeta.error(), "No se pudo leer el archivo, Is a directory (os error 21)");
  auto falta = sha256_archivo(carpeta_ / "falta");
  ASSERT_FALSE(falta);
  EXPECT_EQ(falta.error(), "No se pudo leer el archivo, No such file or directory (os error 2)");
}

}  // namespace
