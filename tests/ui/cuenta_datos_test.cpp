// The account's discount, service-extra and information dialogs: their
// value checks, the diners number, the users the selector offers, and each
// dialog drawn headless on the local server.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "datos_demo/demo.hpp"
#include "interface/aplicacion.hpp"
#include "interface/pantalla.hpp"
#include "mensajes/confirmacion.hpp"
#include "modelo/menus.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"
#include "paneles/ventas/cuenta/descuentos.hpp"
#include "paneles/ventas/cuenta/extras.hpp"
#include "paneles/ventas/cuenta/info_cuenta.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"
#include "widgets_comun.hpp"

namespace cuenta_datos_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;
using librerias::Decimal;

inline Decimal dec(const char* t) { return *Decimal::desde_texto(t); }

// Copies the text of the newest message out while the lock is held, or gives an empty string when
// there is none. It clears nothing, so an earlier notice stays the answer until another one is
// posted; each check therefore needs a text different from the one expected just before it.
inline std::string ultimo_aviso(const sistema::Contexto& ctx) {
  auto g = ctx.mensajes->bloquear();
  return g->mensajes.empty() ? std::string() : g->mensajes.back().texto;
}

TEST(CuentaDatos, ValoresYMotivos) {
  struct Caso {
    const char* valor;
    bool porcentaje, tope;
    // Since 0 marks an accepted value, a row of this table cannot ask for a refusal with code 0.
    // The other codes are compared with the error that validar_valor returns.
    std::uint32_t rechazo;  // 0: accepted
  };
  // The rows sit on both sides of each limit. The least value is 0.01 for both modalities, refused
  // with 112 for an amount and 223 for a percentage. The cap of 100 bites only when both flags are
  // true: 100.01 gives 224, while 100000 as an amount and 150 with the cap off pass. Text that is
  // no number gives 217, yet "-3" is read as a number and falls under the minimum.
  for (const Caso& c : {Caso{"0.009", false, true, 112}, Caso{"0.01", false, true, 0}, Caso{"0.009", true, true, 223},
                        Caso{"100", true, true, 0}, Caso{"100.01", true, true, 224}, Caso{"100000", false, true, 0},
                        Caso{"150", true, false, 0}, Caso{"", false, true, 217}, Caso{"1,5", false, true, 217},
                        Caso{"abc", true, true, 217}, Caso{"-3", false, false, 112}}) {
    const auto r = cuenta::validar_valor(c.valor, c.porcentaje, c.tope);
    if (c.rechazo == 0) {
      EXPECT_TRUE(r) << c.valor;
    } else {
      // This has to be an ASSERT: error() may be read only on a result that holds an error, so a
      // value accepted by mistake must end the test before the next line.
      ASSERT_FALSE(r) << c.valor;
      EXPECT_EQ(r.error(), c.rechazo) << c.valor;
    }
  }
  EXPECT_FALSE(cuenta::motivo_valido("abc"));
  // The text is trimmed at both ends before it is measured, and the trimmed text is what comes
  // back. The limit is four bytes, not four letters: "ñ" takes two in UTF-8, so "ñe" is one short
  // and "ñeo" just reaches it.
  EXPECT_EQ(cuenta::motivo_valido("  abcd \t"), "abcd");
  EXPECT_FALSE(cuenta::motivo_valido("ñe"));      // 3 bytes
  EXPECT_EQ(cuenta::motivo_valido("ñeo"), "ñeo");  // 4 bytes
}

TEST(CuentaDatos, NumeroDeComensales) {
  // A leading plus sign is read as part of the number, and both ends of the range, 1 and 9999, are
  // accepted.
  const std::pair<const char*, std::uint32_t> buenos[] = {{"9999", 9999}, {"+5", 5}, {"1", 1}};
  for (auto [t, n] : buenos) EXPECT_EQ(cuenta::leer_comensales(t), n) << t;
  // Zero, a negative and unreadable text share code 31. Too large is 32, and that covers a run of
  // digits that fits no 32-bit integer: overflow counts as above 9999 and not as unreadable text.
  const std::pair<const char*, std::uint32_t> malos[] = {
      {"0", 31}, {"", 31}, {"-5", 31}, {"abc", 31}, {"+", 31}, {"10000", 32}, {"99999999999999999999999", 32}};
  for (auto [t, r] : malos) EXPECT_EQ(cuenta::leer_comensales(t), std::unexpected(r)) << t;
}

