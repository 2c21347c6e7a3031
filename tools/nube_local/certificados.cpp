/*
 * Generates keys and X.509 certificates in memory, writes them as PEM files and starts an HTTPS
 * server with them. The authority is made first because its key and name sign the server
 * certificate; a further certificate signs itself. Every step returns a result, and the first
 * failure ends the run with its text. Keys and certificates are owned by smart pointers, so early
 * returns release them.
 */
#include "nube_local/certificados.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace nube_local {

namespace {

using Clave = std::unique_ptr<EVP_PKEY, decltype(&::EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&::X509_free)>;

std::string error_ssl(const char* que) {
  char buf[256] = {};
  ::ERR_error_string_n(::ERR_get_error(), buf, sizeof buf);
  return fmt::format("Certificados: {}: {}", que, buf);
}

Resultado<Clave> nueva_clave() {
  Clave k(::EVP_EC_gen("P-256"), &::EVP_PKEY_free);
  if (!k) return falla(error_ssl("clave"));
  return k;
}

// The context names both certificates because hash is computed from the subject's public key and
// keyid comes from the issuer. X509_add_ext stores a copy, so the extension built here is freed
// whether or not it was added.
bool extension(X509* cert, X509* emisor, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, emisor, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = ::X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
  if (ext == nullptr) return false;
  const bool ok = ::X509_add_ext(cert, ext, -1) == 1;
  ::X509_EXTENSION_free(ext);
  return ok;
}

/// A certificate for `nombre` with `clave`, signed by `emisor` with
/// `clave_emisor` (or by itself when `emisor` is null).
Resultado<Cert> nuevo_certificado(const char* nombre, EVP_PKEY* clave, bool autoridad, X509* emisor,
                                  EVP_PKEY* clave_emisor) {
  // Version value 2 stands for X.509 v3, which extensions need. Validity runs from an hour ago,
  // leaving room for a clock slightly behind, to seven days ahead.
  Cert c(::X509_new(), &::X509_free);
  if (!c) return falla(error_ssl("certificado"));
  ::X509_set_version(c.get(), 2);
  unsigned char serie[16];
  ::RAND_bytes(serie, sizeof serie);
  // Clearing the top bit, 0xFF to 0x7F for example, keeps the serial within 127 bits; DER would
  // otherwise need a 17th byte to mark it positive.
  serie[0] &= 0x7F;
  BIGNUM* bn = ::BN_bin2bn(serie, sizeof serie, nullptr);
  ::BN_to_ASN1_INTEGER(bn, ::X509_get_serialNumber(c.get()));
  ::BN_free(bn);
  ::X509_gmtime_adj(::X509_getm_notBefore(c.get()), -3600);
  ::X509_gmtime_adj(::X509_getm_notAfter(c.get()), 7L * 24 * 3600);
  ::X509_set_pubkey(c.get(), clave);
  // The name belongs to the certificate and is not freed here. It must be filled before the issuer
  // is set, since a self-signed certificate copies its own subject there.
  X509_NAME* sujeto = ::X509_get_subject_name(c.get());
  ::X509_NAME_add_entry_by_txt(sujeto, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quovi nube local"), -1, -1, 0);
  ::X509_NAME_add_entry_by_txt(sujeto, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(nombre), -1, -1, 0);
  X509* firmante = emisor != nullptr ? emisor : c.get();
  ::X509_set_issuer_name(c.get(), ::X509_get_subject_name(firmante));
  bool ok = extension(c.get(), firmante, NID_subject_key_identifier, "hash");
  // The word always makes this fail if the issuer has no key identifier; an authority made here
  // received one from the line above.
  if (emisor != nullptr) ok = ok && extension(c.get(), firmante, NID_authority_key_identifier, "keyid:always");
  if (autoridad) {
    ok = ok && extension(c.get(), firmante, NID_basic_constraints, "critical,CA:TRUE");
    ok = ok && extension(c.get(), firmante, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && extension(c.get(), firmante, NID_basic_constraints, "critical,CA:FALSE");
    ok = ok && extension(c.get(), firmante, NID_key_usage, "critical,digitalSignature");
    ok = ok && extension(c.get(), firmante, NID_ext_key_usage, "serverAuth");
    // Clients check the host they dial against these names, so an address not listed here fails
    // verification.
    ok = ok && extension(c.get(), firmante, NID_subject_alt_name,
                         "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost");
  }
  if (!ok) return falla(error_ssl("extensiones"));
  // Signing comes last because the signature covers the fields and extensions set above. X509_sign
  // returns the signature's size, with 0 for failure.
  if (::X509_sign(c.get(), clave_emisor != nullptr ? clave_emisor : clave, ::EVP_sha256()) == 0)
    return falla(error_ssl("firma"));
  return c;
}

Resultado<void> escribir(const std::filesystem::path& ruta, X509* cert, EVP_PKEY* clave) {
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (f == nullptr) return falla(fmt::format("Certificados: no se pudo crear {}", ruta.string()));
  ::chmod(ruta.c_str(), 0600);
  // A non-null cert decides what is written; otherwise the key goes out unencrypted, as no cipher
  // or passphrase is given.
  const bool ok = cert != nullptr ? ::PEM_write_X509(f, cert) == 1
                                  : ::PEM_write_PrivateKey(f, clave, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Closed even after a failed write. The result counts because buffered bytes may only be flushed
  // here.
  const bool cerrado = std::fclose(f) == 0;
  if (!ok || !cerrado) return falla(fmt::format("Certificados: no se pudo escribir {}", ruta.string()));
  return {};
}

}  // namespace

Resultado<Certificados> crear_certificados(const std::filesystem::path& carpeta) {
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec) return falla(fmt::format("Certificados: no se pudo crear {}: {}", carpeta.string(), ec.message()));
  Certificados r{carpeta / "ca.pem", carpeta / "servidor.pem", carpeta / "servidor.key",
                 carpeta / "autofirmado.pem", carpeta / "autofirmado.key"};

  auto clave_ca = nueva_clave();
  if (!clave_ca) return falla(clave_ca.error());
  auto ca = nuevo_certificado("Autoridad de pruebas", clave_ca->get(), true, nullptr, nullptr);
  if (!ca) return falla(ca.error());

  auto clave_srv = nueva_clave();
  if (!clave_srv) return falla(clave_srv.error());
  auto srv = nuevo_certificado("127.0.0.1", clave_srv->get(), false, ca->get(), clave_ca->get());
  if (!srv) return falla(srv.error());

  auto clave_auto = nueva_clave();
  if (!clave_auto) return falla(clave_auto.error());
  auto propio = nuevo_certificado("127.0.0.1", clave_auto->get(), false, nullptr, nullptr);
  if (!propio) return falla(propio.error());

  // All five writes run while the list is built, before the loop looks at the first result, so one
  // failure does not stop the others.
  for (auto paso : {escribir(r.ca, ca->get(), nullptr), escribir(r.servidor, srv->get(), nullptr),
                    escribir(r.servidor_clave, nullptr, clave_srv->get()),
                    escribir(r.autofirmado, propio->get(), nullptr),
                    escribir(r.autofirmado_clave, nullptr, clave_auto->get())})
    if (!paso) return falla(paso.error());
  return r;
}

Resultado<std::unique_ptr<NubeLocal>> nube_de_prueba(const std::filesystem::path& carpeta,
                                                     const std::string& direccion) {
  // The environment is changed only once the files exist, and stays changed if the server then
  // fails to start. setenv must not run while other threads read the environment.
  auto c = crear_certificados(carpeta);
  if (!c) return std::unexpected(c.error());
  ::setenv("QUOVI_CA_ARCHIVO", c->ca.c_str(), 1);
  ::unsetenv("QUOVI_HTTP_LOOPBACK");
  auto nube = std::make_unique<NubeLocal>(
      NubeLocal::Opciones{.direccion = direccion, .puerto = 0, .certificado = c->servidor, .clave = c->servidor_clave});
  if (!nube->activo()) return std::unexpected(nube->error_inicio());
  return nube;
}

}  // namespace nube_local
