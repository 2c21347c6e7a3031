// The kitchen display's pass: against the demo branch's server in-process
// (new, changed, finished and removed orders, the alert and the counters)
// and against raw stand-ins (a failing detail, a "0" reply, a clock that
// does not read, a failing send-back).
#include <gtest/gtest.h>

#include "basedatos/ordenes_logica.hpp"
#include "basedatos/videos.hpp"
#include "controles_ui/redibujo.hpp"
#include "cliente_comun.hpp"

namespace cliente_kds_test {

using namespace prueba_cliente;
using basedatos::ordenes::ArtGrup;
using basedatos::ordenes::Orden;
using basedatos::ordenes::OrdenVid;
using datos_demo::Rol;
using librerias::Decimal;
using librerias::tiempo::FechaHora;

// The demo branch's display and its first counted article.
constexpr std::int32_t VIDEO_COCINA = 1;
constexpr std::int32_t ART_TACOS = 10;

Decimal dec(std::string_view t) { return *Decimal::desde_texto(t); }

Orden orden(const std::string& clave, std::int32_t id_art = ART_TACOS, std::string_view mult = "2") {
  Orden o;
  o.id_ord = clave;
  o.nom_c = "Cuenta " + clave;
  o.dispositivo = modelo::Dispositivo::vid(VIDEO_COCINA);
  o.registro.fecha = {2025, 8, 12};
  o.registro.hora = {21, 0, 0, 0};
  ArtGrup l;
  l.id_art = id_art;
  l.mult = dec(mult);
  l.cant = dec("1");
  o.partidas.push_back(l);
  return o;
}

/// The server and a display connected to it.
struct Rama {
  explicit Rama(int red) : servidor(Rol::servidor), kds(Rol::kds) {
    servidor.servir(ip(red, 9));
    c = conectada(ip(red, 9), servidor.puerto);
  }
  void poner(const std::string& clave, Orden o) {
    auto r = basedatos::ordenes::guardar_orden(servidor.ctx, clave, o);
    ASSERT_TRUE(r) << r.error();
    servidor.ctx.sistema.ordenes->bloquear()->insertar(clave, std::move(o));
  }
  void quitar(const std::string& clave) { servidor.ctx.sistema.ordenes->bloquear()->quitar(clave); }
  Resultado<void> paso() { return cli::recibir_ordenes_vid(kds.ctx, c); }
  sistema::Parte<vn::EstadoKds> estado() { return kds.ctx.vireon->bloquear()->ordenes_kds; }
  std::vector<std::string> claves() {
    std::vector<std::string> v;
    for (const auto& [k, o] : estado()->copia().ordenes) v.push_back(k);
    return v;
  }
  /// Takes the alert request, as the screen does.
  bool sono() {
    auto k = estado()->bloquear();
    const bool s = k->sonar;
    k->sonar = false;
    return s;
  }
  std::string tacos_pendientes() {
    auto v = kds.ctx.sistema.videos->bloquear();
    return v->buscar(VIDEO_COCINA)->contadores[0].pendiente.a_texto();
  }
  std::uint64_t version_servidor(const std::string& clave) { return servidor.entrada(clave)->version_local; }