TEST(CuentaDatos, UsuariosElegibles) {
  sistema::PorId<modelo::usuarios::Usuario> usuarios;
  sistema::PorId<modelo::permisos::Permiso> niveles;
  // The table key and the id inside the row are set from the same number, since users refer to a
  // level by that id through prm_usu.
  auto nivel = [&](std::int32_t id, std::int32_t rango) {
    modelo::permisos::Permiso p;
    p.id = id;
    p.rango = rango;
    niveles.insertar(id, p);
  };
  nivel(1, 1);
  nivel(2, 2);
  // The four arguments are the facts the filter decides on: id, branch, level and active state.
  // Each row below differs from the offered user 6 in its id and at most one of the others, so
  // every exclusion has a single cause.
  auto usuario = [&](std::int32_t id, std::int32_t suc, std::int32_t prm, std::uint8_t stat) {
    modelo::usuarios::Usuario u;
    u.id_usu = id;
    u.suc_usu = suc;
    u.prm_usu = prm;
    u.stat_usu = stat;
    usuarios.insertar(id, u);
  };
  usuario(0, 3, 2, 1);   // the system
  usuario(1, 3, 2, 1);   // reserved
  usuario(5, 3, 1, 1);   // the operator, rank 1
  usuario(6, 3, 2, 1);   // offered
  usuario(7, 4, 2, 1);   // another branch
  usuario(8, 3, 2, 0);   // inactive
  usuario(9, 3, 1, 1);   // same rank
  usuario(10, 3, 77, 1); // missing level: rank 0
  // Operator 5 has rank 1 through level 1. User 6 has rank 2 and is offered; 9 ties at rank 1 and
  // 10 counts as rank 0, so neither is above the operator. The operator is in the list although
  // nobody outranks himself.
  EXPECT_EQ(cuenta::usuarios_elegibles(usuarios, niveles, 5, 3), (std::vector<std::uint32_t>{5, 6}));
  // An operator without a level ranks 0: rank 1 is above it.
  usuarios.buscar(5)->prm_usu = 99;
  // Level 99 does not exist, so the operator drops to rank 0 and user 9, with rank 1, joins the
  // list. User 10 still stays out, because 0 is not above 0.
  EXPECT_EQ(cuenta::usuarios_elegibles(usuarios, niveles, 5, 3), (std::vector<std::uint32_t>{5, 6, 9}));
}

// Fixture for dialogs drawn without a window. It holds one open account, "a1", at table 4 and in
// the name of user 5, who is also the operator. A test puts a dialog in b.dibujar, runs frames
// with b.a.cuadro, taps widgets by path, and then reads the result through parte.
struct DialogosDatos : ::testing::Test {
  widgets_prueba::Banco b{ImVec2(1280, 1000)};
  // This is a reference into b, so b must stay declared above it: members are built in order of
  // declaration, and the context has to exist before the constructor body fills it.
  sistema::Contexto& ctx = b.ctx;
  sistema::Parte<Cuenta> parte;

  DialogosDatos() {
    {
      // The set of links is copied, one entry is replaced in the copy, and the copy is then put in
      // place of the old set. The other links keep their behaviour.
      auto e = std::make_shared<sistema::Enlaces>(*ctx.enlaces);
      // Stands in for the saving of a record: it writes nothing and reports id 1. It still runs
      // the json callback, so an account that cannot be turned into text makes the save fail here
      // too.
      e->guardar_registro = [](const sistema::Contexto&, modelo::TipoArchivoLocal, std::string_view,
                               std::optional<std::uint64_t>,
                               const std::function<Resultado<std::string>()>& json) -> Resultado<std::uint64_t> {
        if (!json()) return std::unexpected(std::string("json"));
        return 1;
      };
      ctx.enlaces = std::move(e);
    }
    permisos({"v", "v.desc", "v.srvex"});
    Cuenta c;
    c.id = "a1";
    c.ms = 4;
    c.num_comensales = 2;
    c.registro.usu = 5;
    parte = sistema::nueva_parte<Cuenta>(std::move(c));
    // The table and the fixture hold the same part. A change made by a dialog is thus visible
    // through parte, and a change a test makes through parte is what the next frame draws.
    ctx.sistema.cuentas->bloquear()->insertar("a1", parte);
    modelo::menus::Articulo a;
    a.id_art = 30;
    a.nom_art = "Servicio";
    ctx.sistema.articulos->bloquear()->insertar(30, a);
    a.id_art = 31;
    a.nom_art = "Propina sugerida";
    ctx.sistema.articulos->bloquear()->insertar(31, a);
  }
  // A destructor body runs before the members are destroyed, so a screen still waiting to be shown
  // is released while the context it may refer to is alive.
  ~DialogosDatos() override { ctx.pantalla_pendiente->bloquear()->reset(); }

