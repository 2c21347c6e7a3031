// The whole way in on the demo branch, as the program runs it: the demo data
// folder of the local server, the application object with its start-up
// loader, the welcome screen, the login screen after 2 s, a demo access code
// typed on the physical keyboard, and the main menu with the tiles of that
// user's level. Logging out brings the login screen back for the next user.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "arnes.hpp"
#include "basedatos/archivos.hpp"
#include "datos_demo/demo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/volatil.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/entrar.hpp"
#include "paneles/menu_principal.hpp"
#include "programa_demo.hpp"
#include "sistema/texturas.hpp"

namespace entrar_recorrido_demo_test {

namespace mp = paneles::menu_principal;
using paneles::entrar::Entrar;

class RecorridoDemo : public ::testing::Test, protected programa_demo::ProgramaDemo {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(arrancar("quovi_recorrido_")); }
  void TearDown() override { parar(); }

  /// The welcome screen until it hands over to the login screen.
  Entrar* hasta_el_login() {
    a_.paso = std::chrono::milliseconds(250);
    Entrar* e = hasta<Entrar>();
    a_.paso = std::chrono::milliseconds(16);
    return e;
  }

  mp::PantallaMenu* entrar_con(std::string_view codigo) {
    a_.escribir(codigo);
    a_.cuadro();
    a_.pulsar(SDL_SCANCODE_RETURN);
    return hasta<mp::PantallaMenu>();
  }

  /// The options whose tiles the last frame drew, in drawing order.
  std::vector<std::string> mosaicos_dibujados() const {
    static const std::string_view todas[] = {mp::OPCION_RESTAURANTE, mp::OPCION_MOSTRADOR, mp::OPCION_APPS,
                                             mp::OPCION_PRODUCCION,  mp::OPCION_REPORTES,  mp::OPCION_FUNCIONES};
    std::vector<std::pair<float, std::string>> vistos;
    for (auto o : todas)
      if (const auto* e = a_.buscar(std::string(o))) vistos.emplace_back(e->min.y, std::string(o));
    std::sort(vistos.begin(), vistos.end());
    std::vector<std::string> v;
    for (auto& [y, o] : vistos) v.push_back(std::move(o));
    return v;
  }

  std::vector<std::string> avisos() const {
    std::vector<std::string> v;
    for (const auto& m : ctx().mensajes->copia().mensajes) v.push_back(m.texto);
    return v;
  }
};

std::vector<std::string> opciones(std::initializer_list<std::string_view> l) {
  return std::vector<std::string>(l.begin(), l.end());
}

TEST_F(RecorridoDemo, BienvenidaLoginConElCodigoDemoYMenuPrincipal) {
  EXPECT_TRUE(actual<paneles::bienvenida::Bienvenida>());
  Entrar* login = hasta_el_login();
  ASSERT_TRUE(login) << "the welcome screen hands over to the login screen";
  a_.cuadro();
  EXPECT_TRUE(a_.existe("panel_codigo/entrar"));

  mp::PantallaMenu* menu = entrar_con("1111");
  ASSERT_TRUE(menu) << ::testing::PrintToString(avisos());
  a_.cuadro(2);
  EXPECT_EQ(ctx().usuario->copia(), 1u);
  const auto sesiones = ctx().sesiones->copia();
  ASSERT_EQ(sesiones.size(), 1u);
  EXPECT_EQ(sesiones[0].usu, 1);
  EXPECT_EQ(sesiones[0].trm, 1);

  // The manager sees every tile of the branch; the menu opens on the first
  // one.
  EXPECT_EQ(mosaicos_dibujados(), opciones({mp::OPCION_RESTAURANTE, mp::OPCION_MOSTRADOR, mp::OPCION_APPS,
                                            mp::OPCION_PRODUCCION, mp::OPCION_REPORTES, mp::OPCION_FUNCIONES}));
  EXPECT_EQ(actual<mp::PantallaMenu>()->opcion_mostrada, mp::OPCION_RESTAURANTE);
  EXPECT_TRUE(a_.existe("salir"));
  // The status bar names the logged-in user.
  bool usuario_en_barra = false;
  for (const auto& e : a_.entradas()) usuario_en_barra |= e.etiqueta.find("👤 Administrador") != std::string::npos;
  EXPECT_TRUE(usuario_en_barra);
}

