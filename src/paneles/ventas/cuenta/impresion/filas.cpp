// The detail rows under each printed line of the account ticket: notes,
// discounts and modifiers, built from the account's lines, compared and
// merged while identical lines are grouped, then printed at their depth.
#include <algorithm>
#include <utility>

#include "basedatos/ordenes_logica.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "modelo/menus.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"
#include "sistema/nombres.hpp"

namespace paneles::ventas::cuenta::impresion {

namespace {

using librerias::impresion_escpos::celda;
using librerias::impresion_escpos::fila;
using librerias::impresion_escpos::monto_corto;

// None is absorbing: a missing operand or a failed addition gives none, so a group's amount that
// has become incalculable stays so whatever is added later. 10 + none is none, and none + 5 is
// still none.
Monto sumar(const Monto& a, const Monto& b) {
  if (!a || !b) return std::nullopt;
  auto r = a->sumar(*b);
  return r ? Monto(*r) : std::nullopt;
}

std::string texto_monto(const Monto& m) {
  return m ? monto_corto(*m) : std::string(librerias::impresion_escpos::INCALCULABLE);
}

// Notes, discounts and modifiers all print through this row, so one depth gives the same column
// edges for the three kinds. `al_c` aligns the third cell only; the first is right-aligned with 2.
void renglon(ImpresionEscpos& doc, std::uint32_t profundidad, std::string a, std::string b, std::string c,
             std::uint8_t al_c) {
  const auto w = pesos_detalle(profundidad);
  doc.columnas(fila({celda(w[0], std::move(a), 12, 2), celda(w[1], std::move(b), 12, 0),
                     celda(w[2], std::move(c), 12, al_c)}));
}

}  // namespace

// The result refers to one of the two arguments, so it is valid only as long as they are. Id 2
// gives `descr`, id 3 gives `nom`.
const std::string& nombre_descuento(std::int32_t id_dsc, const std::string& nom, const std::string& descr) {
  return id_dsc < 3 ? descr : nom;
}

std::vector<FilaDescuento> lista_descuentos(const std::vector<basedatos::cuentas::DescuentoPartida>& descuentos,
                                            const basedatos::cuentas::Cuenta& cuenta) {
  std::vector<FilaDescuento> r;
  for (const auto& d : descuentos) {
    if (!d.activo) continue;
    // The share finds its account discount through `id_trans`, while the row keeps `id_dsc`, the
    // key by which `sumar_descuentos` merges rows later.
    const auto* c = cuenta.descuentos.buscar(d.id_trans);
    // Kind C is left out because `totales` prints those discounts as rows of the whole account;
    // here they would appear a second time.
    if (c == nullptr || !c->activo || c->tipo == modelo::TipoDescuento::C) continue;
    if (!(d.afectado > Decimal(0))) continue;
    r.push_back(FilaDescuento{c->nom, c->descr, c->id_dsc, d.monto});
  }
  return r;
}

std::vector<FilaSubPartida> lista_subpartidas(const std::vector<basedatos::cuentas::SubPartida>& sub_partidas,
                                              const basedatos::cuentas::Cuenta& cuenta) {
  std::vector<FilaSubPartida> r;
  r.reserve(sub_partidas.size());
  for (const auto& s : sub_partidas)
    r.push_back(FilaSubPartida{basedatos::cuentas::notas_ordenadas(s), lista_descuentos(s.descuentos, cuenta),
                               lista_subpartidas(s.sub_partidas, cuenta), s.cant, s.id_art, s.med,
                               s.montos.subtotal});
  // A fixed order by article lets lines whose modifiers were entered in a different order compare
  // equal, and makes the merge by position meet the same modifier on both sides. Modifiers of the
  // same article keep their incoming order, so between them that order still counts.
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.id_art < b.id_art; });
  return r;
}

// Quantity, unit, subtotal and discounts take no part in the comparison. Once two rows match,
// `sumar_subpartidas` adds up their quantities, subtotals and discounts, and the group's unit
// stays.
bool subpartidas_iguales(const FilaSubPartida& a, const FilaSubPartida& b) {
  return a.id_art == b.id_art && a.notas == b.notas && subpartidas_iguales(a.sub_partidas, b.sub_partidas);
}

