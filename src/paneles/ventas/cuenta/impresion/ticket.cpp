// The account ticket's layout, top to bottom: logo or trade name, identity,
// state title, account, folio and data rows, the grouped lines with their
// details, then totals, other currencies, payments, balance, taxes, staff,
// print counter, barcode, addresses, invoicing, footer texts, cut and send.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "basedatos/ordenes_logica.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "librerias/formateos.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/clientes.hpp"
#include "modelo/config.hpp"
#include "modelo/menus.hpp"
#include "paneles/ventas/cuenta/impresion/ticket.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace paneles::ventas::cuenta::impresion {

namespace {

using librerias::impresion_escpos::celda;
using librerias::impresion_escpos::etiqueta;
using librerias::impresion_escpos::fila;
using librerias::impresion_escpos::monto_corto;
using librerias::impresion_escpos::monto_fijo;
using librerias::impresion_escpos::numero_corto;
using librerias::impresion_escpos::Parrafo;

std::string monto_opc(const Monto& m) {
  return m ? monto_corto(*m) : std::string(librerias::impresion_escpos::INCALCULABLE);
}

// Overload for adding a line's plain amount to a group's running sum; as with the detail rows, a
// failed addition leaves the sum at none for good.
Monto sumar(const Monto& a, const Decimal& b) {
  if (!a) return std::nullopt;
  auto r = a->sumar(b);
  return r ? Monto(*r) : std::nullopt;
}

// Stops at the first addition that fails and returns that failure, which the callers hand to
// `monto_corto` instead of ending the ticket.
Resultado<Decimal> suma3(const Decimal& a, const Decimal& b, const Decimal& c) {
  auto ab = a.sumar(b);
  if (!ab) return ab;
  return ab->sumar(c);
}

// Lays out one ticket, section by section, on the document held by the `TicketCuenta` it refers
// to. It keeps only references, so that ticket must outlive it. `partidas` has to run before
// `impuestos_y_personal`, because grouping the lines also fills the list of users read there. An
// instance serves for one print: grouping again would add the lines to the sums already in
// `grupos`.
class Maquetador {
 public:
  explicit Maquetador(TicketCuenta& t) : t_(t), doc_(t.impresion), c_(t.cuenta), ctx_(t.contexto) {}

  Resultado<Entrega> imprimir() {
    if (auto r = encabezado(); !r) return falla(std::move(r.error()));
    if (auto r = partidas(); !r) return falla(std::move(r.error()));
    totales();
    pagos();
    impuestos_y_personal();
    if (auto r = pie(); !r) return falla(std::move(r.error()));
    // The cut and the send come last, so an error returned by any section above leaves the ticket
    // unsent. A failed send is reported as a value, not as an error, which lets the print job tell
    // the two cases apart.
    auto enviado = doc_.cortar_y_enviar(ctx_, true);
    return enviado ? Entrega::Enviado : Entrega::EnvioFallido;
  }

 private:
  std::string tx(std::uint32_t fila) const { return std::string(sistema::texto(ctx_, fila)); }
  void p(std::string txt, std::uint32_t tam, std::uint8_t al, std::uint8_t est = 0) {
    doc_.parrafo(Parrafo{std::move(txt), tam, al, est});
  }
  /// A data row: label of 26, value of 74.
  void dato(std::uint32_t fila_texto, std::string valor, std::uint8_t est = 0) {
    doc_.columnas(fila({celda(26, etiqueta(ctx_, fila_texto)), celda(74, std::move(valor), 14, 0, est)}));
  }
  /// A right-aligned pair of 66 and 34.
  void par(std::string a, std::string b, std::uint32_t tam = 14, std::uint8_t est = 0) {
    doc_.columnas(fila({celda(66, std::move(a), tam, 2, est), celda(34, std::move(b), tam, 2, est)}));
  }
  std::string alias(std::int32_t usu) const {
    return sistema::nombre_usuario_corto(ctx_, static_cast<std::uint32_t>(usu));
  }