  Nodo servidor;
  Nodo kds;
  cli::Conexion c;
};

// The screen draws only what the pass brings: a pass that changes nothing
// (the same orders, the server's clock at the same second) asks for no
// frame; one that brings an order asks for one at once.
TEST(PasoKds, UnPasoQueTraeOrdenesPideUnCuadro) {
  namespace rd = controles_ui::redibujo;
  Rama r(47);
  ASSERT_TRUE(r.paso());
  rd::olvidar();  // the frames asked for so far are drawn
  ASSERT_TRUE(r.paso());
  EXPECT_FALSE(rd::espera(rd::Reloj::now()).has_value());
  r.poner("B", orden("B"));
  ASSERT_TRUE(r.paso());
  const auto espera = rd::espera(rd::Reloj::now());
  ASSERT_TRUE(espera.has_value());
  EXPECT_LE(*espera, std::chrono::milliseconds(0));
}

TEST(PasoKds, OrdenesNuevasTerminadasYQuitadasContraElServidor) {
  Rama r(30);
  // Nothing routed: no alert, nothing held.
  ASSERT_TRUE(r.paso());
  EXPECT_TRUE(r.claves().empty());
  EXPECT_FALSE(r.sono());
  // The server's clock is taken.
  EXPECT_EQ(r.estado()->copia().reloj, librerias::tiempo::ahora_local(*r.servidor.reloj));

  r.poner("B", orden("B"));
  r.poner("A", orden("A", ART_TACOS, "3"));
  Orden otra = orden("X");
  otra.dispositivo = modelo::Dispositivo::vid(99);  // another display's
  r.poner("X", otra);
  ASSERT_TRUE(r.paso());
  EXPECT_EQ(r.claves(), (std::vector<std::string>{"B", "A"}));  // in the order of the reply
  EXPECT_TRUE(r.sono());
  EXPECT_EQ(r.tacos_pendientes(), "5");

  // Nothing new: no alert.
  ASSERT_TRUE(r.paso());
  EXPECT_FALSE(r.sono());

  // Finished here: sent back, the server keeps the closing and a new
  // version, the display takes it and does not fetch the order again.
  const std::uint64_t antes = r.version_servidor("B");
  {
    auto k = r.estado()->bloquear();
    basedatos::videos::terminar(*k->ordenes.buscar("B"), k->reloj);
  }
  ASSERT_TRUE(r.paso());
  EXPECT_FALSE(r.sono());
  const std::uint64_t despues = r.version_servidor("B");
  EXPECT_EQ(despues, antes + 1);
  EXPECT_TRUE(r.servidor.ctx.sistema.ordenes->copia().buscar("B")->cierre.has_value());
  EXPECT_EQ(r.estado()->copia().ordenes.buscar("B")->version, despues);

  // A changed order is fetched again in its place.
  Orden cambiada = orden("A", ART_TACOS, "7");
  r.poner("A", cambiada);
  ASSERT_TRUE(r.paso());
  EXPECT_TRUE(r.sono());
  EXPECT_EQ(r.claves(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(r.tacos_pendientes(), "7");

  // No longer listed: removed, with one alert; then an empty list is quiet.
  r.quitar("A");
  r.quitar("B");
  ASSERT_TRUE(r.paso());
  EXPECT_TRUE(r.claves().empty());
  EXPECT_TRUE(r.sono());
  EXPECT_EQ(r.tacos_pendientes(), "0");
  ASSERT_TRUE(r.paso());
  EXPECT_FALSE(r.sono());
}

/// A stand-in that answers each method from a table; detail requests of
/// the keys in `fallar` fail.
struct Servidor {
  std::string reloj = ok_texto("2025-08-12 21:30:00");
  std::string versiones = R"(1	{"A":1,"B":1,"C":1})";
  std::string post = "1\t9";
  std::vector<std::string> fallar;
  std::string responder(const std::string& pedido) {
    if (pedido.starts_with("obt_tiempo")) return reloj;
    if (pedido.starts_with("post_orden")) return post;
    if (pedido.starts_with("vid_obt_vers_ord")) return versiones;
    if (pedido.starts_with("vid_obt_detalle_ord")) {
      for (const auto& f : fallar)
        if (pedido.find("\"" + f + "\"") != std::string::npos) return error("Orden no encontrada");
      const auto ini = pedido.find("\"id_hash\":\"") + 11;
      const std::string clave = pedido.substr(ini, pedido.find('"', ini) - ini);
      return "1\t" + *vn::serializar_cuerpo(OrdenVid{1, false, orden(clave)});
    }
    return error("método desconocido");
  }
};

TEST(PasoKds, FallasDeUnPasoContraUnTalon) {
  Nodo kds(Rol::kds);
  auto estado = kds.ctx.vireon->bloquear()->ordenes_kds;
  const FechaHora reloj_previo{{2025, 1, 1}, {8, 0, 0, 0}};
  estado->bloquear()->reloj = reloj_previo;

  struct Caso {
    const char* nombre;
    std::function<void(Servidor&)> preparar;
    std::string error;                  // "" when the pass succeeds
    std::vector<std::string> quedan;    // keys held afterwards
    bool suena;
    bool reloj_nuevo;
  };
  const std::vector<Caso> casos = {
      {"el tercer detalle falla", [](Servidor& s) { s.fallar = {"C"}; }, "Orden no encontrada", {"A", "B"}, false,
       true},
      {"lista con \"0\"", [](Servidor& s) { s.versiones = error("Dispositivo no registrado"); },
       "Dispositivo no registrado", {}, false, true},
      {"reloj ilegible", [](Servidor& s) { s.reloj = ok_texto("12/08/2025 21:30"); }, "", {"A", "B", "C"}, true,
       false},
      {"lista ilegible", [](Servidor& s) { s.versiones = "1\t[1,2]"; }, "Error al deserializar CuerpoVn: ", {},
       false, true},
  };
  for (std::size_t i = 0; i < casos.size(); ++i) {
    SCOPED_TRACE(casos[i].nombre);
    {
      auto k = estado->bloquear();
      k->ordenes.clear();
      k->reloj = reloj_previo;
      k->sonar = false;
    }
    Servidor s;
    casos[i].preparar(s);
    const std::string a = ip(31, static_cast<int>(10 + i));
    Talon talon(a, 0, [&](const std::string& p) { return s.responder(p); });
    auto c = conectada(a, talon.puerto);
    auto r = cli::recibir_ordenes_vid(kds.ctx, c);
    if (casos[i].error.empty()) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().starts_with(casos[i].error)) << r.error();
    }
    const auto e = estado->copia();
    std::vector<std::string> quedan;
    for (const auto& [k, o] : e.ordenes) quedan.push_back(k);
    EXPECT_EQ(quedan, casos[i].quedan);
    EXPECT_EQ(e.sonar, casos[i].suena);
    EXPECT_EQ(e.reloj == reloj_previo, !casos[i].reloj_nuevo);
  }
}

TEST(PasoKds, UnaOrdenTerminadaQueNoSePudoEnviarSeReenviaAntesDeLaLista) {
  Nodo kds(Rol::kds);
  auto estado = kds.ctx.vireon->bloquear()->ordenes_kds;
  {
    auto k = estado->bloquear();
    OrdenVid ov{4, false, orden("A")};
    basedatos::videos::terminar(ov, FechaHora{{2025, 8, 12}, {21, 10, 0, 0}});
    k->ordenes.insertar("A", ov);
  }
  Servidor s;
  s.post = error("No se pudo guardar la orden A");
  s.versiones = R"(1	{"A":9})";
  Talon talon(ip(32, 10), 0, [&](const std::string& p) { return s.responder(p); });
  auto c = conectada(ip(32, 10), talon.puerto);
  auto r = cli::recibir_ordenes_vid(kds.ctx, c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No se pudo guardar la orden A");
  EXPECT_EQ(estado->copia().ordenes.buscar("A")->version, 0u);

  s.post = "1\t9";
  ASSERT_TRUE(cli::recibir_ordenes_vid(kds.ctx, c));
  const auto p = talon.pedidos();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_TRUE(p[2].starts_with("obt_tiempo")) << p[2];
  EXPECT_TRUE(p[3].starts_with("post_orden\t[\"A\",")) << p[3];
  EXPECT_TRUE(p[4].starts_with("vid_obt_vers_ord\t{\"id_disp\":{\"Vid\":1}}")) << p[4];
  // Acknowledged at the version the server lists: kept, not fetched again.
  const auto e = estado->copia();
  EXPECT_EQ(e.ordenes.buscar("A")->version, 9u);
  EXPECT_TRUE(e.ordenes.buscar("A")->o.cierre.has_value());
  EXPECT_FALSE(e.sonar);
}

}  // namespace cliente_kds_test
