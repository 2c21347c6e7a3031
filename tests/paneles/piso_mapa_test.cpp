// The restaurant floor on the demo branch's local server, drawn headless:
// the badges of a table and where they sit, the icon tints and the shape
// fallback, the lost tables, joining and separating as a table of cases,
// the refusals of "v.abr" and "v.mesa_excl", the mode toggles and the end
// of the new-account dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "controles_ui/disposicion.hpp"
#include "controles_ui/modal.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "interface/aplicacion.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/vars.hpp"
#include "paneles/ventas/cuenta/pantalla.hpp"
#include "paneles/ventas/modo_restaurante/abrir_mesa.hpp"
#include "paneles/ventas/modo_restaurante/mapa.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"
#include "ui/arnes.hpp"

namespace piso_mapa_test {

namespace mr = paneles::ventas::modo_restaurante;
namespace dsp = controles_ui::disposicion;
using basedatos::cuentas::Cuenta;
using modelo::pisos::Mesa;
using namespace std::chrono_literals;

/// The demo server: floor 1 "Salón" with M1 (1), M2 (2, joined to M1) and
/// Barra (5); floor 2 "Terraza" with T7 (7). The administrator (user 1)
/// is logged in here with a session of his own; María (2) has one on
/// terminal 2.
struct Piso : ::testing::Test {
  prueba_cliente::Nodo s{datos_demo::Rol::servidor};
  sistema::Contexto& ctx = s.ctx;
  mr::ModoRestaurante e;
  arnes::Arnes a;

  Piso() {
    sistema::texturas::registrar_iconos(*ctx.texturas);
    ctx.usuario->poner(1);
    ctx.sesiones->poner({{1, 1, {}}, {2, 2, {}}});
    ctx.sistema.vars->bloquear()->agrupacion_mesas = {{2, 1}};  // M2 joined to M1
    e = mr::nuevo_modo_restaurante(ctx);
    // The program's own style, as the window draws the screen.
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});
    a.dibujar = [this] {
      dsp::panel_central("prueba", dsp::opciones_panel(std::nullopt, {}),
                         [this] { mr::pantalla(e, ctx, dsp::disponible()); });
      controles_ui::elevar_capas(*ctx.capas_modal);
    };
  }
  ~Piso() override { ctx.pantalla_pendiente->bloquear()->reset(); }

  void permisos(std::initializer_list<std::pair<const char*, const char*>> claves) {
    auto p = ctx.sistema.permisos->bloquear();
    for (auto [k, v] : claves) p->buscar(1)->mapas.insertar(k, v);
  }
  /// An account on table `mesa` opened `antes` ago by `usu`.
  std::string cuenta(std::int32_t mesa, std::int32_t usu, bool cerrada = false, std::uint32_t impresiones = 0,
                     std::chrono::seconds antes = 2h) {
    auto c = basedatos::cuentas::nueva_cuenta(ctx, mesa, 2);
    EXPECT_TRUE(c);
    const auto z = librerias::tiempo::ahora_zonada(*ctx.reloj);
    const auto fh = librerias::tiempo::a_local(z.instante - antes, z.desfase_seg);
    {
      auto g = c->cuenta->bloquear();
      g->registro.usu = usu;
      g->registro.fecha = fh.fecha;
      g->registro.hora = fh.hora;
      g->cerrado = cerrada;
      g->num_impr = impresiones;
      g->nom_ms = fmt::format("Mesa {}", mesa);
    }
    return c->id;
  }
  Cuenta copia(const std::string& id) { return (*ctx.sistema.cuentas->bloquear()->buscar(id))->copia(); }
  std::vector<std::int32_t> retenidas() { return ctx.sesiones->copia()[0].mesas; }
  Mesa mesa(std::int32_t piso, std::int32_t id) { return *ctx.sistema.pisos->bloquear()->buscar(piso)->mesas.buscar(id); }
  std::vector<std::pair<std::int32_t, std::int32_t>> grupos() {
    std::vector<std::pair<std::int32_t, std::int32_t>> v;
    for (const auto& [k, m] : ctx.sistema.vars->bloquear()->agrupacion_mesas) v.emplace_back(k, m);
    return v;
  }
  std::vector<std::string> avisos() {
    std::vector<std::string> v;
    for (const auto& m : ctx.mensajes->copia().mensajes) v.push_back(m.texto);
    return v;
  }
  paneles::ventas::cuenta::PantallaCuenta* pantalla_cuenta() {
    auto g = ctx.pantalla_pendiente->bloquear();
    return dynamic_cast<paneles::ventas::cuenta::PantallaCuenta*>(g->get());
  }
  const controles_ui::registro::Entrada* pieza(std::int32_t mesa, std::string_view que) {
    return a.buscar(fmt::format("mapa/{}/{}", mesa, que));
  }
};

