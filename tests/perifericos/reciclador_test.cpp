// The cash recycler client against its stand-in on 127.0.0.1 over HTTPS:
// the exact queries, the conversation's states and texts, cancelling,
// retries, trust, hosts and what errors never hold.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "perifericos/reciclador.hpp"
#include "reciclador_local/reciclador_local.hpp"
#include "sistema/prueba.hpp"

namespace reciclador_test {

namespace fs = std::filesystem;
namespace rc = perifericos::reciclador;
using reciclador_local::RecicladorLocal;

librerias::Decimal D(std::string_view t) { return librerias::Decimal::desde_texto(t).value(); }

/// libcurl's pin of a certificate's public key: "sha256//" and base64.
std::string pin_de(const fs::path& pem) {
  FILE* f = std::fopen(pem.c_str(), "r");
  X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  unsigned char* der = nullptr;
  // With der null, i2d_PUBKEY allocates the buffer itself, hence the OPENSSL_free below. It
  // encodes the whole public key structure, algorithm included, which is what libcurl hashes for a
  // pin.
  const int n = i2d_PUBKEY(X509_get0_pubkey(x), &der);
  unsigned char h[SHA256_DIGEST_LENGTH];
  SHA256(der, static_cast<std::size_t>(n), h);
  OPENSSL_free(der);
  X509_free(x);
  // The 32 bytes of the hash become 44 base64 characters and a final NUL, which fit in 64.
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, h, SHA256_DIGEST_LENGTH);
  return "sha256//" + std::string(reinterpret_cast<char*>(b64));
}

struct Reciclador : ::testing::Test {
  Reciclador() : p(sistema::prueba::contexto_de_prueba()) {
    // The process id and this counter give each fixture its own folder, so tests running side by
    // side do not delete each other's certificates.
    static std::atomic<unsigned> serie{0};
    carpeta = fs::temp_directory_path() / fmt::format("quovi-reciclador-{}-{}", ::getpid(), serie++);
    auto c = nube_local::crear_certificados(carpeta);
    EXPECT_TRUE(c) << c.error();
    certs = *c;
    // These values come back in the expectations: the 3 as posid in startOperation, the currency
    // at the end of the progress texts.
    p.ctx.pandora->bloquear()->id_disp = 3;
    p.ctx.sistema.identidad->bloquear()->moneda = "MXN";
    op.clave = "1234";
    op.archivo_ca = certs.ca.string();
    // Port 0 lets the system choose a free port; tests must therefore take the address from
    // host().
    maquina = std::make_unique<RecicladorLocal>(RecicladorLocal::Opciones{"127.0.0.1", 0, certs.servidor, certs.servidor_clave});
    EXPECT_TRUE(maquina->activo()) << maquina->error_inicio();
  }
  ~Reciclador() override {
    // The machine goes first, while the certificate files it was given still exist.
    maquina.reset();
    std::error_code ec;
    fs::remove_all(carpeta, ec);
  }
  Resultado<std::string> cobrar(std::string_view monto = "150.50") {
    return rc::cobrar(p.ctx, op, maquina->host(), D(monto), estado, cancelar);
  }
  void estados(std::vector<std::string> e) {
    auto g = maquina->bloquear();
    maquina->guion().estados = std::move(e);
  }

  sistema::prueba::Prueba p;
  fs::path carpeta;
  nube_local::Certificados certs;
  rc::Opciones op;
  std::unique_ptr<RecicladorLocal> maquina;
  sistema::Compartido<std::string> estado{std::string()};
  sistema::Compartido<bool> cancelar{false};
};

TEST_F(Reciclador, ConsultasExactas) {
  // F on the first poll ends the charge at once, so the log holds exactly four calls.
  estados({RecicladorLocal::estado("15050", "F", "15050")});
  auto r = cobrar("150.50");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "4711");
  const std::string base = "/Cashdro3WS/index.php?name=quovi&password=1234&operation=";
  EXPECT_EQ(maquina->consultas(),
            (std::vector<std::string>{
                base + "doTest",
                base + "startOperation&type=4&posid=3&posuser=Quovi&parameters=%7B%22amount%22%3A%2215050%22%7D",
                base + "acknowledgeOperationId&operationId=4711", base + "askOperation&operationId=4711"}));
}

