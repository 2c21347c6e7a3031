#pragma once
// What the client tests share: a temporary folder with fresh certificates,
// the client's trust pointed at their authority, stand-in clouds on demand,
// and the client with an untyped payload.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "librerias/resultado.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/crudo.hpp"
#include "nube_local/servidor.hpp"
#include "sincronizador/cliente_ws.hpp"

namespace prueba {

/// The client with the real envelope readers and an untyped payload: gives
/// the `contenido` text exactly as the reply carried it.
inline Resultado<std::string> enviar(std::string_view base, std::string_view id,
                                     sincronizador::Encabezados encabezados = {},
                                     Resultado<std::string> cuerpo = std::string("{}"),
                                     std::uint64_t tiempo = 10) {
  return sincronizador::enviar_ws_con<std::string>(
      base, id, std::move(encabezados), std::move(cuerpo), tiempo,
      [](std::string_view t) -> Resultado<std::string> {
        auto v = sincronizador::leer_contenido_ws<modelo::ValorJson>(t);
        if (!v) return falla(std::move(v.error()));
        return std::move(v->texto);
      },
      sincronizador::leer_error_ws);
}

/// An endpoint id of the right form.
inline constexpr std::string_view ID = "Zq0aB1cD2eF3gH4iJ5kL6mN7oP8rS9tU";

class EntornoNube : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<unsigned> serie{0};
    carpeta_ = std::filesystem::temp_directory_path() /
               fmt::format("quovi-nube-{}-{}", ::getpid(), serie++);
    auto c = nube_local::crear_certificados(carpeta_ / "certs");
    ASSERT_TRUE(c) << c.error();
    certs_ = *c;
    ::setenv("QUOVI_CA_ARCHIVO", certs_.ca.c_str(), 1);
    ::unsetenv("QUOVI_HTTP_LOOPBACK");
  }

  void TearDown() override {
    ::unsetenv("QUOVI_CA_ARCHIVO");
    ::unsetenv("QUOVI_HTTP_LOOPBACK");
    std::error_code ec;
    std::filesystem::remove_all(carpeta_, ec);
  }

  /// A stand-in cloud over https on `direccion`, with the trusted certificate
  /// or the self-signed one.
  std::unique_ptr<nube_local::NubeLocal> nube(std::string direccion = "127.0.0.1",
                                              bool autofirmado = false) {
    auto n = std::make_unique<nube_local::NubeLocal>(nube_local::NubeLocal::Opciones{
        .direccion = std::move(direccion),
        .puerto = 0,
        .certificado = autofirmado ? certs_.autofirmado : certs_.servidor,
        .clave = autofirmado ? certs_.autofirmado_clave : certs_.servidor_clave});
    EXPECT_TRUE(n->activo()) << n->error_inicio();
    return n;
  }

  /// A plain-http stand-in (the test setting for loopback http is switched on).
  std::unique_ptr<nube_local::NubeLocal> nube_http() {
    ::setenv("QUOVI_HTTP_LOOPBACK", "1", 1);
    auto n = std::make_unique<nube_local::NubeLocal>(nube_local::NubeLocal::Opciones{});
    EXPECT_TRUE(n->activo()) << n->error_inicio();
    return n;
  }

  std::unique_ptr<nube_local::RespondedorCrudo> crudo(std::string respuesta) {
    ::setenv("QUOVI_HTTP_LOOPBACK", "1", 1);
    auto r = std::make_unique<nube_local::RespondedorCrudo>(std::move(respuesta));
    EXPECT_TRUE(r->activo()) << r->error_inicio();
    return r;
  }

  std::filesystem::path carpeta_;
  nube_local::Certificados certs_;
};

}  // namespace prueba