bool se_cruzan(const controles_ui::registro::Entrada& x, const controles_ui::registro::Entrada& y) {
  return x.min.x < y.max.x && y.min.x < x.max.x && x.min.y < y.max.y && y.min.y < x.max.y;
}

TEST_F(Piso, InsigniasDeUnaMesaUnidaRetenidaEImpresa) {
  cuenta(1, 2, false, 3);
  ctx.sesiones->bloquear()->at(1).mesas = {1};
  a.cuadro(3);
  // M2 shows its main table's name, account and badges, and the link.
  const auto* marco = pieza(2, "mesa");
  ASSERT_TRUE(marco);
  EXPECT_EQ(pieza(2, "nombre")->etiqueta, "M1");
  EXPECT_EQ(pieza(2, "usuario")->etiqueta, "MARIA");
  EXPECT_EQ(pieza(2, "tiempo")->etiqueta, "2 h");
  const auto* impr = pieza(2, "impresiones");
  const auto* candado = pieza(2, "candado");
  const auto* grupo = pieza(2, "grupo");
  ASSERT_TRUE(impr && candado && grupo);
  EXPECT_EQ(impr->etiqueta, "3");
  EXPECT_EQ(grupo->etiqueta, "sistema/ico_vinculo.svg");
  EXPECT_EQ(pieza(1, "grupo")->etiqueta, "sistema/ico_corona.svg");
  // Corners: print count top right, lock bottom right, link top left.
  EXPECT_NEAR(impr->max.x, marco->max.x, 0.01);
  EXPECT_NEAR(impr->min.y, marco->min.y, 0.01);
  EXPECT_NEAR(candado->max.x, marco->max.x, 0.01);
  EXPECT_NEAR(candado->max.y, marco->max.y, 0.01);
  EXPECT_NEAR(grupo->min.x, marco->min.x, 0.01);
  EXPECT_NEAR(grupo->min.y, marco->min.y, 0.01);
  EXPECT_FALSE(se_cruzan(*impr, *candado));
  EXPECT_FALSE(se_cruzan(*impr, *grupo));
  EXPECT_FALSE(se_cruzan(*candado, *grupo));
  // The opener stands above the 38 % line, the time below the 62 % line.
  const float alto = marco->max.y - marco->min.y;
  EXPECT_NEAR(pieza(2, "usuario")->max.y, marco->min.y + alto * 0.38f, 0.01);
  EXPECT_NEAR(pieza(2, "tiempo")->min.y, marco->min.y + alto * 0.62f, 0.01);
  // A free table has neither texts nor badges.
  EXPECT_FALSE(pieza(5, "usuario") || pieza(5, "impresiones") || pieza(5, "candado") || pieza(5, "grupo"));
  EXPECT_EQ(pieza(5, "nombre")->etiqueta, "Barra");
  EXPECT_EQ(arnes::ids_repetidos(a.entradas()), "");
}

TEST_F(Piso, TintesYFormaDeRespaldo) {
  {
    auto p = ctx.sistema.pisos->bloquear();
    auto& salon = *p->buscar(1);
    salon.mesas.buscar(5)->img = "zz-9";  // no such shape
    // A table of its own place and size on the map, as the demo's are.
    salon.mesas.insertar(6, Mesa{6, "M6", "e-1", 60, 60, 15, 15, 0});
  }
  cuenta(5, 1);  // opened by the operator
  cuenta(5, 3);  // a second one on the same table: the first is shown
  cuenta(6, 3);  // opened by someone else
  a.cuadro(2);
  EXPECT_EQ(pieza(1, "icono")->etiqueta, "mesas/a-1.svg");
  EXPECT_EQ(pieza(2, "icono")->etiqueta, "mesas/b-2.svg");  // its own shape, its group's data
  EXPECT_EQ(pieza(5, "icono")->etiqueta, "mesas/a-1.svg");
  EXPECT_EQ(pieza(6, "icono")->etiqueta, "mesas/e-1.svg");

  const auto salon = *ctx.sistema.pisos->bloquear()->buscar(1);
  mr::preparar_cuadro(e, ctx);
  struct Caso {
    std::int32_t mesa;
    std::optional<controles_ui::Color> tinte;
  };
  for (const Caso c : {Caso{5, mr::kTintePropia}, Caso{6, mr::kTinteAjena}, Caso{1, std::nullopt}}) {
    SCOPED_TRACE(c.mesa);
    EXPECT_EQ(mr::vista_mesa(e, ctx, salon, *salon.mesas.buscar(c.mesa)).tinte, c.tinte);
  }
  // An empty shape name with no texture registered for it at all.
  Mesa vacia{8, "M8", "", {}, {}, {}, {}, 0};
  EXPECT_EQ(mr::vista_mesa(e, ctx, salon, vacia).textura, "mesas/a-1.svg");
}

