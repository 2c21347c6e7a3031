#include "librerias/sgr.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include <fmt/format.h>

namespace librerias::sgr {

namespace {

std::string hex(const unsigned char* d, unsigned n) {
  static constexpr char digitos[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (unsigned i = 0; i < n; ++i) {
    s += digitos[d[i] >> 4];
    s += digitos[d[i] & 0xF];
  }
  return s;
}

std::unexpected<std::string> no_leido(int e) {
  return falla(fmt::format("No se pudo leer el archivo, {} (os error {})", std::system_category().message(e), e));
}

}  // namespace

Resultado<std::string> sha256_archivo(const std::filesystem::path& ruta) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return no_leido(errno);
  struct Cerrar {
    int fd;
    ~Cerrar() { ::close(fd); }
  } cerrar{fd};

  std::unique_ptr<EVP_MD_CTX, decltype(&::EVP_MD_CTX_free)> ctx(::EVP_MD_CTX_new(), &::EVP_MD_CTX_free);
  if (!ctx || ::EVP_DigestInit_ex(ctx.get(), ::EVP_sha256(), nullptr) != 1) return no_leido(ENOMEM);
  std::array<char, 1 << 16> bloque{};
  for (;;) {
    const ssize_t n = ::read(fd, bloque.data(), bloque.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return no_leido(errno);
    }
    if (n == 0) break;
    if (::EVP_DigestUpdate(ctx.get(), bloque.data(), static_cast<std::size_t>(n)) != 1) return no_leido(EIO);
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned largo = 0;
  if (::EVP_DigestFinal_ex(ctx.get(), md, &largo) != 1) return no_leido(EIO);
  return hex(md, largo);
}

std::string sha256_bytes(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned largo = 0;
  if (::EVP_Digest(bytes.data(), bytes.size(), md, &largo, ::EVP_sha256(), nullptr) != 1) return {};
  return hex(md, largo);
}

}  // namespace librerias::sgr
