// Electronic invoicing against the stand-in cloud on 127.0.0.1: what each
// job sends (bodies as exact JSON texts), in which order, and what it
// leaves behind (the pending modal, the form, the flag, the toasts).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/cuentas.hpp"
#include "comun/impresion_prueba.hpp"
#include "comun/nube_prueba.hpp"
#include "comun/trabajador_prueba.hpp"
#include "mensajes/mensajes.hpp"
#include "nube_local/facturacion.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "paneles/facturacion/solicitud.hpp"
#include "paneles/facturacion/ventana.hpp"

namespace facturacion_test {

namespace fac = paneles::facturacion;
using modelo::Pais;
using sincronizador::PuntoNube;

// Fixture that joins a test terminal, a scripted invoicing cloud and the account "C1". The jobs
// run for real against that cloud, and tests read back the requests it received and the state the
// jobs left in the context.
class Facturacion : public ::testing::Test {
 protected:
  Facturacion() : t("127.0.0.93") {}
  void SetUp() override {
    // The server has to be up first, because the cloud's handlers are installed on it. If the
    // start fails, the assertion leaves SetUp before `nube_` is dereferenced.
    auto n = nube_.iniciar("facturacion", t.ctx());
    ASSERT_TRUE(n) << n.error();
    cloud.cargar_demo();
    cloud.instalar(*nube_);
    cuenta->bloquear()->id = "C1";
    // "Facturar" starts the program's invoicing job, as the application sets it.
    fac::poner_lanzar_factura(
        [](const sistema::Contexto& ctx, fac::CuentaCompartida c) { fac::lanzar_factura(c, ctx); });
  }
  void TearDown() override {
    // The launcher is set without a context, so it would stay in place for later tests if it were
    // not cleared here.
    fac::poner_lanzar_factura(nullptr);
    t.ctx().modal_factura->bloquear()->reset();
    nube_.detener();
  }
  // Needed after the calls that merely start a job: `facturar`, `facturar_gtm` and the `iniciar_`
  // ones. `lanzar_factura`, `consultar_rfc` and `consultar_nit` do their work before returning, so
  // their results are checked directly.
  void esperar() { trabajador_prueba::esperar_trabajador(t.ctx()); }
  void pais(Pais p) { t.ctx().pandora->bloquear()->pais = p; }
  std::vector<std::string> cuerpos(PuntoNube rol) { return nube_.cuerpos(rol); }
  std::vector<std::string> rutas() { return nube_.rutas(); }
  // Turns roles into paths through the same function for each, so a table can state the expected
  // requests by role and compare them in order with `rutas`.
  static std::vector<std::string> rutas_de(std::initializer_list<PuntoNube> roles) {
    std::vector<std::string> v;
    for (PuntoNube r : roles) v.push_back(nube_local::ruta_punto(r));
    return v;
  }
  std::vector<std::string> textos_avisos() {
    std::vector<std::string> v;
    for (const auto& m : t.avisos()) v.push_back(m.texto);
    return v;
  }
  /// The pending modal's dialog as `T`, or null.
  template <class T>
  T* dialogo() {
    // The lock ends on return and the pointer owns nothing, so it can be used just until the modal
    // is reset or replaced by another invoicing.
    auto g = t.ctx().modal_factura->bloquear();
    return *g ? dynamic_cast<T*>((*g)->dialogo.get()) : nullptr;
  }
  // False both when there is no modal and when its flag is down, so a test that must tell them
  // apart also looks at the dialog.
  bool facturado() {
    auto g = t.ctx().modal_factura->bloquear();
    return *g && (*g)->facturado->copia();
  }
  /// Opens the Mexican form for the account and forgets those requests.
  fac::DialogoFacturaMex* abrir_mex() {
    // The country decides which form is opened, so it is set before the launch. A launch that
    // fails leaves no dialog and this returns null, which callers assert first.
    pais(Pais::MEX);
    fac::lanzar_factura(cuenta, t.ctx());
    nube_->olvidar_peticiones();
    return dialogo<fac::DialogoFacturaMex>();
  }