TEST_F(Piso, UnaMesaCuyoPrincipalEstaEnOtroPisoNoSeAgrupa) {
  ctx.sistema.vars->bloquear()->agrupacion_mesas.insertar(5, 7);  // Barra to T7 of the terrace
  cuenta(7, 2);
  a.cuadro(2);
  EXPECT_EQ(pieza(5, "nombre")->etiqueta, "Barra");
  EXPECT_FALSE(pieza(5, "grupo"));
  EXPECT_FALSE(pieza(5, "usuario"));
}

TEST_F(Piso, MesasPerdidas) {
  a.cuadro(2);
  EXPECT_FALSE(a.existe("mesas_perdidas"));
  const std::string id90 = cuenta(90, 1);
  cuenta(91, 1);
  cuenta(90, 2);
  cuenta(92, 1, true);  // closed: not lost
  a.cuadro(2);
  ASSERT_TRUE(a.existe("mesas_perdidas"));
  EXPECT_EQ(a.buscar("mesas_perdidas")->etiqueta, "⚠  Mesas Perdidas");
  ASSERT_TRUE(a.clic("mesas_perdidas"));
  EXPECT_EQ(e.piso, -1);
  a.cuadro(2);
  std::vector<std::string> botones;
  for (const auto& x : a.entradas())
    if (x.ruta.ends_with("/perdida")) {
      botones.push_back(x.etiqueta);
      EXPECT_GE(x.max.y - x.min.y, 28 + 2 * ImGui::GetStyle().FramePadding.y) << "captioned at size 28";
    }
  EXPECT_EQ(botones, (std::vector<std::string>{"⚠  Mesa 90", "⚠  Mesa 91"}));
  a.foto("piso/es/mesas-perdidas");
  EXPECT_FALSE(a.existe("juntar"));  // no toggles on the lost-table list

  // A lost table opens like any table, its screen without new accounts.
  ASSERT_TRUE(a.clic("90/perdida"));
  auto* p = pantalla_cuenta();
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->puede_crear);
  EXPECT_EQ(p->mesa->id, 90);
  EXPECT_EQ(retenidas(), std::vector<std::int32_t>{90});

  // Once every account on a missing table is closed the button goes; the
  // view may stay on the (now empty) list.
  {
    auto m = ctx.sistema.cuentas->bloquear();
    for (auto& [id, c] : *m) c->bloquear()->cerrado = true;
  }
  (void)id90;
  a.cuadro(2);
  EXPECT_FALSE(a.existe("mesas_perdidas"));
  EXPECT_EQ(e.piso, -1);
  EXPECT_FALSE(a.existe("90/perdida"));
}

