#pragma once
// Shared pieces of the data-store tests: a temporary base folder, a file
// system seam that fails or cuts the Nth call of a kind, and small file
// helpers that bypass the store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "basedatos/archivos.hpp"

namespace prueba {

namespace fs = std::filesystem;
using basedatos::archivos::EntradaCarpeta;
using basedatos::archivos::Estado;

/// A fresh temporary folder, removed at the end.
class CarpetaTemporal {
 public:
  CarpetaTemporal() {
    std::random_device rd;
    ruta_ = fs::temp_directory_path() /
            ("quovi-almacen-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    fs::create_directories(ruta_);
  }
  ~CarpetaTemporal() {
    std::error_code ec;
    fs::permissions(ruta_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(ruta_, ec);
  }
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
  const fs::path& ruta() const { return ruta_; }

 private:
  fs::path ruta_;
};

/// A test whose data folder is a fresh temporary folder; the POSIX seam is
/// put back at the end.
class ConCarpeta : public ::testing::Test {
 protected:
  ~ConCarpeta() override { basedatos::archivos::poner_sistema_archivos(nullptr); }
  const fs::path& base() const { return carpeta_.ruta(); }

 private:
  CarpetaTemporal carpeta_;
};

inline std::string leer_crudo(const fs::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
inline void escribir_crudo(const fs::path& ruta, const std::string& bytes) {
  fs::create_directories(ruta.parent_path());
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << bytes;
}
/// The names in a folder, sorted.
inline std::vector<std::string> nombres_en(const fs::path& carpeta) {
  std::vector<std::string> n;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

/// The calls of the seam, for counting and for choosing where to fail.
enum class Llamada {
  estado,
  crear_carpeta,
  crear_exclusivo,
  abrir_lectura,
  abrir_anexo,
  escribir,
  leer,
  sincronizar,
  sincronizar_datos,
  truncar,
  cerrar,
  renombrar,
  sincronizar_carpeta,
  borrar,
  listar,
  mutacion,  // any call that changes the disk: folder and file creation, write, flush, rename, delete
};

inline bool es_mutacion(Llamada l) {
  return l == Llamada::crear_carpeta || l == Llamada::crear_exclusivo || l == Llamada::abrir_anexo ||
         l == Llamada::escribir || l == Llamada::sincronizar || l == Llamada::sincronizar_datos ||
         l == Llamada::truncar || l == Llamada::renombrar || l == Llamada::sincronizar_carpeta ||
         l == Llamada::borrar;
}

/// The POSIX seam with injected faults. A rule fails the Nth call (1-based)
/// of one kind with an error number; a cut stops the "machine" at that call:
/// a cut write writes half its bytes first, and from then on every call
/// fails with EIO and does nothing, as after a crash.
class FallasArchivos : public basedatos::archivos::SistemaArchivosPosix {
 public:
  struct Regla {
    Llamada llamada;
    int enesima;       // 1 for the first call of that kind
    int error = EIO;   // returned by that call
    bool corte = false;  // the machine stops at that call
  };

  void agregar(Regla r) {
    std::lock_guard<std::mutex> g(m_);
    reglas_.push_back(r);
  }
  int cuenta(Llamada l) {
    std::lock_guard<std::mutex> g(m_);
    return cuentas_[l];
  }
  bool cortado() {
    std::lock_guard<std::mutex> g(m_);
    return cortado_;
  }
  std::vector<Llamada> registro() {
    std::lock_guard<std::mutex> g(m_);
    return registro_;
  }

  int estado(const fs::path& r, Estado& e) override {
    if (int f = paso(Llamada::estado)) return f;
    return SistemaArchivosPosix::estado(r, e);
  }
  int crear_carpeta(const fs::path& r) override {
    if (int f = paso(Llamada::crear_carpeta)) return f;
    return SistemaArchivosPosix::crear_carpeta(r);
  }
  int crear_exclusivo(const fs::path& r, int& d) override {
    if (int f = paso(Llamada::crear_exclusivo)) return f;
    return SistemaArchivosPosix::crear_exclusivo(r, d);
  }
  int abrir_lectura(const fs::path& r, int& d) override {
    if (int f = paso(Llamada::abrir_lectura)) return f;
    return SistemaArchivosPosix::abrir_lectura(r, d);
  }
  int abrir_anexo(const fs::path& r, int& d) override {
    if (int f = paso(Llamada::abrir_anexo)) return f;
    return SistemaArchivosPosix::abrir_anexo(r, d);
  }
  // Opening for positional writes counts as opening for appending, and a
  // positional write as a write: the journal's appends use them.
  int abrir_escritura(const fs::path& r, int& d) override {
    if (int f = paso(Llamada::abrir_anexo)) return f;
    return SistemaArchivosPosix::abrir_escritura(r, d);
  }
  int escribir_en(int d, std::span<const char> b, std::uint64_t desde, std::size_t& n) override {
    bool cortar_aqui = false;
    if (int f = paso(Llamada::escribir, &cortar_aqui)) {
      if (cortar_aqui && b.size() > 1) {
        std::size_t mitad = 0;
        SistemaArchivosPosix::escribir_en(d, b.first(b.size() / 2), desde, mitad);
      }
      return f;
    }
    return SistemaArchivosPosix::escribir_en(d, b, desde, n);
  }
  int sincronizar_datos(int d) override {
    if (int f = paso(Llamada::sincronizar_datos)) return f;
    return SistemaArchivosPosix::sincronizar_datos(d);
  }
  int truncar(int d, std::uint64_t t) override {
    if (int f = paso(Llamada::truncar)) return f;
    return SistemaArchivosPosix::truncar(d, t);
  }
  int escribir(int d, std::span<const char> b, std::size_t& n) override {
    bool cortar_aqui = false;
    if (int f = paso(Llamada::escribir, &cortar_aqui)) {
      if (cortar_aqui && b.size() > 1) {
        std::size_t mitad = 0;
        SistemaArchivosPosix::escribir(d, b.first(b.size() / 2), mitad);
      }
      return f;
    }
    return SistemaArchivosPosix::escribir(d, b, n);
  }
  int leer(int d, std::span<char> b, std::size_t& n) override {
    if (int f = paso(Llamada::leer)) return f;
    return SistemaArchivosPosix::leer(d, b, n);
  }
  int sincronizar(int d) override {
    if (int f = paso(Llamada::sincronizar)) return f;
    return SistemaArchivosPosix::sincronizar(d);
  }
  int cerrar(int d) override {
    // Descriptors are always released, also after a cut.
    const int f = paso(Llamada::cerrar);
    SistemaArchivosPosix::cerrar(d);
    return f;
  }
  int renombrar(const fs::path& a, const fs::path& b) override {
    if (int f = paso(Llamada::renombrar)) return f;
    return SistemaArchivosPosix::renombrar(a, b);
  }
  int sincronizar_carpeta(const fs::path& r) override {
    if (int f = paso(Llamada::sincronizar_carpeta)) return f;
    return SistemaArchivosPosix::sincronizar_carpeta(r);
  }
  int borrar(const fs::path& r) override {
    if (int f = paso(Llamada::borrar)) return f;
    return SistemaArchivosPosix::borrar(r);
  }
  int listar(const fs::path& r, std::vector<EntradaCarpeta>& e) override {
    if (int f = paso(Llamada::listar)) return f;
    return SistemaArchivosPosix::listar(r, e);
  }

 private:
  /// Counts the call; the error number it must fail with, or 0.
  int paso(Llamada l, bool* corte = nullptr) {
    std::lock_guard<std::mutex> g(m_);
    const int n = ++cuentas_[l];
    const int m = es_mutacion(l) ? ++cuentas_[Llamada::mutacion] : 0;
    registro_.push_back(l);
    if (cortado_) return EIO;
    for (const Regla& r : reglas_) {
      if ((r.llamada == l && r.enesima == n) || (r.llamada == Llamada::mutacion && m != 0 && r.enesima == m)) {
        if (r.corte) {
          cortado_ = true;
          if (corte) *corte = true;
        }
        return r.error;
      }
    }
    return 0;
  }

  std::mutex m_;
  std::vector<Regla> reglas_;
  std::map<Llamada, int> cuentas_;  // calls so far, by kind
  std::vector<Llamada> registro_;   // every call in order
  bool cortado_ = false;            // the machine has stopped
};

/// Installs a fresh fault seam and returns it.
inline std::shared_ptr<FallasArchivos> instalar_fallas() {
  auto f = std::make_shared<FallasArchivos>();
  basedatos::archivos::poner_sistema_archivos(f);
  return f;
}

}  // namespace prueba
