// The account ticket's print job on the virtual printer: copies, the print
// limit, counting, saving and auditing only real prints, a double tap, a
// printer that refuses, and a store that fails.
#include <gtest/gtest.h>

#include <thread>

#include "modelo/permisos.hpp"
#include "ticket_apoyo.hpp"

namespace ticket_trabajo_test {

using namespace ticket_prueba;
using namespace std::chrono_literals;

// Gives each test a terminal with its own virtual printer and one shared account whose print count
// starts at zero. The job runs on another thread and reports through the account itself, so tests
// watch its imprimiendo flag and read the results once it drops.
class TrabajoTicket : public ::testing::Test {
 protected:
  TrabajoTicket() : t("127.0.0.74") {
    t.catalogo();
    cuenta_ = std::make_shared<sistema::Compartido<Cuenta>>(cuenta());
    cuenta_->bloquear()->num_impr = 0;
  }
  /// Launches and waits (on the real clock: a real thread prints) for the job to end.
  void imprimir(std::int32_t copias) {
    // The launch returns while the job may still be running, so the flag must be up by then or the
    // wait below would end at once.
    imp::lanzar_impresion_cuenta(t.ctx(), cuenta_, copias);
    // Waits up to 12000 × 5 ms = 60 s. The lock lasts just for the condition and is released
    // before the sleep, which lets the job take the account.
    for (int i = 0; i < 12000 && cuenta_->bloquear()->imprimiendo; ++i) std::this_thread::sleep_for(5ms);
    // A failed ASSERT leaves just this helper; the calling test goes on with its own checks.
    ASSERT_FALSE(cuenta_->bloquear()->imprimiendo);
  }
  std::uint32_t num_impr() { return cuenta_->bloquear()->num_impr; }
  std::size_t enviados() {
    std::size_t n = 0;
    // Counts the traces that were sent and ended without an error, so a failed attempt adds
    // nothing.
    for (const auto& tr : t.trazas()) n += tr.enviado && !tr.error ? 1 : 0;
    return n;
  }
  static std::string linea_impresion(const V& v) {
    // Returns the first match, or an empty string when the ticket has no such line, which then
    // fails the caller's comparison.
    for (const auto& e : v)
      if (e.starts_with("P|Impresión no.")) return e;
    return "";
  }

  Terminal t;
  sistema::Parte<Cuenta> cuenta_;
};

TEST_F(TrabajoTicket, LaPrimeraImpresionCuentaGuardaYAudita) {
  imprimir(1);
  ASSERT_TRUE(t.esperar_trazas(1));
  EXPECT_EQ(linea_impresion(t.ultima()), "P|Impresión no. 1  •  12 Ago 2025  12:00  •  ANA|14|0|0");
  EXPECT_EQ(num_impr(), 1u);
  const auto g = t.guardados();
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].tipo, modelo::TipoArchivoLocal::Cuentas);
  EXPECT_EQ(g[0].clave, "C-001");
  // The saved copy already holds the new count, so the count has to go up before the account is
  // written out.
  EXPECT_NE(g[0].json.find("\"num_impr\":1"), std::string::npos) << g[0].json;
  const auto a = t.auditoria();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].first, modelo::EventoLog::Cuenta);
  EXPECT_EQ(a[0].second, "Imprimir, C-001, No. 1");
  // The printer receives on its own side, so its counters are read after it has taken in one whole
  // stream.
  ASSERT_TRUE(t.impresora->esperar_flujos(1, 10s));
  EXPECT_EQ(t.impresora->cuentas().cortes, 1u);
  EXPECT_EQ(t.impresora->cuentas().errores, 0u);
  EXPECT_TRUE(t.avisos().empty());
}