TEST_F(Piso, JuntarYSeparar) {
  struct Caso {
    const char* nombre;
    std::uint8_t modo;
    std::optional<std::int32_t> principal;  // clicked first, in join mode
    std::int32_t pulsada;                   // the table clicked
    // Expected:
    std::optional<std::int32_t> principal_despues;
    std::vector<std::int32_t> retenidas;
    std::vector<std::pair<std::int32_t, std::int32_t>> grupos;
    bool movida;  // the open account of Barra went to M1
  };
  const std::vector<std::pair<std::int32_t, std::int32_t>> demo = {{2, 1}};
  const std::vector<Caso> casos = {
      {"el primer clic elige la principal", 1, std::nullopt, 5, 5, {5}, demo, false},
      {"juntar una mesa libre de grupo", 1, 1, 5, 1, {1, 5}, {{2, 1}, {5, 1}}, true},
      {"la principal otra vez no hace nada", 1, 1, 1, 1, {1}, demo, false},
      {"una mesa de otro grupo suelta la principal", 1, 7, 2, 7, {1}, demo, false},
      {"separar un miembro", 2, std::nullopt, 2, std::nullopt, {}, {}, false},
      {"separar la principal solo libera", 2, std::nullopt, 1, std::nullopt, {}, demo, false},
      {"separar una mesa sin grupo solo libera", 2, std::nullopt, 5, std::nullopt, {}, demo, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    ctx.sesiones->poner({{1, 1, {}}, {2, 2, {}}});
    ctx.sistema.vars->bloquear()->agrupacion_mesas = {{2, 1}};
    ctx.sistema.cuentas->bloquear()->clear();
    const std::string abierta = cuenta(5, 1);
    const std::string cerrada = cuenta(5, 1, true);
    const auto version_cerrada = s.entrada(cerrada)->version_local;
    e.modo = c.modo;
    e.mesa_principal->poner(std::nullopt);
    auto clic = [&](std::int32_t id) {
      // The floor's click: a member works on its main table.
      const std::int32_t piso = id == 7 ? 2 : 1;
      const Mesa t = mesa(piso, id);
      const bool agrupada = id == 1 || id == 2;
      mr::abrir_mesa(e, ctx, id == 2 ? mesa(1, 1) : t, t, agrupada);
    };
    if (c.principal) clic(*c.principal);
    clic(c.pulsada);
    const auto principal = e.mesa_principal->copia();
    EXPECT_EQ(principal ? std::optional(principal->id) : std::nullopt, c.principal_despues);
    auto r = retenidas();
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, c.retenidas);
    EXPECT_EQ(grupos(), c.grupos);
    const Cuenta a1 = copia(abierta);
    EXPECT_EQ(a1.ms, c.movida ? 1 : 5);
    if (c.movida) {
      EXPECT_EQ(a1.nom_ms, "M1");
      ASSERT_EQ(a1.traslados_mesa.size(), 1u);
      EXPECT_EQ(a1.traslados_mesa[0].ms, 5);
      EXPECT_EQ(a1.traslados_mesa[0].nom_ms, "Barra");
      EXPECT_EQ(a1.traslados_mesa[0].registro.usu, 1);
    } else {
      EXPECT_TRUE(a1.traslados_mesa.empty());
    }
    // The closed account keeps its table and is not saved again.
    const Cuenta a2 = copia(cerrada);
    EXPECT_EQ(a2.ms, 5);
    EXPECT_TRUE(a2.traslados_mesa.empty());
    EXPECT_EQ(s.entrada(cerrada)->version_local, version_cerrada);
  }
  // The group reached the day counters' file.
  auto leido = basedatos::leer_archivo<modelo::vars::VarsLocal>(ctx.carpeta, "data\\b\\", "00vl", true);
  ASSERT_TRUE(leido && *leido);
  EXPECT_EQ((**leido).agrupacion_mesas, ctx.sistema.vars->copia().agrupacion_mesas);
  EXPECT_TRUE(avisos().empty()) << ::testing::PrintToString(avisos());
}

// The file system as the store sees it, watching the account files: each
// time one named in `cuentas` is put in place, whether its account's lock
// was held at that moment (asked from another thread, since the writer may
// be its holder).
class VigiaCuentas : public basedatos::archivos::SistemaArchivosPosix {
 public:
  std::map<std::string, sistema::Parte<Cuenta>> cuentas;
  std::mutex m;
  std::vector<std::pair<std::string, bool>> vistas;  // file, lock held (under m)

  int renombrar(const std::filesystem::path& origen, const std::filesystem::path& destino) override {
    for (const auto& [id, parte] : cuentas) {
      if (destino.filename().string().find(id) == std::string::npos) continue;
      bool ocupada = false;
      std::thread([&] { ocupada = parte->ocupada(); }).join();
      std::lock_guard g(m);
      vistas.emplace_back(id, ocupada);
    }
    return SistemaArchivosPosix::renombrar(origen, destino);
  }
};