  // Writes user 5 and level 2 anew and makes 5 the operator. It may be called again in the middle
  // of a test: the level row is built from scratch, so keys granted before and not named again are
  // gone. The rank of 1 is what the user selector compares with.
  void permisos(std::vector<std::string> claves) {
    modelo::usuarios::Usuario u;
    u.id_usu = 5;
    u.prm_usu = 2;
    u.nom_usu = "Ana";
    u.stat_usu = 1;
    ctx.sistema.usuarios->bloquear()->insertar(5, u);
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    nivel.rango = 1;
    for (auto& k : claves) nivel.mapas.insertar(k, "true");
    ctx.sistema.permisos->bloquear()->insertar(2, nivel);
    ctx.usuario->poner(5);
  }
  // Answers the open confirmation by writing into its shared state instead of tapping a button.
  // The frame afterwards is needed, because the waiting action runs when the dialog next looks at
  // the answer. A confirmation must already be pending.
  void aceptar_confirmacion() {
    ctx.confirmacion->bloquear()->respuesta = 2;
    b.a.cuadro();
  }
};

TEST_F(DialogosDatos, DescuentosListaAnulaYAgrega) {
  {
    auto g = parte->bloquear();
    basedatos::cuentas::Descuento d;
    d.activo = true;
    d.id_trans = "d1";
    d.nom = "Cortesía";
    d.es_manual = true;
    d.descr = "cliente";
    d.tipo = modelo::TipoDescuento::C;
    d.persp = modelo::Perspectiva::Porc;
    d.valor_persp = Decimal(10);
    g->descuentos.insertar("d1", d);
    d.id_trans = "d2";
    d.nom = "Promo";
    // "d2" keeps the values of "d1" apart from its key, its name and this flag, so its missing
    // cancel button comes from being non-manual.
    d.es_manual = false;
    g->descuentos.insertar("d2", d);
  }
  {
    // The inner block ends the lock on the definitions before a frame is drawn, because the dialog
    // reads this same table to build its list of offers.
    auto t = ctx.sistema.descuentos->bloquear();
    auto def = [&](std::int32_t id, const char* nom, modelo::TipoDescuento tipo, bool activo = true) {
      modelo::descuentos::Descuento d;
      d.id = id;
      d.nom = nom;
      d.tipo = tipo;
      d.activo = activo;
      t->insertar(id, d);
    };
    def(1, "Libre", modelo::TipoDescuento::C);
    def(3, "Empleado", modelo::TipoDescuento::C);
    def(4, "Linea", modelo::TipoDescuento::I);
    def(5, "Viejo", modelo::TipoDescuento::C, false);
  }
  auto m = cuenta::nuevo_modal_descuentos(parte);
  // The dialog state is captured by reference. The test can therefore edit m between frames, as it
  // does with the reason and the value, and the next frame works with the edited state.
  b.dibujar = [&] { cuenta::mostrar_modal_descuentos(m, ctx); };
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("Cortesía (10%) - cliente"));
  EXPECT_TRUE(b.a.existe("descuento d1/anular"));
  EXPECT_FALSE(b.a.existe("descuento d2/anular"));  // automatic promotion
  // Of the four definitions just this one passes: it is active, of type C and not the free one.
  // Number 4 is of type I, number 5 is inactive, and number 1 needs a key the operator lacks.
  EXPECT_TRUE(b.a.existe("def 3/elegir"));
  EXPECT_FALSE(b.a.existe("def 1/elegir"));  // needs "v.desc.libre"
  EXPECT_FALSE(b.a.existe("def 4/elegir"));
  EXPECT_FALSE(b.a.existe("def 5/elegir"));
  // Cancelling after "Sí".
  ASSERT_TRUE(b.a.clic("descuento d1/anular"));
  EXPECT_EQ(m.seleccionado, "d1");
  aceptar_confirmacion();
  // The tap only marked the discount; the change came with the confirmation. The entry is not
  // erased but switched off, and that is why the size checked further down is three.
  EXPECT_FALSE(parte->bloquear()->descuentos.buscar("d1")->activo);
  b.a.cuadro();
  EXPECT_FALSE(b.a.existe("descuento d1/anular"));
  // A new one: the reason and the value are checked.
  ASSERT_TRUE(b.a.clic("def 3/elegir"));
  ASSERT_TRUE(m.nuevo);
  // The tap opens the entry dialog, but its widgets exist only once a frame has drawn them, so
  // this frame must come before the click on its accept button.
  b.a.cuadro();
  m.nuevo->motivo = "abc";
  m.nuevo->valor = "10";
  ASSERT_TRUE(b.a.clic("descuento nuevo/aceptar"));
  EXPECT_EQ(ultimo_aviso(ctx), "Ingrese un motivo válido");
  // From here the reason is good and only the value is wrong, so the next notice must come from
  // the percentage cap. The spaces around it also show, at the end, that the stored reason is the
  // trimmed one.
  m.nuevo->motivo = "  abcd ";
  m.nuevo->valor = "100.01";
  ASSERT_TRUE(b.a.clic("descuento nuevo/aceptar"));
  EXPECT_EQ(ultimo_aviso(ctx), "El porcentaje no puede ser mayor a 100");
  m.nuevo->valor = "100";
  ASSERT_TRUE(b.a.clic("descuento nuevo/aceptar"));
  EXPECT_FALSE(m.nuevo);
  const Cuenta c = parte->copia();
  ASSERT_EQ(c.descuentos.size(), 3u);
  // The discounts keep the order in which they were inserted, so the last entry is the one just
  // added, whatever key it was given.
  const auto& nuevo = std::prev(c.descuentos.end())->second;
  EXPECT_EQ(nuevo.descr, "abcd");
  EXPECT_EQ(nuevo.id_dsc, 3);
  EXPECT_TRUE(nuevo.es_manual);
  EXPECT_EQ(nuevo.persp, modelo::Perspectiva::Porc);
  EXPECT_EQ(nuevo.valor_persp, Decimal(100));
  // A closed account takes no discount. (The applied table has grown by a
  // row: the dialog settles at its new size over a frame.)
  parte->bloquear()->cerrado = true;
  b.a.cuadro(2);
  ASSERT_TRUE(b.a.clic("def 3/elegir"));
  EXPECT_EQ(ultimo_aviso(ctx), "Cuenta cerrada");
  EXPECT_FALSE(m.nuevo);
  ASSERT_TRUE(b.a.clic("descuentos/regresar"));
  EXPECT_TRUE(m.regresar);
}

