// Pre-accounts through the stand-in cloud: the held lists, the conversion
// into an account, the acceptance and the closing job.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "basedatos/cortes_logica.hpp"
#include "basedatos/peticion_ws.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/descuentos.hpp"
#include "nube_entorno.hpp"
#include "paneles/menu_principal_pendientes.hpp"
#include "sistema/textos.hpp"

namespace nube_precuentas_test {

using namespace nube_prueba;
using basedatos::cuentas::Cuenta;
using modelo::TipoArchivoLocal;
using sincronizador::PuntoNube;
namespace pc = basedatos::precuentas;

using Precuentas = EntornoVentasNube;

// Copies the account out under the map's lock and its own, so the caller can read the result with
// no lock held. The size check does not stop the test, hence the empty-map branch: without it a
// failed acceptance would dereference begin() of an empty map instead of just reporting the wrong
// count.
Cuenta unica_cuenta(const sistema::Contexto& ctx) {
  auto mapa = ctx.sistema.cuentas->bloquear();
  EXPECT_EQ(mapa->size(), 1u);
  return mapa->empty() ? Cuenta{} : *mapa->begin()->second->bloquear();
}

// ---------------------------------------------------------------------------
// The held lists
// ---------------------------------------------------------------------------

TEST_F(Precuentas, ListasObtenidasYRefrescoFallido) {
  // Never fetched: empty, and at no listed version (not even "").
  EXPECT_FALSE(pc::version_al_dia(e.ctx.sistema.precuentas->copia(), ""));
  EXPECT_FALSE(pc::version_al_dia(e.ctx.sistema.prepagos->copia(), ""));
  precuenta(5, detalle_json(5, articulo_json(HAMBURGUESA, "1", "50")));
  ASSERT_TRUE(pc::obt_precuentas(e.ctx));
  const auto v = e.ctx.sistema.precuentas->copia();
  EXPECT_TRUE(pc::version_al_dia(v, fmt::format("v{}", precuentas_.version())));
  EXPECT_EQ(v.num_pendientes, 1u);
  ASSERT_EQ(v.apps.size(), 1u);
  EXPECT_EQ(v.apps.begin()->second.precuentas.at(0).id_prc, 5);

  // From here the cloud refuses the list. The copy taken above is compared whole at the end, so a
  // failed refresh may not touch the version, the pending count or the apps already held.
  precuentas_.guion().rechazar_lista = "Sin servicio";
  auto r = pc::obt_precuentas(e.ctx);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Sin servicio");
  EXPECT_EQ(e.ctx.sistema.precuentas->copia(), v);
}

// The two lists are fetched in sequence, and a refusal of the prepaid one ends the job: the
// pre-accounts list is not even requested, and the cloud's text becomes one lasting message. Once
// the refusal is lifted, the same call fetches both lists.
TEST_F(Precuentas, RefrescoDelMenuPrepagosPrimero) {
  precuentas_.guion().rechazar_prepagos = "Prepagos caídos";
  paneles::menu_principal::tarea_prepagos(e.ctx);
  EXPECT_EQ(peticiones(PuntoNube::lista_prepagos).size(), 1u);
  EXPECT_TRUE(peticiones(PuntoNube::lista_precuentas).empty());
  const auto m = e.ctx.mensajes->copia().mensajes;
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].texto, "Prepagos caídos");
  EXPECT_FALSE(m[0].temporal);

  precuentas_.guion().rechazar_prepagos.reset();
  paneles::menu_principal::tarea_prepagos(e.ctx);
  EXPECT_EQ(peticiones(PuntoNube::lista_precuentas).size(), 1u);
  EXPECT_TRUE(e.ctx.sistema.prepagos->copia().obtenida);
  EXPECT_TRUE(e.ctx.sistema.precuentas->copia().obtenida);
}

// ---------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------