// A join saves each account it moves while it holds that account's lock, so
// no other save of the account can come between its change and its file.
TEST_F(Piso, JuntarGuardaCadaCuentaBajoSuCerrojo) {
  const std::string uno = cuenta(5, 1);
  const std::string otro = cuenta(5, 1);
  auto vigia = std::make_shared<VigiaCuentas>();
  for (const auto& id : {uno, otro}) vigia->cuentas[id] = *ctx.sistema.cuentas->bloquear()->buscar(id);
  const auto antes = basedatos::archivos::sistema_archivos();
  basedatos::archivos::poner_sistema_archivos(vigia);
  e.modo = 1;
  mr::abrir_mesa(e, ctx, mesa(1, 1), mesa(1, 1), true);  // the main table
  mr::abrir_mesa(e, ctx, mesa(1, 5), mesa(1, 5), false);
  basedatos::archivos::poner_sistema_archivos(antes);
  EXPECT_EQ(copia(uno).ms, 1);
  EXPECT_EQ(copia(otro).ms, 1);
  std::vector<std::pair<std::string, bool>> esperadas = {{uno, true}, {otro, true}};
  std::vector<std::pair<std::string, bool>> vistas;
  {
    std::lock_guard g(vigia->m);
    vistas = vigia->vistas;
  }
  std::sort(esperadas.begin(), esperadas.end());
  std::sort(vistas.begin(), vistas.end());
  EXPECT_EQ(vistas, esperadas);
}

TEST_F(Piso, MesaNormalAbreLaCuentaDeSuPrincipal) {
  const std::string id = cuenta(1, 1);
  a.cuadro(2);
  ASSERT_TRUE(a.clic("mapa/2/mesa"));
  auto* p = pantalla_cuenta();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->mesa->id, 1);  // the main table
  EXPECT_EQ(retenidas(), std::vector<std::int32_t>{1});
}

TEST_F(Piso, RechazosDeAbrirYDeMesaExclusiva) {
  const std::string en_uso = fmt::format("{} \"MARIA\", \"Barra\"", sistema::texto(ctx, 300));
  const std::string excl(sistema::texto(ctx, 301));
  struct Caso {
    const char* nombre;
    std::vector<std::pair<const char*, const char*>> claves;
    std::int32_t mesa;
    std::optional<std::int32_t> cuenta_de;  // opener of an open account on the table
    bool de_maria;                          // María holds the table
    // Expected:
    std::vector<std::string> avisos;
    bool dialogo, pantalla;
    std::vector<std::int32_t> retenidas;
  };
  const std::vector<Caso> casos = {
      {"libre sin v.abr: se suelta sin aviso", {}, 7, std::nullopt, false, {}, false, false, {}},
      {"libre con v.abr: el diálogo de cuenta nueva", {{"v.abr", "1"}}, 7, std::nullopt, false, {}, true, false, {3, 7}},
      {"cuenta ajena con v.mesa_excl", {{"v.mesa_excl", "1"}}, 5, 2, false, {excl}, false, false, {}},
      {"cuenta propia con v.mesa_excl", {{"v.mesa_excl", "1"}}, 5, 1, false, {}, false, true, {3, 5}},
      {"cuenta ajena sin v.mesa_excl", {{"v.mesa_excl", "0"}}, 5, 2, false, {}, false, true, {3, 5}},
      {"retenida por otra usuaria", {{"v.abr", "1"}}, 7, std::nullopt, true, {en_uso}, false, false, {3}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    {
      auto p = ctx.sistema.permisos->bloquear();
      for (const char* k : {"v.abr", "v.mesa_excl"}) p->buscar(1)->mapas.quitar(k);
    }
    for (auto [k, v] : c.claves) permisos({{k, v}});
    ctx.sesiones->poner({{1, 1, {3}}, {2, 2, c.de_maria ? std::vector<std::int32_t>{c.mesa} : std::vector<std::int32_t>{}}});
    ctx.sistema.cuentas->bloquear()->clear();
    ctx.mensajes->bloquear()->mensajes.clear();
    ctx.pantalla_pendiente->bloquear()->reset();
    e.modal_nueva_cuenta->poner(std::nullopt);
    if (c.cuenta_de) cuenta(c.mesa, *c.cuenta_de);
    const Mesa t = mesa(c.mesa == 7 ? 2 : 1, c.mesa);
    mr::abrir_mesa(e, ctx, t, t, false);
    EXPECT_EQ(avisos(), c.avisos);
    for (const auto& m : ctx.mensajes->copia().mensajes) {
      EXPECT_EQ(m.color, mensajes::kRojo);
      EXPECT_TRUE(m.temporal);
      EXPECT_EQ(m.duracion_ms, 6000.0f);
    }
    const auto dialogo = e.modal_nueva_cuenta->copia();
    EXPECT_EQ(dialogo.has_value(), c.dialogo);
    if (dialogo) {
      EXPECT_EQ(dialogo->mesa.id, c.mesa);
      EXPECT_FALSE(*dialogo->creada->bloquear());
      EXPECT_FALSE(*dialogo->id_nueva->bloquear());
    }
    EXPECT_EQ(pantalla_cuenta() != nullptr, c.pantalla);
    if (c.pantalla) {
      EXPECT_FALSE(pantalla_cuenta()->puede_crear);  // no "v.abr" in these cases
    }
    auto r = retenidas();
    std::sort(r.begin(), r.end());
    EXPECT_EQ(r, c.retenidas);
  }
}

TEST_F(Piso, FinDelDialogoDeCuentaNueva) {
  permisos({{"v.abr", "1"}});
  const Mesa t7 = mesa(2, 7);
  // Ended with an account: its screen, for the dialog's table.
  ctx.sesiones->bloquear()->at(0).mesas = {7};
  const std::string id = cuenta(7, 1);
  auto m = mr::nuevo_modal_comensales(t7);
  m.id_nueva->poner(id);
  m.creada->poner(true);
  e.modal_nueva_cuenta->poner(m);
  a.cuadro();
  EXPECT_FALSE(e.modal_nueva_cuenta->copia());
  EXPECT_FALSE(*m.id_nueva->bloquear());  // emptied
  auto* p = pantalla_cuenta();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id_por_cargar, id);
  EXPECT_EQ(p->mesa, t7);
  EXPECT_TRUE(p->puede_crear);
  EXPECT_EQ(retenidas(), std::vector<std::int32_t>{7});

  // Closed without an account (its "Cancelar"): the tables are released.
  ctx.pantalla_pendiente->bloquear()->reset();
  e.modal_nueva_cuenta->poner(mr::nuevo_modal_comensales(t7));
  a.cuadro(2);
  ASSERT_TRUE(a.clic("cancelar nueva cuenta"));
  a.cuadro();
  EXPECT_FALSE(e.modal_nueva_cuenta->copia());
  EXPECT_FALSE(pantalla_cuenta());
  EXPECT_TRUE(retenidas().empty());
}

