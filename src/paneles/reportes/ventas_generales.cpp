#include "paneles/reportes/ventas_generales.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "basedatos/cuentas.hpp"
#include "basedatos/cuentas_montos.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "controles_ui/registro.hpp"
#include "controles_ui/ui_tablas.hpp"
#include "librerias/formateos.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/enums.hpp"
#include "sistema/contexto.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace paneles::reportes::ventas_generales {

namespace tabla = controles_ui::tabla;
using basedatos::cuentas::Cuenta;
using basedatos::cuentas::Partida;
using librerias::formateos::monto_o_guiones;

namespace {

// ---------------------------------------------------------------------------
// What one account adds
// ---------------------------------------------------------------------------
//
// An account's share of the figures is kept as the additions a walk makes
// for it, in the walk's order; summing up replays them. The cache below
// keeps the shares of a date's accounts between walks, so a walk that finds
// them unchanged replays the very additions a fresh walk would make, in the
// same order: rows, their order and every figure come out the same.

/// One addition of an account's share.
struct TerminoVg {
  enum class Clase : std::uint8_t {
    descuentos,         // monto_descuentos += a
    descuento,          // the discount row `clave` += a (named nombres[nombre])
    cuentas_usuario,    // the user row `clave`: cuentas += a
    articulos_usuario,  // the user row `clave`: articulos += a
    anulacion,          // monto_anulaciones += a
    anulacion_tipo,     // monto_anulaciones += a, then the cancellation row `clave` += a
    pago,               // the payment-type row `clave` and the total: venta a, tip b
  };
  Decimal a;
  Decimal b;
  std::int32_t clave = 0;
  std::uint32_t nombre = 0;
  Clase clase = Clase::descuentos;
};

/// An account's share of one date's figures.
struct AporteVg {
  std::size_t posicion = 0;  // in the account map
  std::uint64_t sello = 0;   // the account's stamp when it was read
  std::uint32_t comensales = 0;
  std::vector<TerminoVg> terminos;
  std::vector<std::string> nombres;  // the discounts' own names
};

/// Fills `a` (its position and stamp left alone) with what the closed
/// account `c` adds to the figures of `fecha`.
void aporte_de_vg(AporteVg& a, const Cuenta& c, Fecha fecha) {
  using C = TerminoVg::Clase;
  a.terminos.clear();
  a.nombres.clear();
  a.comensales = c.num_comensales;
  const auto termino = [&](C clase, std::int32_t clave, const Decimal& x) -> TerminoVg& {
    TerminoVg& t = a.terminos.emplace_back();
    t.clase = clase;
    t.clave = clave;
    t.a = x;
    return t;
  };
  termino(C::descuentos, 0, c.desc_indv);
  termino(C::descuentos, 0, c.desc_glob);
  for (const auto& [clave, d] : c.descuentos) {
    termino(C::descuento, d.id_dsc, d.monto).nombre = static_cast<std::uint32_t>(a.nombres.size());
    a.nombres.push_back(d.nom);
  }
  termino(C::cuentas_usuario, c.registro.usu, c.total);
  for (const Partida& p : c.partidas) {
    if (p.dob != fecha) continue;
    const Decimal monto = monto_partida(p);
    if (!p.anulacion) {
      termino(C::articulos_usuario, p.registro.usu, monto);
    } else if (const auto* an = c.anulaciones.buscar(*p.anulacion)) {
      termino(C::anulacion_tipo, an->tipo, monto);
    } else {
      termino(C::anulacion, 0, monto);
    }
  }
  for (const auto& [clave, p] : c.pagos) {
    if (p.dob != fecha || p.estado != modelo::EstadoPago::A) continue;
    termino(C::pago, p.tipo, p.venta).b = p.prop;
  }
}

/// An exact running sum that gives what adding its terms one by one with
/// `sumar` gives. While the terms keep one scale and stay far from the
/// decimal's range (every amount with two decimals, say), adding is an
/// integer addition of the mantissas, exactly what Decimal does then; any
/// other term goes through `sumar`.
class SumaVg {
 public:
  void mas(const Decimal& b) {
    constexpr librerias::u128 LIMITE = static_cast<librerias::u128>(1) << 95;
    if (b.escala() == escala_ && m_ < LIMITE && b.mantisa() < LIMITE) [[likely]] {
      // Below 2^95 each: the sum fits, nothing to round.
      const librerias::u128 otra = b.mantisa();
      const bool otra_negativa = b.es_negativo();
      const bool negativo = neg_ && m_ != 0;
      if (negativo == otra_negativa) {
        m_ += otra;
      } else if (m_ >= otra) {
        m_ -= otra;
      } else {
        m_ = otra - m_;
        neg_ = otra_negativa;
      }
      neg_ = neg_ && m_ != 0;
      return;
    }
    Decimal a = valor();
    sumar(a, b);
    m_ = a.mantisa();
    escala_ = a.escala();
    neg_ = a.signo();
  }
  Decimal valor() const {
    // Parts taken from a Decimal or added within its range: always valid.
    return Decimal::desde_partes(m_, escala_, neg_).value_or(Decimal());
  }

