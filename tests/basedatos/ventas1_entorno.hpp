#pragma once
// A test context for the sales logic: the core's test context (fixed clock,
// own queue, terminal 1 as local server) with a recording stand-in for the
// sales-record saves, a small catalogue and helpers that build lines.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "librerias/decimal.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/descuentos.hpp"
#include "modelo/enums.hpp"
#include "modelo/menus.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/ids.hpp"
#include "sistema/prueba.hpp"

namespace ventas1_prueba {

using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using basedatos::cuentas::SubPartida;
using librerias::Decimal;

inline Decimal D(std::string_view texto) { return *Decimal::desde_texto(texto); }

/// An active account discount of `tipo` under the key `clave`.
inline basedatos::cuentas::Descuento descuento(std::string clave, modelo::TipoDescuento tipo, modelo::Perspectiva persp,
                                               std::string_view valor) {
  basedatos::cuentas::Descuento d;
  d.activo = true;
  d.id_trans = std::move(clave);
  d.id_dsc = 900;
  d.tipo = tipo;
  d.persp = persp;
  d.valor_persp = D(valor);
  return d;
}

/// One save the stand-in was asked for.
struct Guardado {
  modelo::TipoArchivoLocal tipo;
  std::string clave;
  std::optional<std::uint64_t> caducidad;  // days after the business date
  std::string json;                        // the record's JSON text
};

struct Almacen {
  std::vector<Guardado> guardados;
  bool fallar = false;  // while set every save fails with "falla de prueba"
};

struct Entorno {
  sistema::prueba::Prueba p;
  std::shared_ptr<sistema::Compartido<Almacen>> almacen = std::make_shared<sistema::Compartido<Almacen>>();
  sistema::Contexto& ctx = p.ctx;

  Entorno() : p(sistema::prueba::contexto_de_prueba()) {
    auto e = std::make_shared<sistema::Enlaces>(*p.ctx.enlaces);
    e->guardar_registro = [a = almacen](const sistema::Contexto&, modelo::TipoArchivoLocal tipo,
                                        std::string_view clave, std::optional<std::uint64_t> caducidad,
                                        const std::function<Resultado<std::string>()>& json)
        -> Resultado<std::uint64_t> {
      auto g = a->bloquear();
      if (g->fallar) return falla("falla de prueba");
      auto texto = json();
      if (!texto) return falla(texto.error());
      g->guardados.push_back(Guardado{tipo, std::string(clave), caducidad, std::move(*texto)});
      return g->guardados.size();
    };
    p.ctx.enlaces = std::move(e);
    p.ctx.sistema.vars->bloquear()->dob = librerias::tiempo::Fecha{2025, 8, 12};
  }

  std::vector<Guardado> guardados() { return almacen->copia().guardados; }
  void fallar(bool si) { almacen->bloquear()->fallar = si; }

  /// An article with its two tax rates and measure.
  void articulo(std::int32_t id, std::string_view iva = "0", std::string_view ieps = "0", std::int32_t med = 1) {
    modelo::menus::Articulo a;
    a.id_art = id;
    a.nom_art = "Art " + std::to_string(id);
    a.med_min_art = med;
    a.p_i_v_art = D(iva);
    a.p_i2_v_art = D(ieps);
    ctx.sistema.articulos->bloquear()->insertar(id, std::move(a));
  }

  void promocion(std::int32_t id, modelo::descuentos::Descuento d) {
    d.id = id;
    ctx.sistema.descuentos->bloquear()->insertar(id, std::move(d));
  }

  /// A new active line of the article: a new id, mult × cant at pu.
  Partida linea(std::int32_t id_art, std::string_view mult, std::string_view pu, std::string_view cant = "1") {
    auto arts = ctx.sistema.articulos->copia();
    return basedatos::cuentas::nueva_partida(*sistema::nuevo_id(ctx), ctx, arts, id_art, D(mult), D(cant), D(pu),
                                             1, 0, 0);
  }
};

}  // namespace ventas1_prueba
