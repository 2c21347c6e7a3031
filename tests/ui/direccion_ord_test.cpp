// The order-routing screen: applying a choice to the rules, "Seleccionar
// Todo", the refusals, a choice through the screen saved as "dirord" on the
// demo branch's server, and a failed save shown as a toast.
#include <gtest/gtest.h>

#include <atomic>

#include "arnes.hpp"
#include "interface/aplicacion.hpp"
#include "modelo/interfaz.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/guardar.hpp"
#include "controles_ui/modal.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "paneles/funciones/direccion_ord.hpp"
#include "sistema/textos.hpp"
#include "sistema/texturas.hpp"

namespace direccion_ord_test {

namespace dor = paneles::funciones::direccion_ord;
using basedatos::ordenes::DireccionOrden;
using modelo::Dispositivo;
using modelo::Origen;
using Tipo = modelo::Dispositivo::Tipo;

TEST(DireccionOrd, AplicarUnaEleccion) {
  const Origen t1 = Origen::term(1), t2 = Origen::term(2);
  const std::vector<DireccionOrden> base = {
      {t1, 5, Dispositivo::imp(3)}, {t1, 5, Dispositivo::vid(8)}, {t1, 6, Dispositivo::imp(3)},
      {t2, 5, Dispositivo::imp(4)}, {t2, 5, Dispositivo::imp(9)},  // a duplicate
      {t1, 9, Dispositivo::imp(1)},  // a category no longer listed
  };
  struct Caso {
    const char* nombre;
    std::vector<Origen> seleccion;
    Tipo tipo;
    std::optional<Dispositivo> destino;
    std::vector<DireccionOrden> esperado;
  };
  const std::vector<Caso> casos = {
      {"otra impresora: la regla cambia en su sitio, la de pantalla no", {t1}, Tipo::Imp, Dispositivo::imp(7),
       {{t1, 5, Dispositivo::imp(7)}, base[1], base[2], base[3], base[4], base[5]}},
      {"Ninguno quita también los duplicados", {t2}, Tipo::Imp, std::nullopt, {base[0], base[1], base[2], base[5]}},
      {"una pantalla para dos orígenes: se cambia una y se agrega otra", {t2, t1}, Tipo::Vid, Dispositivo::vid(2),
       {base[0], {t1, 5, Dispositivo::vid(2)}, base[2], base[3], base[4], base[5], {t2, 5, Dispositivo::vid(2)}}},
      {"una selección vacía no cambia nada", {}, Tipo::Imp, std::nullopt, base},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto reglas = base;
    const bool guardar = dor::aplicar(reglas, c.seleccion, 5, c.tipo, dor::Eleccion{c.destino});
    EXPECT_EQ(guardar, !c.seleccion.empty());
    EXPECT_EQ(reglas, c.esperado);
  }
  EXPECT_EQ(dor::regla_de(base, t2, 5, Tipo::Imp)->destino, Dispositivo::imp(4));
  EXPECT_EQ(dor::regla_de(base, t2, 5, Tipo::Vid), nullptr);
}

/// The demo branch's local server: terminals 1 and 2 active, 3 not; its
/// floors, printers, display and categories.
struct Servidor {
  prueba_cliente::Nodo n{datos_demo::Rol::servidor};
  sistema::Contexto& ctx = n.ctx;
  std::vector<DireccionOrden> reglas() { return ctx.sistema.dir_ordenes->copia(); }
};

TEST(DireccionOrd, SeleccionarTodoYAlternar) {
  Servidor s;
  // Terminals: the active ones every time, even after one was deselected.
  auto d = dor::nueva(0, 0);
  d.categoria = 1;
  dor::seleccionar_todo(s.ctx, d);
  EXPECT_EQ(d.seleccion, (std::vector<Origen>{Origen::term(1), Origen::term(2)}));
  dor::seleccionar_todo(s.ctx, d);  // 2 of 3 terminals selected: selects them again
  EXPECT_EQ(d.seleccion.size(), 2u);
  dor::alternar(d.seleccion, Origen::term(1));
  EXPECT_EQ(d.seleccion, (std::vector<Origen>{Origen::term(2)}));
  dor::alternar(d.seleccion, Origen::term(1));
  EXPECT_EQ(d.seleccion, (std::vector<Origen>{Origen::term(2), Origen::term(1)}));

  // Tables: the floor's tables, a second click with all selected empties.
  auto m = dor::nueva(1, 1);
  m.categoria = 1;
  const auto pisos = s.ctx.sistema.pisos->copia();
  ASSERT_FALSE(pisos.empty());
  m.piso = pisos.en(0).first;
  dor::seleccionar_todo(s.ctx, m);
  EXPECT_EQ(m.seleccion.size(), pisos.en(0).second.mesas.size());
  EXPECT_EQ(m.seleccion.front(), Origen::mesa(pisos.en(0).second.mesas.en(0).second.id));
  dor::seleccionar_todo(s.ctx, m);
  EXPECT_TRUE(m.seleccion.empty());
  // A floor that does not exist: only empties.
  m.seleccion = {Origen::mesa(1)};
  m.piso = 999;
  dor::seleccionar_todo(s.ctx, m);
  EXPECT_TRUE(m.seleccion.empty());
}

/// The screen over a harness, with the dialog layers raised.
struct Pantalla {
  explicit Pantalla(std::uint8_t origen, std::uint8_t destino) : d(dor::nueva(origen, destino)) {
    sistema::texturas::registrar_iconos(*s.ctx.texturas);
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});  // the program's own style
    a.dibujar = [this] {
      d.mostrar(s.ctx);
      controles_ui::elevar_capas(*s.ctx.capas_modal);
    };
  }
  std::vector<std::string> avisos() {
    std::vector<std::string> v;
    for (const auto& m : s.ctx.mensajes->copia().mensajes) v.push_back(m.texto);
    return v;
  }
  Servidor s;
  dor::DireccionOrd d;
  arnes::Arnes a;
};