 private:
  librerias::u128 m_ = 0;
  std::uint32_t escala_ = 0;
  bool neg_ = false;
};

/// Rows by key in the order their keys were first met; a few keys are
/// found by a scan, more through a hash index.
template <class T>
class FilasVg {
 public:
  T& fila(std::int32_t clave, bool& nueva) {
    nueva = false;
    if (claves_.size() <= ESCANEO) {
      for (std::size_t i = 0; i < claves_.size(); ++i)
        if (claves_[i] == clave) return filas_[i];
    } else if (auto it = indice_.find(clave); it != indice_.end()) {
      return filas_[it->second];
    }
    nueva = true;
    claves_.push_back(clave);
    filas_.emplace_back();
    if (claves_.size() > ESCANEO) {
      if (indice_.empty())
        for (std::size_t i = 0; i < claves_.size(); ++i) indice_.emplace(claves_[i], i);
      else
        indice_.emplace(clave, claves_.size() - 1);
    }
    return filas_.back();
  }
  T& fila(std::int32_t clave) {
    bool nueva = false;
    return fila(clave, nueva);
  }
  std::size_t size() const { return claves_.size(); }
  std::int32_t clave(std::size_t i) const { return claves_[i]; }
  const T& en(std::size_t i) const { return filas_[i]; }