TEST_F(Reciclador, ImportesPorCienAlPar) {
  for (auto [monto, centimos] : {std::pair{"150.50", "15050"}, {"10", "1000"}, {"150.505", "15050"},
                                 {"150.515", "15052"}, {"0.01", "1"}}) {
    auto c = rc::centesimos(D(monto));
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, centimos) << monto;
  }
}

TEST_F(Reciclador, UsuarioYClaveCodificados) {
  // A raw & would split the query and a raw # would cut it off. A space must be %20, ñ is two
  // UTF-8 bytes and so two escapes, and ~._- stay as they are.
  for (auto [clave, codificada] : {std::pair{"a&b", "a%26b"}, {"#1", "%231"}, {"1+1", "1%2B1"}, {"50%", "50%25"},
                                   {"dos palabras", "dos%20palabras"}, {"ñ~._-", "%C3%B1~._-"}}) {
    op.clave = clave;
    op.usuario = "caja 1";
    auto r = rc::solicitar(op, maquina->host(), "doTest", {});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(maquina->consultas().back(),
              fmt::format("/Cashdro3WS/index.php?name=caja%201&password={}&operation=doTest", codificada));
    EXPECT_EQ(RecicladorLocal::parametro(maquina->consultas().back(), "password"), std::optional<std::string>(clave));
  }
}

TEST_F(Reciclador, ProgresoMientrasSeInsertaYLuegoTermina) {
  struct Caso {
    const char* dentro;
    std::string texto;
  } casos[] = {{"10000", "Inserte:      50.50 MXN"}, {"20000", "Cambio:      49.50 MXN"}, {"15050", "Cambio:      -- MXN"}};
  for (const auto& c : casos) {
    estados({RecicladorLocal::estado("15050", "E", c.dentro), RecicladorLocal::estado("15050", "F", "15050")});
    auto g = maquina->bloquear();
    g.unlock();
    // Pending is total less inserted, in units: (15050 - 10000) / 100 = 50.50 is still to insert,
    // (15050 - 20000) / 100 = -49.50 is shown as change without its sign, and zero shows dashes.
    auto pend = D("15050").restar(D(c.dentro)).value().dividir(D("100")).value();
    EXPECT_EQ(rc::texto_progreso(p.ctx, pend), c.texto);
  }
  estados({RecicladorLocal::estado("15050", "E", "10000"), RecicladorLocal::estado("15050", "E", "12000"),
           RecicladorLocal::estado("15050", "F", "15050")});
  auto r = cobrar();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "4711");
  // The text left is that of the second poll, (15050 - 12000) / 100 = 30.50; the final F does not
  // overwrite it.
  EXPECT_EQ(estado.copia(), "Inserte:      30.50 MXN");
  auto ops = maquina->operaciones();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "askOperation"), 3);
}

TEST_F(Reciclador, UnEstadoDesconocidoOQuietoTerminaConElId) {
  // An unknown letter ends the operation.
  estados({RecicladorLocal::estado("15050", "E", "10000"), RecicladorLocal::estado("15050", "X", "10000"),
           RecicladorLocal::estado("15050", "F", "15050")});
  // The F scripted after X is not reached, and the error carries the operation id so that the
  // charge can be looked up on the machine.
  auto r = cobrar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sin status (X) (operación 4711)");
  // A status that does not change for 120 s ends it; each change counts anew.
  op.sondeo = std::chrono::seconds(50);
  // The change seen at 100 s restarts the count: at 200 s only 100 s have passed, at 250 s it is
  // 150 s. Counting from the start would already end it at the fourth poll, at 150 s.
  estados({RecicladorLocal::estado("15050", "E", "10000"), RecicladorLocal::estado("15050", "E", "10000"),
           RecicladorLocal::estado("15050", "E", "12000")});
  // The log also holds the first charge, so the polls of the second are counted from this
  // position.
  auto antes = maquina->operaciones().size();
  r = cobrar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "El reciclador no cambió de estado en 120 s (estado E) (operación 4711)");
  auto ops = maquina->operaciones();
  // Polls at 0, 50, 100 s (the change), then 150, 200 and 250 s: 120 s unchanged at the sixth.
  EXPECT_EQ(std::count(ops.begin() + static_cast<std::ptrdiff_t>(antes), ops.end(), "askOperation"), 6);
  // The client gives up without sending finishOperation.
  EXPECT_EQ(ops.back(), "askOperation");
}