TEST(DireccionOrd, LaPantallaRechazaEligeYGuarda) {
  Pantalla p(0, 1);  // terminals to displays
  // Terminal 2's counter sales not routed to the display yet.
  std::erase_if(*p.s.ctx.sistema.dir_ordenes->bloquear(), [](const DireccionOrden& r) {
    return r.origen == Origen::term(2) && r.destino.tipo == Tipo::Vid;
  });
  p.a.cuadro(2);
  EXPECT_TRUE(p.a.existe("Terminales a Videos"));
  // No category, then no selection.
  const std::string sin_cat(sistema::texto(p.s.ctx, 321)), sin_sel(sistema::texto(p.s.ctx, 248));
  ASSERT_TRUE(p.a.clic("cambiar_destino"));
  EXPECT_EQ(p.avisos(), (std::vector<std::string>{sin_cat}));
  ASSERT_TRUE(p.a.clic("seleccionar_todo"));
  EXPECT_TRUE(p.d.seleccion.empty());
  // The same refusal again is merged into the toast still shown.
  EXPECT_EQ(p.avisos(), (std::vector<std::string>{sin_cat}));
  ASSERT_TRUE(p.a.clic("cat"));  // the only display category
  EXPECT_EQ(p.d.categoria, 1u);
  ASSERT_TRUE(p.a.clic("cambiar_destino"));
  EXPECT_EQ(p.avisos(), (std::vector<std::string>{sin_cat, sin_sel}));
  EXPECT_FALSE(p.d.modal_abierto);

  // Terminal 2's cell, then the display.
  ASSERT_TRUE(p.a.clic("terminales/2/celda"));
  EXPECT_EQ(p.d.seleccion, (std::vector<Origen>{Origen::term(2)}));
  EXPECT_TRUE(p.a.existe(" 🚫  -----"));
  ASSERT_TRUE(p.a.clic("cambiar_destino"));
  EXPECT_TRUE(p.d.modal_abierto);
  p.a.cuadro();
  EXPECT_TRUE(p.a.existe("Destinos disponibles"));
  ASSERT_TRUE(p.a.clic("1/dispositivo"));
  EXPECT_FALSE(p.d.modal_abierto);
  EXPECT_TRUE(p.d.seleccion.empty());
  const auto reglas = p.s.reglas();
  EXPECT_EQ(reglas.back(), (DireccionOrden{Origen::term(2), 1, Dispositivo::vid(1)}));
  // Saved: the file holds the list and the index entry moved on.
  auto leido = basedatos::leer_archivo<basedatos::ordenes::DirOrdenes>(p.s.ctx.carpeta, basedatos::CARPETA_INDICES,
                                                                      "dirord", true);
  ASSERT_TRUE(leido && *leido);
  EXPECT_EQ(**leido, reglas);
  p.a.cuadro();
  EXPECT_TRUE(p.a.existe("Pantalla cocina"));  // the destination frame of terminal 2
}

