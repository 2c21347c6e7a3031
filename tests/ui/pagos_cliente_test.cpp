// A payment taken on a terminal that is not the local server: the demo
// branch's server in-process on 127.19.71.9 and a terminal finding it on its
// loopback /24, each with its own folder and context. The registration
// pulls, adds and pushes; a second "Aceptar" while it runs adds nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "basedatos/cortes.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "librerias/vireon/cliente_comun.hpp"
#include "paneles/ventas/cuenta/acciones.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "sistema/contadores.hpp"

namespace pagos_cliente_test {

namespace cuenta = paneles::ventas::cuenta;
using basedatos::cuentas::Cuenta;
using datos_demo::Rol;
using namespace std::chrono_literals;
using prueba_cliente::Nodo;

struct Cliente : ::testing::Test {
  static constexpr int kRed = 71;
  Nodo s{Rol::servidor};
  std::unique_ptr<Nodo> t;
  std::string id;
  sistema::Parte<Cuenta> parte;

  void SetUp() override {
    if (!prueba_cliente::hay_icmp()) GTEST_SKIP() << "el sistema no permite sockets ICMP";
    s.servir(prueba_cliente::ip(kRed, 9));
    t = std::make_unique<Nodo>(Rol::terminal, 2, prueba_cliente::entorno(kRed, s.puerto, 5));
    ASSERT_FALSE(sistema::es_servidor_local(t->ctx));
    for (sistema::Contexto* c : {&s.ctx, &t->ctx}) {
      basedatos::cortes::Corte k;
      k.id = "K2";
      k.es_abierto = true;
      k.trm = 2;
      c->sistema.cortes->bloquear()->insertar("K2", k);
    }
    librerias::vireon::cliente::cambio_sincronizado(t->ctx, [&] {
      auto c = basedatos::cuentas::nueva_cuenta(t->ctx, 7, 2);
      ASSERT_TRUE(c);
      id = c->id;
      parte = c->cuenta;
    });
    ASSERT_TRUE(parte);
  }

  Cuenta del_servidor() {
    auto m = s.ctx.sistema.cuentas->bloquear();
    auto* c = m->buscar(id);
    return c ? (*c)->copia() : Cuenta{};
  }
};

TEST_F(Cliente, UnPagoDelClienteLlegaAlServidorUnaVez) {
  auto m = cuenta::pagos::nuevo_modal(t->ctx, id, parte);
  modelo::catalogo::TipoPago efectivo;
  efectivo.id = 1;
  efectivo.activo = true;
  efectivo.tipo = modelo::ClasePago::F;
  efectivo.tipo_cambio = librerias::Decimal(1);
  auto e = cuenta::pagos::nuevo_intento(m, efectivo);
  ASSERT_TRUE(e);
  e->monto = "25";
  cuenta::pagos::recalcular_entrada(*e);
  EXPECT_EQ(cuenta::pagos::registrar_pago(*e, t->ctx), std::nullopt);
  EXPECT_EQ(cuenta::pagos::registrar_pago(*e, t->ctx), std::nullopt);  // while it runs: ignored
  ASSERT_TRUE(cuenta::esperar_acciones(60s));
  EXPECT_TRUE(*e->terminado->bloquear());
  EXPECT_EQ(parte->copia().pagos.size(), 1u);
  const Cuenta alla = del_servidor();
  ASSERT_EQ(alla.pagos.size(), 1u);
  EXPECT_EQ(alla.pagos.begin()->second.venta, librerias::Decimal(25));
  EXPECT_EQ(alla.monto_pagado, librerias::Decimal(25));
}

}  // namespace pagos_cliente_test