 private:
  static constexpr std::size_t ESCANEO = 16;
  std::vector<std::int32_t> claves_;
  std::vector<T> filas_;
  std::unordered_map<std::int32_t, std::size_t> indice_;
};

struct PagoVg {
  SumaVg venta, propina, entrada;
  std::uint32_t transacciones = 0;
  void mas(const Decimal& v, const Decimal& prop) {
    venta.mas(v);
    propina.mas(prop);
    entrada.mas(v);
    entrada.mas(prop);
    ++transacciones;
  }
  VentaTipoPago resultado() const {
    VentaTipoPago t;
    t.venta = venta.valor();
    t.propina = propina.valor();
    t.entrada = entrada.valor();
    t.transacciones = transacciones;
    return t;
  }
};
struct UsuarioVg {
  SumaVg cuentas, articulos;
};
struct ConceptoVg {
  std::string nombre;
  SumaVg monto;
};

/// The figures while the shares are added up.
struct SumandoVg {
  std::uint32_t num_cuentas = 0;
  std::uint32_t num_comensales = 0;
  SumaVg monto_descuentos, monto_anulaciones;
  FilasVg<PagoVg> tipos_pago;
  PagoVg total_pagos;
  FilasVg<UsuarioVg> usuarios;
  FilasVg<ConceptoVg> descuentos;
  FilasVg<ConceptoVg> anulaciones;
};

/// Adds an account's share. Rows are made in the order their keys are
/// first met; the catalogue's names are put in afterwards (`nombrar_vg`),
/// the discounts' come from the first account that has one.
void aplicar_vg(SumandoVg& r, const AporteVg& a) {
  using C = TerminoVg::Clase;
  ++r.num_cuentas;
  r.num_comensales += a.comensales;
  for (const TerminoVg& t : a.terminos) {
    switch (t.clase) {
      case C::descuentos:
        r.monto_descuentos.mas(t.a);
        break;
      case C::descuento: {
        bool nueva = false;
        ConceptoVg& fila = r.descuentos.fila(t.clave, nueva);
        if (nueva) fila.nombre = a.nombres[t.nombre];
        fila.monto.mas(t.a);
        break;
      }
      case C::cuentas_usuario:
        r.usuarios.fila(t.clave).cuentas.mas(t.a);
        break;
      case C::articulos_usuario:
        r.usuarios.fila(t.clave).articulos.mas(t.a);
        break;
      case C::anulacion:
        r.monto_anulaciones.mas(t.a);
        break;
      case C::anulacion_tipo:
        r.monto_anulaciones.mas(t.a);
        r.anulaciones.fila(t.clave).monto.mas(t.a);
        break;
      case C::pago:
        r.tipos_pago.fila(t.clave).mas(t.a, t.b);
        r.total_pagos.mas(t.a, t.b);
        break;
    }
  }
}

/// The figures added up, without the catalogue's names.
ResumenVentasGenerales resultado_vg(const SumandoVg& s) {
  ResumenVentasGenerales r;
  r.num_cuentas = s.num_cuentas;
  r.num_comensales = s.num_comensales;
  r.monto_descuentos = s.monto_descuentos.valor();
  r.monto_anulaciones = s.monto_anulaciones.valor();
  for (std::size_t i = 0; i < s.tipos_pago.size(); ++i)
    r.tipos_pago.insertar(s.tipos_pago.clave(i), s.tipos_pago.en(i).resultado());
  r.total_pagos = s.total_pagos.resultado();
  for (std::size_t i = 0; i < s.usuarios.size(); ++i) {
    const UsuarioVg& u = s.usuarios.en(i);
    r.usuarios.insertar(s.usuarios.clave(i), VentaUsuario{std::string(), u.cuentas.valor(), u.articulos.valor()});
  }
  const auto conceptos = [](const FilasVg<ConceptoVg>& de, MapaOrdenado<std::int32_t, MontoConcepto>& a) {
    for (std::size_t i = 0; i < de.size(); ++i) a.insertar(de.clave(i), MontoConcepto{de.en(i).nombre, de.en(i).monto.valor()});
  };
  conceptos(s.descuentos, r.descuentos);
  conceptos(s.anulaciones, r.anulaciones);
  return r;
}

std::string nombre_anulacion_vg(const sistema::Contexto& ctx, std::int32_t tipo) {
  auto tipos = ctx.sistema.tipo_anulacion_art->bloquear();
  const auto* t = tipos->buscar(tipo);
  return t ? t->nom_tip_an_art : std::string("???");
}

/// The catalogue's names of the rows (users, payment types, cancellation
/// types), as the catalogue holds them now.
void nombrar_vg(const sistema::Contexto& ctx, ResumenVentasGenerales& r) {
  for (auto& [id, u] : r.usuarios) u.nombre = sistema::nombre_usuario(ctx, static_cast<std::uint32_t>(id));
  for (auto& [id, t] : r.tipos_pago) t.nombre = basedatos::cuentas::obt_nom_catalogo(ctx, id);
  for (auto& [id, m] : r.anulaciones) m.nombre = nombre_anulacion_vg(ctx, id);
}

// ---------------------------------------------------------------------------
// The cache of the dates' shares
// ---------------------------------------------------------------------------
//
// For each of the last few dates summed up on an account map: every closed
// account's share, with the account's map position and stamp, in map order,
// and the sum of them all (without the catalogue's names). A walk takes the
// shares of the accounts whose stamp did not move and reads the others
// anew (an account changed, added, closed, reopened or pulled gets a new
// stamp); only when every share is the kept one, and no account left the
// date, is the kept sum reused. The names are looked up at every walk, so
// a rename shows at once. The cache's lock is only ever held alone: a walk
// takes its date's entry out, walks, and puts it back.

struct FechaVg {
  Fecha fecha;
  std::vector<AporteVg> aportes;
  ResumenVentasGenerales suma;  // of `aportes`, catalogue names empty
  std::uint64_t uso = 0;
};

struct CacheVg {
  static constexpr std::size_t FECHAS = 4;
  std::mutex cerrojo;
  std::vector<FechaVg> fechas;
  std::uint64_t reloj = 0;
};

/// The cache of the context's account map (clones share it).
std::shared_ptr<CacheVg> cache_de_vg(const sistema::Contexto& ctx) {
  struct Registro {
    std::mutex cerrojo;
    std::vector<std::pair<std::weak_ptr<sistema::Compartido<sistema::CuentasAbiertas>>, std::shared_ptr<CacheVg>>>
        caches;
  };
  // Never destroyed: a print job still running at exit may sum up.
  static auto* registro = new Registro;
  const auto& mapa = ctx.sistema.cuentas;
  std::lock_guard g(registro->cerrojo);
  for (auto& [parte, cache] : registro->caches)
    if (!parte.owner_before(mapa) && !mapa.owner_before(parte)) return cache;
  std::erase_if(registro->caches, [](const auto& e) { return e.first.expired(); });
  auto cache = std::make_shared<CacheVg>();
  registro->caches.emplace_back(mapa, cache);
  return cache;
}

std::optional<FechaVg> sacar_vg(CacheVg& cache, Fecha fecha) {
  std::lock_guard g(cache.cerrojo);
  const auto it = std::find_if(cache.fechas.begin(), cache.fechas.end(), [&](const FechaVg& f) { return f.fecha == fecha; });
  if (it == cache.fechas.end()) return std::nullopt;
  FechaVg f = std::move(*it);
  cache.fechas.erase(it);
  return f;
}

void guardar_vg(CacheVg& cache, FechaVg f) {
  std::lock_guard g(cache.cerrojo);
  f.uso = ++cache.reloj;
  std::erase_if(cache.fechas, [&](const FechaVg& e) { return e.fecha == f.fecha; });
  if (cache.fechas.size() >= CacheVg::FECHAS)
    cache.fechas.erase(std::min_element(cache.fechas.begin(), cache.fechas.end(),
                                        [](const FechaVg& a, const FechaVg& b) { return a.uso < b.uso; }));
  cache.fechas.push_back(std::move(f));
}

std::string numero_vg(std::uint32_t n) { return std::to_string(n); }

}  // namespace