TEST_F(DialogosDatos, ReglaFijaSeMuestraYSeVerifica) {
  modelo::descuentos::Descuento d;
  d.id = 3;
  d.nom = "Fijo";
  d.tipo = modelo::TipoDescuento::C;
  d.regla_estandar = modelo::descuentos::ReglaEstandar{modelo::Perspectiva::Porc, Decimal(150)};
  auto n = cuenta::nuevo_modal_descuento(d, parte);
  // Set against the rule on purpose: drawing the dialog must bring back the percentage and the
  // value 150 that the standard rule fixes, and must offer no button to change the modality.
  n.porcentaje = false;
  n.motivo = "motivo";
  b.dibujar = [&] { cuenta::mostrar_modal_descuento_nuevo(n, ctx); };
  b.a.cuadro(2);
  EXPECT_TRUE(n.porcentaje);
  EXPECT_EQ(n.valor, "150");
  EXPECT_FALSE(b.a.existe("modalidad/monto"));
  ASSERT_TRUE(b.a.clic("aceptar"));
  // A fixed value goes through the same check as a typed one. The 150 is neither cut to 100 nor
  // let through: the dialog stays open and the account gets no discount.
  EXPECT_EQ(ultimo_aviso(ctx), "El porcentaje no puede ser mayor a 100");
  EXPECT_FALSE(n.cerrar);
  EXPECT_TRUE(parte->bloquear()->descuentos.empty());
}

