// The demo branch in one process (tests/comun/sucursal.hpp) with the second
// terminal's application drawn by the screen harness, as a person uses it:
// the stand-in cloud on 127.0.0.1 serving the server, the documents each
// node prints, and the frame, wait and tap helpers the branch's screen tests
// share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "basedatos/almacen.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/logs.hpp"
#include "comun/sucursal.hpp"
#include "interface/aplicacion.hpp"
#include "kds/principal.hpp"
#include "librerias/impresion_escpos/entorno.hpp"
#include "librerias/vireon/cliente.hpp"
#include "modelo/archivos.hpp"
#include "nube_local/catalogo.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/bienvenida.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "paneles/menu_mostrador.hpp"
#include "paneles/menu_principal.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "sistema/instalacion.hpp"
#include "sistema/texturas.hpp"
#include "ui/arnes.hpp"

namespace rama_pantallas {

namespace fs = std::filesystem;
namespace mp = paneles::menu_principal;
using namespace std::chrono_literals;
using basedatos::cuentas::Cuenta;
using prueba_sucursal::Sucursal;

/// The element traces of every document printed on a node, by node.
class Huellas {
 public:
  struct Huella {
    std::string nodo;
    librerias::impresion_escpos::Traza traza;
  };
  void observar(const sistema::Contexto& ctx, std::string nodo) {
    ctx.impresion->poner_observador([this, nodo](const librerias::impresion_escpos::Traza& t) {
      std::lock_guard g(m_);
      v_.push_back({nodo, t});
    });
  }
  std::vector<Huella> todas() const {
    std::lock_guard g(m_);
    return v_;
  }
  std::size_t num() const {
    std::lock_guard g(m_);
    return v_.size();
  }

 private:
  mutable std::mutex m_;
  std::vector<Huella> v_;
};

inline librerias::Decimal dec(const char* t) { return *librerias::Decimal::desde_texto(t); }

/// `n` descriptions from the first one that holds `que` (fewer at the end).
inline std::vector<std::string> tramo(const std::vector<std::string>& d, const std::string& que, std::size_t n) {
  for (std::size_t i = 0; i < d.size(); ++i)
    if (d[i].find(que) != std::string::npos)
      return std::vector<std::string>(d.begin() + static_cast<std::ptrdiff_t>(i),
                                      d.begin() + static_cast<std::ptrdiff_t>(std::min(d.size(), i + n)));
  return {};
}

/// Every audit entry in the node's folder, through its index.
inline std::vector<basedatos::logs::Log> registros(const prueba_sucursal::Nodo& n) {
  std::vector<std::string> claves;
  {
    auto i = n.ctx.sistema.indice_local->bloquear();
    for (const auto& [k, e] : *i)
      if (e.tipo == modelo::TipoArchivoLocal::Logs) claves.push_back(k);
  }
  std::vector<basedatos::logs::Log> v;
  for (const auto& k : claves) {
    auto l = basedatos::leer_archivo<basedatos::logs::Log>(n.dir(), "data\\l\\", k, true);
    EXPECT_TRUE(l && *l) << k << ": " << (l ? "no file" : l.error());
    if (l && *l) v.push_back(**l);
  }
  return v;
}

class RamaEnPantallas : public ::testing::Test {
 protected:
  /// What a test's cloud serves besides the catalogue, the backups and the
  /// synchronizer's reply, installed before the branch starts.
  virtual void preparar_nube(nube_local::NubeLocal&) {}
  /// The frames' clock before the branch is made (the harness's fixed
  /// start unless a test moves it).
  virtual void preparar_reloj() {}
  /// Whether the terminal's cloud requests go to the stand-in too.
  bool nube_de_la_terminal = false;