  Resultado<void> encabezado() {
    const auto& id = t_.identidad;
    const auto& cfg = t_.config;
    std::optional<modelo::clientes::Cliente> cliente;
    {
      // The client is copied inside this block so that the lock is released before any layout
      // starts and nothing refers to the shared collection afterwards.
      auto clientes = ctx_.sistema.clientes->bloquear();
      for (const auto& [_, cl] : *clientes)
        if (cl.id == c_.cli) {
          cliente = cl;
          break;
        }
    }
    // Logo, or the trade name.
    if (const auto logo = modelo::config::logo_ticket(cfg)) {
      // The trade name stands in only when no logo is configured. A logo that fails to print ends
      // the whole ticket with its error.
      if (auto r = librerias::impresion_escpos::imprimir_logo(ctx_, doc_, *logo, 0.7); !r) return r;
      doc_.espacio(1.0f);
    } else if (!id.nom_comer_cntrb.empty()) {
      p(id.nom_comer_cntrb, 22, 1, 1);
      doc_.espacio(1.0f);
    }
    // Identity.
    if (!id.razon_cntrb.empty() && !cfg.ocultar_razon_social) p(id.razon_cntrb, 14, 1);
    if (!id.rfc_cntrb.empty()) p(fmt::format("{}: {}", modelo::etiqueta_fiscal(t_.pais), id.rfc_cntrb), 14, 1);
    p(fmt::format("{}: {}", tx(103), id.nom_ex_suc), 14, 1);
    if (!cfg.enca.empty()) p(cfg.enca, 14, 1);
    // State title.
    doc_.espacio(0.6f);
    // A closed account in CRI takes its title from the client id: "1" gives the tiquete, any other
    // the factura. An open account there gets the same title as elsewhere.
    if (t_.pais == modelo::Pais::CRI && c_.cerrado) {
      p(c_.cli == "1" ? "Tiquete Electrónico" : "Factura Electrónica", 14, 1);
      p("Versión XML: 4.3", 14, 1);
    } else {
      p(tx(c_.cerrado ? 163 : 162), 20, 1, 1);
    }
    doc_.espacio(0.6f);
    // Account, time and folio.
    const auto& sello = c_.respon_cierre ? *c_.respon_cierre : c_.registro;
    doc_.columnas(fila({celda(26, etiqueta(ctx_, 104)), celda(49, c_.id, 18, 0, 1),
                        celda(25, librerias::tiempo::fecha_corta(sello.fecha), 14, 2)}));
    p(librerias::tiempo::hora_hm(sello.hora), 14, 2);
    // The terminal's name comes from the closing stamp, so the row needs that stamp as well as the
    // closed state.
    if (c_.cerrado && t_.pais != modelo::Pais::CRI && c_.respon_cierre)
      doc_.columnas(fila({celda(26, etiqueta(ctx_, 105)),
                          celda(74, fmt::format("{} - {}", c_.folio,
                                                sistema::nombre_terminal(ctx_, c_.respon_cierre->trm)))}));
    // Account data.
    if (c_.precuenta) {
      const auto& pc = *c_.precuenta;
      dato(238, pc.nom_appex, 1);
      dato(227, pc.nom_c, 1);
      dato(15, librerias::tiempo::fecha_hora(pc.fecha_creado));
      dato(159, pc.nom_cli);
      if (!pc.dir_entrega.empty()) dato(228, pc.dir_entrega);
      if (!pc.notas.empty()) dato(237, pc.notas);
    } else {
      dato(158, c_.nom);
    }
    dato(159, cliente ? cliente->nom : std::string("---"));
    if (cliente && cfg.mostrar_notas_cliente && !cliente->notas.empty()) dato(237, cliente->notas);
    // With a nonzero `ms` the number of diners shares the row and prints whatever its value;
    // otherwise it gets its own row only from 2 upwards.
    if (c_.ms != 0) {
      doc_.columnas(fila({celda(26, etiqueta(ctx_, 18)), celda(37, c_.nom_ms),
                          celda(37, fmt::format("{}: {}", tx(160), c_.num_comensales), 14, 2)}));
    } else if (c_.num_comensales >= 2) {
      dato(160, std::to_string(c_.num_comensales));
    }
    doc_.espacio(0.6f);
    return {};
  }