Decimal monto_partida(const Partida& p) {
  Decimal suma = p.montos.total;
  sumar(suma, basedatos::cuentas::sumar_montos_cuentas(p).total);
  return suma;
}

ResumenVentasGenerales agregar(const sistema::Contexto& ctx, Fecha fecha) {
  const auto cache = cache_de_vg(ctx);
  std::optional<FechaVg> antes = sacar_vg(*cache, fecha);
  FechaVg ahora;
  ahora.fecha = fecha;
  if (antes) ahora.aportes.reserve(antes->aportes.size());
  // The kept shares, in map order as the walk goes; `j` is the first one
  // the walk has not passed yet.
  std::size_t j = 0;
  std::size_t tomados = 0;
  bool leidas = false;  // some account was read anew
  const auto guardado = [&](std::size_t pos) -> AporteVg* {
    if (!antes) return nullptr;
    auto& v = antes->aportes;
    while (j < v.size() && v[j].posicion < pos) ++j;
    return j < v.size() && v[j].posicion == pos ? &v[j] : nullptr;
  };
  basedatos::cuentas::recorrer_cerradas_con_sellos(
      ctx, fecha,
      [&](std::size_t pos, std::uint64_t sello) {
        const AporteVg* a = guardado(pos);
        return a && a->sello == sello;
      },
      [&](std::size_t pos, std::uint64_t sello, const std::string&, const Cuenta* c) {
        // No account is handed over only for a share `guardada` confirmed.
        AporteVg* a = guardado(pos);
        if (!c && a && a->sello == sello) {
          ahora.aportes.push_back(std::move(*a));
          ++tomados;
          return;
        }
        leidas = true;
        AporteVg& nuevo = ahora.aportes.emplace_back();
        nuevo.posicion = pos;
        nuevo.sello = sello;
        if (c) aporte_de_vg(nuevo, *c, fecha);
      });
  if (antes && !leidas && tomados == antes->aportes.size()) {
    ahora.suma = std::move(antes->suma);
  } else {
    SumandoVg suma;
    for (const AporteVg& a : ahora.aportes) aplicar_vg(suma, a);
    ahora.suma = resultado_vg(suma);
  }
  ResumenVentasGenerales r = ahora.suma;
  guardar_vg(*cache, std::move(ahora));
  nombrar_vg(ctx, r);
  return r;
}