bool subpartidas_iguales(const std::vector<FilaSubPartida>& a, const std::vector<FilaSubPartida>& b) {
  // Besides keeping `b[i]` in range, equal sizes at each level mean that the later merge by
  // position finds a partner for each row.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!subpartidas_iguales(a[i], b[i])) return false;
  return true;
}

void sumar_descuentos(std::vector<FilaDescuento> entrantes, std::vector<FilaDescuento>& grupo) {
  for (auto& e : entrantes) {
    // The search also sees rows appended earlier in this loop, so two incoming rows of one
    // discount end up as one. A group {5: 10} receiving {5: 2, 8: 1, 8: 3} becomes {5: 12, 8: 4}.
    // The name and description stay those of the first row.
    auto it = std::find_if(grupo.begin(), grupo.end(), [&](const auto& g) { return g.id_dsc == e.id_dsc; });
    if (it != grupo.end()) it->monto = sumar(it->monto, e.monto);
    else grupo.push_back(std::move(e));
  }
}

// Pairs by index without checking articles, so call it only after `subpartidas_iguales` has
// accepted both lists.
void sumar_subpartidas(std::vector<FilaSubPartida> entrantes, std::vector<FilaSubPartida>& grupo) {
  const std::size_t n = std::min(entrantes.size(), grupo.size());
  for (std::size_t k = 0; k < n; ++k) {
    auto& g = grupo[k];
    auto& e = entrantes[k];
    g.cant = sumar(g.cant, e.cant);
    g.subtotal = sumar(g.subtotal, e.subtotal);
    sumar_descuentos(std::move(e.descuentos), g.descuentos);
    sumar_subpartidas(std::move(e.sub_partidas), g.sub_partidas);
  }
}

std::array<std::uint32_t, 3> pesos_detalle(std::uint32_t profundidad) {
  // The product is taken in 64 bits so that a huge depth cannot wrap before the cap. The cap keeps
  // the middle weight at 6 or more, and the three always add up to 100: depth 1 gives 20, 57, 23,
  // and depth 12 gives 60, capped to 56, hence 71, 6, 23.
  const auto i = static_cast<std::uint32_t>(std::min<std::uint64_t>(5ull * profundidad, 56));
  return {15 + i, 62 - i, 23};
}

void filas_notas(ImpresionEscpos& doc, const std::vector<std::string>& notas, std::uint32_t profundidad) {
  for (const auto& n : notas) renglon(doc, profundidad, "•", n, "", 0);
}

void filas_descuentos(ImpresionEscpos& doc, const std::vector<FilaDescuento>& filas, std::uint32_t profundidad) {
  for (const auto& f : filas) {
    // The sign is forced, so a stored 15 and a stored -15 both print as a deduction of 15.
    const Monto menos = f.monto ? Monto(f.monto->absoluto().negado()) : std::nullopt;
    renglon(doc, profundidad, "-", nombre_descuento(f.id_dsc, f.nom, f.descr), texto_monto(menos), 2);
  }
}

void filas_subpartidas(const sistema::Contexto& ctx, ImpresionEscpos& doc, const std::vector<FilaSubPartida>& filas,
                       std::uint32_t profundidad) {
  for (const auto& f : filas) {
    const std::string nombre = sistema::copia_articulo(ctx, f.id_art).nom_art;
    const bool sin = f.cant && f.cant->signo();
    // Only a computed zero leaves the cell blank; an amount that is none still goes through
    // `texto_monto` and prints the incalculable mark.
    const std::string importe = f.subtotal && f.subtotal->es_cero() ? std::string() : texto_monto(f.subtotal);
    renglon(doc, profundidad, "•", sin ? "SIN " + nombre : nombre, importe, 2);
    // A modifier's own details go one level deeper than the modifier, and its nested modifiers
    // repeat the same pattern through the recursive call below.
    filas_notas(doc, f.notas, profundidad + 1);
    filas_descuentos(doc, f.descuentos, profundidad + 1);
    filas_subpartidas(ctx, doc, f.sub_partidas, profundidad + 1);
  }
}

}  // namespace paneles::ventas::cuenta::impresion
