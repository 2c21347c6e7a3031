// A recorded table of account computations: a hundred accounts of every
// shape (lines with fractional quantities and odd prices, inactive, zero
// and negative lines, sub-lines two deep and with mu 0, line discounts and
// account discounts by amount and by percentage, automatic promotions,
// taxes included and not, service extras of both kinds) and the 300-line
// account of the benchmark, with every amount the computation wrote when
// the table was recorded, digit for digit and scale for scale. A change of
// one digit or one decimal place anywhere shows up here.
//
// QUOVI_TABLA_SALIDA=<file> writes the table as computed now to that file,
// to compare it with the recorded one by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "basedatos/cuentas_montos.hpp"
#include "comun/tabla_registrada.hpp"
#include "ventas1_entorno.hpp"

namespace montos_tabla_test {

using prueba::Azar;

using namespace ventas1_prueba;
using basedatos::cuentas::calcular_montos;
using basedatos::cuentas::Descuento;
using basedatos::cuentas::DescuentoPartida;
using basedatos::Montos;
using basedatos::cuentas::ServExtra;
using modelo::Perspectiva;
using modelo::TipoDescuento;
namespace md = modelo::descuentos;


constexpr int ARTICULOS = 40;

/// The catalogue's promotions: the benchmark's 30 rules of 4 groups, each
/// action kind in turn.
void promociones(Entorno& e) {
  for (int i = 0; i < 30; ++i) {
    md::Descuento d;
    d.activo = true;
    d.tipo = modelo::TipoDescuento::G;
    d.nom = "Promo " + std::to_string(i);
    md::ReglasAgrupacion r;
    r.es_automatico = true;
    r.modo_acumulacion.arts_iguales = i % 3 == 0;
    for (int g = 0; g < 4; ++g) {
      md::Grupo gr;
      for (int a = 0; a < 3; ++a) gr.arts.push_back(1 + (i * 7 + g * 5 + a) % ARTICULOS);
      gr.acumular = Decimal(1 + (g % 2));
      gr.afectar = Decimal(g == 3 ? 1 : 0);
      if (g == 3) {
        const auto tipo = static_cast<modelo::TipoAfectacion>(i % 3);
        gr.accion = md::AccionAfectacion{tipo, tipo == modelo::TipoAfectacion::DescPorc ? D("15") : D("2.50")};
      }
      r.grupos.push_back(gr);
    }
    d.reglas_agrupacion = r;
    e.promocion(100 + i, d);
  }
}

/// The benchmark's account: 300 lines with two levels of sub-lines and 5
/// account discounts.
Cuenta cuenta_grande() {
  Cuenta c;
  for (int i = 0; i < 300; ++i) {
    Partida p;
    p.id = "L" + std::to_string(i);
    p.activo = i % 50 != 7;
    p.id_art = 1 + i % ARTICULOS;
    p.mult = Decimal(1 + i % 3);
    p.cant = i % 10 == 0 ? D("0.750") : D("1");
    p.pu = D(std::to_string(20 + i % 17) + ".50");
    p.tasas_imp.imp1 = D("0.16");
    p.tasas_imp.imp2 = i % 4 == 0 ? D("0.08") : Decimal();
    for (int s = 0; s < 2; ++s) {
      SubPartida sp;
      sp.id = p.id + "." + std::to_string(s);
      sp.id_art = 60 + s;
      sp.cant = D("1");
      sp.mu = s == 0 ? D("5.25") : Decimal();
      sp.tasas_imp.imp1 = D("0.16");
      SubPartida hija = sp;
      hija.id = sp.id + ".0";
      hija.mu = D("1.10");
      sp.sub_partidas.push_back(hija);
      p.sub_partidas.push_back(sp);
    }
    c.partidas.push_back(p);
  }
  for (int i = 0; i < 5; ++i) {
    Descuento d;
    d.activo = true;
    d.id_trans = "C" + std::to_string(i);
    d.id_dsc = 10 + i;
    d.tipo = TipoDescuento::C;
    d.persp = i % 2 == 0 ? Perspectiva::Porc : Perspectiva::Monto;
    d.valor_persp = i % 2 == 0 ? D("5") : D("37.25");
    c.descuentos.insertar(d.id_trans, d);
  }
  return c;
}

const char* const PRECIOS[] = {"10",    "20.50", "0.05", "0.03",  "99.99", "1234.567", "7.125", "0",
                               "15.00", "0.01",  "3.33", "45.455", "250",  "12.345",   "8.8",   "-4.50"};
const char* const MULTS[] = {"1", "1", "1", "2", "3", "0.5", "1.25", "4", "-1", "0"};
const char* const CANTS[] = {"1", "1", "1", "0.750", "1.5", "0.333", "2", "1.000"};
const char* const TASAS1[] = {"0.16", "0.16", "0.16", "0.08", "0", "0.265", "0.035", "-0.01", "0.160000"};
const char* const TASAS2[] = {"0", "0", "0", "0.08", "0.03", "0.265"};
const char* const MUS[] = {"0", "5.25", "1.10", "0.333", "12", "-2.00", "0.005"};
const char* const PORCS[] = {"10", "5", "12.5", "33.333", "100", "50", "7", "0.5", "15.00"};
const char* const MONTOS[] = {"37.25", "0.01", "1000", "7.777", "5", "123.456", "0.10", "50"};
const char* const EXTRAS_PORC[] = {"10", "15", "7.5", "12.345"};
const char* const EXTRAS_MONTO[] = {"25", "0", "3.333", "100.00"};

SubPartida sub_linea(Azar& a, const std::string& id, int nivel) {
  SubPartida sp;
  sp.id = id;
  sp.id_art = 60 + static_cast<std::int32_t>(a.hasta(5));
  sp.cant = D(a.de(CANTS));
  sp.mu = D(a.de(MUS));
  sp.tasas_imp.imp1 = D(a.de(TASAS1));
  sp.tasas_imp.imp2 = D(a.de(TASAS2));
  if (nivel < 2) {
    const std::uint64_t n = a.hasta(3);
    for (std::uint64_t i = 0; i < n; ++i) sp.sub_partidas.push_back(sub_linea(a, id + "." + std::to_string(i), nivel + 1));
  }
  return sp;
}

Cuenta cuenta_al_azar(Azar& a, int n) {
  Cuenta c;
  if (a.hasta(4) == 0) c.precuenta = basedatos::cuentas::Precuenta{};
  const int lineas = 1 + static_cast<int>(a.hasta(n % 5 == 0 ? 60 : 12));
  const int de_linea = static_cast<int>(a.hasta(3));
  const int de_cuenta = static_cast<int>(a.hasta(4));
  for (int i = 0; i < de_linea; ++i) {
    const bool porc = a.hasta(2) == 0;
    auto d = descuento("I" + std::to_string(i), TipoDescuento::I, porc ? Perspectiva::Porc : Perspectiva::Monto,
                       porc ? a.de(PORCS) : a.de(MONTOS));
    d.activo = a.hasta(6) != 0;
    c.descuentos.insertar(d.id_trans, d);
  }
  for (int i = 0; i < lineas; ++i) {
    Partida p;
    p.id = "L" + std::to_string(i);
    p.activo = a.hasta(8) != 0;
    p.id_art = 1 + static_cast<std::int32_t>(a.hasta(ARTICULOS));
    p.mult = D(a.de(MULTS));
    p.cant = D(a.de(CANTS));
    p.pu = D(a.de(PRECIOS));
    p.tasas_imp.imp1 = D(a.de(TASAS1));
    p.tasas_imp.imp2 = D(a.de(TASAS2));
    const std::uint64_t subs = a.hasta(4);
    for (std::uint64_t s = 0; s < subs; ++s) p.sub_partidas.push_back(sub_linea(a, p.id + "." + std::to_string(s), 0));
    for (int k = 0; k < de_linea; ++k) {
      if (a.hasta(2) != 0) continue;
      DescuentoPartida dp;
      dp.id = "p" + std::to_string(i) + "-" + std::to_string(k);
      dp.id_trans = "I" + std::to_string(k);
      dp.monto = D("9.99");  // stale: the computation resets it
      p.descuentos.push_back(dp);
    }
    c.partidas.push_back(p);
  }
  for (int i = 0; i < de_cuenta; ++i) {
    const bool porc = a.hasta(2) == 0;
    auto d = descuento("C" + std::to_string(i), TipoDescuento::C, porc ? Perspectiva::Porc : Perspectiva::Monto,
                       porc ? a.de(PORCS) : a.de(MONTOS));
    d.activo = a.hasta(6) != 0;
    c.descuentos.insertar(d.id_trans, d);
  }
  const std::uint64_t extras = a.hasta(3);
  for (std::uint64_t i = 0; i < extras; ++i) {
    ServExtra sx;
    sx.activo = a.hasta(5) != 0;
    const bool porc = a.hasta(2) == 0;
    sx.persp = porc ? Perspectiva::Porc : Perspectiva::Monto;
    sx.valor_persp = D(porc ? a.de(EXTRAS_PORC) : a.de(EXTRAS_MONTO));
    sx.tasas_imp.imp1 = D(a.de(TASAS1));
    sx.tasas_imp.imp2 = D(a.de(TASAS2));
    sx.montos.desc = a.hasta(4) == 0 ? D("1.50") : Decimal();
    c.servicios_extras.insertar("X" + std::to_string(i), sx);
  }
  return c;
}

// -----------------------------------------------------------------------------
// Writing an account's amounts
// -----------------------------------------------------------------------------

/// The account's entries by key, written by their place (a promotion's key
/// is a new id, different in every run).
struct Claves {
  std::map<std::string, std::size_t> lugar;
  std::string de(const std::string& id_trans) const {
    const auto i = lugar.find(id_trans);
    return i == lugar.end() ? "?" + id_trans : "#" + std::to_string(i->second);
  }
};

void escribir(std::ostringstream& s, const Montos& m) {
  s << m.subtotal.a_texto() << ' ' << m.desc.a_texto() << ' ' << m.total.a_texto() << ' ' << m.imp1.a_texto() << ' '
    << m.imp2.a_texto();
}

void escribir(std::ostringstream& s, const std::vector<DescuentoPartida>& partes, const Claves& k) {
  for (const auto& p : partes) {
    s << " [" << k.de(p.id_trans) << ' ' << (p.activo ? 'A' : '-') << ' ' << p.cant.a_texto() << ' '
      << p.afectado.a_texto() << ' ' << p.monto.a_texto() << ']';
  }
}

void escribir(std::ostringstream& s, const std::vector<SubPartida>& subs, const Claves& k, const std::string& pre) {
  for (const auto& sp : subs) {
    s << pre << sp.id << ' ';
    escribir(s, sp.montos);
    escribir(s, sp.descuentos, k);
    s << '\n';
    escribir(s, sp.sub_partidas, k, pre + "  ");
  }
}

void escribir(std::ostringstream& s, const Cuenta& c) {
  Claves k;
  for (const auto& [clave, d] : c.descuentos) k.lugar.emplace(clave, k.lugar.size());
  s << "cuenta " << c.subtotal.a_texto() << ' ' << c.desc_indv.a_texto() << ' ' << c.desc_glob.a_texto() << ' '
    << c.srvex.a_texto() << ' ' << c.total.a_texto() << ' ' << c.imp1.a_texto() << ' ' << c.imp2.a_texto() << '\n';
  for (const auto& [clave, d] : c.descuentos) {
    s << " d " << k.de(clave) << ' ' << static_cast<int>(d.tipo) << ' ' << d.id_dsc << ' ' << (d.activo ? 'A' : '-')
      << ' ' << d.monto.a_texto() << '\n';
  }
  for (const auto& [clave, sx] : c.servicios_extras) {
    s << " x " << clave << ' ';
    escribir(s, sx.montos);
    s << '\n';
  }
  for (const auto& p : c.partidas) {
    s << " " << p.id << ' ';
    escribir(s, p.montos);
    escribir(s, p.descuentos, k);
    s << '\n';
    escribir(s, p.sub_partidas, k, "   ");
  }
}

std::string tabla(Entorno& e) {
  std::ostringstream s;
  Azar a{60102};
  std::vector<Cuenta> cuentas;
  cuentas.push_back(cuenta_grande());
  for (int n = 0; n < 100; ++n) cuentas.push_back(cuenta_al_azar(a, n));
  for (std::size_t n = 0; n < cuentas.size(); ++n) {
    Cuenta& c = cuentas[n];
    s << "== " << n << '\n';
    auto r = calcular_montos(c, e.ctx);
    if (!r) {
      s << "error " << r.error() << '\n';
      continue;
    }
    escribir(s, c);
    // A recomputation, as after every change, writes the same.
    std::ostringstream primera;
    escribir(primera, c);
    EXPECT_TRUE(calcular_montos(c, e.ctx));
    std::ostringstream segunda;
    escribir(segunda, c);
    EXPECT_EQ(primera.str(), segunda.str()) << "account " << n;
  }
  return s.str();
}

/// The account as `calcular_en` leaves it with the last `cola` active lines
/// given their account-discount shares one discount at a time, written.
std::string con_cola(const Cuenta& c, Entorno& e, std::size_t cola) {
  Cuenta x = c;
  try {
    basedatos::cuentas::detalle::calcular_en(x, e.ctx, cola);
  } catch (const basedatos::cuentas::detalle::ErrorMonto& err) {
    return "error " + err.texto;
  }
  std::ostringstream s;
  escribir(s, x);
  return s.str();
}

// The early lines take the shares of every account discount in one visit;
// where a discount then does not take exactly its amount, a residue reaches
// them or a share is missing, the computation gives the discounts one by one
// again. Either way every digit is what giving them one by one writes: for
// accounts of every shape, recomputed (their shares exist), with a line's
// price changed, with one more discount (every item lacks its share) and
// with a discount of a cent (shares of 0, its residue dropped), and every
// length of the last part.
TEST(MontosTabla, UnaVisitaComoUnDescuentoTrasOtro) {
  Entorno e;
  promociones(e);
  Azar a{6102};
  const std::size_t todas = static_cast<std::size_t>(-1);
  for (int n = 0; n < 120; ++n) {
    Cuenta c = cuenta_al_azar(a, n % 2 == 0 ? 0 : n);
    for (int k = 0; k < 2; ++k) {
      const bool porc = a.hasta(2) == 0;
      auto d = descuento("K" + std::to_string(k), TipoDescuento::C, porc ? Perspectiva::Porc : Perspectiva::Monto,
                         porc ? a.de(PORCS) : a.de(MONTOS));
      c.descuentos.insertar(d.id_trans, d);
    }
    if (!calcular_montos(c, e.ctx)) continue;
    std::vector<Cuenta> casos(4, c);
    Partida& cambiada = casos[1].partidas[a.hasta(casos[1].partidas.size())];
    cambiada.pu = D(a.de(PRECIOS));
    auto otro = descuento("K9", TipoDescuento::C, Perspectiva::Porc, a.de(PORCS));
    casos[2].descuentos.insertar(otro.id_trans, otro);
    auto centavo = descuento("K8", TipoDescuento::C, Perspectiva::Monto, "0.01");
    casos[3].descuentos.insertar(centavo.id_trans, centavo);
    for (std::size_t caso = 0; caso < casos.size(); ++caso) {
      const std::string uno_por_uno = con_cola(casos[caso], e, todas);
      for (std::size_t cola : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5},
                               basedatos::cuentas::detalle::COLA_REPARTO})
        EXPECT_EQ(con_cola(casos[caso], e, cola), uno_por_uno) << "account " << n << ", case " << caso << ", last " << cola;
    }
  }
}

TEST(MontosTabla, CadaMontoComoSeRegistro) {
  Entorno e;
  promociones(e);
  const std::string ahora = tabla(e);
  prueba::comparar_con_tabla(ahora, std::string(QUOVI_FIXTURES) + "/cuentas/montos_tabla.txt", "== ");
}

}  // namespace montos_tabla_test
