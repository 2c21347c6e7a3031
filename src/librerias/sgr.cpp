/*
 * Computes SHA-256 digests through OpenSSL and returns them as lower-case hexadecimal text, from a
 * file read in blocks, from bytes in memory or from pieces added one after another. File failures
 * come back as an error text, while the in-memory forms signal failure with an empty string.
 */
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

// High half first: the byte 0xAF gives 10 and 15, hence "af".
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
  // Closes the descriptor on every return below, after the error text has been built from errno.
  struct Cerrar {
    int fd;
    ~Cerrar() { ::close(fd); }
  } cerrar{fd};

  std::unique_ptr<EVP_MD_CTX, decltype(&::EVP_MD_CTX_free)> ctx(::EVP_MD_CTX_new(), &::EVP_MD_CTX_free);
  if (!ctx || ::EVP_DigestInit_ex(ctx.get(), ::EVP_sha256(), nullptr) != 1) return no_leido(ENOMEM);
  std::array<char, 1 << 16> bloque{};
  for (;;) {
    const ssize_t n = ::read(fd, bloque.data(), bloque.size());
    // A folder can be opened read-only and fails only here; a read interrupted by a signal is
    // simply repeated.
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

Sha256::Sha256() : ctx_(::EVP_MD_CTX_new()) {
  valido_ = ctx_ && ::EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), ::EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() { ::EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::agregar(std::string_view bytes) {
  // One failed update leaves valido_ false for good, so later pieces are skipped and hex returns
  // an empty string.
  if (valido_) valido_ = ::EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size()) == 1;
}

std::string Sha256::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned largo = 0;
  if (!valido_ || ::EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), md, &largo) != 1) return {};
  // The context is finalized and cannot go on: a second call returns an empty string, and further
  // pieces are ignored.
  valido_ = false;
  return sgr::hex(md, largo);
}

}  // namespace librerias::sgr