TEST_F(Precuentas, ConversionDeLineasYSubLineas) {
  // Three levels: 2 hamburgers, 1 cheese at 30 inside them and 2 bacons at 10 inside the cheese.
  // The last article is there to show that a line can convert with med 0 and zero taxes instead of
  // failing the whole pre-account.
  const std::string arts =
      articulo_json(HAMBURGUESA, "2", "50",
                    subarticulo_json(QUESO, "1", "30", subarticulo_json(TOCINO, "2", "10")), "bien cocida") +
      "," + articulo_json(AUSENTE, "1", "12");
  precuenta(7, detalle_json(7, arts));
  auto c = pc::crear_cuenta(e.ctx, entrada(7));
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->nom, "Pedido 7");
  EXPECT_EQ(c->cli, "1");
  EXPECT_EQ(c->ms, 0);
  EXPECT_EQ(c->num_comensales, 1u);
  EXPECT_TRUE(c->descuentos.empty());
  ASSERT_TRUE(c->precuenta);
  EXPECT_EQ(c->precuenta->id_prc, 7);
  EXPECT_EQ(c->precuenta->dir_entrega, "Calle 5");
  EXPECT_EQ(c->precuenta->notas, "Tocar el timbre");
  ASSERT_EQ(c->partidas.size(), 2u);
  const auto& p = c->partidas[0];
  // The ordered quantity goes to mult, while cant stays at 1 for a top-level line.
  EXPECT_EQ(p.mult, dec("2"));
  EXPECT_EQ(p.cant, dec("1"));
  EXPECT_EQ(p.pu, dec("50"));
  // Conversion by itself sends nothing to the kitchen, so the line has no order id yet; the full
  // acceptance test finds it filled in.
  EXPECT_TRUE(p.id_ord.empty());
  ASSERT_EQ(p.notas.size(), 1u);
  EXPECT_EQ(p.notas[0].texto, "bien cocida");
  EXPECT_EQ(p.notas[0].tipo, modelo::TipoNota::Manual);
  EXPECT_TRUE(p.notas[0].id_gn.empty());
  ASSERT_EQ(p.sub_partidas.size(), 1u);
  // Sub-article prices are spread over the parent's quantity: 30 for 2 hamburgers gives 15 each.
  // The bacon one level down goes from 10 to 5 in the same way, and its own quantity of 2 stays in
  // cant.
  EXPECT_EQ(p.sub_partidas[0].mu, dec("15"));
  ASSERT_EQ(p.sub_partidas[0].sub_partidas.size(), 1u);
  EXPECT_EQ(p.sub_partidas[0].sub_partidas[0].mu, dec("5"));
  EXPECT_EQ(p.sub_partidas[0].sub_partidas[0].cant, dec("2"));
  // The app's amounts add up: 2 × 50 + 30 + 2 × 2 × 5... as the amount computation takes them.
  const auto& ausente = c->partidas[1];
  EXPECT_EQ(ausente.med, 0);
  EXPECT_TRUE(ausente.tasas_imp.imp1.es_cero());
  EXPECT_TRUE(ausente.tasas_imp.imp2.es_cero());
  EXPECT_TRUE(ausente.notas.empty());
  EXPECT_FALSE(c->total.es_cero());
}

TEST_F(Precuentas, DescuentoDeLaOrden) {
  precuenta(8, detalle_json(8, articulo_json(HAMBURGUESA, "1", "100"), "20"));
  auto c = pc::crear_cuenta(e.ctx, entrada(8));
  ASSERT_TRUE(c) << c.error();
  ASSERT_EQ(c->descuentos.size(), 1u);
  const auto& d = c->descuentos.begin()->second;
  EXPECT_EQ(d.tipo, modelo::TipoDescuento::C);
  EXPECT_EQ(d.persp, modelo::Perspectiva::Monto);
  EXPECT_EQ(d.valor_persp, dec("20"));
  EXPECT_EQ(d.id_dsc, -1);
  EXPECT_EQ(d.nom, "???");
  EXPECT_EQ(d.descr, "Pedidos");
  EXPECT_EQ(c->total, dec("80"));

  modelo::descuentos::Descuento cat;
  cat.id = -1;
  cat.nom = "Descuento app";
  e.ctx.sistema.descuentos->bloquear()->insertar(-1, cat);
  // Converting the same pre-account again works because crear_cuenta does not mark the id as
  // accepted; that happens in aceptar_precuenta. The name is looked up anew on each conversion.
  c = pc::crear_cuenta(e.ctx, entrada(8));
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->descuentos.begin()->second.nom, "Descuento app");
}

