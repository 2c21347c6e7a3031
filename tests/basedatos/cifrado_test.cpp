// The data-file cipher: the NIST AES-256-CBC vectors, PKCS#7 lengths and
// padding refusals, the fixed vector, and the two settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "basedatos/cifrado.hpp"

namespace cifrado_test {

namespace ci = basedatos::cifrado;

std::vector<unsigned char> de_hex(std::string_view h) {
  std::vector<unsigned char> v;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(static_cast<unsigned char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return v;
}
std::string bytes_de_hex(std::string_view h) {
  auto v = de_hex(h);
  return std::string(v.begin(), v.end());
}
std::string a_hex(std::string_view b) {
  static constexpr char d[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

/// Puts an environment variable for the test's lifetime.
class Ajuste {
 public:
  Ajuste(const char* nombre, const char* valor) : nombre_(nombre) { ::setenv(nombre, valor, 1); }
  ~Ajuste() { ::unsetenv(nombre_); }

 private:
  const char* nombre_;
};

// NIST SP 800-38A, F.2.5 / F.2.6 (CBC-AES256).
constexpr std::string_view NIST_CLAVE = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
constexpr std::string_view NIST_IV = "000102030405060708090a0b0c0d0e0f";
constexpr std::string_view NIST_CLARO =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
constexpr std::string_view NIST_CIFRADO =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

TEST(Cifrado, VectoresNist) {
  const auto clave = de_hex(NIST_CLAVE);
  const auto iv = de_hex(NIST_IV);
  auto c = ci::detalle::encriptar_con(clave, iv, bytes_de_hex(NIST_CLARO));
  ASSERT_TRUE(c) << c.error();
  ASSERT_EQ(c->size(), 80u);  // four blocks and a whole block of padding
  EXPECT_EQ(a_hex(c->substr(0, 64)), NIST_CIFRADO);
  auto d = ci::detalle::desencriptar_con(clave, iv, *c);
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(a_hex(*d), NIST_CLARO);

  // The first NIST block alone: its decipherment ends in 0x2a, no padding.
  auto uno = ci::detalle::desencriptar_con(clave, iv, bytes_de_hex(NIST_CIFRADO.substr(0, 32)));
  ASSERT_FALSE(uno);
  EXPECT_EQ(uno.error(), "Error 1129772");

  const std::vector<unsigned char> corta(31, 0);
  EXPECT_EQ(ci::detalle::encriptar_con(corta, iv, "x").error(),
            "Generacion de Cipher para Encriptación Fallida, InvalidKeyIvLength");
  EXPECT_EQ(ci::detalle::desencriptar_con(clave, std::vector<unsigned char>(15, 0), std::string(16, 'x')).error(),
            "Generación de Cipher para Desencriptación Fallida, InvalidKeyIvLength");
}

TEST(Cifrado, LargosYRelleno) {
  for (std::size_t n = 0; n <= 48; ++n) {
    std::string claro(n, '\0');
    for (std::size_t i = 0; i < n; ++i) claro[i] = static_cast<char>('a' + i % 26);
    auto c = ci::encriptar(claro);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->size(), 16 * (n / 16 + 1)) << n;
    auto d = ci::desencriptar(*c);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(*d, claro);
  }
  // The vector is fixed: the same plaintext gives the same ciphertext.
  EXPECT_EQ(*ci::encriptar("{\"a\":1}"), *ci::encriptar("{\"a\":1}"));

  for (std::size_t n : {0u, 1u, 15u, 17u, 31u}) {
    auto d = ci::desencriptar(std::string(n, 'x'));
    ASSERT_FALSE(d) << n;
    EXPECT_EQ(d.error(), "Error 1129772");
  }
}

TEST(Cifrado, RellenosRechazados) {
  // One block deciphers to exactly the block enciphered as the first block
  // of a longer text, so its last bytes can be chosen.
  const auto clave = de_hex(NIST_CLAVE);
  const auto iv = de_hex(NIST_IV);
  auto bloque = [&](std::string claro) {
    return ci::detalle::encriptar_con(clave, iv, claro)->substr(0, 16);
  };
  struct Caso {
    std::string ultimo;    // the block's last bytes
    int resto;             // bytes kept, or -1 when refused
  };
  const std::vector<Caso> casos = {
      {std::string(1, '\x01'), 15},
      {std::string(16, '\x10'), 0},
      {std::string(3, '\x03'), 13},
      {std::string(1, '\x00'), -1},
      {std::string(1, '\x11'), -1},
      {std::string(1, '\xff'), -1},
      {std::string("\x02\x03\x03", 3), -1},
      {std::string("\x04\x03\x03\x03", 4) + "", 13},
      {std::string("\x03\x02", 2), -1},
  };
  for (const Caso& c : casos) {
    std::string claro(16 - c.ultimo.size(), 'q');
    claro += c.ultimo;
    auto d = ci::detalle::desencriptar_con(clave, iv, bloque(claro));
    if (c.resto < 0) {
      ASSERT_FALSE(d) << a_hex(c.ultimo);
      EXPECT_EQ(d.error(), "Error 1129772");
    } else {
      ASSERT_TRUE(d) << a_hex(c.ultimo);
      EXPECT_EQ(*d, claro.substr(0, static_cast<std::size_t>(c.resto)));
    }
  }
  // An altered last block: refused, or (when its padding still looks valid)
  // different bytes that the JSON step refuses later.
  auto c = *ci::encriptar("{\"version\":10,\"configurado\":true}");
  c[c.size() - 1] = static_cast<char>(c[c.size() - 1] ^ 0x5a);
  auto d = ci::desencriptar(c);
  if (d) {
    EXPECT_NE(*d, "{\"version\":10,\"configurado\":true}");
  } else {
    EXPECT_EQ(d.error(), "Error 1129772");
  }
}

TEST(Cifrado, ClaveIncorporadaFija) {
  // Installed data files are written with the built-in key and vector: this
  // ciphertext must never change.
  EXPECT_EQ(a_hex(*ci::encriptar("{\"version\":10}")), "6350349d3ac7be29e9b4c4b2b7ac3e2c");
}

TEST(Cifrado, AjustesDeClaveYVector) {
  const std::string claro = "{\"dob\":\"2025-03-10\"}";
  const std::string con_incorporada = *ci::encriptar(claro);
  {
    Ajuste clave("QUOVI_CLAVE_DATOS", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    Ajuste iv("QUOVI_IV_DATOS", "000102030405060708090A0B0C0D0E0F");
    auto c = ci::encriptar(claro);
    ASSERT_TRUE(c) << c.error();
    EXPECT_NE(*c, con_incorporada);
    EXPECT_EQ(*c, *ci::detalle::encriptar_con(de_hex(NIST_CLAVE), de_hex(NIST_IV), claro));
    EXPECT_EQ(*ci::desencriptar(*c), claro);
    auto ajeno = ci::desencriptar(con_incorporada);
    if (ajeno) {
      EXPECT_NE(*ajeno, claro);
    }
  }
  for (const char* mala : {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff",
                           "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4a0",
                           "g03deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"}) {
    Ajuste clave("QUOVI_CLAVE_DATOS", mala);
    EXPECT_EQ(ci::encriptar(claro).error(), "Generacion de Cipher para Encriptación Fallida, InvalidKeyIvLength");
    EXPECT_EQ(ci::desencriptar(con_incorporada).error(),
              "Generación de Cipher para Desencriptación Fallida, InvalidKeyIvLength");
  }
  for (const char* mala : {"000102030405060708090a0b0c0d0e0", "000102030405060708090a0b0c0d0e0f00",
                           "00010203040506070809 a0b0c0d0e0f"}) {
    Ajuste iv("QUOVI_IV_DATOS", mala);
    EXPECT_EQ(ci::encriptar(claro).error(), "Generacion de Cipher para Encriptación Fallida, InvalidKeyIvLength");
    EXPECT_EQ(ci::desencriptar(con_incorporada).error(),
              "Generación de Cipher para Desencriptación Fallida, InvalidKeyIvLength");
  }
}

}  // namespace