TEST_F(TrabajoTicket, CopiasYLimiteDeImpresiones) {
  struct Caso {
    const char* limite;  // nullptr: no key
    std::uint32_t antes;
    std::int32_t copias;
    std::uint32_t despues;
    std::size_t impresos;
    bool aviso;
  };
  // With limit 3 and 2 prints made, two copies are asked for and one is printed: the limit is
  // checked for each copy, not once for the job. A limit of "0", a missing key and a text that is
  // no number all mean no limit. Zero or negative copies do nothing and show no toast.
  const std::vector<Caso> casos = {
      {"3", 3, 1, 3, 0, true},  {"3", 2, 2, 3, 1, true}, {"0", 5, 2, 7, 2, false},
      {nullptr, 5, 1, 6, 1, false}, {"abc", 9, 1, 10, 1, false}, {"3", 0, 0, 0, 0, false},
      {"3", 0, -2, 0, 0, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::Message() << (c.limite ? c.limite : "sin clave") << " " << c.antes << " " << c.copias);
    // Each case gets its own terminal, so saves, audit entries and toasts are counted from
    // nothing.
    Terminal u("127.0.0.75");
    u.catalogo();
    cuenta_ = std::make_shared<sistema::Compartido<Cuenta>>(cuenta());
    cuenta_->bloquear()->num_impr = c.antes;
    // The limit is read from the permission level of user 7, so the case writes the key in level 2
    // and moves the user to it. Without a limit the user keeps the usual level.
    if (c.limite) {
      modelo::permisos::Permiso p;
      p.id = 2;
      p.stat = true;
      p.mapas.insertar("v.impr_lim", c.limite);
      u.ctx().sistema.permisos->bloquear()->insertar(2, p);
      u.ctx().sistema.usuarios->bloquear()->buscar(7)->prm_usu = 2;
    }
    imp::lanzar_impresion_cuenta(u.ctx(), cuenta_, c.copias);
    for (int i = 0; i < 12000 && cuenta_->bloquear()->imprimiendo; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(cuenta_->bloquear()->num_impr, c.despues);
    EXPECT_EQ(u.guardados().size(), c.impresos);
    EXPECT_EQ(u.auditoria().size(), c.impresos);
    const auto avisos = u.avisos();
    EXPECT_EQ(!avisos.empty() && avisos.back().texto == "Límite de impresiones alcanzado", c.aviso);
    // The number on the paper is the count after the print: 2 before, so the ticket says 3.
    if (c.impresos == 1 && c.antes == 2) {
      ASSERT_TRUE(u.esperar_trazas(1));
      EXPECT_EQ(linea_impresion(prueba_impresion::describir(u.trazas()[0])),
                "P|Impresión no. 3  •  12 Ago 2025  12:00  •  ANA|14|0|0");
    }
  }
}

TEST_F(TrabajoTicket, SinArticulosNoCuentaNiGuarda) {
  // The lines stay in the account but are inactive, and the job treats that as having no articles.
  for (auto& p : cuenta_->bloquear()->partidas) p.activo = false;
  imprimir(2);
  EXPECT_EQ(num_impr(), 0u);
  EXPECT_TRUE(t.guardados().empty());
  EXPECT_TRUE(t.auditoria().empty());
  // Each copy is attempted and says why; the two equal toasts show as one.
  const auto avisos = t.avisos();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].texto, "La cuenta no tiene artículos");
  EXPECT_EQ(avisos[0].color, mensajes::kRojo);
  EXPECT_EQ(enviados(), 0u);
}

TEST_F(TrabajoTicket, UnDobleToqueImprimeUnaVez) {
  imp::lanzar_impresion_cuenta(t.ctx(), cuenta_, 1);
  // Comes straight after the first launch, with no wait. It is dropped because the account is
  // already marked as printing, a mark the first call must set before it returns.
  imp::lanzar_impresion_cuenta(t.ctx(), cuenta_, 1);
  for (int i = 0; i < 12000 && cuenta_->bloquear()->imprimiendo; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(t.esperar_trazas(1));
  EXPECT_EQ(num_impr(), 1u);
  EXPECT_EQ(t.guardados().size(), 1u);
  // Once it is over, the next tap prints again.
  imprimir(1);
  EXPECT_EQ(num_impr(), 2u);
  // One trace from the double tap plus one from the later print.
  EXPECT_EQ(t.trazas().size(), 2u);
}

TEST_F(TrabajoTicket, UnaImpresoraCerradaNoCuenta) {
  impresora_virtual::Opciones o;
  o.ip = "127.0.0.76";
  o.modo = impresora_virtual::Modo::Cerrada;
  auto cerrada = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(cerrada);
  // Sends the job to the closed printer instead of the fixture's own one.
  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, (*cerrada)->direccion());
  imprimir(2);
  // Neither failed copy may leave a trace in the count, the saves or the audit.
  EXPECT_EQ(num_impr(), 0u);
  EXPECT_TRUE(t.guardados().empty());
  EXPECT_TRUE(t.auditoria().empty());
  // Both copies were tried; the transport's amber toast, the two equal ones
  // merged, is the only message.
  const auto avisos = t.avisos();
  ASSERT_EQ(avisos.size(), 1u);
  for (const auto& a : avisos) {
    EXPECT_EQ(a.color, mensajes::kAmbar);
    EXPECT_TRUE(a.texto.starts_with("Conexión fallida")) << a.texto;
  }
}

