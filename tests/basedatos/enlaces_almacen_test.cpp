// The context wired to the real data store, in a temporary base folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "modelo/archivos.hpp"
#include "modelo/vars.hpp"
#include "sistema/contadores.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/fin_de_dia.hpp"
#include "sistema/prueba.hpp"
#include "sistema/volatil.hpp"

namespace enlaces_almacen_test {

namespace fs = std::filesystem;

// Each test gets its own folder and a context whose links are replaced by the data store's, so
// what the system code saves through `p.ctx` can be read back from disk.
class EnlacesAlmacen : public ::testing::Test {
 protected:
  EnlacesAlmacen() {
    std::random_device rd;
    // The process id and a random number keep test runs at the same time out of each other's
    // folder.
    carpeta_ = fs::temp_directory_path() /
               ("quovi-contexto-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(carpeta_);
    // `p` is already built by its member initializer when this body runs, so the folder and links
    // set here replace those of the test context.
    p.ctx.carpeta = carpeta_;
    p.ctx.enlaces = std::make_shared<const sistema::Enlaces>(basedatos::enlaces_almacen());
  }
  ~EnlacesAlmacen() override {
    // With an error code, a failed removal does not throw out of the destructor, which would end
    // the process.
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
  }

  fs::path carpeta_;
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
};

TEST_F(EnlacesAlmacen, LosFoliosElFinDeDiaYLasSesionesLleganAlAlmacen) {
  ASSERT_EQ(sistema::siguiente_folio_cuenta(p.ctx), 1u);
  auto leido = basedatos::leer_archivo<modelo::vars::VarsLocal>(carpeta_, "data\\b\\", "00vl", true);
  ASSERT_TRUE(leido) << leido.error();
  // The outer check rules out a read error, this one an absent file.
  ASSERT_TRUE(*leido);
  EXPECT_EQ((*leido)->folio_diario_cuentas, 1u);
  EXPECT_TRUE(p.ctx.sistema.indice_local->bloquear()->contiene("00vl"));

  p.ctx.sistema.vars->bloquear()->dob = {2025, 8, 11};
  ::testing::internal::CaptureStdout();
  auto r = sistema::fin_de_dia(p.ctx);
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r) << r.error();
  {
    // Both guards end with this block, before the index is locked again further down.
    auto fines = p.ctx.sistema.fines_de_dia->bloquear();
    ASSERT_EQ(fines->size(), 1u);
    EXPECT_EQ(fines->en(0).second.dob, (librerias::tiempo::Fecha{2025, 8, 11}));
    auto indice = p.ctx.sistema.indice_local->bloquear();
    EXPECT_TRUE(indice->contiene(fines->en(0).first));
    // The vars, the end-of-day record and the audit entry.
    EXPECT_EQ(indice->size(), 3u);
  }
  // Read again from disk: closing 2025-08-11 must have saved the next day and taken the account
  // counter from 1 back to 0.
  leido = basedatos::leer_archivo<modelo::vars::VarsLocal>(carpeta_, "data\\b\\", "00vl", true);
  ASSERT_TRUE(leido && *leido);
  EXPECT_EQ((*leido)->dob, (librerias::tiempo::Fecha{2025, 8, 12}));
  EXPECT_EQ((*leido)->folio_diario_cuentas, 0u);

  ASSERT_TRUE(sistema::volatil::registrar_sesion(p.ctx, 3, 1));
  EXPECT_TRUE(p.ctx.sistema.indice_local->bloquear()->contiene("000"));
}

}  // namespace
