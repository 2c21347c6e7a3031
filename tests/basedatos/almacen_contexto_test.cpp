// The store plugged into the shared state: the core's calls through its
// links reach the files, and the catalogue load fills the context's tables
// and its start-up status text.
#include <gtest/gtest.h>

#include <memory>

#include "basedatos/almacen_contexto.hpp"
#include "datos_demo/demo.hpp"
#include "entorno.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/demo_config.hpp"

namespace almacen_contexto_test {

using basedatos::TipoArchivoLocal;

// A server context over a temporary folder, with the real store behind its links and the clock
// stopped at one instant, so that the tests can follow each call down to the files.
class ConContexto : public prueba::ConCarpeta {
 protected:
  ConContexto()
      : ctx_(sistema::Contexto::nuevo(
            std::make_shared<librerias::RelojFijo>(librerias::Instante(std::chrono::seconds(1741600000))),
            std::make_shared<mensajes::ColaMensajes>(),
            std::make_shared<const sistema::Enlaces>(basedatos::enlaces_almacen()), base())) {
    ctx_.pandora->poner(datos_demo::pandora(datos_demo::Rol::servidor));
    ctx_.sistema.configuracion->bloquear()->servidor_local = 1;
  }
  sistema::Contexto ctx_;
};

TEST_F(ConContexto, LosEnlacesLleganAlDisco) {
  EXPECT_TRUE(basedatos::es_servidor_local(ctx_));
  {
    // The inner block releases the lock on the variables before the next saves run.
    auto vars = ctx_.sistema.vars->bloquear();
    vars->folio_diario_cuentas = 8;
    ASSERT_TRUE(sistema::guardar_vars(ctx_, *vars));
  }
  ASSERT_TRUE(sistema::guardar_volatil(ctx_));
  ctx_.usuario->poner(3);
  ASSERT_TRUE(sistema::registrar_log(ctx_, modelo::EventoLog::AccesoEntrar, std::nullopt));
  const basedatos::fines_de_dia::FinDeDia fin{"13D2MX4W07", {2025, 3, 9}, {2025, 3, 10}, {6, 0, 0, 0}};
  ASSERT_TRUE(sistema::guardar_fin_de_dia(ctx_, fin));

  const auto idx = ctx_.sistema.indice_local->copia();
  // One entry for each of the four saves: variables, volatile state, log and end of day.
  ASSERT_EQ(idx.size(), 4u);
  EXPECT_EQ(idx.buscar("00vl")->version_local, 1u);
  EXPECT_EQ(idx.buscar("000")->version_local, 1u);
  // Saving an end of day also updates the table in memory, not just the file.
  EXPECT_NE(ctx_.sistema.fines_de_dia->copia().buscar("13D2MX4W07"), nullptr);
  // The log's key is generated, so it is found by position: after the variables and the volatile
  // state, before the end of day.
  const std::string clave_log = idx.en(2).first;
  auto log = basedatos::leer_archivo<basedatos::logs::Log>(base(), "data\\l\\", clave_log, true);
  ASSERT_TRUE(log && *log);
  EXPECT_EQ((*log)->usu, 3);
  EXPECT_EQ((*log)->trm, 1);
  EXPECT_EQ((*basedatos::leer_archivo<modelo::vars::VarsLocal>(base(), "data\\b\\", "00vl", true))->folio_diario_cuentas, 8u);
  EXPECT_EQ(basedatos::nuevo_registro(ctx_).usu, 3);
}

TEST_F(ConContexto, LaCargaLlenaLasTablasDelContexto) {
  ASSERT_TRUE(datos_demo::escribir_catalogo(base(), datos_demo::catalogo()));
  ASSERT_TRUE(basedatos::cargar_catalogo_local(ctx_.sistema, ctx_));
  EXPECT_EQ(ctx_.sistema.usuarios->copia(), datos_demo::catalogo().usuarios);
  EXPECT_EQ(ctx_.sistema.menus->copia(), datos_demo::catalogo().menus);
  EXPECT_EQ(ctx_.sistema.indice_catalogo->copia().size(), 26u);
  auto v = ctx_.vireon->bloquear();
  // The status keeps the last text written. Tables are counted from 0, so the last of 26 shows 25.
  EXPECT_EQ(v->sincronizador->copia().progreso, basedatos::texto_progreso(25, 26));
}

}  // namespace
