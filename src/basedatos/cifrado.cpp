/*
 * Encrypts and decrypts whole byte strings through OpenSSL, adding and checking the padding by
 * hand while OpenSSL's own padding is switched off. The one-shot functions read the settings into
 * self-wiping buffers, then hand them to the explicit-key functions in `detalle`, which share the
 * single pass `cbc`. `Descifrador` instead keeps a prepared context between calls and repeats the
 * same padding checks on a buffer supplied by the caller. Failures come back as fixed texts or
 * false, without OpenSSL's own error detail.
 */
#include "basedatos/cifrado.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "librerias/ajustes.hpp"

namespace basedatos::cifrado {

namespace {

// The built-in key and vector of the data files. Chosen once for this
// system; changing them makes every installed data file unreadable.
constexpr std::string_view CLAVE_PREDETERMINADA = "9082f970791243132cacb2d2428c305ef2f586d4cdd7f37ba3a12e0efcc39d52";
constexpr std::string_view IV_PREDETERMINADO = "dc0830fe13d95e5c809d2fb9b1a56e42";

constexpr std::string_view FALLA_ENCRIPTAR = "Generacion de Cipher para Encriptación Fallida, InvalidKeyIvLength";
constexpr std::string_view FALLA_DESENCRIPTAR =
    "Generación de Cipher para Desencriptación Fallida, InvalidKeyIvLength";
constexpr std::string_view FALLA_DATOS = "Error 1129772";
constexpr std::size_t BLOQUE = 16;

/// Key material that is wiped when it goes out of scope.
template <std::size_t N>
struct Secreto {
  std::array<unsigned char, N> bytes{};
  Secreto() = default;
  // Copying is disabled so that key bytes are not duplicated by accident; each instance wipes its
  // own array.
  Secreto(const Secreto&) = delete;
  Secreto& operator=(const Secreto&) = delete;
  ~Secreto() { ::OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Returns 0 to 15, or -1 for a character that is not a hexadecimal digit; both letter cases are
// accepted.
int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Decodes exactly 2 × N hexadecimal digits into `destino`.
template <std::size_t N>
bool decodificar(const std::string& texto, Secreto<N>& destino) {
  // Checking the length first keeps both indexes below inside the text. On a bad digit the bytes
  // decoded so far stay in `destino`, so its content counts only when the result is true.
  if (texto.size() != 2 * N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    const int alto = valor_hex(texto[2 * i]);
    const int bajo = valor_hex(texto[2 * i + 1]);
    if (alto < 0 || bajo < 0) return false;
    // The high digit comes first: "9f" gives 9 * 16 + 15 = 159.
    destino.bytes[i] = static_cast<unsigned char>(alto * 16 + bajo);
  }
  return true;
}

/// Reads both settings; false when either is not well formed.
bool leer_ajustes(Secreto<32>& clave, Secreto<16>& iv) {
  std::string texto_clave = librerias::ajustes::texto("QUOVI_CLAVE_DATOS", CLAVE_PREDETERMINADA);
  std::string texto_iv = librerias::ajustes::texto("QUOVI_IV_DATOS", IV_PREDETERMINADO);
  // The result is kept in a variable rather than returned here, so both setting texts are wiped
  // whether or not they decode.
  const bool bien = decodificar(texto_clave, clave) && decodificar(texto_iv, iv);
  ::OPENSSL_cleanse(texto_clave.data(), texto_clave.size());
  ::OPENSSL_cleanse(texto_iv.data(), texto_iv.size());
  return bien;
}

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&::EVP_CIPHER_CTX_free)>;

/// One CBC pass without padding over whole blocks.
std::optional<std::string> cbc(bool cifrar, std::span<const unsigned char> clave, std::span<const unsigned char> iv,
                               std::string_view datos) {
  // The smart pointer frees the context on every return below, including the failures.
  Contexto ctx(::EVP_CIPHER_CTX_new(), &::EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  if (::EVP_CipherInit_ex(ctx.get(), ::EVP_aes_256_cbc(), nullptr, clave.data(), iv.data(), cifrar ? 1 : 0) != 1)
    return std::nullopt;
  ::EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // One spare block is allowed because an update may write up to a block more than its input; the
  // real length is set at the end.
  std::string salida(datos.size() + BLOQUE, '\0');
  int n = 0;
  int fin = 0;
  auto* destino = reinterpret_cast<unsigned char*>(salida.data());
  if (::EVP_CipherUpdate(ctx.get(), destino, &n, reinterpret_cast<const unsigned char*>(datos.data()),
                         static_cast<int>(datos.size())) != 1)
    return std::nullopt;
  // With padding off this adds no bytes, but it fails if the input was not a whole number of
  // blocks.
  if (::EVP_CipherFinal_ex(ctx.get(), destino + n, &fin) != 1) return std::nullopt;
  salida.resize(static_cast<std::size_t>(n + fin));
  return salida;
}

}  // namespace

namespace detalle {

Resultado<std::string> encriptar_con(std::span<const unsigned char> clave, std::span<const unsigned char> iv,
                                     std::string_view bytes) {
  if (clave.size() != 32 || iv.size() != BLOQUE) return falla(std::string(FALLA_ENCRIPTAR));
  // Between 1 and 16, never 0: 20 bytes get 16 - 4 = 12 more, and 16 bytes get a full block of 16.
  // The reader can therefore count on finding padding.
  const std::size_t relleno = BLOQUE - bytes.size() % BLOQUE;
  std::string claro;
  // Reserving the final length keeps both appends in one buffer; a reallocation would leave a
  // plaintext copy that the wipe below does not reach.
  claro.reserve(bytes.size() + relleno);
  claro.append(bytes);
  claro.append(relleno, static_cast<char>(relleno));
  auto r = cbc(true, clave, iv, claro);
  ::OPENSSL_cleanse(claro.data(), claro.size());
  if (!r) return falla(std::string(FALLA_ENCRIPTAR));
  return std::move(*r);
}

Resultado<std::string> desencriptar_con(std::span<const unsigned char> clave, std::span<const unsigned char> iv,
                                        std::string_view bytes) {
  if (clave.size() != 32 || iv.size() != BLOQUE) return falla(std::string(FALLA_DESENCRIPTAR));
  if (bytes.empty() || bytes.size() % BLOQUE != 0) return falla(std::string(FALLA_DATOS));
  auto r = cbc(false, clave, iv, bytes);
  if (!r || r->empty()) return falla(std::string(FALLA_DATOS));
  std::string& claro = *r;
  // The cast matters where `char` is signed: a byte of 128 or more would otherwise turn negative.
  const auto p = static_cast<unsigned char>(claro.back());
  if (p == 0 || p > BLOQUE || p > claro.size()) return falla(std::string(FALLA_DATOS));
  // Each padding byte must repeat the count. For 32 bytes ending in 12, positions 20 to 31 are
  // compared and 20 bytes of plaintext remain.
  for (std::size_t i = claro.size() - p; i < claro.size(); ++i)
    if (static_cast<unsigned char>(claro[i]) != p) return falla(std::string(FALLA_DATOS));
  claro.resize(claro.size() - p);
  return std::move(claro);
}

}  // namespace detalle

// A null `ctx` marks a decipherer that is not ready. The destructor needs no test for it, since
// OpenSSL accepts null when freeing a context.
struct Descifrador::Impl {
  std::array<unsigned char, 16> iv{};
  EVP_CIPHER_CTX* ctx = nullptr;
  ~Impl() {
    ::OPENSSL_cleanse(iv.data(), iv.size());
    ::EVP_CIPHER_CTX_free(ctx);  // wipes the key schedule
  }
};

// Does not throw for bad settings or an OpenSSL failure: each early return leaves `impl_->ctx`
// null, which `listo` reports and `descifrar` checks.
Descifrador::Descifrador() : impl_(std::make_unique<Impl>()) {
  Secreto<32> clave;
  Secreto<16> iv;
  if (!leer_ajustes(clave, iv)) return;
  impl_->iv = iv.bytes;
  EVP_CIPHER_CTX* ctx = ::EVP_CIPHER_CTX_new();
  if (!ctx) return;
  if (::EVP_DecryptInit_ex(ctx, ::EVP_aes_256_cbc(), nullptr, clave.bytes.data(), iv.bytes.data()) != 1) {
    ::EVP_CIPHER_CTX_free(ctx);
    return;
  }
  ::EVP_CIPHER_CTX_set_padding(ctx, 0);
  // Handed over last, so `Impl` only owns a context that is fully set up; the failure branch above
  // frees its own.
  impl_->ctx = ctx;
}

// Defined here because destroying the `unique_ptr` needs the complete `Impl`.
Descifrador::~Descifrador() = default;

bool Descifrador::listo() const { return impl_->ctx != nullptr; }

// Changes the shared context, so calls on one object must not overlap. Restarting from the vector
// makes each piece independent of the one before. `bytes` must not view `destino`, which is
// resized before the input is read, and after a false result `destino` may hold leftover data.
bool Descifrador::descifrar(std::string_view bytes, std::string& destino) {
  if (!impl_->ctx || bytes.empty() || bytes.size() % BLOQUE != 0) return false;
  // Only the vector is set again: the key schedule stays.
  if (::EVP_DecryptInit_ex(impl_->ctx, nullptr, nullptr, nullptr, impl_->iv.data()) != 1) return false;
  ::EVP_CIPHER_CTX_set_padding(impl_->ctx, 0);
  destino.resize(bytes.size() + BLOQUE);
  auto* d = reinterpret_cast<unsigned char*>(destino.data());
  int n = 0, fin = 0;
  if (::EVP_DecryptUpdate(impl_->ctx, d, &n, reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size())) != 1 ||
      ::EVP_DecryptFinal_ex(impl_->ctx, d + n, &fin) != 1)
    return false;
  destino.resize(static_cast<std::size_t>(n + fin));
  if (destino.empty()) return false;
  const auto p = static_cast<unsigned char>(destino.back());
  if (p == 0 || p > BLOQUE || p > destino.size()) return false;
  for (std::size_t i = destino.size() - p; i < destino.size(); ++i)
    if (static_cast<unsigned char>(destino[i]) != p) return false;
  // Shrinking keeps the capacity, which the next piece can use again.
  destino.resize(destino.size() - p);
  return true;
}

Resultado<std::string> encriptar(std::string bytes) {
  Secreto<32> clave;
  Secreto<16> iv;
  if (!leer_ajustes(clave, iv)) return falla(std::string(FALLA_ENCRIPTAR));
  return detalle::encriptar_con(clave.bytes, iv.bytes, bytes);
}

Resultado<std::string> desencriptar(std::string bytes) {
  Secreto<32> clave;
  Secreto<16> iv;
  if (!leer_ajustes(clave, iv)) return falla(std::string(FALLA_DESENCRIPTAR));
  return detalle::desencriptar_con(clave.bytes, iv.bytes, bytes);
}

}  // namespace basedatos::cifrado
