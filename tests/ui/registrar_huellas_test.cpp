// The fingerprint registration panel, headless: the id dialog, the markers
// on both hands, choosing a finger, the capture dialog and its progress,
// and the lookups and saves it sends to the stand-in cloud.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "arnes.hpp"
#include "interface/aplicacion.hpp"
#include "modelo/interfaz.hpp"
#include "mensajes/confirmacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/huellas.hpp"
#include "nube_local/roles.hpp"
#include "paneles/funciones/registrar_huellas.hpp"
#include "perifericos/enlace_huella.hpp"
#include "sistema/prueba.hpp"

namespace registrar_huellas_test {

namespace rh = paneles::funciones::registrar_huellas;
using sincronizador::PuntoNube;

// Finger n + 5 mirrors finger n: their x offsets add up to 301 and their y offsets match. Finger 9
// at (40, 45) faces finger 4 at (301 - 40, 45) = (261, 45).
TEST(RegistrarHuellasPiezas, MarcadoresProgresoYCuerpos) {
  struct Dedo {
    std::uint32_t dedo;
    float x, y;
  } dedos[] = {{10, 0, 120}, {9, 40, 45}, {8, 95, 5}, {7, 180, 10}, {6, 300, 140},
               {5, 301, 120}, {4, 261, 45}, {3, 206, 5}, {2, 121, 10}, {1, 1, 140}};
  for (const auto& d : dedos) {
    EXPECT_EQ(rh::posicion_dedo(d.dedo).x, d.x) << d.dedo;
    EXPECT_EQ(rh::posicion_dedo(d.dedo).y, d.y) << d.dedo;
  }
  // The argument counts the samples still to take out of four, so three left gives (4 - 3) / 4 =
  // 0.25. Counts outside 0 to 4 are held to the ends: -2 gives 1 and 7 gives 0.
  for (auto [muestras, f] : {std::pair{4, 0.0f}, {3, 0.25f}, {0, 1.0f}, {-2, 1.0f}, {7, 0.0f}})
    EXPECT_FLOAT_EQ(rh::progreso(muestras), f) << muestras;
  // The id travels as text, so "007" keeps its zeros, and an empty id or template is still sent as
  // "" and not left out. Mode 0 is written "Usuarios" and mode 1 "Empleados".
  EXPECT_EQ(rh::cuerpo_buscar(0, "007"), R"({"modo":"Usuarios","id":"007"})");
  EXPECT_EQ(rh::cuerpo_buscar(1, ""), R"({"modo":"Empleados","id":""})");
  EXPECT_EQ(rh::cuerpo_guardar(1, "12", 3, ""), R"({"modo":"Empleados","id":"12","dedo":3,"plantilla":""})");
}

// Runs the panel against a local server. Each frame draws the panel and then looks at the worker
// slot, so a result collected in one frame is on screen only in the next; that is why tests draw
// again after `esperar()`.
struct RegistroPanel : ::testing::Test {
  RegistroPanel() : p(sistema::prueba::contexto_de_prueba()) {
    // The process id separates test programs running side by side, and the counter separates the
    // fixtures within one program, so no two share a folder.
    static std::atomic<unsigned> serie{0};
    carpeta = std::filesystem::temp_directory_path() / fmt::format("quovi-registro-{}-{}", ::getpid(), serie++);
    auto n = nube_local::nube_de_prueba(carpeta);
    EXPECT_TRUE(n) << n.error();
    nube = std::move(*n);
    cloud.instalar(*nube);
    // Finger 3 is the one already registered: the tests use it for deleting and finger 4 for
    // capturing.
    cloud.poner_persona("Usuarios", "007", "Ana", {3});
    p.ctx.pandora->bloquear()->host = nube->base();
    r.enlace_iniciado = true;  // no service here: the link's own tests drive it
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    a.dibujar = [this] {
      rh::mostrar(r, p.ctx);
      p.ctx.subhilo.revisar(p.ctx);
    };
  }
  // The order matters: a worker may still be talking to the server, so it is waited for first. The
  // server then stops while `cloud` still exists (as the later member it would otherwise go
  // first), and the folder is removed last.
  ~RegistroPanel() override {
    esperar();
    nube.reset();
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
  }
  // Draws frames because the slot is emptied from the frame's own `revisar`; sleeping alone would
  // never free it. It gives up after 1500 waits of 10 ms, about 15 s, and returns at once without
  // drawing when the slot is already empty.
  void esperar() {
    for (int i = 0; i < 1500; ++i) {
      if (!p.ctx.subhilo.hilo->bloquear()->has_value()) return;
      a.cuadro();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the worker did not end";
  }
  std::vector<std::string> etiquetas() {
    std::vector<std::string> v;
    for (const auto& e : a.entradas()) v.push_back(e.etiqueta);
    return v;
  }
  bool muestra(std::string_view t) {
    for (const auto& e : a.entradas())
      if (e.etiqueta == t) return true;
    return false;
  }
  /// Types the id and looks the person up.
  /// (A new dialog settles its size and place over its first frames.)
  void buscar(const std::string& id) {
    a.cuadro(3);
    r.id = id;
    ASSERT_TRUE(a.clic("siguiente"));
    esperar();
    a.cuadro(3);
  }

  sistema::prueba::Prueba p;
  std::filesystem::path carpeta;
  std::unique_ptr<nube_local::NubeLocal> nube;
  nube_local::HuellasLocal cloud;
  // Mode 0, hence "Id del Usuario" on the dialog and "Usuarios" in the bodies the tests expect.
  rh::RegistroHuellas r = rh::nuevo(0);
  // Declared last so that it is destroyed first: its drawing function uses `r` and `p`.
  arnes::Arnes a;
};

TEST_F(RegistroPanel, ElIdSeMandaTalCualYLosDedosSeMarcan) {
  a.cuadro();
  EXPECT_TRUE(muestra("Id del Usuario"));
  buscar("007");
  EXPECT_EQ(cloud.cuerpos(PuntoNube::buscar_registro_huella), std::vector<std::string>{R"({"modo":"Usuarios","id":"007"})"});
  ASSERT_TRUE(r.info->copia());
  EXPECT_TRUE(muestra("Huellas registradas"));
  // The heading shows the number without the zeros that the request above kept.
  EXPECT_TRUE(muestra("7 - Ana"));
  const auto* tres = a.buscar("dedo_3");
  const auto* cuatro = a.buscar("dedo_4");
  ASSERT_TRUE(tres && cuatro);
  EXPECT_EQ(tres->etiqueta, "◎");
  // A finger without a template has a label of four spaces, not an empty one.
  EXPECT_EQ(cuatro->etiqueta, "    ");
  // The markers sit at their offsets: finger 4 is 55 right of and 40 below finger 3.
  EXPECT_FLOAT_EQ(cuatro->min.x - tres->min.x, 261 - 206);
  EXPECT_FLOAT_EQ(cuatro->min.y - tres->min.y, 45 - 5);
  EXPECT_FALSE(a.existe("borrar"));
}

TEST_F(RegistroPanel, UnDedoPasaARegistroYPideElLector) {
  buscar("007");
  ASSERT_TRUE(a.clic("dedo_4"));
  a.cuadro(3);
  EXPECT_TRUE(p.ctx.huella.modo_registro->copia()) << "MODO_REGISTRAR, dropped as sent without a service";
  // Four samples left is the start of a capture, which `progreso` turns into 0.
  EXPECT_EQ(p.ctx.huella.estado_lector->copia().muestras, 4);
  EXPECT_EQ(r.dedo, 4u);
  // The tests see three values here: 0 while a free finger is captured, 1 for a finger that has a
  // template, and 2 once that step has ended.
  EXPECT_EQ(r.estado_dedo, 0);
  EXPECT_TRUE(muestra("Conecte el lector"));
  EXPECT_FALSE(a.existe("borrar")) << "no template yet: nothing to delete";
  ASSERT_TRUE(a.clic("cancelar"));
  EXPECT_EQ(r.estado_dedo, 2);
}

TEST_F(RegistroPanel, UnaPlantillaCapturadaSeGuardaYElDedoSeMarca) {
  buscar("007");
  ASSERT_TRUE(a.clic("dedo_4"));
  // The test plays the reader's service by writing the shared state itself. Without `conectado`
  // the dialog would still ask for the reader to be connected.
  p.ctx.huella.estado_lector->bloquear()->conectado = true;
  p.ctx.huella.estado_lector->bloquear()->muestras = 3;
  a.cuadro();
  EXPECT_TRUE(muestra("Coloque y retire su huella del lector varias veces hasta llegar al 100%"));
  p.ctx.huella.plantilla_capturada->poner("T4");
  a.cuadro();
  EXPECT_EQ(r.estado_dedo, 2) << "the capture closes at once";
  EXPECT_FALSE(p.ctx.huella.plantilla_capturada->copia()) << "the template was taken";
  esperar();
  a.cuadro();
  // Comparing the whole list also proves that just one save was sent.
  EXPECT_EQ(cloud.cuerpos(PuntoNube::guardar_registro_huella),
            std::vector<std::string>{R"({"modo":"Usuarios","id":"007","dedo":4,"plantilla":"T4"})"});
  EXPECT_EQ(a.buscar("dedo_4")->etiqueta, "◎");
}

// Deleting has no request of its own: it is a save of the same finger with an empty template.
TEST_F(RegistroPanel, BorrarConConfirmacionMandaUnaPlantillaVacia) {
  buscar("007");
  ASSERT_TRUE(a.clic("dedo_3"));
  a.cuadro(3);
  EXPECT_EQ(r.estado_dedo, 1);
  ASSERT_TRUE(a.clic("borrar"));
  {
    auto c = p.ctx.confirmacion->bloquear();
    ASSERT_EQ(c->id, std::optional<std::string>(std::string(rh::ID_CONFIRMAR_BORRAR)));
    EXPECT_EQ(c->texto, "¿Desea borrar la huella registrada?");
    // 2 is the answer on which the panel goes ahead. The block ends here so that the lock is
    // released before the next frame reads the dialog.
    c->respuesta = 2;
  }
  a.cuadro();
  esperar();
  a.cuadro();
  EXPECT_EQ(cloud.cuerpos(PuntoNube::guardar_registro_huella),
            std::vector<std::string>{R"({"modo":"Usuarios","id":"007","dedo":3,"plantilla":""})"});
  EXPECT_EQ(a.buscar("dedo_3")->etiqueta, "    ");
  EXPECT_FALSE(p.ctx.confirmacion->copia().id);
}

TEST_F(RegistroPanel, ConElTrabajadorOcupadoLaPlantillaSePierde) {
  buscar("007");
  ASSERT_TRUE(a.clic("dedo_4"));
  p.ctx.huella.estado_lector->bloquear()->conectado = true;
  std::atomic<bool> soltar{false};
  // Fills the one worker slot, so the save that follows the capture cannot start. The job holds
  // `soltar` by reference, so the test must wait for it before returning.
  ASSERT_TRUE(p.ctx.subhilo.iniciar(p.ctx, "Otro", [&](const sistema::Contexto&, sistema::Parte<std::string>) {
    while (!soltar) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }));
  p.ctx.huella.plantilla_capturada->poner("T4");
  a.cuadro();
  EXPECT_EQ(r.estado_dedo, 2);
  EXPECT_FALSE(p.ctx.huella.plantilla_capturada->copia());
  soltar = true;
  esperar();
  // Checked after the slot is free again, which shows that the save was dropped and not queued.
  EXPECT_TRUE(cloud.cuerpos(PuntoNube::guardar_registro_huella).empty());
}

TEST_F(RegistroPanel, UnaBusquedaFallidaQuedaEnRojoYRegresarCierra) {
  {
    // The server answers from another thread, so its script is changed under the lock, which is
    // released before the lookup.
    auto g = cloud.bloquear();
    cloud.guion().rechazos[PuntoNube::buscar_registro_huella] = "No encontrado";
  }
  buscar("");
  // An empty id is not stopped in the panel: it reaches the cloud, which refuses it.
  EXPECT_EQ(cloud.cuerpos(PuntoNube::buscar_registro_huella), std::vector<std::string>{R"({"modo":"Usuarios","id":""})"});
  EXPECT_FALSE(r.info->copia());
  const auto m = p.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].texto.find("No encontrado"), std::string::npos);
  EXPECT_FALSE(m[0].duracion_ms);
  ASSERT_TRUE(a.clic("regresar"));
  EXPECT_TRUE(r.cerrar);
}

}  // namespace registrar_huellas_test