// A catalogue longer than the display leaves scrolls inside the
// service-extras dialog at the window's least size: the dialog stays on the
// display with its "Regresar", and a drag brings the last entry into reach.
TEST_F(DialogosDatos, ServiciosExtrasLargosCabenYSeArrastran) {
  // ImGui functions act on the current context, so the bench's own one must be selected before the
  // display size is changed. That happens before the first frame, so the dialog is laid out for
  // 1024 by 700 from the start.
  ImGui::SetCurrentContext(b.a.contexto());
  ImGui::GetIO().DisplaySize = ImVec2(1024, 700);
  {
    auto t = ctx.sistema.servicios_extras->bloquear();
    for (int i = 1; i <= 12; ++i)
      t->insertar(i, modelo::servicios::ServExtra{true, 30, false, modelo::Perspectiva::Monto, Decimal(i)});
  }
  auto m = cuenta::nuevo_modal_servicios_extras(parte);
  b.dibujar = [&] { cuenta::mostrar_modal_servicios_extras(m, ctx); };
  b.a.cuadro(3);
  const ImGuiWindow* w = ImGui::FindWindowByName("ventana_modal servicios extras");
  ASSERT_NE(w, nullptr);
  EXPECT_GE(w->Pos.y, 0);
  EXPECT_LE(w->Pos.y + w->Size.y, 700);
  const auto* regresar = b.a.buscar("servicios/regresar");
  ASSERT_NE(regresar, nullptr);
  EXPECT_LE(regresar->max.y, 700);
  const auto* lista = b.a.buscar("catalogo servicios/lista");
  ASSERT_NE(lista, nullptr);
  // The corners are copied because the record belongs to the frame last drawn, and the drag below
  // draws many more. The last entry is looked up again after the drag for the same reason.
  const ImVec2 lmin = lista->min, lmax = lista->max;
  ASSERT_NE(b.a.buscar("def 12/elegir"), nullptr);
  EXPECT_GT(b.a.buscar("def 12/elegir")->min.y, lmax.y) << "the last entry starts out of view";
  const ImVec2 desde((lmin.x + lmax.x) / 2, lmax.y - 10);
  b.a.mover(desde);
  // Moving and pressing get a frame each, so the list sees the pointer resting on it before the
  // button goes down. Otherwise the press could be taken at the old position.
  b.a.cuadro();
  b.a.presionar();
  b.a.cuadro();
  for (int i = 1; i <= 8; ++i) {
    // Eight steps of 80 pixels pull the content 640 pixels up in all. The movement is spread over
    // frames because a drag is followed from one frame to the next.
    b.a.mover(ImVec2(desde.x, desde.y - 80.0f * static_cast<float>(i)));
    b.a.cuadro();
  }
  b.a.soltar();
  b.a.cuadro(2);
  EXPECT_TRUE(parte->bloquear()->servicios_extras.empty()) << "the drag tapped nothing";
  const auto* ultimo = b.a.buscar("def 12/elegir");
  ASSERT_NE(ultimo, nullptr);
  EXPECT_LE(ultimo->max.y, lmax.y + 1);
  ASSERT_TRUE(b.a.clic("def 12/elegir"));
  EXPECT_EQ(parte->bloquear()->servicios_extras.size(), 1u);
}

