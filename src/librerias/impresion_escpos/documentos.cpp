/*
 * Supplies the pieces that printed documents are assembled from, along with a few complete
 * documents. A report begins with the header, which yields a document; the caller adds its body
 * and hands it by value to the footer, which cuts and sends it. Amount texts are rounded, cleared
 * of a negative zero and then formatted, with a fixed text standing in for a value that could not
 * be computed. Background printing receives its own copies of the data, and the printer search
 * publishes its results through a shared, locked list.
 */
#include "librerias/impresion_escpos/documentos.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

#include "basedatos/archivos.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "librerias/formateos.hpp"
#include "librerias/impresion_escpos/transporte.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/config.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "sistema/hilos.hpp"
#include "plataforma/red.hpp"
#include "plataforma/red_local.hpp"
#include "sistema/contexto.hpp"
#include "sistema/nombres.hpp"
#include "sistema/textos.hpp"

namespace librerias::impresion_escpos {

namespace {

/// The folder of the ticket logos, as stored.
constexpr std::string_view CARPETA_LOGOS = "data\\p\\tick\\";

/// A zero without a stored minus sign, so no "-0" is ever printed.
Decimal sin_signo_en_cero(Decimal d) { return d.es_cero() ? Decimal() : d; }

void rojo(const sistema::Contexto& ctx, std::string texto, std::optional<float> vida) {
  mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(texto), vida, *ctx.reloj);
}

// Gives the caller a string of its own, which can be extended or moved into a paragraph.
std::string texto_de(const sistema::Contexto& ctx, std::uint32_t fila) {
  return std::string(sistema::texto(ctx, fila));
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

std::string numero_corto(const Decimal& d, std::uint32_t decimales) {
  // The zero check has to follow the rounding, because rounding can create the negative zero:
  // -0.004 with 2 decimals becomes -0.00 and prints as "0".
  return formateos::monto_con_miles(sin_signo_en_cero(d.redondear(decimales).normalizado()));
}

std::string monto_corto(const Decimal& d) { return numero_corto(d, 2); }

std::string monto_corto(const Resultado<Decimal>& d) { return d ? monto_corto(*d) : std::string(INCALCULABLE); }

std::string monto_fijo(const Decimal& d, std::uint32_t decimales) {
  // Clearing the sign replaces a zero with a default one, so the scale is set afterwards: -0.004
  // with 2 decimals still ends as "0.00". Setting the scale can fail, and then the placeholder is
  // printed.
  auto r = sin_signo_en_cero(d.redondear(decimales)).con_escala(decimales);
  if (!r) return std::string(INCALCULABLE);
  return formateos::monto_con_miles(*r);
}

std::string monto_fijo(const Resultado<Decimal>& d, std::uint32_t decimales) {
  return d ? monto_fijo(*d, decimales) : std::string(INCALCULABLE);
}

std::string etiqueta(const sistema::Contexto& ctx, std::uint32_t fila) { return texto_de(ctx, fila) + ":"; }

Celda celda(std::uint32_t w, std::string txt, std::uint32_t tam, std::uint8_t al, std::uint8_t est) {
  return Celda{w, std::move(txt), tam, al, est};
}

// Takes the cells by value and moves each into the row, so their order in the list is the order of
// the columns.
FilaColumnas fila(std::vector<Celda> celdas) {
  FilaColumnas f;
  for (auto& c : celdas) f.agregar(std::move(c));
  return f;
}

// ---------------------------------------------------------------------------
// The ticket logo
// ---------------------------------------------------------------------------

bool nombre_logo_valido(std::string_view logo) {
  // These two names contain none of the characters rejected below, yet they refer to folders, so
  // they need a test of their own.
  if (logo == "." || logo == "..") return false;
  // The explicit length 4 keeps the NUL in the set; built from the literal alone, the view would
  // end before it and a name containing NUL would pass.
  return logo.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

Resultado<void> imprimir_logo(const sistema::Contexto& ctx, ImpresionEscpos& doc, std::string_view logo,
                              double factor) {
  // The folder is created before the name is checked, so a folder failure is returned even when
  // the name would have been refused.
  auto carpeta = basedatos::archivos::crear_carpeta(ctx.carpeta, CARPETA_LOGOS);
  if (!carpeta) return falla(std::move(carpeta.error()));
  if (!nombre_logo_valido(logo)) {
    std::string visible;
    // NUL is spelled out as \0 because the %s below would otherwise cut the message at the first
    // one.
    for (char c : logo) visible += c == '\0' ? std::string("\\0") : std::string(1, c);
    std::fprintf(stderr, "Logo de ticket no permitido, no se imprime: \"%s\"\n", visible.c_str());
    // Reporting success lets the caller carry on with the rest of the ticket without a logo.
    return {};
  }
  return doc.imagen(*carpeta / std::string(logo), factor);
}

// ---------------------------------------------------------------------------
// Print threads
// ---------------------------------------------------------------------------

bool lanzar_hilo(const sistema::Contexto& ctx, std::function<void(const sistema::Contexto&)> cuerpo) {
  return sistema::lanzar_trabajo(ctx, std::move(cuerpo));
}

void avisar_falla_almacen(const sistema::Contexto& ctx, const std::string& texto) {
  std::fprintf(stderr, "%s\n", texto.c_str());
  rojo(ctx, texto, mensajes::kVidaCorta);
}

// ---------------------------------------------------------------------------
// Reports, cash movements and the drawer
// ---------------------------------------------------------------------------

std::optional<ImpresionEscpos> encabezado_reporte(const sistema::Contexto& ctx) {
  auto doc = nueva_impresion_predet(ctx, true);
  if (!doc) return std::nullopt;
  // Read before the identity is locked, which keeps this lookup out of the locked block.
  const std::string sucursal = texto_de(ctx, 103);
  {
    auto identidad = ctx.sistema.identidad->bloquear();
    doc->parrafo({identidad->nom_comer_cntrb, 14, 1, 1});
    doc->parrafo({identidad->razon_cntrb, 14, 1, 0});
    // The country is locked while the identity is already held, so other code needing both must
    // take them in this same order. This second lock ends with the statement; the country selects
    // the label printed before the fiscal id.
    const modelo::Pais pais = ctx.pandora->bloquear()->pais;
    doc->parrafo({fmt::format("{}: {}", modelo::etiqueta_fiscal(pais), identidad->rfc_cntrb), 14, 1, 0});
    doc->parrafo({fmt::format("{}: {}", sucursal, identidad->nom_ex_suc), 14, 1, 0});
    doc->espacio(1.0f);
  }
  return doc;
}

// Takes the document by value because this ends it: after the footer it is cut and sent, and the
// caller adds nothing more. The returned result is that of the send.
Resultado<void> pie_reporte(const sistema::Contexto& ctx, ImpresionEscpos doc, bool mostrar) {
  doc.espacio(0.5f);
  doc.linea_horizontal();
  // The stamp is the moment the footer is composed, read from the context's clock, and not the
  // time of the data reported above it.
  const std::string ahora = tiempo::ahora_fecha_hora(tiempo::ahora_zonada(*ctx.reloj));
  doc.parrafo({fmt::format("{}:  {}", texto_de(ctx, 207), ahora), 14, 2, 0});
  const std::uint32_t usuario = ctx.usuario->copia();
  doc.parrafo({fmt::format("{}  {}", texto_de(ctx, 186), sistema::nombre_usuario(ctx, usuario)), 14, 2, 0});
  doc.linea_horizontal();
  doc.parrafo({texto_de(ctx, 208), 14, 1, 0});
  return doc.cortar_y_enviar(ctx, mostrar);
}

void ticket_movimiento(const sistema::Contexto& ctx, const basedatos::cortes::Corte& corte,
                       const basedatos::cortes::MovimientoFisico& mov) {
  auto doc = nueva_impresion_predet(ctx, true);
  if (!doc) return;
  // Each row is a 35 to 65 split of label and value; only the value's size and style vary, so the
  // emphasised rows keep their labels at the default size.
  const auto fila2 = [&](std::string etq, std::string valor, std::uint32_t tam = 14, std::uint8_t est = 0) {
    doc->columnas(fila({celda(35, std::move(etq)), celda(65, std::move(valor), tam, 0, est)}));
  };
  const bool salida = mov.tipo == modelo::TipoMovimiento::S;
  doc->parrafo({texto_de(ctx, salida ? 183 : 182), 22, 1, 1});
  doc->linea_horizontal();
  // This block describes the cut, with the terminal and user of its own record. The block after
  // the next rule uses the movement's record, whose user and time can differ.
  fila2(etiqueta(ctx, 184), corte.id);
  fila2(etiqueta(ctx, 185), sistema::nombre_terminal(ctx, corte.trm));
  fila2(etiqueta(ctx, 173), basedatos::texto_registro(corte.registro));
  // The empty label keeps the name in the value column, directly under the cut's registration
  // text.
  fila2("", sistema::nombre_usuario(ctx, static_cast<std::uint32_t>(corte.registro.usu)));
  doc->linea_horizontal();
  fila2(etiqueta(ctx, 105), mov.id);
  fila2(etiqueta(ctx, 15), tiempo::fecha_corta(mov.registro.fecha));
  fila2(etiqueta(ctx, 16), tiempo::hora_hm(mov.registro.hora));
  fila2(etiqueta(ctx, 89), sistema::nombre_usuario(ctx, static_cast<std::uint32_t>(mov.registro.usu)));
  doc->espacio(0.5f);
  fila2(etiqueta(ctx, 11), formateos::monto_o_guiones(mov.monto, 2), 18, 1);
  fila2(etiqueta(ctx, 88), mov.concepto, 18, 1);
  // Leaves blank paper above the line of 30 underscores, so there is room to write by hand.
  doc->espacio(4.0f);
  doc->parrafo({std::string(30, '_'), 14, 1, 0});
  doc->parrafo({texto_de(ctx, 187), 14, 1, 0});
  doc->linea_horizontal();
  (void)std::move(*doc).cortar_y_enviar(ctx, true);
}

void imprimir_movimiento_fisico(const sistema::Contexto& ctx, basedatos::cortes::Corte corte,
                                basedatos::cortes::MovimientoFisico movimiento) {
  // Both records are moved into the job because it may still be running after the caller has
  // returned; capturing references would leave them dangling. The body uses the context handed to
  // the job, not the caller's.
  lanzar_hilo(ctx, [corte = std::move(corte), movimiento = std::move(movimiento)](const sistema::Contexto& c) {
    ticket_movimiento(c, corte, movimiento);
  });
}

void abrir_cajon_predet(const sistema::Contexto& ctx) {
  // False asks for no notice when there is no default printer, unlike the printed documents here,
  // which pass true. Without a printer nothing happens.
  auto doc = nueva_impresion_predet(ctx, false);
  if (doc) (void)std::move(*doc).abrir_cajon(ctx, false);
}

void lanzar_abrir_cajon(const sistema::Contexto& ctx) { lanzar_hilo(ctx, &abrir_cajon_predet); }

// ---------------------------------------------------------------------------
// Test page and printer search
// ---------------------------------------------------------------------------

void imprimir_prueba(const sistema::Contexto& ctx) {
  auto doc = encabezado_reporte(ctx);
  if (!doc) return;
  doc->linea_horizontal();
  doc->parrafo({"Prueba de impresión", 22, 1, 1});
  doc->linea_horizontal();
  doc->parrafo({"Impresora: " + doc->direccion, 18, 1, 0});
  doc->parrafo({fmt::format("Ancho: {} puntos", doc->ancho_puntos), 18, 1, 0});
  doc->linea_horizontal();
  const std::pair<std::uint8_t, const char*> muestras[] = {
      {0, "Texto regular."}, {1, "Texto bold."}, {2, "Texto italic."}};
  // Every style is repeated in alignments 0, 1 and 2 in three cells of equal weight, so the three
  // rows show all nine combinations.
  for (const auto& [est, txt] : muestras)
    doc->columnas(fila({celda(1, txt, 16, 0, est), celda(1, txt, 16, 1, est), celda(1, txt, 16, 2, est)}));
  doc->linea_horizontal();
  // The configuration is locked for this statement only, so drawing the logo does not hold it.
  // Without a configured logo the page goes on to the QR code.
  const auto logo = modelo::config::logo_ticket(ctx.sistema.configuracion->bloquear()->config_ticket);
  if (logo) {
    // Leaving here drops the half-built page before its send, so a picture failure shows as a
    // toast and not as a partial print.
    if (auto r = imprimir_logo(ctx, *doc, *logo, 1.0); !r) return rojo(ctx, std::move(r.error()), std::nullopt);
    doc->linea_horizontal();
  }
  // The same 13 letters feed the QR code and the barcode, so scanning either one should give the
  // same text.
  const std::string zetas(13, 'Z');
  if (auto r = doc->qr(zetas, 0.6); !r) return rojo(ctx, std::move(r.error()), std::nullopt);
  doc->linea_horizontal();
  doc->espacio(0.4f);
  doc->codigo_barras(zetas, 100);
  doc->espacio(0.4f);
  doc->linea_horizontal();
  (void)std::move(*doc).cortar_y_enviar(ctx, true);
}

// Hosts and queues have no separate display name here, so name and address hold the same text. For
// the MAC method that is the hardware address, and hosts without one are left out because there
// would be nothing to print to.
std::vector<ImpresoraEncontrada> candidatos(const sistema::Contexto& ctx, modelo::MetodoCom metodo) {
  std::vector<ImpresoraEncontrada> r;
  switch (metodo) {
    case modelo::MetodoCom::RsTcpIp:
      for (auto& h : red::escanear_red_local(red::entorno_de(ctx)))
        if (h.mac) r.push_back({*h.mac, *h.mac});
      break;
    case modelo::MetodoCom::TcpIpv4:
      for (auto& h : red::escanear_red_local(red::entorno_de(ctx)))
        r.push_back({h.ip, h.ip});
      break;
    case modelo::MetodoCom::WinSis:
      // A spooler failure goes to standard error and returns an empty list, which the caller
      // cannot tell apart from a system with no queues.
      if (auto colas = impresoras_del_sistema()) {
        for (auto& n : *colas) r.push_back({n, n});
      } else {
        std::fprintf(stderr, "%s\n", colas.error().c_str());
      }
      break;
    default:
      break;
  }
  return r;
}

void buscar_impresoras_red(const sistema::Contexto& ctx, const ListaImpresoras& lista, modelo::MetodoCom metodo) {
  // Emptied first because the scan takes time: until it finishes, readers see an empty list and
  // not the results of an earlier search, possibly made for another method.
  lista->bloquear()->clear();
  auto nuevos = candidatos(ctx, metodo);
  *lista->bloquear() = std::move(nuevos);
}

}  // namespace librerias::impresion_escpos
