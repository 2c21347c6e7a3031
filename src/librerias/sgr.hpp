#pragma once
// File digests: the SHA-256 of a whole file as lower-case hexadecimal text
// (OpenSSL EVP). Downloaded pictures and packages stay in place only while
// their digest equals the one their source lists; callers compare the texts
// character for character, so a listed digest in capital letters never
// matches and the file is fetched again.
#include <filesystem>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"

namespace librerias::sgr {

/// The 64 characters "0"-"9", "a"-"f" of the file's SHA-256, or
/// "No se pudo leer el archivo, " and the system's description when it
/// cannot be read (missing, unreadable, a folder at the path).
Resultado<std::string> sha256_archivo(const std::filesystem::path& ruta);

/// The same digest of bytes in memory.
std::string sha256_bytes(std::string_view bytes);

/// The same digest of bytes that arrive in pieces (a download as it comes).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void agregar(std::string_view bytes);
  /// The digest of everything added; empty when the digest could not be made.
  std::string hex();

 private:
  void* ctx_ = nullptr;  // EVP_MD_CTX
  bool valido_ = false;
};

}  // namespace librerias::sgr
