/*
 * Builds the printed report of one cash cut row by row, hands it to the report footer to be
 * finished, and then writes a log entry. The launcher moves its copy of the cut into a job on
 * another thread, and that job calls the builder. The heading and cash block come first for both
 * kinds of report; after them the payment types follow either as one summary row each or as a list
 * of payments. Summary figures come from the cut's own copy, while the detailed ones are added up
 * from the accounts at printing time. The cell widths of each row add up to 100.
 */
#include "paneles/funciones/cortes/impresion.hpp"

#include <fmt/format.h>

#include <vector>

#include "basedatos/cuentas.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "basedatos/partidas_operaciones.hpp"
#include "librerias/impresion_escpos/documentos.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/contexto.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::cortes::impresion {

namespace {

using librerias::Decimal;
using librerias::impresion_escpos::celda;
using librerias::impresion_escpos::etiqueta;
using librerias::impresion_escpos::fila;
using librerias::impresion_escpos::ImpresionEscpos;
using librerias::impresion_escpos::monto_fijo;

/// A running sum that stays failed once an addition overflows.
struct Suma {
  // Starts as a good zero, so a sum without additions is a valid 0; after a failure `mas` does
  // nothing and the first error is kept.
  Resultado<Decimal> valor = Decimal();
  void mas(const Decimal& d) {
    if (valor) valor = valor->sumar(d);
  }
};

std::string monto(const Resultado<Decimal>& d) { return monto_fijo(d, 2); }
// Only a successful zero is left blank; a failed sum still goes through `monto`, so it is not
// mistaken for "no tips".
std::string monto_o_vacio(const Resultado<Decimal>& d) { return d && d->es_cero() ? std::string() : monto(d); }

// A copy of a payment with its account's id, so that rows can be printed after the account locks
// are released.
struct PagoListado {
  std::string id_c;
  basedatos::cuentas::Pago pago;
};

}  // namespace