// A sub-article's price is divided among the units of its parent, which has no answer for a
// quantity of 0. The refusal has to come before the cloud is told and before an account is stored,
// so that nothing needs undoing.
TEST_F(Precuentas, CantidadCeroConSubArticulosSeRechaza) {
  precuenta(9, detalle_json(9, articulo_json(HAMBURGUESA, "0", "50", subarticulo_json(QUESO, "1", "30"))));
  auto r = pc::aceptar_precuenta(e.ctx, entrada(9), 15);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Cantidad 0 en el artículo 10 de la precuenta 9");
  EXPECT_TRUE(peticiones(PuntoNube::aceptar_precuenta).empty());
  EXPECT_EQ(num_cuentas(), 0u);
  // Without sub-articles a quantity of 0 converts.
  precuenta(10, detalle_json(10, articulo_json(HAMBURGUESA, "0", "50")));
  EXPECT_TRUE(pc::crear_cuenta(e.ctx, entrada(10)));
}

// ---------------------------------------------------------------------------
// Acceptance
// ---------------------------------------------------------------------------

TEST_F(Precuentas, AceptacionCompleta) {
  e.ctx.sistema.configuracion->bloquear()->impr_tick_acept_appex = true;
  std::vector<std::uint32_t> copias;
  basedatos::AccionesVentas acciones;
  // Stands in for the printer and records the number of copies asked for. It locks the account
  // itself, so it counts on being called while that lock is free, and the converted account must
  // already carry its pre-account data.
  acciones.imprimir_cuenta = [&](const sistema::Contexto&, sistema::Parte<Cuenta> c, std::uint32_t n) {
    EXPECT_TRUE(c->bloquear()->precuenta);
    copias.push_back(n);
  };
  precuenta(11, detalle_json(11, articulo_json(HAMBURGUESA, "2", "50")));
  auto r = pc::aceptar_precuenta(e.ctx, entrada(11), 25, acciones);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Precuenta aceptada");
  const Cuenta c = unica_cuenta(e.ctx);
  auto acuses = peticiones(PuntoNube::aceptar_precuenta);
  ASSERT_EQ(acuses.size(), 1u);
  // The doubled braces are fmt's escape for literal ones. The cloud receives the id of the local
  // account, so that id has to be settled before the acknowledgement is sent, and the 25 minutes
  // pass through unchanged.
  EXPECT_EQ(acuses[0].cuerpo, fmt::format(R"({{"id_prc":11,"id_c":"{}","tiempo_preparacion":25}})", c.id));
  // Saved, sent to the kitchen (printer 3), the ticket printed once, the list refreshed.
  EXPECT_FALSE(e.guardados(TipoArchivoLocal::Cuentas).empty());
  EXPECT_EQ(num_ordenes(), 1u);
  EXPECT_FALSE(c.partidas[0].id_ord.empty());
  EXPECT_EQ(copias, std::vector<std::uint32_t>{1});
  EXPECT_EQ(precuentas_.estado(11), 'A');
  EXPECT_EQ(e.ctx.sistema.precuentas->copia().num_pendientes, 0u);
  // A second acceptance of the same id is refused here, before the cloud.
  r = pc::aceptar_precuenta(e.ctx, entrada(11), 25, acciones);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "La precuenta 11 ya fue aceptada");
  EXPECT_EQ(peticiones(PuntoNube::aceptar_precuenta).size(), 1u);
}