TEST_F(DialogosDatos, ServiciosExtrasFijoEditableYDuplicado) {
  {
    auto t = ctx.sistema.servicios_extras->bloquear();
    modelo::servicios::ServExtra fijo{true, 30, false, modelo::Perspectiva::Monto, Decimal(10)};
    // The third field decides what a tap does. With false, as in the first row, the service is
    // added at once with its own value; with true the entry dialog opens, filled with that value
    // and modality.
    modelo::servicios::ServExtra editable{true, 31, true, modelo::Perspectiva::Porc, Decimal(10)};
    modelo::servicios::ServExtra inactivo{false, 31, false, modelo::Perspectiva::Monto, Decimal(1)};
    t->insertar(1, fijo);
    t->insertar(2, editable);
    t->insertar(3, inactivo);
  }
  auto m = cuenta::nuevo_modal_servicios_extras(parte);
  b.dibujar = [&] { cuenta::mostrar_modal_servicios_extras(m, ctx); };
  b.a.cuadro(2);
  EXPECT_FALSE(b.a.existe("def 3/elegir"));
  ASSERT_TRUE(b.a.clic("def 1/elegir"));
  EXPECT_FALSE(m.nuevo);  // a fixed one never opens the entry
  EXPECT_EQ(parte->bloquear()->servicios_extras.size(), 1u);
  // A second tap on a service that is still active is refused and adds no row. The refusal depends
  // on the active state: after the cancellation below, the same tap succeeds and the size goes
  // from two to three.
  ASSERT_TRUE(b.a.clic("def 1/elegir"));
  EXPECT_EQ(ultimo_aviso(ctx), "Servicio extra ya registrado");
  EXPECT_EQ(parte->bloquear()->servicios_extras.size(), 1u);
  // The editable one opens in its modality with its value.
  ASSERT_TRUE(b.a.clic("def 2/elegir"));
  ASSERT_TRUE(m.nuevo);
  EXPECT_EQ(m.nuevo->valor, "10");
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("servicio nuevo/modalidad/monto"));
  EXPECT_EQ(m.nuevo->servicio.persp, modelo::Perspectiva::Monto);
  m.nuevo->valor = "0.009";
  ASSERT_TRUE(b.a.clic("servicio nuevo/aceptar"));
  EXPECT_EQ(ultimo_aviso(ctx), "El monto no puede ser menor a 0.01");
  m.nuevo->valor = "25";
  ASSERT_TRUE(b.a.clic("servicio nuevo/aceptar"));
  b.a.cuadro();
  EXPECT_FALSE(m.nuevo);
  {
    const Cuenta c = parte->copia();
    ASSERT_EQ(c.servicios_extras.size(), 2u);
    const auto& s = std::prev(c.servicios_extras.end())->second;
    EXPECT_EQ(s.id_srvex, 2);
    EXPECT_EQ(s.persp, modelo::Perspectiva::Monto);
    EXPECT_EQ(s.valor_persp, Decimal(25));
  }
  // Cancelled, it stays listed and may be added again (the dialog settled
  // at the size of its new row first).
  b.a.cuadro(2);
  // The key is made when the service is added, so it has to be read from the account. The first
  // entry is the fixed service, since it was added before the editable one.
  const std::string clave = parte->bloquear()->servicios_extras.begin()->first;
  ASSERT_TRUE(b.a.clic("servicio " + clave + "/anular"));
  aceptar_confirmacion();
  EXPECT_FALSE(parte->bloquear()->servicios_extras.begin()->second.activo);
  b.a.cuadro();
  EXPECT_TRUE(b.a.existe("Servicio (10)"));
  ASSERT_TRUE(b.a.clic("def 1/elegir"));
  EXPECT_EQ(parte->bloquear()->servicios_extras.size(), 3u);
  // A percentage above 100 is accepted here.
  EXPECT_TRUE(cuenta::validar_valor("150", true, false));
}

TEST_F(DialogosDatos, InformacionComensalesYUsuario) {
  auto m = cuenta::nuevo_modal_info(parte);
  b.dibujar = [&] { cuenta::mostrar_modales_datos(m, ctx); };
  b.a.cuadro(2);
  EXPECT_TRUE(b.a.existe("a1"));
  EXPECT_FALSE(b.a.existe("info cuenta/usuario"));  // plain text without the right
  EXPECT_TRUE(b.a.existe("Ana"));
  ASSERT_TRUE(b.a.clic("comensales"));
  ASSERT_TRUE(m.comensales.abierto);
  b.a.cuadro();
  m.comensales.texto = "0";
  ASSERT_TRUE(b.a.clic("comensales/aceptar"));
  // A refused number leaves the dialog open with the typed text, so the next attempt goes on in
  // the same dialog. It closes only when 12 is accepted.
  EXPECT_EQ(ultimo_aviso(ctx), "El número no puede ser menor a 1");
  EXPECT_TRUE(m.comensales.abierto);
  m.comensales.texto = "10000";
  ASSERT_TRUE(b.a.clic("comensales/aceptar"));
  EXPECT_EQ(ultimo_aviso(ctx), "El número no puede ser mayor a 9999");
  m.comensales.texto = "12";
  ASSERT_TRUE(b.a.clic("comensales/aceptar"));
  EXPECT_FALSE(m.comensales.abierto);
  EXPECT_EQ(parte->bloquear()->num_comensales, 12u);
  // A counter account: the tap opens nothing.
  parte->bloquear()->ms = 0;
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("info cuenta/comensales"));
  EXPECT_FALSE(m.comensales.abierto);
  // With the right the user is a button; Enter-less "Aceptar" without a
  // choice writes the current user back.
  permisos({"v", "v.addmodifusu_c"});
  modelo::usuarios::Usuario otro;
  otro.id_usu = 6;
  otro.nom_usu = "Beto";
  otro.prm_usu = 3;
  otro.stat_usu = 1;
  ctx.sistema.usuarios->bloquear()->insertar(6, otro);
  // Rank 5 is above the operator's rank 1, which makes user 6 someone the selector may offer.
  modelo::permisos::Permiso alto;
  alto.id = 3;
  alto.rango = 5;
  ctx.sistema.permisos->bloquear()->insertar(3, alto);
  b.a.cuadro();
  ASSERT_TRUE(b.a.clic("info cuenta/usuario"));
  ASSERT_TRUE(m.usuario.abierto);
  // The selector starts on the account's present user. Accepting without touching it would
  // therefore write 5 back and change nothing.
  EXPECT_EQ(m.usuario.valor, 5u);
  b.a.cuadro();
  m.usuario.valor = 6;
  ASSERT_TRUE(b.a.clic("selector usuario/aceptar"));
  EXPECT_FALSE(m.usuario.abierto);
  EXPECT_EQ(parte->bloquear()->registro.usu, 6u);
  // A closed account keeps its user.
  parte->bloquear()->cerrado = true;
  // This calls the action directly, past the dialog, and so shows that the closed-account check
  // lies in the action itself and does not depend on a hidden button.
  cuenta::lanzar_fijar_usuario(ctx, parte, 5);
  EXPECT_EQ(parte->bloquear()->registro.usu, 6u);
  EXPECT_EQ(ultimo_aviso(ctx), "Cuenta cerrada");
  ASSERT_TRUE(b.a.clic("info cuenta/regresar"));
  EXPECT_TRUE(m.regresar);
}

}  // namespace cuenta_datos_test