  // Members are destroyed in reverse order, so `nube_` goes first and the cloud and terminal it
  // works with are still there.
  prueba_impresion::Terminal t;
  nube_local::FacturacionLocal cloud;
  fac::CuentaCompartida cuenta = sistema::nueva_parte<basedatos::cuentas::Cuenta>();
  nube_prueba::Nube nube_;
};

TEST_F(Facturacion, PorPais) {
  enum class Fin { ninguno, mex, gtm };
  struct Caso {
    const char* nombre;
    Pais pais;
    bool ya_facturada;
    // The role the cloud refuses in this case, if there is one. The expected paths then end at
    // that role, which proves that the job stops at the first failure and asks for nothing more.
    std::optional<PuntoNube> rechazo;
    std::vector<std::string> rutas;
    Fin fin;
    bool facturado;
    std::vector<std::string> avisos;
  };
  // The status is asked before the catalogs, which come one after another in this fixed order.
  // Mexico alone needs them; the other countries stop after the status.
  const auto catalogos = rutas_de({PuntoNube::puede_facturar, PuntoNube::cat_regimenes_fiscales,
                                   PuntoNube::cat_formas_pago, PuntoNube::cat_usos_cfdi});
  const Caso casos[] = {
      {"MEX por hacer", Pais::MEX, false, std::nullopt, catalogos, Fin::mex, false, {}},
      {"MEX ya facturada", Pais::MEX, true, std::nullopt, catalogos, Fin::mex, true, {}},
      {"MEX sin formas de pago", Pais::MEX, false, PuntoNube::cat_formas_pago,
       rutas_de({PuntoNube::puede_facturar, PuntoNube::cat_regimenes_fiscales, PuntoNube::cat_formas_pago}),
       Fin::ninguno, false, {"Rechazado"}},
      {"GTM", Pais::GTM, false, std::nullopt, rutas_de({PuntoNube::puede_facturar}), Fin::gtm, false, {}},
      {"CRI", Pais::CRI, false, std::nullopt, rutas_de({PuntoNube::puede_facturar}), Fin::ninguno, false,
       {"No habilitado para facturar"}},
      {"SLV", Pais::SLV, false, std::nullopt, rutas_de({PuntoNube::puede_facturar}), Fin::ninguno, false,
       {"No habilitado para facturar"}},
      {"estado fallido", Pais::MEX, false, PuntoNube::puede_facturar, rutas_de({PuntoNube::puede_facturar}),
       Fin::ninguno, false, {"Rechazado"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The cases share one fixture, so the modal, the toasts and the recorded requests of the
    // previous case are cleared before each.
    t.ctx().modal_factura->bloquear()->reset();
    t.ctx().mensajes->bloquear()->mensajes.clear();
    nube_->olvidar_peticiones();
    // Each case has its own account id, so marking one as invoiced does not carry over to the
    // next.
    const std::string id = fmt::format("C-{}", c.nombre);
    cuenta->bloquear()->id = id;
    {
      // The script is changed under the cloud's lock because the server reads it while answering.
      // The block ends before the launch, which needs the server to reply.
      auto g = cloud.bloquear();
      cloud.guion().rechazos.clear();
      if (c.rechazo) cloud.guion().rechazos[*c.rechazo] = "Rechazado";
    }
    if (c.ya_facturada) cloud.marcar_facturada(id);
    pais(c.pais);
    fac::lanzar_factura(cuenta, t.ctx());
    EXPECT_EQ(rutas(), c.rutas);
    // Doubled braces are literal ones in the format string, so the id "C-GTM" gives
    // {"id_c":"C-GTM"}.
    EXPECT_EQ(cuerpos(PuntoNube::puede_facturar), std::vector<std::string>{fmt::format(R"({{"id_c":"{}"}})", id)});
    EXPECT_EQ(textos_avisos(), c.avisos);
    // Failures of this job raise toasts that are red and not temporary.
    for (const auto& m : t.avisos()) {
      EXPECT_EQ(m.color, mensajes::kRojo);
      EXPECT_FALSE(m.temporal);
    }
    EXPECT_EQ(t.ctx().modal_factura->bloquear()->has_value(), c.fin != Fin::ninguno);
    EXPECT_EQ(dialogo<fac::DialogoFacturaMex>() != nullptr, c.fin == Fin::mex);
    EXPECT_EQ(dialogo<fac::DialogoFacturaGtm>() != nullptr, c.fin == Fin::gtm);
    // An account already invoiced still gets its form; the difference is the flag, which comes
    // from the cloud's status reply.
    EXPECT_EQ(facturado(), c.facturado);
  }
}

TEST_F(Facturacion, FormulariosNuevosYCatalogosEnSuOrden) {
  fac::DialogoFacturaMex* mex = abrir_mex();
  ASSERT_NE(mex, nullptr);
  // Compared as a whole, so a new form must carry the account id and the default value in all its
  // other fields.
  modelo::facturacion::DatosFacturaMex vacio;
  vacio.id_c = "C1";
  EXPECT_EQ(mex->formulario->copia(), vacio);
  std::vector<std::string> claves;
  for (const auto& [codigo, d] : mex->regimenes) claves.push_back(codigo);
  EXPECT_EQ(claves, (std::vector<std::string>{"601", "605", "612"}));
  // `buscar` gives null for a missing key; the empty text then makes the comparison fail without
  // dereferencing it.
  EXPECT_EQ(mex->usos_cfdi.buscar("G03") ? *mex->usos_cfdi.buscar("G03") : "", "Gastos en general");

  pais(Pais::GTM);
  // From here on `mex` points into a modal that has been replaced and must not be used.
  fac::lanzar_factura(cuenta, t.ctx());
  auto* gtm = dialogo<fac::DialogoFacturaGtm>();
  ASSERT_NE(gtm, nullptr) << "a second invoicing replaces the modal";
  modelo::facturacion::DatosFacturaGtm g;
  g.id_c = "C1";
  // A new Guatemalan form starts with "CF" as its tax id, unlike the Mexican one, whose tax id
  // starts empty.
  g.nit = "CF";
  EXPECT_EQ(gtm->formulario->copia(), g);
}

TEST_F(Facturacion, FacturarMandaElFormularioEnteroYSigueLaRespuesta) {
  fac::DialogoFacturaMex* mex = abrir_mex();
  ASSERT_NE(mex, nullptr);
  {
    // The form's lock is released at the end of the block, before the job has to read it.
    auto f = mex->formulario->bloquear();
    f->rfc = "EKU9003173C9";
    f->razon = "Escuela";
    f->cp = "42501";
    f->reg_fiscal = "601";
    f->forma_pago = "01";
    f->uso_cfdi = "G03";
    f->correo = "a@b.mx";
  }
  // A copy of the handle, not of the value: the job raises the same flag that the modal holds.
  sistema::Parte<bool> flag = t.ctx().modal_factura->bloquear()->value().facturado;
  {
    auto g = cloud.bloquear();
    cloud.guion().facturar_acepta = false;
  }
  // True says that the worker took the job, not that the invoice was made. The outcome shows in
  // the flag after `esperar`.
  ASSERT_TRUE(fac::facturar(*mex, t.ctx(), flag));
  esperar();
  EXPECT_EQ(cuerpos(PuntoNube::facturar),
            std::vector<std::string>{R"({"id_c":"C1","rfc":"EKU9003173C9","razon":"Escuela","cp":"42501",)"
                                     R"("reg_fiscal":"601","forma_pago":"01","uso_cfdi":"G03","correo":"a@b.mx"})"});
  // A request that succeeds but is answered with false is no error: there is no toast, and the
  // form keeps its data so it can be sent again, as happens next.
  EXPECT_FALSE(flag->copia()) << "es_facturado false: nothing changes";
  EXPECT_TRUE(t.avisos().empty());
  EXPECT_EQ(mex->formulario->bloquear()->razon, "Escuela");

  {
    auto g = cloud.bloquear();
    cloud.guion().facturar_acepta = true;
  }
  ASSERT_TRUE(fac::facturar(*mex, t.ctx(), flag));
  esperar();
  EXPECT_TRUE(flag->copia());
  EXPECT_EQ(cloud.facturadas(), std::vector<std::string>{"C1"});

  // A failing request: red toast, flag and form as they were.
  {
    auto g = cloud.bloquear();
    cloud.guion().rechazos[PuntoNube::facturar] = "Servicio caído";
  }
  // The previous step left the flag up. Lowered again, it shows that a failed request does not
  // raise it.
  flag->poner(false);
  ASSERT_TRUE(fac::facturar(*mex, t.ctx(), flag));
  esperar();
  EXPECT_FALSE(flag->copia());
  EXPECT_EQ(textos_avisos(), std::vector<std::string>{"Servicio caído"});
}

TEST_F(Facturacion, FacturaGuatemaltecaConDireccionAnidadaYVacios) {
  pais(Pais::GTM);
  fac::lanzar_factura(cuenta, t.ctx());
  auto* gtm = dialogo<fac::DialogoFacturaGtm>();
  ASSERT_NE(gtm, nullptr);
  nube_->olvidar_peticiones();
  // A flag of the test's own, apart from the modal's, since the job works on the one it is given.
  sistema::Parte<bool> flag = sistema::nueva_parte<bool>(false);
  ASSERT_TRUE(fac::facturar_gtm(*gtm, t.ctx(), flag));
  esperar();
  // Empty fields are sent as empty strings and not left out, and the address is an object of its
  // own inside the body.
  EXPECT_EQ(cuerpos(PuntoNube::facturar),
            std::vector<std::string>{R"({"id_c":"C1","nit":"CF","nombre":"","direccion":{"calle":"","ne":"","ni":"",)"
                                     R"("col":"","mun":"","edo":"","cp":""},"correo":""})"});
  EXPECT_TRUE(flag->copia());
}

TEST_F(Facturacion, ConsultasLlenanSoloSusCampos) {
  fac::DialogoFacturaMex* mex = abrir_mex();
  ASSERT_NE(mex, nullptr);
  {
    auto f = mex->formulario->bloquear();
    f->rfc = "EKU9003173C9";
    f->razon = "tecleada";
    // These two fields are not part of the tax data reply, so they must come through the query
    // unchanged, while the typed `razon` is overwritten.
    f->forma_pago = "28";
    f->uso_cfdi = "S01";
  }
  fac::consultar_rfc(mex->formulario, t.ctx());
  EXPECT_EQ(cuerpos(PuntoNube::datos_fiscales_cliente), std::vector<std::string>{R"({"rfc":"EKU9003173C9"})"});
  const auto f = mex->formulario->copia();
  EXPECT_EQ(f.rfc, "EKU9003173C9");
  EXPECT_EQ(f.razon, "Escuela Kemper Urgate");
  EXPECT_EQ(f.cp, "42501");
  EXPECT_EQ(f.reg_fiscal, "601");
  EXPECT_EQ(f.correo, "facturas@example.com");
  EXPECT_EQ(f.forma_pago, "28");
  EXPECT_EQ(f.uso_cfdi, "S01");

  // The query works on the form alone, so this one is built without opening a modal.
  fac::FormularioGtm g = fac::nuevo_formulario("C2");
  {
    auto v = g->bloquear();
    v->nit = "1234567K";
    v->direccion.calle = "tecleada";
    // The reply has no value for `ni`, and the "3" typed here ends up empty: the address is
    // replaced as a whole, not merged field by field.
    v->direccion.ni = "3";
  }
  nube_->olvidar_peticiones();
  fac::consultar_nit(g, t.ctx());
  // The Guatemalan number travels under the key "rfc" too, as both countries share this request.
  EXPECT_EQ(cuerpos(PuntoNube::datos_fiscales_cliente), std::vector<std::string>{R"({"rfc":"1234567K"})"});
  const auto d = g->copia();
  EXPECT_EQ(d.nit, "1234567K");
  EXPECT_EQ(d.nombre, "Comercial Demo");
  EXPECT_EQ(d.direccion, (modelo::archivos::ParmsFacturacionDireccion{"6a Avenida", "12-34", "", "Zona 1", "Guatemala",
                                                                      "Guatemala", "01001"}));
  EXPECT_EQ(d.correo, "demo@example.com");

  // An unknown tax id: the cloud's refusal in red, the form unchanged.
  g->bloquear()->nit = "999999";
  fac::consultar_nit(g, t.ctx());
  // Checked against the name from the earlier reply, so a refusal that cleared the form would be
  // noticed.
  EXPECT_EQ(g->copia().nombre, "Comercial Demo");
  EXPECT_EQ(textos_avisos(), std::vector<std::string>{"Contribuyente no encontrado"});
}

TEST_F(Facturacion, ConElTrabajadorOcupadoNadaArranca) {
  fac::DialogoFacturaMex* mex = abrir_mex();
  ASSERT_NE(mex, nullptr);
  {
    auto g = cloud.bloquear();
    // The delayed reply keeps the worker busy with the first job while the calls below are tried;
    // with an immediate reply they might find it free.
    cloud.guion().demora = std::chrono::milliseconds(300);
  }
  auto otra = sistema::nueva_parte<basedatos::cuentas::Cuenta>();
  otra->bloquear()->id = "C9";
  ASSERT_TRUE(fac::iniciar_factura(t.ctx(), otra));
  // A call made while the worker is busy returns false and is dropped, not queued: after the wait,
  // the cloud has seen no request from any of these four.
  EXPECT_FALSE(fac::iniciar_factura(t.ctx(), cuenta));
  EXPECT_FALSE(fac::facturar(*mex, t.ctx(), sistema::nueva_parte<bool>(false)));
  EXPECT_FALSE(fac::iniciar_consulta_rfc(mex->formulario, t.ctx()));
  EXPECT_FALSE(fac::iniciar_impresion_plantilla(t.ctx().modal_factura->bloquear()->value(), t.ctx()));
  esperar();
  EXPECT_TRUE(cuerpos(PuntoNube::facturar).empty());
  EXPECT_TRUE(cuerpos(PuntoNube::plantilla_ticket).empty());
  EXPECT_EQ(cuerpos(PuntoNube::puede_facturar), std::vector<std::string>{R"({"id_c":"C9"})"});
  // `mex` is not used after the wait, because the job for "C9" has put its own modal in place of
  // the one that held it.
  EXPECT_EQ(t.ctx().modal_factura->bloquear()->value().cuenta, otra) << "the later invoicing replaced the modal";
}

TEST_F(Facturacion, ImprimirMandaLaPlantillaALaImpresora) {
  ASSERT_NE(abrir_mex(), nullptr);
  // The guard of the modal lives until the call returns, so the modal stays locked and in place
  // while the job is being started.
  ASSERT_TRUE(fac::iniciar_impresion_plantilla(t.ctx().modal_factura->bloquear()->value(), t.ctx()));
  esperar();
  EXPECT_EQ(cuerpos(PuntoNube::plantilla_ticket), std::vector<std::string>{R"({"id_c":"C1"})"});
  // The end of the job does not mean that the printer has finished, so the trace is awaited
  // separately.
  ASSERT_TRUE(t.esperar_trazas(1));
  const auto traza = t.ultima();
  EXPECT_TRUE(prueba_impresion::contiene_en_orden(
      traza, {"P|Factura electrónica|22|1|1", "L", "C|1:Total:14:0:0|1:$100.00:14:2:0", "X"}))
      << ::testing::PrintToString(traza);

  // A refused template: red toast, nothing printed.
  {
    auto g = cloud.bloquear();
    cloud.guion().rechazos[PuntoNube::plantilla_ticket] = "Sin plantilla";
  }
  ASSERT_TRUE(fac::iniciar_impresion_plantilla(t.ctx().modal_factura->bloquear()->value(), t.ctx()));
  esperar();
  // Still the one trace of the first print, so the refused template sent nothing to the printer.
  EXPECT_EQ(t.trazas().size(), 1u);
  EXPECT_EQ(textos_avisos(), std::vector<std::string>{"Sin plantilla"});
}

}  // namespace facturacion_test
