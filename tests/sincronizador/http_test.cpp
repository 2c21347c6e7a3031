#include "librerias/sgr.hpp"
#include "sincronizador/http.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "entorno.hpp"

namespace http_test {

using namespace std::chrono_literals;
using nube_local::Peticion;
using prueba::EntornoNube;
using sincronizador::descargar_archivo_verificado;
using sincronizador::obtener_http;
using librerias::sgr::sha256_bytes;

using ObtenerHttp = EntornoNube;
using Descarga = EntornoNube;

std::string leer(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void escribir(const std::filesystem::path& ruta, const std::string& datos) {
  std::ofstream(ruta, std::ios::binary) << datos;
}

TEST_F(ObtenerHttp, DevuelveLasRespuestasDosCientos) {
  auto n = nube();
  n->rol("/paquete/", [](const Peticion&) { return nube_local::cruda(200, "{\"vers\":\"2.1.0\"}"); });
  n->rol("/vacio", [](const Peticion&) { return nube_local::cruda(204, ""); });
  const std::string url = n->base() + "/paquete/?v=2.1.0";
  auto r = obtener_http(url, 20);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->estado, 200);
  EXPECT_EQ(r->razon, "OK");
  EXPECT_EQ(r->cuerpo, "{\"vers\":\"2.1.0\"}");
  EXPECT_EQ(r->url_final, url);
  auto vacio = obtener_http(n->base() + "/vacio", 20);
  ASSERT_TRUE(vacio) << vacio.error();
  EXPECT_EQ(vacio->estado, 204);
  EXPECT_EQ(vacio->cuerpo, "");
  const auto p = n->peticiones().at(0);
  EXPECT_EQ(p.metodo, "GET");
  EXPECT_EQ(p.destino, "/paquete/?v=2.1.0");
  EXPECT_FALSE(p.encabezado("Content-Type"));
}

TEST_F(ObtenerHttp, OtrosEstadosYFallasNombranLaDireccion) {
  auto n = nube();
  n->rol("/viejo", [](const Peticion&) { return nube_local::cruda(304, ""); });
  n->rol("/lento", [](const Peticion&) {
    auto r = nube_local::cruda(200, "tarde");
    r.demora = 5s;
    return r;
  });
  const std::string viejo = n->base() + "/viejo", nada = n->base() + "/nada", lento = n->base() + "/lento";
  EXPECT_EQ(obtener_http(viejo, 20).error(), fmt::format("Respuesta HTTP 304 Not Modified en \"{}\"", viejo));
  EXPECT_EQ(obtener_http(nada, 20).error(), fmt::format("Respuesta HTTP 404 Not Found en \"{}\"", nada));
  auto r = obtener_http(lento, 1);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(fmt::format("Error en \"{}\": ", lento))) << r.error();

  auto falsa = nube("127.0.0.1", true);
  const std::string url = falsa->base() + "/x";
  auto tls = obtener_http(url, 20);
  ASSERT_FALSE(tls);
  EXPECT_TRUE(tls.error().starts_with(fmt::format("Error en \"{}\": SSL certificate problem", url))) << tls.error();
}

TEST_F(ObtenerHttp, ElCuerpoDeUnaRespuestaFallidaNoSeLee) {
  // The body announced is never sent whole: reading it would fail the exchange.
  auto s = crudo("HTTP/1.1 404 No Existe\r\nContent-Length: 1000\r\n\r\n\xFF\xFE parcial");
  const std::string url = s->base() + "/x";
  EXPECT_EQ(obtener_http(url, 20).error(), fmt::format("Respuesta HTTP 404 No Existe en \"{}\"", url));
  auto sin_razon = crudo("HTTP/1.1 500\r\nContent-Length: 0\r\n\r\n");
  const std::string otra = sin_razon->base() + "/y";
  EXPECT_EQ(obtener_http(otra, 20).error(), fmt::format("Respuesta HTTP 500  en \"{}\"", otra));
}

TEST_F(ObtenerHttp, LimiteDeRedirecciones) {
  auto n = nube_http();
  n->rol_prefijo("/r/", [](const Peticion& p) {
    const int k = std::stoi(p.ruta.substr(3));
    if (k == 0) return nube_local::cruda(200, "fin");
    return nube_local::redireccion(fmt::format("/r/{}", k - 1), 301);
  });
  auto r = obtener_http(n->base() + "/r/100", 20);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->cuerpo, "fin");
  EXPECT_EQ(r->url_final, n->base() + "/r/0");
  const std::string largo = n->base() + "/r/101";
  EXPECT_EQ(obtener_http(largo, 20).error(), fmt::format("Error en \"{}\": más de 100 redirecciones", largo));
}

// ---------------------------------------------------------------------------
// Verified download
// ---------------------------------------------------------------------------

