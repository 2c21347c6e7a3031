#pragma once
// The cipher of the data files: AES-256 in CBC mode with PKCS#7 padding
// (OpenSSL EVP), under one key and one initialisation vector for every file.
// A file holds the ciphertext alone: no header, no stored vector, no tag; n
// plaintext bytes give 16 × (⌊n / 16⌋ + 1) bytes.
//
// Key and vector are the settings QUOVI_CLAVE_DATOS (64 hexadecimal digits)
// and QUOVI_IV_DATOS (32 hexadecimal digits), read on every call; unset, they
// are the built-in pair with which this system's data files are written. A
// setting of any other length or with a non-hexadecimal digit makes both
// operations fail with the key-length texts; there is no fall-back. Neither
// value is ever logged, shown or stored in a file.
//
// The cipher carries no integrity check: a damaged or foreign file shows only
// in its padding ("Error 1129772") or later in its JSON.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"

namespace basedatos::cifrado {

/// The deciphering failure of a damaged or foreign file (or a wrong key).
inline constexpr std::string_view kFallaDatos = "Error 1129772";

/// The ciphertext of `bytes` under the data-store key and vector, or
/// "Generacion de Cipher para Encriptación Fallida, InvalidKeyIvLength".
Resultado<std::string> encriptar(std::string bytes);

/// The plaintext, or "Generación de Cipher para Desencriptación Fallida,
/// InvalidKeyIvLength", or "Error 1129772" for a length that is not a
/// positive multiple of 16 or an invalid padding.
Resultado<std::string> desencriptar(std::string bytes);

/// Deciphers many small pieces (the frames of the index journal) under the
/// data-store key and vector: the settings are read and the key schedule is
/// built once, each piece only resets the vector.
class Descifrador {
 public:
  Descifrador();
  ~Descifrador();
  Descifrador(const Descifrador&) = delete;
  Descifrador& operator=(const Descifrador&) = delete;
  /// False when the settings are not well formed (every piece then fails).
  bool listo() const;
  /// The plaintext of one ciphertext into `destino` (its capacity is reused);
  /// false for the cases `desencriptar` answers with "Error 1129772".
  bool descifrar(std::string_view bytes, std::string& destino);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace detalle {
/// The same operations under an explicit key (32 bytes) and vector (16);
/// other lengths give the key-length texts.
Resultado<std::string> encriptar_con(std::span<const unsigned char> clave, std::span<const unsigned char> iv,
                                     std::string_view bytes);
Resultado<std::string> desencriptar_con(std::span<const unsigned char> clave, std::span<const unsigned char> iv,
                                        std::string_view bytes);
}  // namespace detalle

}  // namespace basedatos::cifrado
