#pragma once
// Test certificates made on the spot with OpenSSL: a certificate authority,
// a server certificate it signed for 127.0.0.1, 127.0.0.2 and localhost, and
// a self-signed certificate for the same names that nobody trusts. Nothing
// of this is ever committed; each run makes its own.
#include <filesystem>
#include <memory>
#include <string>

#include "librerias/resultado.hpp"
#include "nube_local/servidor.hpp"

namespace nube_local {

struct Certificados {
  std::filesystem::path ca;                 // PEM of the authority: what QUOVI_CA_ARCHIVO names
  std::filesystem::path servidor;           // PEM of the server certificate signed by the authority
  std::filesystem::path servidor_clave;     // its private key
  std::filesystem::path autofirmado;        // PEM of the self-signed certificate
  std::filesystem::path autofirmado_clave;  // its private key
};

/// Writes the five files into `carpeta` (created when missing).
Resultado<Certificados> crear_certificados(const std::filesystem::path& carpeta);

/// The stand-in serving HTTPS on `direccion` (port 0) under a fresh authority
/// written into `carpeta`, which this process then trusts: QUOVI_CA_ARCHIVO
/// names it and QUOVI_HTTP_LOOPBACK is cleared. Fails when the files cannot
/// be made or the server cannot listen.
Resultado<std::unique_ptr<NubeLocal>> nube_de_prueba(const std::filesystem::path& carpeta,
                                                     const std::string& direccion = "127.0.0.1");

}  // namespace nube_local
