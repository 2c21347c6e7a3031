// The device link against the stand-in cloud: the binding code typed on the
// keypad goes out as {"x":…,"dc":30}, the returned record is checked, saved
// as "pandora" (0600) and taken into the shared state; refusals store
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "arnes.hpp"
#include "basedatos/almacen.hpp"
#include "basedatos/archivos.hpp"
#include "interface/aplicacion.hpp"
#include "modelo/interfaz.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/vincular.hpp"
#include "sistema/textos.hpp"
#include "sistema/prueba.hpp"

namespace arranque_vincular_test {

namespace fs = std::filesystem;
using paneles::vincular::PantallaVinculacion;

// Links an unlinked terminal, either by clicking through the screen or by calling the link
// functions directly, and follows the outcome through the request the server received, the file on
// disk, the shared Pandora and the notices. The fixture runs an application over a temporary
// folder and a local server, which environment variables point to for the length of each test. A
// link started from the screen runs as a job, so those tests call esperar_trabajo before they look
// at any result.
constexpr const char* kPandora =
    R"({"version":2,"configurado":true,"primera_vez":false,"host":"http://127.0.0.1:9","id_panel":4,)"
    R"("tipo_disp":"Trm","id_disp":3,"hll":"H-1","tkn":"token-secreto"})";

class Vinculo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / fmt_nombre();
    fs::create_directories(dir_);
    ::setenv("QUOVI_HTTP_LOOPBACK", "1", 1);
    // The server starts with the fixture's members, before SetUp, so here it is only checked; its
    // address goes into the environment next.
    ASSERT_TRUE(nube_.activo()) << nube_.error_inicio();
    ::setenv("QUOVI_CELVO_URL", nube_.base().c_str(), 1);
    sistema::prueba::Opciones op;
    op.configurado = false;
    op.tipo_disp = modelo::TipoDisp::Ninguno;
    p_ = sistema::prueba::contexto_de_prueba(a_.reloj, op);
    // The folder is set before the application receives the context, so the record is saved under
    // dir_, where archivo() looks.
    p_.ctx.carpeta = dir_;
    app_ = std::make_unique<interface::Aplicacion>(p_.ctx, std::make_unique<PantallaVinculacion>());
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    a_.dibujar = [this] { app_->update(); };
  }
  void TearDown() override {
    // The frames drawn while waiting call app_->update(), so the job has to end before the
    // application is destroyed.
    esperar_trabajo();
    app_.reset();
    ::unsetenv("QUOVI_HTTP_LOOPBACK");
    ::unsetenv("QUOVI_CELVO_URL");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string fmt_nombre() {
    std::random_device rd;
    return "quovi_vinculo_" + std::to_string(rd()) + std::to_string(rd());
  }
  void esperar_trabajo() {
    // The bound keeps a stuck job from hanging the run: the loop gives up without failing, and the
    // checks after it show the problem.
    for (int i = 0; i < 200000 && p_.ctx.subhilo.hilo->bloquear()->has_value(); ++i) a_.cuadro();
  }
  std::string base() const { return nube_.base() + "/_celvo"; }
  std::vector<std::string> toasts() {
    std::vector<std::string> v;
    for (const auto& m : p_.ctx.mensajes->copia().mensajes) v.push_back(m.texto);
    return v;
  }
  fs::path archivo() const { return dir_ / "pandora"; }

  arnes::Arnes a_;
  nube_local::NubeLocal nube_{nube_local::NubeLocal::Opciones{}};
  fs::path dir_;
  sistema::prueba::Prueba p_;
  std::unique_ptr<interface::Aplicacion> app_;
};