  // Folds the active lines into `grupos`, in order of first appearance. Lines join when article,
  // quantity, unit price, notes and modifiers agree; discounts are not part of the key and are
  // merged instead. Two equal lines with multipliers 1 and 2 and subtotals 50 and 100 become one
  // row of 3 and 150, while a differing note on one of them would keep them apart.
  void agrupar() {
    for (const auto& pt : c_.partidas) {
      if (!pt.activo) continue;
      auto notas = basedatos::cuentas::notas_ordenadas(pt);
      auto descuentos = lista_descuentos(pt.descuentos, c_);
      auto subs = lista_subpartidas(pt.sub_partidas, c_);
      auto g = std::find_if(t_.grupos.begin(), t_.grupos.end(), [&](const PartidaAgrupada& x) {
        return x.id_art == pt.id_art && x.cant == pt.cant && x.pu == pt.pu && x.notas == notas &&
               subpartidas_iguales(x.sub_partidas, subs);
      });
      // The search above has finished comparing `notas` and `subs` by now, so either branch may
      // move them away.
      if (g != t_.grupos.end()) {
        g->mult = sumar(g->mult, pt.mult);
        g->subtotal = sumar(g->subtotal, pt.montos.subtotal);
        sumar_descuentos(std::move(descuentos), g->descuentos);
        sumar_subpartidas(std::move(subs), g->sub_partidas);
      } else {
        t_.grupos.push_back(PartidaAgrupada{std::move(notas), std::move(descuentos), std::move(subs), pt.mult,
                                            pt.cant, pt.id_art, pt.med, pt.pu, pt.montos.subtotal});
      }
      // Users are collected for merged lines too, so someone whose line disappeared into another's
      // group is still named among the staff.
      if (std::find(t_.usuarios.begin(), t_.usuarios.end(), pt.registro.usu) == t_.usuarios.end())
        t_.usuarios.push_back(pt.registro.usu);
    }
  }

  Resultado<void> partidas() {
    agrupar();
    // Checked after grouping, because an account whose lines are all inactive is as empty as one
    // without lines. The heading is already on the document, but it is not sent.
    if (t_.grupos.empty()) return falla(tx(190));
    doc_.espacio(0.5f);
    doc_.columnas(fila({celda(12, tx(284), 11, 1), celda(52, tx(282), 11, 0), celda(15, tx(283), 11, 2),
                        celda(21, tx(11), 11, 2)}));
    doc_.linea_horizontal();
    for (const auto& g : t_.grupos) {
      const auto articulo = sistema::copia_articulo(ctx_, g.id_art);
      std::string nombre = articulo.nom_art;
      // A quantity other than 1 follows the name in brackets with its unit. At exactly 1 the unit
      // appears only if the ticket options ask for it, and then before the name.
      if (g.cant != Decimal(1))
        nombre += " (" + numero_corto(g.cant, 7) + sistema::texto_por_id(ctx_, g.med) + ")";
      else if (t_.config.mostrar_unidad_de_medida)
        nombre = sistema::texto_por_id(ctx_, g.med) + "  " + nombre;
      const std::string mult = g.mult ? numero_corto(*g.mult, 3) : std::string(librerias::impresion_escpos::INCALCULABLE);
      doc_.columnas(fila({celda(12, mult, 14, 2), celda(52, std::move(nombre), 14, 0),
                          celda(15, numero_corto(g.pu, 3), 14, 2), celda(21, monto_opc(g.subtotal), 14, 2)}));
      // The cells of 15, 62 and 23 are the weights `pesos_detalle` gives for depth 0, so the code
      // row sits one step to the left of the details printed at depth 1.
      if (!articulo.cod_art.empty())
        doc_.columnas(fila({celda(15, "", 10), celda(62, articulo.cod_art, 10, 0, 2), celda(23, "", 10)}));
      filas_notas(doc_, g.notas, 1);
      filas_descuentos(doc_, g.descuentos, 1);
      filas_subpartidas(ctx_, doc_, g.sub_partidas, 1);
    }
    doc_.linea_horizontal();
    return {};
  }