void imprimir_corte(const ::sistema::Contexto& ctx, const basedatos::cortes::Corte& corte, bool detalle) {
  auto doc = librerias::impresion_escpos::encabezado_reporte(ctx);
  if (!doc) return;
  const auto tx = [&](std::uint32_t f) { return std::string(::sistema::texto(ctx, f)); };
  const auto usuario = [&](std::int32_t u) { return ::sistema::nombre_usuario(ctx, static_cast<std::uint32_t>(u)); };
  const auto par = [&](std::string a, std::string b, std::uint8_t est = 0) {
    doc->columnas(fila({celda(35, std::move(a)), celda(65, std::move(b), 14, 0, est)}));
  };
  doc->linea_horizontal();
  doc->parrafo({tx(196), 22, 1, 1});
  doc->parrafo({tx(corte.es_abierto ? 197 : 198), 22, 1, 1});
  doc->linea_horizontal();
  par("ID", corte.id, 1);
  par(etiqueta(ctx, 199), librerias::tiempo::fecha_corta(corte.dob));
  par(etiqueta(ctx, 200), ::sistema::nombre_terminal(ctx, corte.trm));
  par(etiqueta(ctx, 201), basedatos::texto_registro(corte.registro));
  par("", usuario(corte.registro.usu));
  // The closing stamp is optional and is tested on its own, apart from `es_abierto`, which only
  // picks the title above.
  if (corte.respon_cierre) {
    par(etiqueta(ctx, 202), basedatos::texto_registro(*corte.respon_cierre));
    par("", usuario(corte.respon_cierre->usu));
  }
  doc->linea_horizontal();
  doc->espacio(0.5f);
  doc->parrafo({tx(71), 16, 0, 1});
  doc->espacio(0.5f);
  const auto efectivo = [&](std::string concepto, std::string hora, std::string importe, std::uint8_t est = 0) {
    doc->columnas(fila({celda(60, std::move(concepto)), celda(15, std::move(hora), 14, 2),
                        celda(25, std::move(importe), 14, 2, est)}));
  };
  doc->columnas(fila({celda(60, tx(88), 11), celda(15, tx(16), 11, 2), celda(25, tx(11), 11, 2)}));
  doc->linea_horizontal();
  efectivo(tx(72), "", monto(corte.saldo_fs_ini));
  doc->linea_horizontal();
  if (!corte.ventas_fs.es_cero()) efectivo(tx(73), "", monto(corte.ventas_fs));
  // Refunds print as negative whichever sign is stored: 50 and -50 both give -50.00.
  if (!corte.dev_fs.es_cero()) efectivo(tx(74), "", monto(corte.dev_fs.absoluto().negado()));
  for (const auto& m : corte.movimientos_fs) {
    // Inactive movements stay in the cut's list but are left out of the report.
    if (!m.activo) continue;
    // Type S is forced negative, as with refunds; any other type prints with the sign it is stored
    // with.
    const Decimal importe = m.tipo == modelo::TipoMovimiento::S ? m.monto.absoluto().negado() : m.monto;
    efectivo(m.concepto, librerias::tiempo::hora_hm(m.registro.hora), monto(importe));
    doc->columnas(fila({celda(3, ""), celda(57, usuario(m.registro.usu)), celda(15, ""), celda(25, "")}));
  }
  // The difference prints with its sign reversed: a stored -20 appears as 20.00 under text 204, a
  // stored 20 as -20.00 under text 203. Zero prints no row.
  if (!corte.direfencia_fs.es_cero())
    efectivo(tx(corte.direfencia_fs.es_negativo() ? 204 : 203), "", monto(corte.direfencia_fs.negado()));
  doc->linea_horizontal();
  efectivo(tx(77), "", monto(corte.saldo_fs_fin), 1);
  doc->espacio(1.0f);

  if (!detalle) {
    doc->parrafo({tx(78), 16, 0, 1});
    doc->espacio(0.5f);
    const auto cuatro = [&](std::string a, std::string b, std::string c, std::string d, std::uint32_t tam,
                            std::uint8_t est) {
      doc->columnas(fila({celda(49, std::move(a), tam, 0, est), celda(15, std::move(b), tam, 2, est),
                          celda(18, std::move(c), tam, 2, est), celda(18, std::move(d), tam, 2, est)}));
    };
    cuatro(tx(90), tx(81), tx(205), tx(108), 11, 0);
    doc->linea_horizontal();
    std::uint64_t trans = 0;
    Suma prop, venta;
    for (const auto& tp : corte.tipos_pago) {
      const auto entrada = tp.venta.sumar(tp.prop);
      // A type is skipped only with no transactions and a sum that is a good zero; with 0
      // transactions but sales of 5, or with a sum that failed, the row stays.
      if (tp.num_trans == 0 && entrada && entrada->es_cero()) continue;
      cuatro(basedatos::cuentas::obt_nom_catalogo(ctx, tp.id_tp), std::to_string(tp.num_trans),
             monto_o_vacio(tp.prop), monto(tp.venta), 14, 0);
      // The second line shows sales and tips together, only when there are tips: sales of 100.00
      // and tips of 15.00 give 115.00.
      if (!tp.prop.es_cero())
        doc->columnas(fila({celda(5, ""), celda(59, fmt::format("{} {}", etiqueta(ctx, 91), monto(entrada))),
                            celda(18, ""), celda(18, "")}));
      trans += tp.num_trans;
      prop.mas(tp.prop);
      venta.mas(tp.venta);
    }
    doc->linea_horizontal();
    cuatro(tx(80), std::to_string(trans), monto_o_vacio(prop.valor), monto(venta.valor), 14, 1);
  } else {
    const auto cabeza = [&](std::string a, std::string b, std::string c, std::string d, std::uint32_t tam,
                            std::uint8_t est) {
      doc->columnas(fila({celda(30, std::move(a), tam, 0, est), celda(37, std::move(b), tam, 0, est),
                          celda(15, std::move(c), tam, 2, est), celda(18, std::move(d), tam, 2, est)}));
    };
    std::uint64_t total_n = 0;
    Suma total_prop, total_venta;
    for (const auto& tp : corte.tipos_pago) {
      doc->parrafo({basedatos::cuentas::obt_nom_catalogo(ctx, tp.id_tp), 16, 0, 1});
      doc->espacio(0.2f);
      cabeza(tx(104), tx(89), tx(205), tx(108), 11, 0);
      doc->linea_horizontal();
      std::vector<PagoListado> pagos;
      {
        // The accounts' map is locked first and then each account in turn. Matching payments are
        // copied out, and both locks end with this block, before the names are looked up and the
        // rows built.
        auto cuentas = ctx.sistema.cuentas->bloquear();
        for (const auto& [id, parte] : *cuentas) {
          auto c = parte->bloquear();
          for (const auto& [_, pg] : c->pagos)
            if (pg.corte == corte.id && pg.tipo == tp.id_tp && pg.estado == modelo::EstadoPago::A)
              pagos.push_back({c->id, pg});
        }
      }
      Suma prop, venta;
      for (const auto& [id_c, pg] : pagos) {
        prop.mas(pg.prop);
        venta.mas(pg.venta);
        const std::string alias = ::sistema::nombre_usuario_corto(ctx, static_cast<std::uint32_t>(pg.registro.usu));
        // Without a tip the user's cell takes over the tip column, 37 + 15 = 52, so the sales
        // column keeps its place.
        if (!pg.prop.es_cero())
          cabeza(id_c, alias, monto(pg.prop), monto(pg.venta), 14, 0);
        else
          doc->columnas(fila({celda(30, id_c), celda(52, alias), celda(18, monto(pg.venta), 14, 2)}));
        if (!pg.refer.empty()) doc->columnas(fila({celda(35, ""), celda(65, pg.refer)}));
      }
      doc->linea_horizontal();
      cabeza(tx(80), std::to_string(pagos.size()), monto_o_vacio(prop.valor), monto(venta.valor), 14, 1);
      doc->espacio(1.5f);
      total_n += pagos.size();
      // A failed subtotal makes the grand total fail too; skipping it would print a total that
      // silently lacks this payment type.
      if (prop.valor) total_prop.mas(*prop.valor);
      else total_prop.valor = prop.valor;
      if (venta.valor) total_venta.mas(*venta.valor);
      else total_venta.valor = venta.valor;
    }
    cabeza(tx(206), std::to_string(total_n), monto_o_vacio(total_prop.valor), monto(total_venta.valor), 14, 1);
  }
  doc->espacio(1.5f);
  (void)librerias::impresion_escpos::pie_reporte(ctx, std::move(*doc), true);
  const std::string detalle_log = fmt::format("{}, {}", corte.id, tx(detalle ? 83 : 82));
  if (auto r = ::sistema::registrar_log(ctx, modelo::EventoLog::Corte, detalle_log); !r)
    librerias::impresion_escpos::avisar_falla_almacen(ctx, r.error());
}

// The cut is taken by value and moved into the job, so the report does not depend on the caller's
// copy staying alive or unchanged.
void lanzar_imprimir_corte(const ::sistema::Contexto& ctx, basedatos::cortes::Corte corte, bool detalle) {
  librerias::impresion_escpos::lanzar_hilo(
      ctx, [corte = std::move(corte), detalle](const ::sistema::Contexto& c) { imprimir_corte(c, corte, detalle); });
}

}  // namespace paneles::funciones::cortes::impresion
