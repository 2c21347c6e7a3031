// The closed-accounts index: after every kind of change an account goes
// through (closing, a payment, reopening, closing again on a later business
// date, a pulled copy, an account arriving in the map, a restart), a walk
// of one date visits exactly the accounts, in exactly the order, that a walk
// of the whole map finds closed on that date.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "mensajes/confirmacion.hpp"
#include "ventas2_entorno.hpp"

namespace ventas2 {
namespace indice_cerradas_test {

using basedatos::cuentas::Cuenta;
using librerias::tiempo::Fecha;
using modelo::ClasePago;
using V = std::vector<std::string>;

constexpr Fecha kD1{2026, 3, 1};
constexpr Fecha kD2{2026, 3, 2};
constexpr Fecha kD3{2026, 3, 3};

/// The whole map, walked as the reports did before the index.
V a_mano(const sistema::Contexto& ctx, Fecha f) {
  V r;
  auto mapa = ctx.sistema.cuentas->bloquear();
  for (const auto& [id, parte] : *mapa) {
    auto c = parte->bloquear();
    if (c->cerrado && c->dob == f) r.push_back(id);
  }
  return r;
}

V indexado(const sistema::Contexto& ctx, Fecha f) {
  V r;
  basedatos::cuentas::recorrer_cerradas_de(ctx, f, [&](const std::string& id, const auto&, const Cuenta& c) {
    EXPECT_EQ(id, c.id);
    r.push_back(id);
  });
  return r;
}

/// `primero`: the date walked before any other, the one an account moved
/// to (a walk of its old date would find it out of place and file it anew).
void mismo_recorrido(const sistema::Contexto& ctx, const std::string& paso, Fecha primero = kD1) {
  EXPECT_EQ(indexado(ctx, primero), a_mano(ctx, primero)) << paso << ", first walk";
  for (Fecha f : {kD1, kD2, kD3}) {
    // Twice: the second walk runs on what the first one filed.
    EXPECT_EQ(indexado(ctx, f), a_mano(ctx, f)) << paso << ", day " << int(f.dia);
    EXPECT_EQ(indexado(ctx, f), a_mano(ctx, f)) << paso << ", day " << int(f.dia) << " again";
  }
}

class IndiceCerradas : public ::testing::Test {
 protected:
  IndiceCerradas() {
    e.ctx.sistema.tipos_pago->bloquear()->insertar(1, tipo_pago(1, ClasePago::F));
    fecha(kD1);
  }
  void fecha(Fecha f) { e.ctx.sistema.vars->bloquear()->dob = f; }
  /// Pays the account in cash and closes it on the current business date.
  void cerrar(const std::string& id) {
    auto parte = *e.ctx.sistema.cuentas->bloquear()->buscar(id);
    {
      auto c = parte->bloquear();
      const std::string clave = "p" + std::to_string(c->pagos.size());
      c->pagos.insertar(clave, pago(clave, ClasePago::F, "10.00"));
      ASSERT_TRUE(basedatos::cuentas::sumar_pagos(*c));
    }
    ASSERT_TRUE(basedatos::cuentas::cerrar_cuenta(e.ctx, parte).cerrada) << id;
    mensajes::cerrar_confirmacion(*e.ctx.confirmacion);
  }
  /// A change under the account's lock, saved as every account change is.
  void cambiar(const std::string& id, const std::function<void(Cuenta&)>& f) {
    auto parte = *e.ctx.sistema.cuentas->bloquear()->buscar(id);
    auto c = parte->bloquear();
    f(*c);
    ASSERT_TRUE(basedatos::cuentas::guardar_cuenta(e.ctx, *c));
  }
  Cuenta copia(const std::string& id) { return (*e.ctx.sistema.cuentas->bloquear()->buscar(id))->copia(); }