TEST_F(Piso, ConmutadoresDeJuntarYSeparar) {
  ctx.sistema.permisos->bloquear()->buscar(1)->mapas.quitar("v.junsep");
  a.cuadro(2);
  EXPECT_FALSE(a.existe("juntar"));  // no "v.junsep"
  permisos({{"v.junsep", "1"}});
  a.cuadro(2);
  ASSERT_TRUE(a.existe("juntar") && a.existe("separar"));
  EXPECT_LE(a.buscar("juntar")->max.x, a.buscar("separar")->min.x);  // "Separar" at the right edge
  EXPECT_EQ(a.buscar("marco")->etiqueta, "F0F0F0");
  EXPECT_TRUE(a.existe("pisos/0/piso"));

  ctx.sesiones->bloquear()->at(0).mesas = {1, 5};
  ASSERT_TRUE(a.clic("juntar"));
  EXPECT_EQ(e.modo, 1);
  EXPECT_TRUE(retenidas().empty());
  a.cuadro(2);
  EXPECT_EQ(a.buscar("marco")->etiqueta, "FAE1E1");
  EXPECT_FALSE(a.existe("pisos/0/piso"));  // the floor buttons hide

  // The main table chosen, then the mode switched off and on: emptied.
  ASSERT_TRUE(a.clic("mapa/5/mesa"));
  ASSERT_TRUE(e.mesa_principal->copia());
  ASSERT_TRUE(a.clic("separar"));
  EXPECT_EQ(e.modo, 2);
  EXPECT_FALSE(e.mesa_principal->copia());
  ASSERT_TRUE(a.clic("separar"));
  EXPECT_EQ(e.modo, 0);
  ASSERT_TRUE(a.clic("juntar"));
  EXPECT_FALSE(e.mesa_principal->copia());
  EXPECT_TRUE(retenidas().empty());
}

}  // namespace piso_mapa_test
