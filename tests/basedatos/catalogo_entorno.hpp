#pragma once
// The start-up and catalogue tests' fixture: a data folder of the test's own
// context, the HTTPS stand-in cloud on 127.0.0.1 with its test authority and
// its catalogue and backup roles, the installation pointed at it, and the
// progress texts recorded as they are written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/carga.hpp"
#include "datos_demo/demo.hpp"
#include "entorno.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/servidor.hpp"
#include "sistema/prueba.hpp"

namespace catalogo_entorno {

namespace fs = std::filesystem;

class EntornoCatalogo : public prueba::ConCarpeta {
 protected:
  void SetUp() override {
    auto n = nube_local::nube_de_prueba(base() / "certs");
    ASSERT_TRUE(n) << n.error();
    nube_ = std::move(*n);
    catalogo_.instalar(*nube_);
    respaldo_.instalar(*nube_);
    p.ctx.carpeta = datos();
    fs::create_directories(datos());
    auto pandora = datos_demo::pandora(datos_demo::Rol::servidor);
    pandora.host = nube_->base();
    p.ctx.pandora->poner(pandora);
    p.ctx.sistema.arranque_completo->poner(false);
    tablas = basedatos::tablas_catalogo(p.ctx);
    tablas.texto_arranque = [this](const std::string& t) {
      std::lock_guard<std::mutex> g(m_);
      textos_.push_back(t);
    };
  }
  void TearDown() override {
    if (nube_) nube_->detener();
    ::unsetenv("QUOVI_CA_ARCHIVO");
  }

  fs::path datos() const { return base() / "datos"; }
  std::vector<std::string> textos() {
    std::lock_guard<std::mutex> g(m_);
    return textos_;
  }
  void olvidar_textos() {
    std::lock_guard<std::mutex> g(m_);
    textos_.clear();
  }
  /// The demo catalogue, every table at version "1", in the stand-in.
  void catalogo_demo() {
    const fs::path demo = base() / "demo";
    ASSERT_TRUE(datos_demo::escribir_demo(demo, datos_demo::Rol::servidor));
    auto r = catalogo_.cargar_carpeta(demo);
    ASSERT_TRUE(r) << r.error();
  }
  modelo::archivos::IndiceCatalogo cat_en_disco() {
    auto r = basedatos::leer_archivo<modelo::archivos::IndiceCatalogo>(datos(), "data\\b\\", "cat", true);
    EXPECT_TRUE(r && *r);
    return r && *r ? **r : modelo::archivos::IndiceCatalogo{};
  }

  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  basedatos::TablasCatalogo tablas;
  nube_local::CatalogoLocal catalogo_;  // outlive the server that calls them
  nube_local::RespaldoLocal respaldo_;
  std::unique_ptr<nube_local::NubeLocal> nube_;

 private:
  std::mutex m_;
  std::vector<std::string> textos_;
};

}  // namespace catalogo_entorno