ResumenVentasGenerales agregar_sin_cache(const sistema::Contexto& ctx, Fecha fecha) {
  SumandoVg suma;
  AporteVg a;
  basedatos::cuentas::recorrer_cerradas_de(ctx, fecha, [&](const std::string&, const auto&, const Cuenta& c) {
    aporte_de_vg(a, c, fecha);
    aplicar_vg(suma, a);
  });
  ResumenVentasGenerales r = resultado_vg(suma);
  nombrar_vg(ctx, r);
  return r;
}

// ---------------------------------------------------------------------------
// Printout
// ---------------------------------------------------------------------------

void imprimir(const sistema::Contexto& ctx, Fecha fecha) {
  namespace ie = librerias::impresion_escpos;
  using ie::celda;
  using ie::fila;
  using ie::monto_fijo;
  auto doc = ie::encabezado_reporte(ctx);
  if (!doc) return;
  const ResumenVentasGenerales r = agregar(ctx, fecha);
  const auto tx = [&](std::uint32_t f) { return std::string(sistema::texto(ctx, f)); };
  const auto titulo_seccion = [&](std::uint32_t f) {
    doc->parrafo({tx(f), 18, 0, 1});
    doc->linea_horizontal();
  };

  doc->parrafo({tx(273), 22, 1, 1});
  doc->espacio(1.0f);
  doc->linea_horizontal();
  doc->parrafo({fmt::format("{}: {}", tx(291), librerias::tiempo::fecha_corta(fecha)), 14, 0, 0});
  doc->linea_horizontal();
  doc->espacio(1.0f);
  const auto par = [&](std::uint32_t f, std::string valor) {
    doc->columnas(fila({celda(1, tx(f), 14, 0, 0), celda(1, std::move(valor), 14, 2, 0)}));
  };
  par(286, numero_vg(r.num_cuentas));
  par(287, numero_vg(r.num_comensales));
  par(288, monto_fijo(r.monto_descuentos));
  par(295, monto_fijo(r.monto_anulaciones));
  doc->espacio(2.0f);

  // Payment types.
  titulo_seccion(78);
  doc->columnas(fila({celda(40, "", 11, 0), celda(14, tx(81), 11, 2), celda(22, tx(205), 11, 2),
                      celda(24, tx(108), 11, 2)}));
  doc->linea_horizontal();
  const auto fila_pago = [&](const std::string& nombre, const VentaTipoPago& t) {
    doc->columnas(fila({celda(40, nombre, 14, 0), celda(14, numero_vg(t.transacciones), 14, 2),
                        celda(22, monto_fijo(t.propina), 14, 2), celda(24, monto_fijo(t.venta), 14, 2)}));
    if (t.entrada != t.venta)
      doc->parrafo({fmt::format("    {} {}", tx(91), monto_o_guiones(t.entrada, 2)), 14, 0, 0});
  };
  for (const auto& [id, t] : r.tipos_pago) fila_pago(t.nombre, t);
  doc->linea_horizontal();
  fila_pago(tx(80), r.total_pagos);
  doc->espacio(2.0f);

  // Users.
  titulo_seccion(293);
  doc->columnas(fila({celda(52, "", 11, 0), celda(24, tx(108), 11, 2), celda(24, tx(294), 11, 2)}));
  doc->linea_horizontal();
  Decimal suma_cuentas, suma_articulos;
  for (const auto& [id, u] : r.usuarios) {
    doc->columnas(fila({celda(52, u.nombre, 14, 0), celda(24, monto_fijo(u.cuentas), 14, 2),
                        celda(24, monto_fijo(u.articulos), 14, 2)}));
    sumar(suma_cuentas, u.cuentas);
    sumar(suma_articulos, u.articulos);
  }
  doc->linea_horizontal();
  doc->columnas(fila({celda(52, tx(80), 14, 0), celda(24, monto_fijo(suma_cuentas), 14, 2),
                      celda(24, monto_fijo(suma_articulos), 14, 2)}));
  doc->espacio(2.0f);

  // Discounts and cancellations: their totals are the summary's.
  const auto conceptos = [&](std::uint32_t titulo, const MapaOrdenado<std::int32_t, MontoConcepto>& filas,
                             const Decimal& total) {
    titulo_seccion(titulo);
    doc->columnas(fila({celda(52, "", 11, 0), celda(24, tx(11), 11, 2)}));
    doc->linea_horizontal();
    for (const auto& [id, m] : filas)
      doc->columnas(fila({celda(52, m.nombre, 14, 0), celda(24, monto_fijo(m.monto), 14, 2)}));
    doc->linea_horizontal();
    doc->columnas(fila({celda(52, tx(80), 14, 0), celda(24, monto_fijo(total), 14, 2)}));
  };
  conceptos(28, r.descuentos, r.monto_descuentos);
  doc->espacio(2.0f);
  conceptos(292, r.anulaciones, r.monto_anulaciones);
  (void)ie::pie_reporte(ctx, std::move(*doc), true);
}

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------

