// nube_local: the stand-in cloud as a program, for trying the terminal
// against it by hand. Serves HTTPS on a loopback address with a certificate
// authority made at start, prints the settings that point the program at it,
// and runs until interrupted.
//
//   nube_local [--direccion 127.0.0.1] [--puerto N] [--carpeta DIR]
//              [--version 2.0.7] [--pandora ARCHIVO.json] [--catalogo DIR]
//              [--ruta-base /quovi]
//
// --ruta-base serves every role under that path as well, for installations
// whose cloud host carries a path (the demo's "https://127.0.0.1:8443/quovi").
// --catalogo serves the catalogue tables of a data folder written by
// datos_demo, every table at version "1"; the backup list starts empty and
// keeps what the program uploads. The repository publishes a stand-in
// updater ("brelix", a script that logs its arguments to brelix.log in the
// stand-in's folder) and an empty program package at --version. The
// production roles serve a small set of orders and groups.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <unistd.h>

#include "datos_demo/demo.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/facturacion.hpp"
#include "nube_local/pagos_cuenta.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "plataforma/red.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace {

/// The endpoint a path names: the role of the id in its last segment
/// ("celvo_terminal", "catalogo_cambios" …), or the path itself.
std::string nombre_punto(std::string_view ruta) {
  static constexpr std::pair<sincronizador::PuntoNube, std::string_view> nombres[] = {
#define QUOVI_FILA_NOMBRE(rol, variable, id) {sincronizador::PuntoNube::rol, #rol},
      QUOVI_PUNTOS_NUBE(QUOVI_FILA_NOMBRE)
#undef QUOVI_FILA_NOMBRE
  };
  const std::string_view id = ruta.substr(ruta.rfind('/') + 1);
  for (const auto& [punto, nombre] : nombres)
    if (sincronizador::id_punto(punto) == id) return fmt::format("[{}]", nombre);
  return "[-]";
}

int uso() {
  std::fputs(
      "uso: nube_local [--direccion 127.0.0.1] [--puerto N] [--carpeta DIR]\n"
      "                [--version 2.0.7] [--pandora ARCHIVO.json] [--catalogo DIR]\n"
      "                [--ruta-base /quovi]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string direccion = "127.0.0.1";
  unsigned long puerto = 0;
  std::filesystem::path carpeta;
  std::string version = "2.0.7";
  std::string pandora = "{}";
  std::string ruta_base;
  nube_local::CatalogoLocal catalogo;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) return uso();
    const std::string v = argv[++i];
    if (a == "--direccion") {
      direccion = v;
    } else if (a == "--puerto") {
      puerto = std::strtoul(v.c_str(), nullptr, 10);
      if (puerto > 65535) return uso();
    } else if (a == "--carpeta") {
      carpeta = v;
    } else if (a == "--ruta-base") {
      if (!v.starts_with("/") || v.ends_with("/")) return uso();
      ruta_base = v;
    } else if (a == "--version") {
      version = v;
    } else if (a == "--catalogo") {
      if (auto r = catalogo.cargar_carpeta(v); !r) {
        fmt::print(stderr, "nube_local: {}\n", r.error());
        return 1;
      }
    } else if (a == "--pandora") {
      std::ifstream f(v, std::ios::binary);
      if (!f) {
        fmt::print(stderr, "nube_local: no se pudo leer {}\n", v);
        return 1;
      }
      std::ostringstream s;
      s << f.rdbuf();
      pandora = s.str();
    } else {
      return uso();
    }
  }
  // The stand-in never listens beyond this machine.
  plataforma::poner_politica_red(plataforma::PoliticaRed::solo_loopback);
  const bool carpeta_propia = carpeta.empty();
  if (carpeta_propia)
    carpeta = std::filesystem::temp_directory_path() / fmt::format("nube_local-{}", ::getpid());
  auto certs = nube_local::crear_certificados(carpeta);
  if (!certs) {
    fmt::print(stderr, "nube_local: {}\n", certs.error());
    return 1;
  }
  sigset_t senales;
  sigemptyset(&senales);
  sigaddset(&senales, SIGINT);
  sigaddset(&senales, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &senales, nullptr);

  nube_local::NubeLocal nube({.direccion = direccion,
                              .puerto = static_cast<std::uint16_t>(puerto),
                              .certificado = certs->servidor,
                              .clave = certs->servidor_clave});
  if (!nube.activo()) {
    fmt::print(stderr, "{}\n", nube.error_inicio());
    if (carpeta_propia) {
      std::error_code ec;
      std::filesystem::remove_all(carpeta, ec);
    }
    return 1;
  }
  nube.poner_ruta_base(ruta_base);
  nube_local::rol_estado_terminal(nube, version);
  nube_local::rol_vincular(nube, pandora);
  nube_local::PrecuentasLocal precuentas;
  precuentas.instalar(nube);
  nube_local::PagosIntegradosLocal pagos;
  pagos.instalar(nube);
  nube_local::PagosCuentaLocal pagos_cuenta;
  pagos_cuenta.instalar(nube);
  catalogo.instalar(nube);
  nube_local::ProduccionLocal produccion;
  {
    // The demo branch's own production: its kitchen's prep recipes.
    datos_demo::Produccion demo = datos_demo::produccion();
    produccion.poner_grupos(std::move(demo.grupos));
    for (auto& d : demo.detalles) produccion.poner_detalle(std::move(d));
    produccion.poner_categorias(std::move(demo.categorias));
  }
  produccion.instalar(nube);
  nube_local::FacturacionLocal facturacion;
  facturacion.cargar_demo();
  facturacion.instalar(nube);
  nube_local::RespaldoLocal respaldo;
  respaldo.instalar(nube);
  nube_local::RepositorioLocal repositorio;
  {
    nube_local::RepositorioLocal::Paquete brelix;
    brelix.bytes = nube_local::script_brelix(carpeta / "brelix.log");
    repositorio.poner("brelix", std::move(brelix));
    nube_local::RepositorioLocal::Paquete pos;
    pos.vers = version;
    pos.tipo = "zip";
    repositorio.poner("pos_windows", std::move(pos));
    repositorio.instalar(nube, "brelix");
    repositorio.instalar(nube, "pos_windows");
  }
  fmt::print("nube_local en {}\n", nube.base());
  fmt::print("  QUOVI_CA_ARCHIVO={}\n  QUOVI_CELVO_URL={}\n  QUOVI_REPOSITORIO_URL={}\n", certs->ca.string(),
             nube.base(), nube.base());
  fmt::print("Ctrl+C para terminar.\n");
  std::fflush(stdout);
  // Each request as it arrives, with the name of its endpoint.
  nube.al_recibir([](const nube_local::Peticion& p) {
    fmt::print("{} {} {}\n", p.metodo, nombre_punto(p.ruta), p.destino);
    std::fflush(stdout);
  });
  int senal = 0;
  sigwait(&senales, &senal);
  nube.al_recibir({});
  nube.detener();
  if (carpeta_propia) {
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
  }
  return 0;
}