TEST_F(Descarga, BajaVerificaYReemplaza) {
  const std::string nuevo = "contenido nuevo del paquete";
  auto n = nube();
  n->rol("/p.zip", [&](const Peticion&) { return nube_local::cruda(200, nuevo); });
  const auto destino = carpeta_ / "p.zip";
  const std::string url = n->base() + "/p.zip";
  escribir(destino, "versión vieja");

  testing::internal::CaptureStdout();
  auto r = descargar_archivo_verificado(sha256_bytes(nuevo), url, destino);
  const std::string salida = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(leer(destino), nuevo);
  EXPECT_EQ(salida, fmt::format("Descargando {}\nDescargando {}\n  Guardando {}\n", sha256_bytes(nuevo), url,
                                destino.string()));
  EXPECT_EQ(std::filesystem::status(destino).permissions() & std::filesystem::perms::others_all,
            std::filesystem::perms::none);

  // Current now: nothing is fetched or printed.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(descargar_archivo_verificado(sha256_bytes(nuevo), url, destino));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(n->peticiones().size(), 1u);
  // The same digest in capitals never matches: fetched on every call, and
  // the bytes, whose digest is lower-case, are never taken for it.
  std::string mayusculas = sha256_bytes(nuevo);
  for (char& c : mayusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int vez = 1; vez <= 2; ++vez) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(descargar_archivo_verificado(mayusculas, url, destino));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), fmt::format("Descargando {}\nDescargando {}\n", mayusculas, url));
    EXPECT_EQ(n->peticiones().size(), 1u + static_cast<unsigned>(vez));
  }
  EXPECT_EQ(leer(destino), nuevo);
  // Nothing else is left in the folder.
  int archivos = 0;
  for (const auto& e : std::filesystem::directory_iterator(carpeta_)) archivos += e.is_regular_file();
  EXPECT_EQ(archivos, 1);
}

TEST_F(Descarga, UnaFallaDejaElArchivoViejo) {
  auto n = nube();
  n->rol("/p.zip", [](const Peticion&) { return nube_local::cruda(200, "bytes alterados"); });
  const auto destino = carpeta_ / "p.zip";
  escribir(destino, "versión vieja");
  const std::string url = n->base() + "/p.zip";

  testing::internal::CaptureStdout();
  auto distinto = descargar_archivo_verificado(sha256_bytes("lo que se esperaba"), url, destino);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(distinto);
  EXPECT_EQ(distinto.error(), fmt::format("El SHA-256 de lo descargado no coincide en \"{}\"", url));
  EXPECT_EQ(leer(destino), "versión vieja");

  // A query (a signed token) is never printed nor put in the error.
  const std::string firmada = url + "?firma=SECRETA";
  testing::internal::CaptureStdout();
  auto con_firma = descargar_archivo_verificado(sha256_bytes("lo que se esperaba"), firmada, destino);
  const std::string impreso = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(con_firma);
  EXPECT_EQ(impreso, fmt::format("Descargando {}\nDescargando {}\n", sha256_bytes("lo que se esperaba"), url));
  EXPECT_EQ(con_firma.error().find("SECRETA"), std::string::npos) << con_firma.error();
  const std::string falta_firmada = n->base() + "/falta.zip?firma=SECRETA";
  testing::internal::CaptureStdout();
  auto no_hay_firmada = descargar_archivo_verificado(sha256_bytes("x"), falta_firmada, destino);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(no_hay_firmada.error(), fmt::format("Respuesta HTTP 404 Not Found en \"{}/falta.zip\"", n->base()));

  const std::string falta = n->base() + "/falta.zip";
  testing::internal::CaptureStdout();
  auto no_hay = descargar_archivo_verificado(sha256_bytes("x"), falta, destino);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(no_hay);
  EXPECT_EQ(no_hay.error(), fmt::format("Respuesta HTTP 404 Not Found en \"{}\"", falta));
  EXPECT_EQ(leer(destino), "versión vieja");

  // A folder where the file should be is not lost either.
  const auto carpeta = carpeta_ / "ocupado";
  std::filesystem::create_directory(carpeta);
  testing::internal::CaptureStdout();
  auto ocupado = descargar_archivo_verificado(sha256_bytes("bytes alterados"), url, carpeta);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(ocupado);
  EXPECT_TRUE(ocupado.error().starts_with("No se pudo consolidar el archivo, ")) << ocupado.error();
  EXPECT_TRUE(std::filesystem::is_directory(carpeta));
}

/// The regular files in `carpeta`: a target and nothing beside it.
std::vector<std::string> archivos_en(const std::filesystem::path& carpeta) {
  std::vector<std::string> v;
  for (const auto& e : std::filesystem::directory_iterator(carpeta))
    if (e.is_regular_file()) v.push_back(e.path().filename().string());
  return v;
}