TEST_F(RecorridoDemo, CadaUsuarioDemoVeLosMosaicosDeSuNivel) {
  ASSERT_TRUE(hasta_el_login());
  a_.cuadro();
  struct Caso {
    const char* codigo;
    std::uint32_t usuario;
    std::vector<std::string> mosaicos;
  };
  const Caso casos[] = {
      {"1111", 1,
       opciones({mp::OPCION_RESTAURANTE, mp::OPCION_MOSTRADOR, mp::OPCION_APPS, mp::OPCION_PRODUCCION,
                 mp::OPCION_REPORTES, mp::OPCION_FUNCIONES})},
      // The cashier works the cash cuts from the functions panel; the
      // waiter has no functions.
      {"2222", 2, opciones({mp::OPCION_RESTAURANTE, mp::OPCION_MOSTRADOR, mp::OPCION_FUNCIONES})},
      {"3333", 3, opciones({mp::OPCION_RESTAURANTE, mp::OPCION_MOSTRADOR})},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    ASSERT_TRUE(entrar_con(c.codigo)) << ::testing::PrintToString(avisos());
    a_.cuadro(2);
    EXPECT_EQ(ctx().usuario->copia(), c.usuario);
    EXPECT_EQ(mosaicos_dibujados(), c.mosaicos);
    ASSERT_TRUE(a_.clic("salir"));
    ASSERT_TRUE(hasta<Entrar>());
    a_.cuadro();
    EXPECT_EQ(ctx().usuario->copia(), 0u);
    EXPECT_TRUE(ctx().sesiones->copia().empty()) << "logging out frees the terminal";
  }
}

// The demo's own idle pictures: the picture job loads them from the folder
// (their files are there, so nothing is fetched) and the idle login screen
// shows them in turn over the whole window.
TEST_F(RecorridoDemo, ElLoginEnReposoMuestraLosFondosDeLaDemo) {
  ASSERT_TRUE(hasta_el_login());
  for (int i = 0; i < 100000 && app_->contexto.texturas->bloquear()->trabajo.has_value(); ++i) a_.cuadro();
  std::vector<std::string> esperados;
  for (const auto& f : datos_demo::fondos()) {
    esperados.push_back(std::string(datos_demo::CARPETA_FONDOS_DEMO) + std::string(f.nombre));
    const auto t = ctx().texturas->bloquear();
    const auto* textura = t->texturas.buscar(esperados.back());
    ASSERT_NE(textura, nullptr) << esperados.back();
    EXPECT_EQ(sistema::texturas::tam_textura(textura->manejador).x, 1280.0f);
  }
  ASSERT_EQ(esperados.size(), 3u);
  std::vector<std::string> vistos;
  a_.paso = std::chrono::seconds(paneles::entrar::SEGUNDOS_INACTIVO);
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    a_.cuadro();
    const auto* e = a_.buscar("rotacion_imagenes/fondo");
    ASSERT_NE(e, nullptr) << "the idle view";
    vistos.push_back(e->etiqueta);
    EXPECT_FALSE(a_.existe("rotacion_imagenes/respaldo"));
    // A second frame on the same picture (the top row is measured on the
    // first) for the gallery's picture of it.
    a_.paso = std::chrono::milliseconds(16);
    a_.cuadro();
    a_.foto("entrar_reposo_demo_" + std::to_string(i));
    a_.paso = std::chrono::seconds(paneles::entrar::SEGUNDOS_INACTIVO);
  }
  // Each in turn, once.
  std::sort(vistos.begin(), vistos.end());
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(vistos, esperados);
}

}  // namespace