/// Fails every creation of a file while `fallar` is set.
class SinEscritura : public basedatos::archivos::SistemaArchivosPosix {
 public:
  std::atomic<bool> fallar{true};
  int crear_exclusivo(const std::filesystem::path& r, int& d) override {
    if (fallar) return EIO;
    return SistemaArchivosPosix::crear_exclusivo(r, d);
  }
};

TEST(DireccionOrd, UnGuardadoFallidoSeMuestraYLaSiguienteEleccionGuarda) {
  Pantalla p(0, 0);
  auto fs = std::make_shared<SinEscritura>();
  basedatos::archivos::poner_sistema_archivos(fs);
  p.d.categoria = 1;
  p.d.seleccion = {Origen::term(1)};
  dor::aplicar_eleccion(p.s.ctx, p.d, dor::Eleccion{Dispositivo::imp(3)});
  basedatos::archivos::poner_sistema_archivos(nullptr);
  const auto avisos = p.avisos();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_FALSE(avisos[0].empty());
  EXPECT_EQ(p.s.ctx.mensajes->copia().mensajes[0].color, mensajes::kRojo);
  // Changed in memory, not on disk.
  EXPECT_EQ(p.s.reglas().front(), (DireccionOrden{Origen::term(1), 1, Dispositivo::imp(3)}));
  auto leido = basedatos::leer_archivo<basedatos::ordenes::DirOrdenes>(p.s.ctx.carpeta, basedatos::CARPETA_INDICES,
                                                                      "dirord", true);
  ASSERT_TRUE(leido && *leido);
  EXPECT_EQ((**leido).front(), (DireccionOrden{Origen::term(1), 1, Dispositivo::imp(1)}));
  EXPECT_TRUE(p.d.seleccion.empty());
  EXPECT_FALSE(p.d.modal_abierto);

  // The next change saves both.
  p.d.seleccion = {Origen::term(2)};
  dor::aplicar_eleccion(p.s.ctx, p.d, dor::Eleccion{std::nullopt});
  leido = basedatos::leer_archivo<basedatos::ordenes::DirOrdenes>(p.s.ctx.carpeta, basedatos::CARPETA_INDICES,
                                                                 "dirord", true);
  ASSERT_TRUE(leido && *leido);
  EXPECT_EQ(**leido, p.s.reglas());
  EXPECT_EQ((**leido).front().destino, Dispositivo::imp(3));
  EXPECT_EQ(p.avisos().size(), 1u);
}

TEST(DireccionOrd, MapaDeMesasYCategoriaInactiva) {
  Pantalla p(1, 0);
  {
    auto cats = p.s.ctx.sistema.tipo_impresoras->bloquear();
    cats->insertar(7, {7, "Vieja", 0});
  }
  p.s.ctx.sistema.dir_ordenes->bloquear()->push_back({Origen::mesa(1), 7, Dispositivo::imp(1)});
  const auto pisos = p.s.ctx.sistema.pisos->copia();
  p.d.piso = pisos.en(0).first;
  p.a.cuadro(2);
  EXPECT_FALSE(p.a.existe("Vieja"));
  EXPECT_TRUE(p.a.existe("Cocina caliente"));
  const auto& primera = pisos.en(0).second.mesas.en(0).second;
  ASSERT_TRUE(p.a.clic("mapa/" + std::to_string(primera.id) + "/mesa"));
  EXPECT_EQ(p.d.seleccion, (std::vector<Origen>{Origen::mesa(primera.id)}));
  p.a.cuadro();
  EXPECT_TRUE(p.a.existe("⬛  " + primera.nom));
  // Another floor keeps the selection.
  if (pisos.size() > 1) {
    ASSERT_TRUE(p.a.clic("pisos/1/piso"));
    EXPECT_EQ(p.d.piso, pisos.en(1).first);
    EXPECT_EQ(p.d.seleccion.size(), 1u);
  }
  // The rule of the unlisted category stays.
  EXPECT_EQ(p.s.reglas().back().categoria, 7);
}

}  // namespace direccion_ord_test