TEST_F(Reciclador, FallasDeLaMaquina) {
  struct Caso {
    const char* nombre;
    std::function<void(RecicladorLocal::Guion&)> guion;
    std::string error;
  } casos[] = {
      {"I", [](auto& g) { g.estados = {RecicladorLocal::estado("1", "I", "0")}; }, "Operación no existente"},
      {"Q", [](auto& g) { g.estados = {RecicladorLocal::estado("1", "Q", "0")}; },
       "Existe otra operación en curso, espere a que finalice"},
      {"code 0", [](auto& g) { g.cuerpos["startOperation"] = RecicladorLocal::respuesta(0, "Sin papel"); }, "Sin papel"},
      {"code 0 sin texto", [](auto& g) { g.cuerpos["doTest"] = R"({"code":2,"data":5})"; }, ""},
      {"data no cadena", [](auto& g) { g.cuerpos["doTest"] = R"({"code":1,"data":5})"; }, "Data no es una cadena"},
      {"status malo", [](auto& g) { g.estados = {R"({"operation":{"total":"1"}})"}; }, "Error en el json de status: "},
  };
  // The exact comparison also fixes that these errors carry no operation id. A code other than 1
  // yields the data as the message, or an empty message when the data is not a string.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    {
      auto g = maquina->bloquear();
      // Clears the previous case; a doTest body left over would stop the charge before
      // startOperation.
      maquina->guion() = {};
      c.guion(maquina->guion());
    }
    auto r = cobrar();
    ASSERT_FALSE(r);
    // Only the prefix is compared, since the rest is detail about the JSON.
    if (std::string_view(c.nombre) == "status malo") EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    else EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(Reciclador, CancelarEnCualquierEstadoAntesDelFin) {
  estados({RecicladorLocal::estado("15050", "E", "10000")});
  // The flag is set before the charge begins, yet the operation is still started and then closed
  // with finishOperation, type=2.
  cancelar.poner(true);
  auto r = cobrar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Operación cancelada");
  EXPECT_EQ(maquina->consultas().back(),
            "/Cashdro3WS/index.php?name=quovi&password=1234&operation=finishOperation&operationId=4711&type=2");

  // All inserted, the machine not yet done: the cancel is still honoured.
  estados({RecicladorLocal::estado("15050", "E", "15050"), RecicladorLocal::estado("15050", "F", "15050")});
  // cancelar is still true from the first half.
  auto s = cobrar();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Operación cancelada");
  auto ops = maquina->operaciones();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "finishOperation"), 2);
}

TEST_F(Reciclador, LasLlamadasTrasElInicioCortadasNombranLaOperacion) {
  estados({RecicladorLocal::estado("15050", "E", "10000")});
  struct Caso {
    const char* operacion;
    bool cancelar;
  };
  for (const Caso& c : {Caso{"acknowledgeOperationId", false}, Caso{"finishOperation", true}}) {
    SCOPED_TRACE(c.operacion);
    {
      auto g = maquina->bloquear();
      // One cut is enough to fail, so these calls are not retried: a second attempt would get
      // through and the last logged call or the error would differ.
      maquina->guion().cortes[c.operacion] = 1;
    }
    // finishOperation is sent only when a cancel is asked for, so that case needs the flag.
    cancelar.poner(c.cancelar);
    auto r = cobrar();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Reciclador: ")) << r.error();
    EXPECT_TRUE(r.error().ends_with(" (operación 4711)")) << r.error();
    EXPECT_EQ(maquina->operaciones().back(), c.operacion);
  }
}