// Each case fails at a different step: the first when the detail is requested, the second when the
// cloud is told of the acceptance, after the detail has been obtained. Either way no account,
// kitchen order or saved file may remain.
TEST_F(Precuentas, RechazosNoDejanNada) {
  precuenta(12, detalle_json(12, articulo_json(HAMBURGUESA, "1", "50")));
  struct Caso {
    const char* que;
    // A pointer to member, so one loop can set and clear a different refusal of the script for
    // each case.
    std::optional<std::string> nube_local::PrecuentasLocal::Guion::*campo;
    const char* texto;
  };
  const Caso casos[] = {{"detalle", &nube_local::PrecuentasLocal::Guion::rechazar_detalle, "Detalle no disponible"},
                        {"acuse", &nube_local::PrecuentasLocal::Guion::rechazar_aceptar, "Tienda cerrada"}};
  for (const auto& caso : casos) {
    precuentas_.guion().*caso.campo = caso.texto;
    auto r = pc::aceptar_precuenta(e.ctx, entrada(12), 0);
    ASSERT_FALSE(r) << caso.que;
    EXPECT_EQ(r.error(), caso.texto);
    EXPECT_EQ(num_cuentas(), 0u) << caso.que;
    EXPECT_EQ(num_ordenes(), 0u) << caso.que;
    EXPECT_TRUE(e.registro->copia().guardados.empty()) << caso.que;
    // Cleared so that the next case fails for its own reason alone, and so that the final
    // acceptance after the loop meets no refusal.
    precuentas_.guion().*caso.campo = std::nullopt;
  }
  // The id was freed: the next try goes through.
  ASSERT_TRUE(pc::aceptar_precuenta(e.ctx, entrada(12), 0));
  EXPECT_EQ(num_cuentas(), 1u);
}

// An error from aceptar_precuenta does not prove that nothing was accepted. Here the
// acknowledgement goes through and the list refresh after it fails, so the call returns the
// refresh error while the account and its kitchen order stay.
TEST_F(Precuentas, AcuseConOkFalsoYRefrescoFallido) {
  precuentas_.guion().ok_falso = true;
  precuentas_.guion().fallar_lista_tras_acuse = true;
  precuentas_.guion().mantener_en_p = true;
  precuenta(13, detalle_json(13, articulo_json(HAMBURGUESA, "1", "50")), 1);
  auto r = pc::aceptar_precuenta(e.ctx, entrada(13, 1), 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Lista no disponible");
  // The acceptance stands: one account, sent.
  EXPECT_EQ(num_cuentas(), 1u);
  EXPECT_EQ(num_ordenes(), 1u);
  // The cloud still lists it at P; accepting it again makes no second account.
  EXPECT_FALSE(pc::aceptar_precuenta(e.ctx, entrada(13, 1), 0));
  // The local record of accepted ids blocks the repeat, since the cloud's own state has been held
  // back and would still offer the pre-account.
  EXPECT_EQ(num_cuentas(), 1u);
  EXPECT_EQ(precuentas_.aceptadas().size(), 1u);
}

TEST_F(Precuentas, AceptacionesConcurrentesDeUnaPrecuentaHacenUnaCuenta) {
  precuenta(14, detalle_json(14, articulo_json(HAMBURGUESA, "1", "50")), 1);
  std::vector<Resultado<std::string>> r(4);
  std::vector<std::thread> hilos;
  // Each thread writes its own element of a vector that is not resized, so the results need no
  // lock; they are read after the joins.
  for (auto& x : r) hilos.emplace_back([&, this] { x = pc::aceptar_precuenta(e.ctx, entrada(14, 1), 0); });
  for (auto& h : hilos) h.join();
  int buenas = 0;
  for (auto& x : r) buenas += x.has_value();
  // The other three calls must fail rather than report success for an account they did not create.
  EXPECT_EQ(buenas, 1);
  EXPECT_EQ(num_cuentas(), 1u);
  EXPECT_EQ(precuentas_.aceptadas().size(), 1u);
}

// By the time the save fails the cloud already counts the pre-account as accepted, so the call
// still succeeds and the account stays in memory. The failure shows up as a message that expires.
TEST_F(Precuentas, ErrorDeGuardadoSeMuestraYLaAceptacionSigue) {
  precuenta(15, detalle_json(15, articulo_json(HAMBURGUESA, "1", "50")));
  e.fallar(true);
  auto r = pc::aceptar_precuenta(e.ctx, entrada(15), 0);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(num_cuentas(), 1u);
  const auto m = e.ctx.mensajes->copia().mensajes;
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m[0].texto.find(ventas2::FALLA), std::string::npos) << m[0].texto;
  EXPECT_TRUE(m[0].temporal);
}

// ---------------------------------------------------------------------------
// Closing job
// ---------------------------------------------------------------------------