TEST_F(Vinculo, ElCodigoDelTecladoVinculaYGuardaPandora) {
  nube_local::rol_vincular(nube_, kPandora);
  a_.cuadro(2);
  ASSERT_TRUE(a_.clic("campo:" + std::string(sistema::texto(p_.ctx, 122))));  // a terminal without keyboard: the keypad opens
  a_.cuadro();
  // One click per digit: 4, 2 and 7 build the code "427", which the request must carry as a
  // string.
  for (const char* t : {"teclado_numerico/4", "teclado_numerico/2", "teclado_numerico/7"}) ASSERT_TRUE(a_.clic(t)) << t;
  // "aceptar" belongs to the keypad and closes the entry; "aceptar_vinculo", a frame later, sends
  // the code.
  ASSERT_TRUE(a_.clic("aceptar"));
  a_.cuadro();
  ASSERT_TRUE(a_.clic("aceptar_vinculo"));
  esperar_trabajo();

  const auto peticiones = nube_.peticiones();
  ASSERT_EQ(peticiones.size(), 1u);
  EXPECT_NE(peticiones[0].cuerpo.find(R"("x":"427")"), std::string::npos) << peticiones[0].cuerpo;
  EXPECT_NE(peticiones[0].cuerpo.find(R"("dc":30)"), std::string::npos);

  ASSERT_TRUE(fs::exists(archivo()));
  struct stat st {};
  ASSERT_EQ(::stat(archivo().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  auto leido = basedatos::leer_archivo<modelo::pandora::Pandora>(dir_, "", "pandora", true);
  // Two levels to check: the read did not fail, and it found a record.
  ASSERT_TRUE(leido && *leido);
  // The cloud answered version 2 and primera_vez false, yet the stored record has 10 and true,
  // while id_disp 3 passes through unchanged.
  EXPECT_EQ((*leido)->version, 10u);
  EXPECT_TRUE((*leido)->primera_vez);
  EXPECT_EQ((*leido)->id_disp, 3);
  EXPECT_EQ(p_.ctx.pandora->copia(), **leido);
  a_.cuadro();
  EXPECT_NE(dynamic_cast<paneles::bienvenida::Bienvenida*>(app_->pantalla.get()), nullptr);
  for (const auto& t : toasts()) EXPECT_EQ(t.find("token-secreto"), std::string::npos) << t;
}

TEST_F(Vinculo, SinCodigoNoSeContactaLaNube) {
  // The role is in place although no request is expected, so the empty list below shows that the
  // screen sent nothing.
  nube_local::rol_vincular(nube_, kPandora);
  a_.cuadro(2);
  ASSERT_TRUE(a_.clic("aceptar_vinculo"));
  esperar_trabajo();
  EXPECT_TRUE(nube_.peticiones().empty());
  EXPECT_EQ(toasts(), std::vector<std::string>{"Ingrese el código"});
}

TEST_F(Vinculo, UnRegistroConNumeroDeDispositivoInvalidoNoSeGuarda) {
  for (const char* id : {"-1", "123456"}) {
    // The number is joined as bare text so that it arrives as a JSON number: one case is negative,
    // the other too large.
    const std::string json = std::string(R"({"configurado":true,"tipo_disp":"Trm","tkn":"t","id_disp":)") + id + "}";
    nube_local::rol_vincular(nube_, json);
    auto estado = sistema::nueva_parte<std::string>();
    auto r = paneles::vincular::vincular(p_.ctx, estado, "1", base());
    EXPECT_FALSE(r.has_value()) << id;
    EXPECT_FALSE(fs::exists(archivo())) << id;
    EXPECT_FALSE(p_.ctx.pandora->copia().configurado) << id;
  }
}

TEST_F(Vinculo, UnaFallaDeLaNubeDejaElCampoVacioYNadaEnDisco) {
  nube_.rol("/_celvo/" + std::string("bUCs9zY5HyzwHdbqmrlv1UISzj2n4F66"),
            [](const nube_local::Peticion&) { return nube_local::sobre(false, "Código de vinculación no válido", "\"\"", 400); });
  auto estado = sistema::nueva_parte<std::string>();
  // Called directly, it has finished on return, so there is no job to wait for; the failure comes
  // out as a notice with the cloud's own message.
  paneles::vincular::vincular_dispositivo(p_.ctx, estado, "99", base());
  EXPECT_FALSE(fs::exists(archivo()));
  const auto t = toasts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], "Código de vinculación no válido");
  EXPECT_FALSE(p_.ctx.mensajes->copia().mensajes[0].temporal);  // stays until clicked
  // No screen is pending, so the link screen stays for another try.
  EXPECT_EQ(p_.ctx.pantalla_pendiente->bloquear()->get(), nullptr);
}

TEST_F(Vinculo, ElBotonDeIdiomaRecorreLosCinco) {
  a_.cuadro(2);
  // The display starts in Spanish, so the first click gives English and the fifth comes back to
  // Español.
  for (const char* nombre : {"English", "Português", "Français", "Italiano", "Español"}) {
    ASSERT_TRUE(a_.clic("idioma"));
    a_.cuadro();
    const auto* b = a_.buscar("idioma");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->etiqueta.find(nombre), std::string::npos) << b->etiqueta;
  }
}

}  // namespace