TEST_F(Reciclador, UnSondeoCortadoSeReintentaLuegoDaElId) {
  estados({RecicladorLocal::estado("15050", "F", "15050")});
  {
    auto g = maquina->bloquear();
    maquina->guion().cortes["askOperation"] = 2;
  }
  auto r = cobrar();
  ASSERT_TRUE(r) << r.error();
  {
    auto g = maquina->bloquear();
    maquina->guion().cortes["askOperation"] = 4;
  }
  auto s = cobrar();
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().ends_with(" (operación 4711)")) << s.error();
  auto ops = maquina->operaciones();
  // With two cuts the third attempt answers, which makes 3 polls. With four cuts the fourth
  // attempt is the last one, which makes 4.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "askOperation"), 3 + 4);
}

TEST_F(Reciclador, ConfianzaSistemaCaOPin) {
  estados({RecicladorLocal::estado("1", "F", "1")});
  op.archivo_ca.clear();
  auto r = rc::solicitar(op, maquina->host(), "doTest", {});
  EXPECT_FALSE(r) << "the system's roots do not know the stand-in's authority";
  op.archivo_ca = certs.ca.string();
  EXPECT_TRUE(rc::solicitar(op, maquina->host(), "doTest", {}));

  RecicladorLocal propio({"127.0.0.1", 0, certs.autofirmado, certs.autofirmado_clave});
  ASSERT_TRUE(propio.activo());
  EXPECT_FALSE(rc::solicitar(op, propio.host(), "doTest", {})) << "a self-signed certificate is refused";
  // The pin alone must be enough: no authority file is given and the certificate is self-signed.
  op.archivo_ca.clear();
  op.pin = pin_de(certs.autofirmado);
  auto s = rc::solicitar(op, propio.host(), "doTest", {});
  EXPECT_TRUE(s) << s.error();
  op.pin = pin_de(certs.servidor);
  EXPECT_FALSE(rc::solicitar(op, propio.host(), "doTest", {})) << "another key";
}

TEST_F(Reciclador, HostsMalosNoEnvianNada) {
  // The host becomes part of the URL, so a slash, an @ or a space could change where the request
  // goes. A port must be present after its colon and at most 65535, and an IPv6 address needs its
  // brackets.
  for (const char* h : {"", "a b", "host/x", "127.0.0.1:99999", "[::1", "x@y", "127.0.0.1:", "::1", "-a.b",
                        "127.0.0.1/../x"}) {
    auto r = rc::cobrar(p.ctx, op, h, D("1"), estado, cancelar);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Host del reciclador inválido") << h;
  }
  for (const char* h : {"caja.local", "10.0.0.7:8443", "[::1]:443", "[fe80::1]"}) EXPECT_TRUE(rc::validar_host(h)) << h;
  EXPECT_TRUE(maquina->consultas().empty());
}

TEST_F(Reciclador, SinClaveNoLlamaYNingunErrorLlevaLaDireccion) {
  // An unset password is refused before any call, even the doTest.
  op.clave.reset();
  auto r = cobrar();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Contraseña del reciclador no configurada");
  EXPECT_TRUE(maquina->consultas().empty());

  op.clave = "s3creta";
  maquina.reset();  // nobody answers
  auto s = rc::cobrar(p.ctx, op, "127.0.0.1:9", D("1"), estado, cancelar);
  ASSERT_FALSE(s);
  // The password travels in the query string, so an error quoting the URL would reveal it wherever
  // the error is shown.
  EXPECT_EQ(s.error().find("s3creta"), std::string::npos) << s.error();
  EXPECT_EQ(s.error().find("Cashdro3WS"), std::string::npos) << s.error();
}

}  // namespace reciclador_test