class CierrePrecuenta : public EntornoVentasNube {
 protected:
  // Accepts a pre-account with one hamburger and no discount, and returns the first account in the
  // map. With more than one account held that need not be the new one, so callers either look for
  // it by id or clear the map first.
  sistema::Parte<Cuenta> aceptada(std::int32_t id_prc, const char* pu, std::int32_t tipo_pago) {
    precuenta(id_prc, detalle_json(id_prc, articulo_json(HAMBURGUESA, "1", pu), "0", tipo_pago));
    auto r = pc::aceptar_precuenta(e.ctx, entrada(id_prc), 0);
    EXPECT_TRUE(r) << r.error();
    auto mapa = e.ctx.sistema.cuentas->bloquear();
    return mapa->empty() ? nullptr : mapa->begin()->second;
  }
  std::vector<std::string> textos() const { return e.toasts(); }
};

// The job registers the app's payment for the account total, with the account name as reference,
// then tells the cloud and closes. The payment type must be in the catalogue beforehand.
TEST_F(CierrePrecuenta, RegistraElPagoDeLaAppAvisaYCierra) {
  e.corte(1);
  e.ctx.sistema.tipos_pago->bloquear()->insertar(4, ventas2::tipo_pago(4, modelo::ClasePago::L));
  auto cuenta = aceptada(20, "80", 4);
  ASSERT_TRUE(cuenta);
  pc::cerrar_cuenta_de_precuenta(e.ctx, cuenta);
  const Cuenta c = *cuenta->bloquear();
  EXPECT_TRUE(c.cerrado);
  ASSERT_EQ(c.pagos.size(), 1u);
  const auto& pago = c.pagos.begin()->second;
  EXPECT_EQ(pago.tipo, 4);
  EXPECT_EQ(pago.venta, dec("80"));
  EXPECT_EQ(pago.refer, c.nom);
  auto cierres = peticiones(PuntoNube::cerrar_precuenta);
  ASSERT_EQ(cierres.size(), 1u);
  EXPECT_EQ(cierres[0].cuerpo, fmt::format(R"({{"id_prc":20,"id_c":"{}"}})", c.id));
  EXPECT_EQ(precuentas_.cerradas(), std::vector<std::int32_t>{20});
  const auto t = textos();
  EXPECT_NE(std::find(t.begin(), t.end(), "Precuenta cerrada"), t.end());

  // A payment of that type already there: no second one.
  auto otra = aceptada(21, "50", 4);
  {
    // The first account is still in the map and may be the one aceptada returned, so the new one
    // is picked as the entry whose id differs.
    auto mapa = e.ctx.sistema.cuentas->bloquear();
    for (auto& [id, p] : *mapa)
      if (id != c.id) otra = p;
  }
  {
    // The inner block releases the account's lock before the job runs, since the job needs to lock
    // the same account.
    auto g = otra->bloquear();
    auto p = ventas2::pago("P-APP", modelo::ClasePago::L, "50", "", 4);
    p.estado = modelo::EstadoPago::C;
    g->pagos.insertar("P-APP", p);
  }
  pc::cerrar_cuenta_de_precuenta(e.ctx, otra);
  EXPECT_EQ(otra->bloquear()->pagos.size(), 1u);
}

// The closed state is checked before anything else takes effect: no payment is added, and the
// cloud gets no closing request.
TEST_F(CierrePrecuenta, UnaCuentaCerradaNoRecibeElPagoDeLaApp) {
  e.corte(1);
  e.ctx.sistema.tipos_pago->bloquear()->insertar(4, ventas2::tipo_pago(4, modelo::ClasePago::L));
  auto cuenta = aceptada(22, "80", 4);
  ASSERT_TRUE(cuenta);
  cuenta->bloquear()->cerrado = true;  // closed elsewhere before the job ran
  pc::cerrar_cuenta_de_precuenta(e.ctx, cuenta);
  EXPECT_TRUE(cuenta->bloquear()->pagos.empty());
  EXPECT_EQ(textos().back(), "Cuenta cerrada");
  EXPECT_TRUE(peticiones(PuntoNube::cerrar_precuenta).empty()) << "the cloud is not told";
}