TEST_F(Descarga, UnaDescargaCortadaOMalaNoDejaTemporal) {
  const auto destino = carpeta_ / "p.zip";
  escribir(destino, "versión vieja");
  ::setenv("QUOVI_HTTP_LOOPBACK", "1", 1);
  struct Caso {
    std::string respuesta;
    std::string error;  // how the failure's text starts
  };
  const Caso casos[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", "Error en \""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", "El SHA-256 de lo descargado no coincide"},
  };
  for (const Caso& c : casos) {
    nube_local::RespondedorCrudo crudo(c.respuesta);
    ASSERT_TRUE(crudo.activo()) << crudo.error_inicio();
    testing::internal::CaptureStdout();
    auto r = descargar_archivo_verificado(sha256_bytes("otra cosa"), crudo.base() + "/p.zip", destino);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    EXPECT_EQ(leer(destino), "versión vieja");
    EXPECT_EQ(archivos_en(carpeta_), std::vector<std::string>{"p.zip"});
  }
}

TEST_F(Descarga, UnaDescargaGrandeNoCreceEnMemoria) {
  // A plain-http stand-in that makes the body as it sends it: one block
  // repeated, 128 MiB with its Content-Length.
  ::setenv("QUOVI_HTTP_LOOPBACK", "1", 1);
  constexpr std::size_t kBloque = 1u << 16, kTotal = std::size_t{128} << 20;
  std::string bloque(kBloque, '\0');
  for (std::size_t i = 0; i < kBloque; ++i) bloque[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  librerias::sgr::Sha256 suma;
  for (std::size_t i = 0; i < kTotal / kBloque; ++i) suma.agregar(bloque);
  const std::string digesto = suma.hex();
  httplib::Server servidor;
  servidor.Get("/grande.zip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(kTotal, "application/octet-stream",
                             [&](std::size_t desde, std::size_t largo, httplib::DataSink& sink) {
                               const std::size_t n = std::min(largo, kBloque - desde % kBloque);
                               return sink.write(bloque.data() + desde % kBloque, n);
                             });
  });
  const int puerto = servidor.bind_to_any_port("127.0.0.1");
  ASSERT_GT(puerto, 0);
  std::thread escucha([&] { servidor.listen_after_bind(); });
  const std::string url = fmt::format("http://127.0.0.1:{}/grande.zip", puerto);
  const auto destino = carpeta_ / "grande.zip";

  // In a child whose private memory may grow by 48 MiB at most: a whole
  // body held in memory cannot fit, a download written as it comes does.
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    std::ifstream estado("/proc/self/status");
    std::uint64_t datos_kb = 0;
    for (std::string linea; std::getline(estado, linea);)
      if (linea.starts_with("VmData:")) datos_kb = std::strtoull(linea.c_str() + 7, nullptr, 10);
    const rlimit limite{(datos_kb << 10) + (48u << 20), (datos_kb << 10) + (48u << 20)};
    if (datos_kb == 0 || ::setrlimit(RLIMIT_DATA, &limite) != 0) ::_exit(3);
    std::fflush(stdout);
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(4);
    auto r = descargar_archivo_verificado(digesto, url, destino);
    if (!r) std::fprintf(stderr, "%s\n", r.error().c_str());
    ::_exit(r ? 0 : 1);
  }
  ASSERT_GT(hijo, 0);
  int estado = 0;
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  servidor.stop();
  escucha.join();
  EXPECT_TRUE(WIFEXITED(estado)) << "señal " << (WIFSIGNALED(estado) ? WTERMSIG(estado) : 0);
  EXPECT_EQ(WIFEXITED(estado) ? WEXITSTATUS(estado) : -1, 0);
  EXPECT_EQ(std::filesystem::file_size(destino), kTotal);
  EXPECT_EQ(librerias::sgr::sha256_archivo(destino).value_or(""), digesto);
  EXPECT_EQ(archivos_en(carpeta_), std::vector<std::string>{"grande.zip"});
}

TEST(Sha256, DigestoConocido) {
  EXPECT_EQ(sha256_bytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace

namespace http_test {

// The stand-in serves its roles under a host's path as well, so that an
// installation whose cloud host carries one ("https://…/quovi") reaches it.
TEST_F(ObtenerHttp, LaNubeDePruebaSirveSusRolesBajoLaRutaBase) {
  auto nube_con_base = nube();
  auto& n = *nube_con_base;
  n.poner_ruta_base("/quovi");
  n.rol("/rol", [](const Peticion& p) { return nube_local::cruda(200, p.ruta); });
  for (const char* ruta : {"/rol", "/quovi/rol"}) {
    auto r = obtener_http(n.base() + ruta, 20);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->estado, 200) << ruta;
    EXPECT_EQ(r->cuerpo, "/rol") << ruta;
  }
  for (const char* ruta : {"/quovirol", "/quovi", "/otra/rol"}) {
    const std::string url = n.base() + ruta;
    EXPECT_EQ(obtener_http(url, 20).error(), fmt::format("Respuesta HTTP 404 Not Found en \"{}\"", url));
  }
}

}  // namespace http_test