  void totales() {
    // This may be a failed result; it is passed along as it is, so the rows that depend on it
    // print the failure and the ticket goes on.
    const auto base = c_.subtotal.restar(c_.desc_indv);
    const auto es_c = [](const basedatos::cuentas::Descuento& d) {
      return d.activo && d.tipo == modelo::TipoDescuento::C;
    };
    // The intermediate amount prints only when at least one account discount follows it. With a
    // subtotal of 200 and `desc_indv` of 20 it shows 180.
    if (std::any_of(c_.descuentos.begin(), c_.descuentos.end(), [&](const auto& e) { return es_c(e.second); })) {
      par(tx(177), monto_corto(base));
      for (const auto& [_, d] : c_.descuentos)
        if (es_c(d)) par(nombre_descuento(d.id_dsc, d.nom, d.descr), monto_corto(d.monto.absoluto().negado()));
    }
    if (std::any_of(c_.servicios_extras.begin(), c_.servicios_extras.end(),
                    [](const auto& e) { return e.second.activo; })) {
      // The second intermediate amount also takes off `desc_glob`: 180 less 30 shows 150 before
      // the extra services are listed.
      par(tx(177), monto_corto(base ? base->restar(c_.desc_glob) : base));
      for (const auto& [_, s] : c_.servicios_extras)
        if (s.activo) par(sistema::nombre_articulo(ctx_, s.id_art), "+" + monto_corto(s.montos.total));
    }
    // The total is the account's stored one, not a sum of the rows above.
    par(tx(80), monto_corto(c_.total), 20, 1);
    // Other currencies: the first active type of each foreign currency.
    struct Otra {
      std::string moneda;
      Decimal tipo_cambio;
    };
    std::vector<Otra> otras;
    {
      // The rates are copied out under the lock and printed once it is released.
      auto tipos = ctx_.sistema.tipos_pago->bloquear();
      for (const auto& [_, tp] : *tipos) {
        // A zero rate is skipped because the total is divided by it below. Since the skip comes
        // before the currency is recorded, a later type of the same currency with a usable rate
        // can still supply it.
        if (!tp.activo || tp.moneda == t_.identidad.moneda || tp.tipo_cambio.es_cero()) continue;
        if (std::any_of(otras.begin(), otras.end(), [&](const Otra& o) { return o.moneda == tp.moneda; })) continue;
        otras.push_back({tp.moneda, tp.tipo_cambio});
      }
    }
    // The total is divided by the rate, so 200 at a rate of 20 prints 10 in the other currency.
    for (const auto& o : otras)
      par(fmt::format("{} {} (x{} {})", tx(80), o.moneda, numero_corto(o.tipo_cambio, 4), t_.identidad.moneda),
          monto_corto(c_.total.dividir(o.tipo_cambio)));
    doc_.espacio(0.6f);
  }

