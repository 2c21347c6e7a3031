#pragma once
// The shared state of the payment, cut and kitchen-order tests: the test
// context of the application core with a recording stand-in for the saves
// of sales records, the real closing of the cuts at the end of day, and
// small builders of articles, rules, lines, payment types and cuts.
//
// The stand-in save takes the locks the real store takes (the local-server
// test, the day counters for an expiry, the file index) and, like the local
// server's store, raises the key's version in the local file index.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "basedatos/cortes.hpp"
#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/ordenes.hpp"
#include "librerias/decimal.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/config.hpp"
#include "modelo/enums.hpp"
#include "modelo/menus.hpp"
#include "modelo/vars.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contadores.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/prueba.hpp"

namespace librerias {
/// Decimals in failure messages as their text.
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.a_texto(); }
}  // namespace librerias

namespace ventas2 {

using librerias::Decimal;

inline Decimal dec(const char* texto) { return *Decimal::desde_texto(texto); }

/// One save the stand-in was asked for.
struct Guardado {
  modelo::TipoArchivoLocal tipo;
  std::string clave;
  std::optional<std::uint64_t> caducidad;  // days
  std::string json;
};

/// What the stand-in saw, and its failure switch.
struct Registro {
  std::vector<Guardado> guardados;
  bool fallar = false;  // every save fails with FALLA
  bool solo_contar = false;  // keep no record of the saves (long runs)
};
inline constexpr const char* FALLA = "disco lleno";

struct Entorno {
  sistema::prueba::Prueba p = sistema::prueba::contexto_de_prueba();
  sistema::Parte<Registro> registro = std::make_shared<sistema::Compartido<Registro>>();
  const sistema::Contexto& ctx = p.ctx;

  Entorno() {
    auto e = std::make_shared<sistema::Enlaces>(*p.ctx.enlaces);
    e->guardar_registro = [reg = registro](const sistema::Contexto& c, modelo::TipoArchivoLocal tipo,
                                           std::string_view clave, std::optional<std::uint64_t> dias,
                                           const std::function<Resultado<std::string>()>& json)
        -> Resultado<std::uint64_t> {
      (void)sistema::es_servidor_local(c);
      if (dias) (void)c.sistema.vars->copia();
      {
        auto r = reg->bloquear();
        if (r->fallar) return falla(FALLA);
        if (r->solo_contar) return 1;
      }
      auto texto = json();
      if (!texto) return falla(texto.error());
      std::uint64_t version = 0;
      {
        auto indice = c.sistema.indice_local->bloquear();
        auto& entrada = (*indice)[std::string(clave)];
        entrada.tipo = tipo;
        version = ++entrada.version_local;
      }
      reg->bloquear()->guardados.push_back({tipo, std::string(clave), dias, std::move(*texto)});
      return version;
    };
    e->cerrar_cortes_abiertos = [](const sistema::Contexto& c) { basedatos::cortes::cerrar_cortes_abiertos_fin_de_dia(c); };
    p.ctx.enlaces = std::move(e);
  }

  std::vector<Guardado> guardados(modelo::TipoArchivoLocal tipo) const {
    std::vector<Guardado> r;
    for (auto& g : registro->copia().guardados)
      if (g.tipo == tipo) r.push_back(g);
    return r;
  }
  void fallar(bool si) { registro->bloquear()->fallar = si; }
  std::vector<std::string> toasts() const {
    std::vector<std::string> r;
    for (const auto& m : ctx.mensajes->copia().mensajes) r.push_back(m.texto);
    return r;
  }

  // ---- builders ----------------------------------------------------------

  void articulo(std::int32_t id, std::vector<modelo::Dispositivo> categorias = {}) const {
    modelo::menus::Articulo a;
    a.id_art = id;
    a.nom_art = "A" + std::to_string(id);
    a.cat_comandas = std::move(categorias);
    ctx.sistema.articulos->bloquear()->insertar(id, std::move(a));
  }
  void regla(modelo::Origen origen, std::int32_t categoria, modelo::Dispositivo destino) const {
    ctx.sistema.dir_ordenes->bloquear()->push_back({origen, categoria, destino});
  }

  /// An open cut of `trm` with an opening balance, put into the table.
  std::string corte(std::int32_t trm, const char* saldo_ini = "0", const char* id = nullptr) const {
    basedatos::cortes::Corte c;
    c.id = id != nullptr ? std::string(id) : "CORTE" + std::to_string(trm) + "-" + std::to_string(n_cortes++);
    c.trm = trm;
    c.es_abierto = true;
    c.saldo_fs_ini = dec(saldo_ini);
    c.saldo_fs_fin = dec(saldo_ini);
    const std::string id_c = c.id;
    ctx.sistema.cortes->bloquear()->insertar(id_c, std::move(c));
    return id_c;
  }
  basedatos::cortes::Corte copia_corte(const std::string& id) const {
    return *ctx.sistema.cortes->bloquear()->buscar(id);
  }

  /// An open account in the open-accounts map.
  sistema::Parte<basedatos::cuentas::Cuenta> cuenta(const std::string& id, const char* total = "0",
                                                    std::int32_t ms = 0) const {
    basedatos::cuentas::Cuenta c;
    c.id = id;
    c.nom = "C-" + id;
    c.ms = ms;
    c.total = dec(total);
    auto parte = sistema::nueva_parte<basedatos::cuentas::Cuenta>(std::move(c));
    ctx.sistema.cuentas->bloquear()->insertar(id, parte);
    return parte;
  }

  mutable int n_cortes = 0;
};

inline modelo::catalogo::TipoPago tipo_pago(std::int32_t id, modelo::ClasePago clase, const char* cambio = "1") {
  modelo::catalogo::TipoPago t;
  t.id = id;
  t.activo = true;
  t.nom = clase == modelo::ClasePago::F ? "Efectivo" : "Tarjeta";
  t.tipo = clase;
  t.moneda = "MXN";
  t.tipo_cambio = dec(cambio);
  t.formapago_sat = clase == modelo::ClasePago::F ? "01" : "04";
  return t;
}

/// An applied payment as stored in an account.
inline basedatos::cuentas::Pago pago(const std::string& id, modelo::ClasePago nat, const char* venta,
                                     const std::string& corte = "", std::int32_t tipo = 0, const char* prop = "0") {
  basedatos::cuentas::Pago p;
  p.id = id;
  p.estado = modelo::EstadoPago::A;
  p.nat = nat;
  p.tipo = tipo != 0 ? tipo : (nat == modelo::ClasePago::F ? 1 : 2);
  p.corte = corte;
  p.venta = dec(venta);
  p.prop = dec(prop);
  return p;
}

}  // namespace ventas2