 protected:
  void SetUp() override {
    carpeta_nube_ = prueba_sucursal::carpeta_nueva("quovi_nube_");
    auto n = nube_local::nube_de_prueba(carpeta_nube_);
    ASSERT_TRUE(n) << n.error();
    nube_ = std::move(*n);
    celvo_.instalar(*nube_);
    catalogo_.instalar(*nube_);
    respaldo_.instalar(*nube_);
    preparar_nube(*nube_);
    ::setenv("QUOVI_CELVO_URL", nube_->base().c_str(), 1);

    preparar_reloj();
    prueba_sucursal::OpcionesSucursal op;
    op.reloj = a_.reloj;
    auto s = Sucursal::crear(op);
    ASSERT_TRUE(s) << s.error();
    s_ = std::move(*s);
    app_ = std::make_unique<interface::Aplicacion>(s_->terminal->ctx,
                                                   std::make_unique<paneles::bienvenida::Bienvenida>());
    // As the run loop does: this terminal's interface configuration (the
    // one pulled from the server) applied before the frame.
    a_.dibujar = [this] {
      app_->preparar_cuadro(atlas_);
      app_->update();
    };
    // The server's cloud is the stand-in, holding the demo catalogue.
    ASSERT_TRUE(catalogo_.cargar_carpeta(s_->servidor->dir()));
    sistema::bloquear_pandora(s_->servidor->ctx)->host = nube_->base();
    if (nube_de_la_terminal) sistema::bloquear_pandora(s_->terminal->ctx)->host = nube_->base();
    huellas_.observar(s_->servidor->ctx, "servidor");
    huellas_.observar(s_->terminal->ctx, "terminal");
    s_->servidor->iniciar_rutina();
  }
  void TearDown() override {
    if (s_) {
      s_->servidor->detener_rutina();
      s_->servidor->ctx.impresion->poner_observador(nullptr);
      s_->terminal->ctx.impresion->poner_observador(nullptr);
    }
    if (app_) {
      app_->contexto.pantalla_pendiente->bloquear()->reset();
      app_.reset();
    }
    s_.reset();
    if (nube_) nube_->detener();
    ::unsetenv("QUOVI_CELVO_URL");
    ::unsetenv("QUOVI_CA_ARCHIVO");
    std::error_code ec;
    fs::remove_all(carpeta_nube_, ec);
  }

  const sistema::Contexto& trm() const { return s_->terminal->ctx; }

  template <class T>
  T* actual() {
    return dynamic_cast<T*>(app_->pantalla.get());
  }

  template <class T>
  T* hasta_pantalla() {
    a_.cuadros_hasta([&] { return actual<T>() != nullptr; });
    return actual<T>();
  }

  /// A click on `que` once it is drawn (frames until then).
  bool clic(std::string_view que) {
    if (!a_.cuadros_hasta([&] { return a_.existe(que); })) {
      ADD_FAILURE() << "no \"" << que << "\" on screen; drawn:\n" << dibujado() << "toasts: " << avisos();
      return false;
    }
    a_.cuadro();  // a window that just appeared takes the pointer from the next frame on
    return a_.clic(que);
  }

  /// The account the account screen shows, as it holds it now.
  Cuenta cuenta_en_pantalla() {
    auto* p = actual<paneles::ventas::cuenta::PantallaCuenta>();
    // The counter sales' account screen is drawn inside the main menu.
    if (auto* m = actual<mp::PantallaMenu>())
      if (auto* mostrador = dynamic_cast<mp::PanelMostrador*>(m->panel.get())) p = &mostrador->pantalla;
    if (!p || !p->cargada) return {};
    return p->cargada->cuenta->copia();
  }

  /// The traces printed by node `nodo`.
  std::vector<librerias::impresion_escpos::Traza> trazas(const std::string& nodo) const {
    std::vector<librerias::impresion_escpos::Traza> v;
    for (auto& h : huellas_.todas())
      if (h.nodo == nodo) v.push_back(std::move(h.traza));
    return v;
  }
  std::optional<modelo::archivos::IndiceArchivoLocal> trm_entrada(const std::string& clave) const {
    return s_->terminal->entrada(clave);
  }

  std::string dibujado() const {
    std::string t;
    for (const auto& e : a_.entradas()) t += e.ruta + " [" + e.etiqueta + "] " + e.clase + "\n";
    return t;
  }
  std::string avisos() const {
    std::string t;
    for (const auto& m : trm().mensajes->copia().mensajes) t += m.texto + " | ";
    return t;
  }