  void pagos() {
    // Leaving here also skips the pending amount at the end of the method, so an account without
    // payments prints no balance.
    if (c_.pagos.empty()) return;
    doc_.espacio(0.5f);
    // Both headings keep the weights 62, 16 and 22; without `monto_prop` the middle cell is left
    // empty so that the last column does not move.
    if (c_.monto_prop.es_cero())
      doc_.columnas(fila({celda(62, tx(49), 11, 0), celda(16, "", 11), celda(22, tx(11), 11, 2)}));
    else
      doc_.columnas(fila({celda(62, tx(49), 11, 0), celda(16, tx(79), 11, 2), celda(22, tx(192), 11, 2)}));
    doc_.linea_horizontal();
    const std::string& local = t_.identidad.moneda;
    const auto detalle = [&](std::uint32_t fila_texto, std::string monto, std::string moneda) {
      doc_.columnas(fila({celda(8, ""), celda(34, tx(fila_texto), 14, 0), celda(18, std::move(monto), 14, 2),
                          celda(40, std::move(moneda), 14, 0)}));
    };
    for (const auto& [_, pg] : c_.pagos) {
      if (pg.estado != modelo::EstadoPago::A) continue;
      std::string nombre = basedatos::cuentas::obt_nom_catalogo(ctx_, pg.tipo);
      if (!pg.refer.empty()) nombre += " (" + pg.refer + ")";
      // A payment without `prop` gives its name the room of the middle column: 4, 76 and 20
      // instead of 4, 58, 16 and 22.
      if (pg.prop.es_cero())
        doc_.columnas(fila({celda(4, ""), celda(76, std::move(nombre)), celda(20, monto_corto(pg.venta), 14, 2)}));
      else
        doc_.columnas(fila({celda(4, ""), celda(58, std::move(nombre)), celda(16, monto_corto(pg.prop), 14, 2),
                            celda(22, monto_corto(pg.venta), 14, 2)}));
      const bool fisico = pg.nat == modelo::ClasePago::F;
      // What was handed over is the payment plus the change given back: 100 + 10 + 40 gives 150.
      const auto recibido_total = suma3(pg.venta, pg.prop, pg.cambio);
      if (pg.moneda == local) {
        // In local currency only physical payments get detail rows, for the amount received and
        // the change.
        if (!fisico) continue;
        detalle(194, monto_corto(recibido_total), "");
        detalle(121, monto_corto(pg.cambio), "");
      } else {
        // A payment in another currency always shows its amount in that currency, without the
        // change: (190 + 10) at a rate of 20 prints 10. If it is physical, the amount received and
        // the change follow in local currency. A failed sum skips the division and is printed as
        // such.
        const auto bruto = pg.venta.sumar(pg.prop);
        detalle(194, monto_corto(bruto ? bruto->dividir(pg.tipo_cambio) : bruto), pg.moneda);
        if (!fisico) continue;
        detalle(195, monto_corto(recibido_total), local);
        detalle(121, monto_corto(pg.cambio), local);
      }
    }
    doc_.linea_horizontal();
    // The pending amount the closing counts: a difference within the last
    // payment's rounding prints as nothing pending.
    const auto d = basedatos::cuentas::pendiente_cuenta(c_);
    // Nothing prints at exactly zero, but a balance that could not be computed still gets its row,
    // under the label of a pending amount. A negative balance changes the label to 191 and prints
    // without its sign, so the label alone tells the two apart.
    if (!d || !d->es_cero()) {
      doc_.espacio(0.5f);
      par(tx(d && d->es_negativo() ? 191 : 107), d ? monto_corto(d->absoluto()) : monto_corto(d), 20, 1);
      doc_.espacio(0.5f);
    }
  }