TEST_F(CierrePrecuenta, UnGuardadoFallidoDelCierreSeAvisaSinCaducar) {
  e.corte(1);
  e.ctx.sistema.tipos_pago->bloquear()->insertar(4, ventas2::tipo_pago(4, modelo::ClasePago::L));
  auto cuenta = aceptada(23, "80", 4);
  ASSERT_TRUE(cuenta);
  {
    auto g = cuenta->bloquear();
    auto p = ventas2::pago("P-APP", modelo::ClasePago::L, "80", "", 4);
    g->pagos.insertar("P-APP", p);
    // The payment was inserted by hand, so the account's sums are recomputed here, under the same
    // lock, before the job looks at them.
    ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*g));
  }
  // Emptied so that the search below cannot pick up a message left by the acceptance. Saving
  // starts to fail only now, because the acceptance had to succeed first.
  e.ctx.mensajes->bloquear()->mensajes.clear();
  e.fallar(true);
  pc::cerrar_cuenta_de_precuenta(e.ctx, cuenta);
  EXPECT_TRUE(cuenta->bloquear()->cerrado) << "closed in memory, as the cloud holds it";
  EXPECT_EQ(peticiones(PuntoNube::cerrar_precuenta).size(), 1u);
  const auto m = e.ctx.mensajes->copia().mensajes;
  const auto falla = std::find_if(m.begin(), m.end(), [](const auto& x) {
    return x.texto.find(ventas2::FALLA) != std::string::npos;
  });
  ASSERT_NE(falla, m.end());
  EXPECT_EQ(falla->color, mensajes::kRojo);
  EXPECT_FALSE(falla->temporal) << "stays until dismissed";
}

// The steps share state and depend on their order: account 31 is refused for its type, then for
// the cash limit, then by the cloud, with each obstacle removed before the next.
TEST_F(CierrePrecuenta, TotalCeroTextosYFallaDeLaNube) {
  e.corte(1);
  // Total 0: no payment, the cloud is told, the account closes.
  auto cero = aceptada(30, "0", 4);
  ASSERT_TRUE(cero);
  pc::cerrar_cuenta_de_precuenta(e.ctx, cero);
  EXPECT_TRUE(cero->bloquear()->pagos.empty());
  EXPECT_TRUE(cero->bloquear()->cerrado);
  // Leaves account 31 as the single entry, so that aceptada returns it.
  e.ctx.sistema.cuentas->bloquear()->clear();

  // A payment type the catalogue lacks: text 240, nothing told, open.
  auto sin_tipo = aceptada(31, "50", 77);
  pc::cerrar_cuenta_de_precuenta(e.ctx, sin_tipo);
  EXPECT_FALSE(sin_tipo->bloquear()->cerrado);
  EXPECT_EQ(textos().back(), "Tipo de pago no existente en el catálogo");

  // A cash type over the cash limit: text 386.
  e.ctx.sistema.tipos_pago->bloquear()->insertar(77, ventas2::tipo_pago(77, modelo::ClasePago::F));
  e.ctx.sistema.configuracion->bloquear()->maximo_efectivo = dec("10");
  {
    auto cortes = e.ctx.sistema.cortes->bloquear();
    // The balance of 500 is above the limit of 10, so the cash payment is refused and none is
    // registered.
    cortes->begin()->second.saldo_fs_fin = dec("500");
  }
  pc::cerrar_cuenta_de_precuenta(e.ctx, sin_tipo);
  EXPECT_FALSE(sin_tipo->bloquear()->cerrado);
  EXPECT_TRUE(sin_tipo->bloquear()->pagos.empty());
  EXPECT_EQ(textos().back(), std::string(sistema::texto(e.ctx, 386)));
  // The one request comes from the zero-total account; neither refusal of account 31 reached the
  // cloud.
  EXPECT_TRUE(peticiones(PuntoNube::cerrar_precuenta).size() == 1u);

  // The cloud refuses: the payment stays registered, the account open.
  e.ctx.sistema.configuracion->bloquear()->maximo_efectivo = dec("0");
  precuentas_.guion().rechazar_cerrar = "No se puede cerrar";
  pc::cerrar_cuenta_de_precuenta(e.ctx, sin_tipo);
  EXPECT_FALSE(sin_tipo->bloquear()->cerrado);
  // The payment is registered before the cloud is asked, and it is not rolled back on refusal. A
  // later run finds a payment of that type and adds no second one.
  EXPECT_EQ(sin_tipo->bloquear()->pagos.size(), 1u);
  EXPECT_EQ(textos().back(), "No se puede cerrar");
}

}  // namespace