  /// "Cerrar cuenta" on the payments dialog: back to the menu, the closing
  /// ticket's print ended (its count saved after it) and the terminal's
  /// changes pushed to the server (a pass gives way to a job that holds the
  /// exchange).
  void cerrar_cuenta(const std::string& id) {
    ASSERT_TRUE(clic("barra pagos/cerrar cuenta"));
    ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>()) << avisos() << dibujado();
    ASSERT_TRUE(prueba_sucursal::hasta([&] {
      auto mapa = trm().sistema.cuentas->bloquear();
      const auto* h = mapa->buscar(id);
      return h && !(*h)->bloquear()->imprimiendo;
    }));
    ASSERT_TRUE(prueba_sucursal::hasta([&] {
      (void)librerias::vireon::cliente::ejecutar(trm());
      return prueba_sucursal::pendientes(trm()) == 0;
    }));
  }

  /// The kitchen display's screen with the orders it pulls from the server
  /// now, drawn by the harness from the next frame (no alert sound).
  kds::principal::PantallaKds pantalla_cocina() {
    auto& kds = *s_->kds;
    EXPECT_TRUE(librerias::vireon::cliente::recibir_ordenes_vid(kds.ctx, kds.conexion()));
    sistema::texturas::registrar_iconos(*kds.ctx.texturas);
    auto pantalla = kds::principal::cargar_estado(kds.ctx);
    pantalla.reproductor = [] { return Resultado<void>{}; };
    return pantalla;
  }

  /// The login screen, its language button stepped to `idioma`, the code
  /// typed and Enter: the main menu.
  void entrar(const char* codigo, std::uint32_t idioma = 0) {
    a_.paso = 250ms;
    ASSERT_TRUE(hasta_pantalla<paneles::entrar::Entrar>()) << avisos();
    a_.paso = 16ms;
    for (std::uint32_t i = 0; i < idioma; ++i) ASSERT_TRUE(clic("idioma"));
    ASSERT_EQ(trm().idioma->copia(), idioma);
    a_.cuadro();
    a_.escribir(codigo);
    a_.cuadro();
    a_.pulsar(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>()) << avisos();
    a_.cuadro();
  }

  /// From the menu: the restaurant tile, the floor, the table, the diners typed and
  /// "Crear cuenta": the new account's screen.
  void abrir_mesa(const char* piso, const char* mesa, const char* comensales) {
    ASSERT_TRUE(clic(mp::OPCION_RESTAURANTE));
    ASSERT_TRUE(clic(piso));
    ASSERT_TRUE(clic(mesa));
    ASSERT_TRUE(a_.cuadros_hasta([&] { return a_.existe("nueva_cuenta_comensales/comensales"); })) << dibujado();
    a_.cuadro();
    a_.escribir(comensales);
    a_.cuadro();
    ASSERT_TRUE(clic("crear nueva cuenta"));
    ASSERT_TRUE(hasta_pantalla<paneles::ventas::cuenta::PantallaCuenta>()) << avisos();
    ASSERT_TRUE(a_.cuadros_hasta([&] { return !cuenta_en_pantalla().id.empty(); }));
  }

  /// Functions → "Cortes" → "Crear corte" → "Sí", then "Regresar".
  void crear_corte() {
    ASSERT_TRUE(clic(mp::OPCION_FUNCIONES));
    ASSERT_TRUE(clic("entrada58"));
    ASSERT_TRUE(hasta_pantalla<paneles::funciones::cortes::Cortes>());
    ASSERT_TRUE(clic("crear_corte"));
    ASSERT_TRUE(clic("modal mensaje confirmacion/si"));
    ASSERT_TRUE(a_.cuadros_hasta([&] { return actual<paneles::funciones::cortes::Cortes>()->corte_sel.has_value(); }))
        << avisos();
    ASSERT_TRUE(clic("regresar"));
    ASSERT_TRUE(hasta_pantalla<mp::PantallaMenu>());
  }

  // The stand-in cloud's roles outlive the server that calls them.
  nube_local::CelvoLocal celvo_;
  nube_local::CatalogoLocal catalogo_;
  nube_local::RespaldoLocal respaldo_;
  std::unique_ptr<nube_local::NubeLocal> nube_;
  fs::path carpeta_nube_;
  arnes::Arnes a_;
  ImFontAtlas atlas_;  // the configuration's fonts: the harness keeps its own
  Huellas huellas_;
  std::unique_ptr<Sucursal> s_;
  std::unique_ptr<interface::Aplicacion> app_;
};

}  // namespace rama_pantallas