void filas_resumen(const sistema::Contexto& ctx, const ResumenVentasGenerales& r, float c1, float c2) {
  EstiloFilas estilo;
  const auto fila_resumen = [&](std::uint32_t f, const std::string& valor) {
    controles_ui::registro::Ambito a(static_cast<int>(f));
    tabla::fila([&] {
      celda(c1, 0, sistema::texto(ctx, f));
      celda(c2, 2, valor);
    });
  };
  fila_resumen(286, numero_vg(r.num_cuentas));
  fila_resumen(287, numero_vg(r.num_comensales));
  fila_resumen(288, monto_o_guiones(r.monto_descuentos, 2));
  fila_resumen(295, monto_o_guiones(r.monto_anulaciones, 2));
}

void filas_usuarios(const ResumenVentasGenerales& r, float c1, float c2, float c3) {
  EstiloFilas estilo;
  int i = 0;
  for (const auto& [id, u] : r.usuarios) {
    controles_ui::registro::Ambito a(i++);
    tabla::fila([&] {
      celda(c1, 0, u.nombre);
      celda(c2, 2, monto_o_guiones(u.cuentas, 2));
      celda(c3, 2, monto_o_guiones(u.articulos, 2));
    });
  }
}

namespace {
void fila_pago_pantalla_vg(const VentaTipoPago& t, const std::string& nombre, const float (&c)[5]) {
  tabla::fila([&] {
    celda(c[0], 0, nombre);
    celda(c[1], 2, monto_o_guiones(t.venta, 2));
    celda(c[2], 2, monto_o_guiones(t.propina, 2));
    celda(c[3], 2, monto_o_guiones(t.entrada, 2));
    celda(c[4], 2, numero_vg(t.transacciones));
  });
}
}  // namespace

void filas_pagos(const ResumenVentasGenerales& r, const float (&c)[5]) {
  EstiloFilas estilo;
  int i = 0;
  for (const auto& [id, t] : r.tipos_pago) {
    controles_ui::registro::Ambito a(i++);
    fila_pago_pantalla_vg(t, t.nombre, c);
  }
}