namespace cuenta_datos_test {

// The demo's account discounts (three, with the free one allowed) and its
// two service extras, one of each applied: at the smallest window and at
// 1280 × 800 every offered entry lies inside the dialog's visible area and
// inside its list, with no scrolling.
struct OfrecidosALaVista : ::testing::TestWithParam<ImVec2> {
  widgets_prueba::Banco b{GetParam()};
  sistema::Contexto& ctx = b.ctx;
  sistema::Parte<Cuenta> parte;

  OfrecidosALaVista() {
    // The sizes and margins measured below depend on the style, so the application's own is
    // applied before the first frame in place of the ImGui default.
    interface::aplicar_estilo(ImGui::GetStyle(), modelo::interfaz::Configuracion{});
    const datos_demo::Catalogo demo = datos_demo::catalogo();
    *ctx.sistema.descuentos->bloquear() = demo.descuentos;
    *ctx.sistema.servicios_extras->bloquear() = demo.servicios_extras;
    *ctx.sistema.articulos->bloquear() = demo.articulos;
    modelo::usuarios::Usuario u;
    u.id_usu = 5;
    u.prm_usu = 2;
    u.stat_usu = 1;
    ctx.sistema.usuarios->bloquear()->insertar(5, u);
    modelo::permisos::Permiso nivel;
    nivel.id = 2;
    nivel.stat = true;
    for (const char* k : {"v", "v.desc", "v.desc.libre", "v.srvex"}) nivel.mapas.insertar(k, "true");
    ctx.sistema.permisos->bloquear()->insertar(2, nivel);
    ctx.usuario->poner(5);
    Cuenta c;
    c.id = "a1";
    basedatos::cuentas::Descuento d;
    d.activo = true;
    d.id_trans = "d1";
    d.nom = "Cupón $50";
    d.es_manual = true;
    d.descr = "cliente frecuente";
    d.tipo = modelo::TipoDescuento::C;
    d.persp = modelo::Perspectiva::Monto;
    d.valor_persp = Decimal(50);
    c.descuentos.insertar("d1", d);
    basedatos::cuentas::ServExtra s;
    s.activo = true;
    s.id_srvex = 1;
    s.id_art = demo.servicios_extras.buscar(1)->id_art;
    s.persp = modelo::Perspectiva::Porc;
    s.valor_persp = Decimal(10);
    c.servicios_extras.insertar("s1", s);
    // The account is not put in the context's table of accounts. These dialogs work through the
    // part they are given, so that is enough here.
    parte = sistema::nueva_parte<Cuenta>(std::move(c));
  }