TEST_F(TrabajoTicket, UnaCopiaFallidaNoDeshaceUnaCuentaReemplazadaEntretanto) {
  // A printer that never reads: the send blocks until the write time-out.
  impresora_virtual::Opciones o;
  o.ip = "127.0.0.79";
  o.modo = impresora_virtual::Modo::SinLeer;
  auto muda = impresora_virtual::ImpresoraVirtual::iniciar(o);
  ASSERT_TRUE(muda);
  auto p = t.ctx().impresion->parametros();
  // A short write time-out lets the blocked send fail in under a second.
  p.escritura = 400ms;
  t.ctx().impresion->poner_parametros(p);
  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, (*muda)->direccion());
  std::string enca;  // a long ticket: more than the socket buffers hold (about 11 MB)
  for (int i = 0; i < 5000; ++i) enca += ".\n";
  t.ctx().sistema.configuracion->bloquear()->config_ticket.enca = enca;
  imp::lanzar_impresion_cuenta(t.ctx(), cuenta_, 1);
  // The count goes up before the ticket is fully sent, so reaching 1 means the copy is on its way.
  // The 1 ms step leaves most of the 400 ms for the change below.
  for (int i = 0; i < 10000 && num_impr() == 0; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(num_impr(), 1u);
  // A pull stores the server's copy while the ticket is on its way.
  Cuenta servidor = cuenta();
  servidor.num_impr = 6;
  // Just the count is replaced. The imprimiendo flag stays as the job set it, so the wait below
  // still sees the job.
  cuenta_->bloquear()->num_impr = servidor.num_impr;
  for (int i = 0; i < 12000 && cuenta_->bloquear()->imprimiendo; ++i) std::this_thread::sleep_for(5ms);
  // A failed copy takes back its own count only while the account still holds it. Here 6 has
  // replaced the 1, so undoing it would spoil the server's number.
  EXPECT_EQ(num_impr(), 6u);
  EXPECT_TRUE(t.guardados().empty());
  ASSERT_EQ(t.avisos().size(), 1u);
  EXPECT_EQ(t.avisos()[0].color, mensajes::kAmbar);
}

TEST_F(TrabajoTicket, SinImpresoraNadaYUnGuardadoFallidoSeMuestra) {
  t.quitar_predeterminada();
  // Three copies are asked for, but the missing printer shows as one toast.
  imprimir(3);
  EXPECT_EQ(num_impr(), 0u);
  ASSERT_EQ(t.avisos().size(), 1u);
  EXPECT_EQ(t.avisos()[0].texto, "Impresora predeterminada no establecida");

  t.poner_predeterminada(modelo::MetodoCom::TcpIpv4, t.impresora->direccion());
  // Both writes after the print are made to fail, the account's and the audit log's, to see that
  // each is reported by itself.
  t.fallar_guardados(true);
  t.p.almacen->registro->bloquear()->fallar_log = true;
  imprimir(1);
  EXPECT_EQ(num_impr(), 1u);  // the print counts all the same
  const auto avisos = t.avisos();
  // Toast 0 is still the one about the missing printer; 1 comes from the failed save and 2 from
  // the failed audit entry.
  ASSERT_EQ(avisos.size(), 3u);
  EXPECT_NE(avisos[1].texto.find(sistema::prueba::FALLA_PRUEBA), std::string::npos) << avisos[1].texto;
  EXPECT_EQ(avisos[1].color, mensajes::kRojo);
  EXPECT_EQ(avisos[2].texto, sistema::prueba::FALLA_PRUEBA);
}

}  // namespace