  void impuestos_y_personal() {
    doc_.espacio(0.6f);
    if (!t_.config.ocultar_impuestos) {
      bool alguno = false;
      const auto linea = [&](const char* etq, const Decimal& monto) {
        p(fmt::format("{} ({}):  {}", etq, tx(161), monto_fijo(monto, 2)), 14, 0);
        alguno = true;
      };
      // A tax at zero gets no row, and the space below is added only if some row was printed.
      if (!c_.imp1.es_cero()) linea("I.V.A.", c_.imp1);
      if (!c_.imp2.es_cero()) linea(t_.pais == modelo::Pais::GTM ? "---" : "I.E.P.S.", c_.imp2);
      if (alguno) doc_.espacio(0.5f);
    }
    const std::int32_t abrio = c_.registro.usu;
    // True when whoever opened the account also entered every active line; one row then covers
    // both roles. The list cannot be empty here, since `partidas` ends the ticket when there are
    // no groups.
    const bool solo = std::all_of(t_.usuarios.begin(), t_.usuarios.end(), [&](std::int32_t u) { return u == abrio; });
    if (solo) {
      p(fmt::format("{}:  {}", tx(175), alias(abrio)), 14, 0);
    } else {
      p(fmt::format("{}:  {}", tx(173), alias(abrio)), 14, 0);
      std::string nombres;
      for (std::size_t i = 0; i < t_.usuarios.size(); ++i) nombres += (i ? ", " : "") + alias(t_.usuarios[i]);
      p(fmt::format("{}:  {}", tx(174), nombres), 14, 0);
    }
    // The closing user is left out only when the single row above already names them. If user 4
    // opened, entered and closed, one row prints; if user 7 closed, a second row names 7.
    if (c_.respon_cierre && (!solo || c_.respon_cierre->usu != abrio))
      p(fmt::format("{}:  {}", tx(176), alias(c_.respon_cierre->usu)), 14, 0);
    const std::string ahora = librerias::tiempo::ahora_fecha_hora(librerias::tiempo::ahora_zonada(*ctx_.reloj));
    // This is the user of the printing context, who may be neither the one who opened the account
    // nor the one who closed it. The count beside it already includes this copy, because the print
    // job raises it before copying the account.
    const auto usuario = static_cast<std::int32_t>(ctx_.usuario->copia());
    p(fmt::format("{} {}  •  {}  •  {}", tx(164), c_.num_impr, ahora, alias(usuario)), 14, 0);
    p(fmt::format("{} {}", tx(165), t_.identidad.moneda), 14, 0);
  }

  Resultado<void> pie() {
    const auto& cfg = t_.config;
    if (cfg.mostrar_codigo_barras_id_c) {
      doc_.espacio(0.6f);
      doc_.codigo_barras_cad(c_.id, 75);
    }
    // The label prints only together with an address, so an empty setting leaves no orphan heading
    // or gap.
    const auto direccion = [&](const std::string& dir, std::uint32_t fila_texto) {
      if (dir.empty()) return;
      doc_.espacio(0.6f);
      p(etiqueta(ctx_, fila_texto), 14, 1);
      p(dir, 14, 1);
    };
    direccion(cfg.dir_cntrb, 166);
    direccion(cfg.dir_suc, 167);
    doc_.espacio(0.6f);
    const modelo::BuscarTexto buscar = [this](std::uint32_t f) { return sistema::texto(ctx_, f); };
    // Without a block to print, the whole invoicing section is skipped. The closed state and the
    // account id are part of what decides its content.
    if (auto b = modelo::config::bloque_facturacion(cfg, c_.cerrado, c_.id, buscar)) {
      doc_.espacio(0.6f);
      // The QR code and its heading are optional; the text line and the address below print either
      // way. If the code cannot be made, the error ends the ticket before it is cut or sent.
      if (b->qr) {
        p(std::move(b->encabezado_qr), 12, 1);
        if (auto r = doc_.qr(*b->qr, 0.5); !r) return r;
      }
      p(std::move(b->linea), 12, 1);
      p(std::move(b->url), 14, 1);
    }
    if (!cfg.pie.empty()) {
      doc_.espacio(0.6f);
      p(cfg.pie, 14, 1);
    }
    // Unlike the title in `encabezado`, this legend depends on the country alone, so open accounts
    // carry it too.
    if (t_.pais == modelo::Pais::CRI) {
      doc_.espacio(0.6f);
      p("Autorizado mediante resolución", 14, 1);
      p("N. DGT-R-033-2019", 14, 1);
      p("20-06-2019 08:25", 14, 1);
    }
    return {};
  }

  TicketCuenta& t_;
  ImpresionEscpos& doc_;
  const basedatos::cuentas::Cuenta& c_;
  const sistema::Contexto& ctx_;
};

}  // namespace

// The ticket is taken by value and lives until the call returns, which keeps the references inside
// `Maquetador` valid throughout. Its work lists must arrive empty, since the grouping adds to
// whatever they hold.
Resultado<Entrega> imprimir_cuenta(TicketCuenta t) { return Maquetador(t).imprimir(); }

}  // namespace paneles::ventas::cuenta::impresion