  /// Every offered button of the dialog `ventana` whole inside the dialog
  /// window and inside the list `lista` as drawn, with the list unscrolled.
  void todos_a_la_vista(const std::string& ventana, const std::string& lista, std::size_t esperados) {
    ImGuiWindow* w = ImGui::FindWindowByName(("ventana_" + ventana).c_str());
    ASSERT_NE(w, nullptr) << ventana;
    const auto* area = b.a.buscar(lista);
    ASSERT_NE(area, nullptr) << lista;
    std::size_t vistos = 0;
    for (const auto& e : b.a.entradas()) {
      // Counts only the choose buttons under the given list. Other widgets of the same dialog, and
      // entries of another list, must not enter the comparison of the total.
      if (e.clase != "boton" || !e.ruta.ends_with("/elegir") || e.ruta.find(lista) == std::string::npos) continue;
      ++vistos;
      EXPECT_GE(e.min.y, area->min.y - 0.5f) << e.etiqueta;
      EXPECT_LE(e.max.y, area->max.y + 0.5f) << e.etiqueta << " out of its list";
      EXPECT_GE(e.min.y, w->Pos.y) << e.etiqueta;
      EXPECT_LE(e.max.y, w->Pos.y + w->Size.y) << e.etiqueta << " out of the dialog";
    }
    EXPECT_EQ(vistos, esperados);
    for (ImGuiWindow* v : ImGui::GetCurrentContext()->Windows) {
      // ImGui names a child window after its parent, so the prefix picks the dialog together with
      // its inner lists. An entry in view because something had been scrolled is caught here.
      if (std::string_view(v->Name).starts_with(w->Name)) {
        EXPECT_EQ(v->Scroll.y, 0.0f) << v->Name;
      }
    }
  }
};

TEST_P(OfrecidosALaVista, DescuentosYServiciosSinDesplazar) {
  auto m = cuenta::nuevo_modal_descuentos(parte);
  b.dibujar = [&] { cuenta::mostrar_modal_descuentos(m, ctx); };
  b.a.cuadro(4);
  EXPECT_TRUE(b.a.existe("descuento d1/anular"));
  todos_a_la_vista("modal descuentos", "catalogo descuentos/lista", 3);
  // The applied table is as high as its one row needs, not a fixed block.
  const auto* fila = b.a.buscar("descuento d1/anular");
  ASSERT_NE(fila, nullptr);
  ImGuiWindow* bloque = nullptr;
  for (ImGuiWindow* v : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(v->Name).find("bloque descuentos") != std::string_view::npos) bloque = v;
  ASSERT_NE(bloque, nullptr);
  // The block held one row, so a height near a fixed multi-row size would show up as 200 or more.
  EXPECT_LT(bloque->Size.y, 200.0f);

  // The dialogs' frames have a margin of 30.
  const auto margen = [&](const char* ventana, const char* boton) {
    ImGuiWindow* w = ImGui::FindWindowByName(ventana);
    const auto* e = b.a.buscar(boton);
    // Gives -1 when the window or the button was not drawn. That is far from 30, so the check
    // fails cleanly instead of reading through a null pointer.
    return w && e ? e->min.x - w->Pos.x - w->WindowPadding.x : -1.0f;
  };
  EXPECT_NEAR(margen("ventana_modal descuentos", "descuentos/regresar"), 30, 0.5f);
  ASSERT_TRUE(b.a.clic("def 4/elegir"));
  b.a.cuadro(3);
  EXPECT_NEAR(margen("ventana_modal descuentos nuevo", "descuento nuevo/regresar"), 30, 0.5f);

  auto s = cuenta::nuevo_modal_servicios_extras(parte);
  b.dibujar = [&] { cuenta::mostrar_modal_servicios_extras(s, ctx); };
  b.a.cuadro(4);
  todos_a_la_vista("modal servicios extras", "catalogo servicios/lista", 2);
  EXPECT_NEAR(margen("ventana_modal servicios extras", "servicios/regresar"), 30, 0.5f);
  // The applied service has id_srvex 1, so a tap on definition 1 would be refused as a duplicate.
  // Emptying the list first lets the tap open the entry whose margin is measured.
  parte->bloquear()->servicios_extras = {};
  ASSERT_TRUE(b.a.clic("def 1/elegir"));
  b.a.cuadro(3);
  EXPECT_NEAR(margen("ventana_modal servicio extra nuevo", "servicio nuevo/regresar"), 30, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Tamanos, OfrecidosALaVista, ::testing::Values(ImVec2(1024, 700), ImVec2(1280, 800)),
                         [](const auto& i) {
                           // Test names may hold only letters, digits and underscores. The cast to
                           // int matters: a float turned into text would read "1024.000000", with
                           // a point in it, where this gives "1024x700".
                           return std::to_string(static_cast<int>(i.param.x)) + "x" +
                                  std::to_string(static_cast<int>(i.param.y));
                         });

}  // namespace cuenta_datos_test