  Entorno e;
};

TEST_F(IndiceCerradas, CadaCambioDejaElRecorridoDeUnaFechaComoElDeTodoElMapa) {
  for (const char* id : {"A", "B", "C", "D", "E"}) e.cuenta(id, "10.00");
  mismo_recorrido(e.ctx, "all open");

  struct Paso {
    const char* nombre;
    std::function<void()> hacer;
    Fecha primero = kD1;
  };
  const std::vector<Paso> pasos = {
      {"close A, C on day 1", [&] { cerrar("A"), cerrar("C"); }},
      {"close B on day 2",
       [&] {
         fecha(kD2);
         cerrar("B");
       }},
      {"a payment on open D", [&] { cambiar("D", [](Cuenta& c) { c.pagos.insertar("x", pago("x", ClasePago::F, "1.00")); }); }},
      {"reopen A", [&] { cambiar("A", [](Cuenta& c) { c.cerrado = false; }); }},
      {"close A again on day 2 (the date moved)", [&] { cerrar("A"); }},
      {"a pulled copy of C closed on day 3",
       [&] {
         Cuenta c = copia("C");
         c.dob = kD3;
         c.num_impr = 4;
         basedatos::cuentas::registrar_cuenta_abierta(e.ctx, std::move(c));
       },
       kD3},
      {"a pulled copy of A closed on day 1",
       [&] {
         Cuenta c = copia("A");
         c.dob = kD1;
         basedatos::cuentas::registrar_cuenta_abierta(e.ctx, std::move(c));
       }},
      {"A's date moved back to day 2 and saved",
       [&] { cambiar("A", [](Cuenta& c) { c.dob = kD2; }); },
       kD2},
      {"a pulled copy of B reopened",
       [&] {
         Cuenta c = copia("B");
         c.cerrado = false;
         basedatos::cuentas::registrar_cuenta_abierta(e.ctx, std::move(c));
       }},
      {"a new account pulled closed on day 1",
       [&] {
         Cuenta c = copia("C");
         c.id = "F";
         c.dob = kD1;
         basedatos::cuentas::registrar_cuenta_abierta(e.ctx, std::move(c));
       }},
      {"an account put into the map directly (the load)",
       [&] {
         Cuenta c = copia("F");
         c.id = "G";
         e.ctx.sistema.cuentas->bloquear()->insertar("G", sistema::nueva_parte<Cuenta>(std::move(c)));
       }},
      {"close E on day 3",
       [&] {
         fecha(kD3);
         cerrar("E");
       }},
  };
  for (const Paso& p : pasos) {
    p.hacer();
    mismo_recorrido(e.ctx, p.nombre, p.primero);
  }
  EXPECT_EQ(a_mano(e.ctx, kD1), (V{"F", "G"}));
  EXPECT_EQ(a_mano(e.ctx, kD2), (V{"A"}));
  EXPECT_EQ(a_mano(e.ctx, kD3), (V{"C", "E"}));
  const auto estado = basedatos::cuentas::estado_indice_cerradas(e.ctx);
  EXPECT_EQ(estado.conocidas, 7u);
  EXPECT_EQ(estado.firmes, 5u) << "the closed accounts are filed under their date";
  EXPECT_EQ(estado.inciertas, 2u) << "the open ones (B, D) are checked on every walk";

  // A restart: the accounts read back into a new terminal's map, in order.
  Entorno otro;
  {
    auto origen = e.ctx.sistema.cuentas->bloquear();
    auto destino = otro.ctx.sistema.cuentas->bloquear();
    for (const auto& [id, parte] : *origen) destino->insertar(id, sistema::nueva_parte<Cuenta>(parte->copia()));
  }
  basedatos::cuentas::reconstruir_indice_cerradas(otro.ctx);
  EXPECT_EQ(basedatos::cuentas::estado_indice_cerradas(otro.ctx).firmes, 5u);
  mismo_recorrido(otro.ctx, "after a restart");
  for (Fecha f : {kD1, kD2, kD3}) EXPECT_EQ(indexado(otro.ctx, f), indexado(e.ctx, f));
}

TEST_F(IndiceCerradas, UnMapaQueYaNoCoincideSeIndexaDeNuevo) {
  for (const char* id : {"A", "B", "C"}) e.cuenta(id, "10.00");
  for (const char* id : {"A", "B", "C"}) cerrar(id);
  EXPECT_EQ(indexado(e.ctx, kD1), (V{"A", "B", "C"}));
  // Entries taken out and others added behind the index's back: as many as
  // before, the last one the same.
  {
    auto mapa = e.ctx.sistema.cuentas->bloquear();
    auto c = *mapa->quitar("C");
    Cuenta x = c->copia();
    x.id = "X";
    mapa->quitar("A");
    mapa->insertar("X", sistema::nueva_parte<Cuenta>(std::move(x)));
    mapa->insertar("C", c);
  }
  EXPECT_EQ(a_mano(e.ctx, kD1), (V{"B", "X", "C"}));
  mismo_recorrido(e.ctx, "entries moved");

  // The whole map replaced by copies of its accounts, the same ids in the
  // same order, X open in it: a walk that keeps what every firm account
  // gave must still not take X for the closed account it was.
  {
    auto mapa = e.ctx.sistema.cuentas->bloquear();
    sistema::CuentasAbiertas copia;
    for (const auto& [id, parte] : *mapa) {
      Cuenta c = parte->copia();
      if (id == "X") c.cerrado = false;
      copia.insertar(id, sistema::nueva_parte<Cuenta>(std::move(c)));
    }
    *mapa = std::move(copia);
  }
  V guardando_todo;
  basedatos::cuentas::recorrer_cerradas_con_sellos(
      e.ctx, kD1, [](std::size_t, std::uint64_t) { return true; },
      [&](std::size_t, std::uint64_t, const std::string& id, const Cuenta*) { guardando_todo.push_back(id); });
  EXPECT_EQ(guardando_todo, (V{"B", "C"}));
  mismo_recorrido(e.ctx, "the map replaced");
}

TEST_F(IndiceCerradas, CambiosYRecorridosALaVezTerminanIgualQueTodoElMapa) {
  constexpr int kCuentas = 40;
  for (int i = 0; i < kCuentas; ++i) e.cuenta("K" + std::to_string(i), "10.00");
  std::atomic<bool> fin{false};
  std::thread recorridos([&] {
    while (!fin.load())
      for (Fecha f : {kD1, kD2}) (void)indexado(e.ctx, f);
  });
  // Closings, reopenings and date moves, each saved, while the walks run.
  for (int n = 0; n < 3000; ++n) {
    const std::string id = "K" + std::to_string(n % kCuentas);
    cambiar(id, [n](Cuenta& c) {
      c.cerrado = n % 3 != 0;
      c.dob = n % 2 == 0 ? kD1 : kD2;
    });
    if (n % 7 == 0) (void)indexado(e.ctx, kD1);
  }
  fin = true;
  recorridos.join();
  mismo_recorrido(e.ctx, "after the concurrent run");
}

}  // namespace indice_cerradas_test
}  // namespace ventas2
