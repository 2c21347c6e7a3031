// The products-sold and accounts-by-user reports: their rows and printouts;
// the attendance printout.
#include <gtest/gtest.h>

#include "paneles/reportes/asistencias_por_empleado.hpp"
#include "paneles/reportes/cuentas_por_usuario.hpp"
#include "paneles/reportes/productos_vendidos.hpp"
#include "reportes_apoyo.hpp"

namespace productos_usuarios_test {

using namespace reportes_prueba;
using prueba_impresion::Terminal;
namespace pv = paneles::reportes::productos_vendidos;
namespace cu = paneles::reportes::cuentas_por_usuario;

// Drops the 5 header elements and the 8 footer elements, so 18 printed elements leave 5. Below 13
// the two iterators would cross, hence the early return. A cut-short printout and one with no rows
// therefore both give an empty result; check the size as well where that matters.
V cuerpo(const V& v) {
  if (v.size() < 13) return {};
  return V(v.begin() + 5, v.end() - 8);
}

class Reportes : public ::testing::Test {
 protected:
  // The catalogue has to come first: `categorias` writes through the articles it looks up by id,
  // with no null check, so 10, 12, 30 and 40 must already be there.
  Reportes() : t("127.0.0.83") {
    t.catalogo();
    categorias(t.ctx());
  }
  const sistema::Contexto& ctx() { return t.ctx(); }
  template <class F>
  V imprimir(F f) {
    // Counted before `f` runs, so the wait is for the trace this call adds. A test that prints
    // twice would otherwise be content with the first printout and read it again as the last.
    const auto antes = t.trazas().size();
    f(ctx(), kHoy);
    EXPECT_TRUE(t.esperar_trazas(antes + 1));
    return t.ultima();
  }
  Terminal t;
};

/// (category, article, quantity text, amount text, active) of every row.
std::vector<std::tuple<std::string, std::string, std::string, std::string, bool>> filas(const pv::Filas& f) {
  std::vector<std::tuple<std::string, std::string, std::string, std::string, bool>> r;
  // The active flag is not part of the row's value; it is read back from the key, which is why a
  // cancelled article gets a row apart from the sold one.
  for (const auto& [k, v] : f) r.emplace_back(v.categoria, v.articulo, v.cantidad.a_texto(), v.monto.a_texto(), pv::activo_de(k));
  return r;
}

TEST_F(Reportes, ProductosPorCategoriaSeleccionadaActivosYAnulados) {
  Cuenta c = cuenta("C", true);
  // Tacos (Comida) with Queso (Extras, inactive) and Refresco (Bebidas) below.
  c.partidas.push_back(linea(10, "30", 7, kHoy, {sub(30, "5", "5", {sub(40, "2", "2")})}, "1.5"));
  // Joins the line above in one row: quantity 1.5 + 2 = 3.5 and amount 30 + 20 = 50. The amounts
  // of the sub-lines (5 and 2) stay out of it and go to their own articles.
  c.partidas.push_back(linea(10, "20", 7, kHoy, {}, "2"));
  c.partidas.push_back(anulada(10, "10", "an"));
  // A line with a large quantity and no amount. With the nested Refresco of 1 for 2 it makes 1235
  // and 2, which also tries the thousands separator in the printout.
  c.partidas.push_back(linea(40, "0", 7, kHoy, {}, "1234"));
  poner(ctx(), c);
  Cuenta abierta = cuenta("R", false);  // reopened: not closed any more
  abierta.partidas.push_back(linea(10, "99"));
  poner(ctx(), abierta);

  // `categorias` inserts its three categories unselected, so a closed account of the day still
  // yields no rows.
  EXPECT_TRUE(pv::agregar(ctx(), kHoy).empty()) << "nothing selected";

  seleccionar(ctx(), 2, true);
  using F = std::tuple<std::string, std::string, std::string, std::string, bool>;
  // The Refresco sub-line hangs two levels down, under Queso under Tacos, both of unselected
  // categories. The walk must go on below lines it does not count, or the quantity would be 1234
  // and the amount 0.
  EXPECT_EQ(filas(pv::agregar(ctx(), kHoy)), (std::vector<F>{{"Bebidas", "Refresco", "1235", "2", true}}))
      << "a sub-line counts under its own category though its line's is off";

  pv::marcar_categorias(ctx(), true);
  EXPECT_TRUE(ctx().sistema.articulos_cat->bloquear()->buscar(3)->seleccionada) << "inactive too";
  // Rows stand in the order the walk first meets them, each line followed by what hangs from it.
  // Queso keeps quantity 1: a sub-line is not multiplied by the 1.5 of the line above it. The open
  // account's 99 appears nowhere.
  EXPECT_EQ(filas(pv::agregar(ctx(), kHoy)), (std::vector<F>{{"Comida", "Tacos", "3.5", "50", true},
                                                              {"Extras", "Queso", "1", "5", true},
                                                              {"Bebidas", "Refresco", "1235", "2", true},
                                                              {"Comida", "Tacos", "1", "10", false}}));

  const V v = imprimir(pv::imprimir);
  // Quantities print without padding decimals (3.5, 1) but with grouping (1,235), while amounts
  // take two decimals. The category is not printed, and the cancelled row is told apart by its
  // suffix alone.
  EXPECT_EQ(cuerpo(v), (V{"P|Productos Vendidos|22|1|1",
                           "P|Fecha: 7 Ene 2026|14|1|0",
                           "L",
                           "C|14:Cant:11:2:0|66:Artículo:11:0:0|20:Monto:11:2:0",
                           "L",
                           "C|14:3.5:14:2:0|66:Tacos:14:0:0|20:50.00:14:2:0",
                           "C|14:1:14:2:0|66:Queso:14:0:0|20:5.00:14:2:0",
                           "C|14:1,235:14:2:0|66:Refresco:14:0:0|20:2.00:14:2:0",
                           "C|14:1:14:2:0|66:Tacos (Anulado):14:0:0|20:10.00:14:2:0"}));

  pv::marcar_categorias(ctx(), false);
  EXPECT_FALSE(ctx().sistema.articulos_cat->bloquear()->buscar(3)->seleccionada);
  const V vacio = cuerpo(imprimir(pv::imprimir));
  EXPECT_EQ(vacio.size(), 5u) << "title, date, rule, headings, rule";
}

TEST_F(Reportes, CuentasPorUsuarioAgrupaPorQuienAbrio) {
  Cuenta a = cuenta("A1", true, kHoy, 7, "100", 2);
  a.monto_prop = D("10");
  // User 8 closes the account that user 7 opened. It must still count for user 7, so a report that
  // grouped by who closed would show a different first group.
  a.respon_cierre = basedatos::Responsable{kHoy, {}, 8, 1};
  poner(ctx(), a);
  poner(ctx(), cuenta("S1", true, kHoy, 0, "5"));
  Cuenta a2 = cuenta("A2", true, kHoy, 7, "50.5", 1);
  poner(ctx(), a2);
  poner(ctx(), cuenta("X1", true, kHoy, 99, "1"));
  poner(ctx(), cuenta("A3", true, kHoy, 7, "0"));
  // This open account and yesterday's below are the ones with user 8 as opener. Neither may count,
  // so a fourth group would mean that one of them got in.
  poner(ctx(), cuenta("O1", false, kHoy, 8, "70"));
  poner(ctx(), cuenta("Y1", true, kAyer, 8, "70"));
  const cu::Filas f = cu::agrupar(ctx(), kHoy);
  ASSERT_EQ(f.size(), 3u);
  const auto& ana = f.en(0).second;
  EXPECT_EQ(ana.usuario, "Ana López");
  EXPECT_EQ(ana.num_cuentas, 3u);
  // 2 + 1 + 1 diners over A1, A2 and A3. A3 has a zero total and is still counted, and listed, as
  // an account.
  EXPECT_EQ(ana.comensales, 4u);
  EXPECT_EQ(ana.venta.a_texto(), "150.5");
  EXPECT_EQ(ana.propina.a_texto(), "10");
  ASSERT_EQ(ana.cuentas.size(), 3u);
  EXPECT_EQ(ana.cuentas[1].id, "A2");
  EXPECT_EQ(f.en(1).second.usuario, "SISTEMA");
  EXPECT_EQ(f.en(2).second.usuario, "???");

  const V c = cuerpo(imprimir(cu::imprimir));
  // A zero tip leaves its cell blank in an account's row, yet a zero sale prints 0.00. The total
  // row has the number of accounts in brackets.
  const V esperado_ana = {"E1",
                          "P|Ana López|16|0|1",
                          "L",
                          "C|58:Cuenta:11:0:0|20:Prop.:11:2:0|22:Venta:11:2:0",
                          "L",
                          "C|58:A1:14:0:0|20:10.00:14:2:0|22:100.00:14:2:0",
                          "C|58:A2:14:0:0|20::14:2:0|22:50.50:14:2:0",
                          "C|58:A3:14:0:0|20::14:2:0|22:0.00:14:2:0",
                          "L",
                          "C|58:Total (3):14:0:0|20:10.00:14:2:0|22:150.50:14:2:0",
                          "E1"};
  // Stops the test before the range below is built: it reads 2 + 11 elements, and a shorter body
  // would put its end past the vector's.
  ASSERT_GE(c.size(), 2 + esperado_ana.size());
  EXPECT_EQ(c[0], "P|Cuentas por Usuario|22|1|1");
  EXPECT_EQ(c[1], "P|7 Ene 2026|14|1|0");
  EXPECT_EQ(V(c.begin() + 2, c.begin() + 2 + static_cast<std::ptrdiff_t>(esperado_ana.size())), esperado_ana);
  EXPECT_TRUE(prueba_impresion::contiene(c, "C|58:Total (1):14:0:0|20:0.00:14:2:0|22:5.00:14:2:0"))
      << "a zero tip sum prints 0.00";
  EXPECT_EQ(c.back(), "P|** Conforme al usuario que abrió la cuenta **|10|0|2");
}

TEST_F(Reportes, ImpresionesVaciasDeUsuariosYAsistencias) {
  EXPECT_EQ(cuerpo(imprimir(cu::imprimir)),
            (V{"P|Cuentas por Usuario|22|1|1", "P|7 Ene 2026|14|1|0",
               "P|** Conforme al usuario que abrió la cuenta **|10|0|2"}));
  const V a = imprimir(paneles::reportes::asistencias_por_empleado::imprimir);
  // Needed beside the empty body, which a printout of fewer than 13 elements would give too. With
  // exactly 13, index 5 is the first footer element.
  EXPECT_EQ(a.size(), 13u) << "header and footer only";
  EXPECT_TRUE(cuerpo(a).empty());
  EXPECT_EQ(a[5], "E0.5");
  EXPECT_EQ(a[10], "P|Final|14|1|0");
}

TEST_F(Reportes, SinImpresoraNingunReporteSeEnvia) {
  t.quitar_predeterminada();
  pv::imprimir(ctx(), kHoy);
  cu::imprimir(ctx(), kHoy);
  paneles::reportes::asistencias_por_empleado::imprimir(ctx(), kHoy);
  EXPECT_TRUE(t.trazas().empty());
  // The three equal warnings show as one toast.
  EXPECT_EQ(t.avisos().size(), 1u);
}

}  // namespace productos_usuarios_test
