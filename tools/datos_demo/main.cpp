// datos_demo DIR [--rol servidor|terminal|kds] [--terminal N] [--pais MEX|CRI|SLV|GTM] [--huella PROGRAMA]
//
// Writes the data folder of a demo branch into DIR: the installation record
// of the role (the local server by default), every catalogue table with its
// index, and on the local server the day counters, the interface
// configurations and the routing rules with the local file index, and a
// closed day: yesterday's cash cut with its closed accounts. N, when
// given, is the installation's device id (a second client terminal, say);
// the country (MEX by default) decides the invoicing forms.
// The demo branch uses fingerprints: PROGRAMA, or else the scripted service
// built beside this tool (huella_guion), is installed as compl/hll/qhll.exe
// with a script of a present reader that matches no finger.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "datos_demo/demo.hpp"

int main(int argc, char** argv) try {
  constexpr std::string_view USO =
      "Uso: datos_demo DIR [--rol servidor|terminal|kds] [--terminal N] [--pais MEX|CRI|SLV|GTM] [--huella PROGRAMA]\n";
  std::string carpeta;
  std::string huella;
  datos_demo::Rol rol = datos_demo::Rol::servidor;
  std::int32_t terminal = 0;
  modelo::Pais pais = modelo::Pais::MEX;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    std::string_view valor;
    if (a == "--terminal" && i + 1 < argc) {
      const std::string_view n = argv[++i];
      std::int32_t v = 0;
      const auto [fin, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
      if (ec != std::errc() || fin != n.data() + n.size() || v <= 0) {
        fmt::print(stderr, "Terminal no válida: {}\n{}", n, USO);
        return 2;
      }
      terminal = v;
      continue;
    }
    if (a == "--huella" && i + 1 < argc) {
      huella = argv[++i];
      continue;
    }
    if (a == "--pais" && i + 1 < argc) {
      auto p = datos_demo::leer_pais(argv[++i]);
      if (!p) {
        fmt::print(stderr, "{}\n{}", p.error(), USO);
        return 2;
      }
      pais = *p;
      continue;
    }
    if (a == "--rol" && i + 1 < argc) {
      valor = argv[++i];
    } else if (a.starts_with("--rol=")) {
      valor = a.substr(6);
    } else if (!a.starts_with("-") && carpeta.empty()) {
      carpeta = std::string(a);
      continue;
    } else {
      fmt::print(stderr, "{}", USO);
      return 2;
    }
    auto r = datos_demo::leer_rol(valor);
    if (!r) {
      fmt::print(stderr, "{}\n{}", r.error(), USO);
      return 2;
    }
    rol = *r;
  }
  if (carpeta.empty()) {
    fmt::print(stderr, "{}", USO);
    return 2;
  }
  auto w = datos_demo::escribir_demo(carpeta, rol, terminal, pais);
  if (!w) {
    fmt::print(stderr, "{}\n", w.error());
    return 1;
  }
  if (rol == datos_demo::Rol::servidor) {
    // Yesterday's closed cut and accounts, for the reports and the
    // closed-accounts screen.
    auto dia = datos_demo::escribir_dia_cerrado(carpeta);
    if (!dia) {
      fmt::print(stderr, "Día cerrado: {}\n", dia.error());
      return 1;
    }
  }
  namespace fs = std::filesystem;
  if (huella.empty()) {
    // The scripted service built beside this tool, when there is one.
    std::error_code ec;
    const fs::path propio = fs::read_symlink("/proc/self/exe", ec).parent_path() / "huella_guion";
    if (!ec && ::access(propio.c_str(), X_OK) == 0) huella = propio.string();
  }
  if (!huella.empty()) {
    const fs::path hll = fs::path(carpeta) / "compl" / "hll";
    fs::create_directories(hll);
    fs::permissions(hll, fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(huella, hll / "qhll.exe", fs::copy_options::overwrite_existing);
    fs::permissions(hll / "qhll.exe", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(hll / "qhll.guion") << "# The demo's reader: present, and no finger matches.\nescribir OnReaderConnect\n";
  }
  fmt::print("Sucursal de demostración escrita en {}\n", carpeta);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "Pánico: %s\n", e.what());
  return 1;
}