void columna_resumen(const sistema::Contexto& ctx, const ResumenVentasGenerales& r, float c1, float c2) {
  ImGui::BeginGroup();
  filas_resumen(ctx, r, c1, c2);
  ImGui::EndGroup();
}
void columna_usuarios(const ResumenVentasGenerales& r, float c1, float c2, float c3) {
  ImGui::BeginGroup();
  filas_usuarios(r, c1, c2, c3);
  ImGui::EndGroup();
}
void columna_pagos(const ResumenVentasGenerales& r, const float (&c)[5]) {
  ImGui::BeginGroup();
  filas_pagos(r, c);
  ImGui::EndGroup();
}

EstadoReporte nuevo(const sistema::Contexto& ctx) { return nuevo_estado(ctx, std::string(NOMBRE)); }

void VentasGenerales::mostrar(sistema::Contexto& ctx) {
  if (barra_superior(ctx, estado, Marco{"titulo reportes ventas generales", 273, 27}))
    lanzar_impresion(ctx, estado.fecha(), &imprimir);
  panel_central("reporte ventas generales", [&] {
    const ResumenVentasGenerales r = agregar(ctx, estado.fecha());
    const ImVec2 disp = ImGui::GetContentRegionAvail();
    const float alto_fila = std::max(1.0f, 0.45f * disp.y - 20);
    const float ancho_resumen = std::max(340.0f, 0.3f * disp.x - 20);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(20, 20));
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + 10, ImGui::GetCursorPosY() + 10));
    tarjeta("resumen", ancho_resumen, alto_fila, [&] {
      const float w = ImGui::GetContentRegionAvail().x - 25;
      tabla::cuerpo_desplazable(ctx, "resumen ventas generales",
                                [&] { columna_resumen(ctx, r, w * 0.8f, w * 0.2f); });
    });
    ImGui::SameLine();
    tarjeta("usuarios", std::max(1.0f, ImGui::GetContentRegionAvail().x - 10), alto_fila, [&] {
      const float w = ImGui::GetContentRegionAvail().x - 45;
      const float c[3] = {w * 0.46f, w * 0.27f, w * 0.27f};
      tabla::encabezado("tabla enca ventas generales usuarios", std::nullopt, [&] {
        celda_titulo(c[0], 0, sistema::texto(ctx, 89));
        celda_titulo(c[1], 2, sistema::texto(ctx, 279));
        celda_titulo(c[2], 2, sistema::texto(ctx, 282));
      });
      tabla::cuerpo_desplazable(ctx, "91d1e798-fd2e-4d3a-bfed-4f320cf88479",
                                [&] { columna_usuarios(r, c[0], c[1], c[2]); });
    });
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 10);
    tarjeta("pagos", std::max(1.0f, ImGui::GetContentRegionAvail().x - 10),
            std::max(1.0f, ImGui::GetContentRegionAvail().y - 10), [&] {
              const float w = ImGui::GetContentRegionAvail().x - 55;
              const float c[5] = {w * 0.28f, w * 0.19f, w * 0.19f, w * 0.19f, w * 0.15f};
              tabla::encabezado("tabla enca ventas generales pagos", std::nullopt, [&] {
                celda_titulo(c[0], 0, sistema::texto(ctx, 78));
                celda_titulo(c[1], 2, sistema::texto(ctx, 108));
                celda_titulo(c[2], 2, sistema::texto(ctx, 79));
                celda_titulo(c[3], 2, sistema::texto(ctx, 91));
                celda_titulo(c[4], 2, sistema::texto(ctx, 290));
              });
              tabla::pie("tabla pie ventas generales pagos", true, [&] {
                EstiloFilas estilo;
                fila_pago_pantalla_vg(r.total_pagos, std::string(sistema::texto(ctx, 80)), c);
              });
              tabla::cuerpo_desplazable(ctx, "pagos ventas generales", [&] { columna_pagos(r, c); });
            });
    ImGui::PopStyleVar();
  });
}

}  // namespace paneles::reportes::ventas_generales
