/*
 * Builds a complete demo installation in memory and writes it to a folder: catalogue tables,
 * pictures, device identity and, for the server role, the server's own records. catalogo() starts
 * from the shared demo_config tables and overrides or adds entries that refer to each other by id,
 * so a change to one table usually needs a matching change in another. escribir_demo() picks what
 * to write by role and stops at the first failure, handing the error back through Resultado.
 * escribir_dia_cerrado() runs afterwards on a server folder: it starts the application headless
 * with its clock set back to the business date, then opens, pays and closes accounts and their cut
 * through the program's own functions. produccion() stands apart and only returns its data.
 */
#include "datos_demo/demo.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/arranque.hpp"
#include "basedatos/cortes_logica.hpp"
#include "basedatos/cuentas_abiertas.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "basedatos/pagos_cierre.hpp"
#include "interface/aplicacion.hpp"
#include "librerias/reloj.hpp"
#include "librerias/sgr.hpp"
#include "librerias/tiempo.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos_nube.hpp"
#include "modelo/integraciones.hpp"
#include "modelo/vars.hpp"
#include "paneles/funciones/cortes/cortes.hpp"
#include "sistema/ids.hpp"

namespace datos_demo {

namespace {

using librerias::Decimal;
using modelo::Dispositivo;
using librerias::tiempo::Hora;
namespace menus = modelo::menus;
namespace recetas = modelo::recetas;

// A text that does not parse gives a default Decimal and no error, so a mistyped price or rate in
// the tables below goes by without notice. The callers pass literals, or text made by fmt in
// catalogo_grande, with a point as the decimal mark.
Decimal dec(std::string_view texto) {
  auto d = Decimal::desde_texto(texto);
  return d ? *d : Decimal();
}

// Ids of the catalogue, kept together so the tables agree with each other.
enum : std::int32_t {
  // Numbers repeat between groups because each group keys a different table: CAT_BEBIDAS,
  // MED_PIEZA, IMPR_COCINA and VID_LINEA are all 1 and never meet in one map. Within a group they
  // must be unique. The enum is unscoped with an int32 base, so the names pass directly as map
  // keys and function arguments.
  CAT_BEBIDAS = 1,
  CAT_COMIDA = 2,
  CAT_POSTRES = 3,
  CAT_MODIFICADORES = 4,
  MED_PIEZA = 1,
  MED_LITRO = 2,
  MED_GRAMO = 3,
  IMPR_COCINA = 1,   // printer category: hot kitchen
  IMPR_BARRA = 2,    // printer category: bar
  VID_LINEA = 1,     // display category: the line
  VIDEO_COCINA = 1,  // the kitchen display
  MODO_COMEDOR = 1,
  MODO_LLEVAR = 2,
  MODO_DOMICILIO = 3,
  AMB_LOCAL = 1,
  AMB_FUERA = 2,
  // Articles
  ART_TACOS = 10,
  // Articles share one table whatever their kind, so dishes, drinks, modifiers and charges need
  // distinct numbers here. Stay below 1000: catalogo_grande numbers its generated articles from
  // there upwards.
  ART_HAMBURGUESA = 11,
  ART_QUESADILLA = 12,
  ART_SOPA = 13,
  ART_REFRESCO = 20,
  ART_CERVEZA = 21,
  ART_CAFE = 22,
  ART_AGUA = 23,
  ART_FLAN = 30,
  ART_PASTEL = 31,
  ART_TORTILLA_MAIZ = 40,
  ART_TORTILLA_HARINA = 41,
  ART_SALSA_VERDE = 42,
  ART_SALSA_ROJA = 43,
  ART_PAPAS = 44,
  ART_AROS = 45,
  ART_PAPAS_CHICAS = 46,
  ART_PAPAS_GRANDES = 47,
  ART_QUESO_EXTRA = 48,
  ART_CEBOLLA = 49,
  ART_PAN = 50,
  ART_CARNE = 51,
  ART_SERVICIO = 90,
  ART_ENVIO = 91,
};

// Tax rates are fractions, so "0.16" is 16 %, unlike the discounts further down, where 10 means 10
// %. The comandas name printer and display categories, not devices; direccion_ordenes turns a
// category into a device. An empty list, as for the service and delivery charges, leaves the
// article with no category to route. No price is set here, since prices belong to the menu tiles.
menus::Articulo articulo(std::int32_t id, std::string nom, std::int32_t cat, std::int32_t med,
                         std::vector<Dispositivo> comandas, std::string_view iva = "0.16",
                         std::string_view ieps = "0") {
  menus::Articulo a;
  a.id_art = id;
  a.nom_art = std::move(nom);
  a.cat_art = cat;
  // The code is padded to four digits and the SKU is not: article 10 becomes "A0010" and "SKU-10".
  a.cod_art = fmt::format("A{:04}", id);
  a.sku_art = fmt::format("SKU-{}", id);
  // Modifiers have no family of their own and fall into the last case with the food, so a tortilla
  // or a sauce is filed under "Alimentos".
  a.familia_art = cat == CAT_BEBIDAS ? "Bebidas" : cat == CAT_POSTRES ? "Postres" : "Alimentos";
  // Copied from the article and not from the parameter, which was moved from a few lines above and
  // no longer holds the name.
  a.descrip_art = a.nom_art;
  a.med_min_art = med;
  a.p_i_v_art = dec(iva);
  a.fprop_i_v_art = dec("1");
  a.p_i2_v_art = dec(ieps);
  a.fprop_i2_v_art = dec("1");
  a.cat_comandas = std::move(comandas);
  a.perm_modif_prec_art = false;
  return a;
}

// A tile ties an article id to the price it sells at in that place of the menu. The same article
// can therefore appear in several menus or categories, as the coffee does twice in the main menu,
// and each tile carries its own price to keep in step.
menus::Elemento azulejo(std::int32_t id, std::string_view pu, std::string fondo = "#FFFFFF",
                        std::string texto = "#000000") {
  return menus::Elemento(menus::ArticuloElemento{id, dec(pu), std::move(fondo), std::move(texto)});
}

// Categories and article tiles are both Elemento, which is what lets a category hold further
// categories to any depth. The text colour is fixed to white, so the background passed in has to
// be dark enough to read on.
menus::Elemento categoria(std::string id, std::string nom, std::vector<menus::Elemento> elementos,
                          std::string fondo = "#2E7D32") {
  return menus::Elemento(menus::Categoria{std::move(id), std::move(nom), std::move(fondo), "#FFFFFF",
                                          std::move(elementos)});
}

recetas::CantPu cant_pu(std::string_view cant, std::string_view pu) { return {dec(cant), dec(pu)}; }

/// An option offered alike in both ambits.
recetas::PropOpcion opcion(bool predeterminada, std::string_view pu) {
  // Both ambits must be filled in by hand because the option keeps a separate quantity and price
  // for each. To price an option differently outside the premises, insert two different values
  // here instead of sharing pu.
  recetas::PropOpcion o;
  o.predeterminado = predeterminada;
  o.ambitos.insertar(AMB_LOCAL, cant_pu("1", pu));
  o.ambitos.insertar(AMB_FUERA, cant_pu("1", pu));
  return o;
}

recetas::PropSubArticulo componente(bool forzoso, std::string_view cant) {
  // The quantity carries no unit of its own; it is to be read in the article's measure. For
  // ART_CARNE, registered with MED_GRAMO, "150" is 150 grams, while for ART_PAN, registered with
  // MED_PIEZA, "1" is one piece.
  recetas::PropSubArticulo s;
  s.forzoso = forzoso;
  s.ambitos.insertar(AMB_LOCAL, dec(cant));
  s.ambitos.insertar(AMB_FUERA, dec(cant));
  return s;
}

recetas::GrupoOpciones grupo_opciones(std::string titulo, std::uint32_t minimo, std::uint32_t maximo,
                                      std::initializer_list<std::pair<std::int32_t, recetas::PropOpcion>> opciones) {
  recetas::GrupoOpciones g;
  g.activo = true;
  // The internal title takes a copy and the public one then takes the string itself. Swapping the
  // two lines would leave the internal title with a moved-from string.
  g.titulo_interno = titulo;
  g.titulo_publico = std::move(titulo);
  g.minimo = minimo;
  g.maximo = maximo;
  g.no_repetir = true;
  g.titulo_nota = true;
  // Derived from the minimum: a group that may be left unanswered gets the flag. "Salsas" with 0
  // to 2 choices has it set, "Tortilla" with exactly 1 does not.
  g.nota_ninguno = minimo == 0;
  for (const auto& [id, o] : opciones) g.subarticulos.insertar(id, o);
  return g;
}

recetas::GrupoNotas grupo_notas(std::string titulo, std::initializer_list<std::pair<std::int32_t, std::string>> notas) {
  recetas::GrupoNotas g;
  g.activo = true;
  g.titulo_interno = titulo;
  g.titulo_publico = std::move(titulo);
  // Both limits stay at zero for note groups, whereas grupo_opciones takes them from its caller.
  g.minimo = 0;
  g.maximo = 0;
  for (const auto& [id, texto] : notas) {
    recetas::PropNota n;
    n.nombre = texto;
    n.ambitos.insertar(AMB_LOCAL, true);
    // Notes with an odd id are enabled in both ambits, those with an even id on the premises
    // alone. Of the taco notes, 1 and 3 are available outside and 2, "Bien dorados", is not, so
    // the demo data has both cases. Renumbering a note can change where it appears.
    n.ambitos.insertar(AMB_FUERA, id % 2 == 1);
    g.notas.insertar(id, std::move(n));
  }
  return g;
}

// The caller inserts the result under the same number it passes as id, and the two must agree. The
// exchange rate is the value of one unit in pesos: with "17.50" for dollars, 5 dollars cover
// 87.50, the sum escribir_dia_cerrado pays with type 3.
modelo::catalogo::TipoPago tipo_pago(std::int32_t id, std::string nom, modelo::ClasePago clase, std::string moneda,
                                     std::string_view cambio, std::string fondo, bool referencia,
                                     std::string formapago) {
  modelo::catalogo::TipoPago t;
  t.id = id;
  t.activo = true;
  t.nom = std::move(nom);
  t.tipo = clase;
  t.moneda = std::move(moneda);
  t.tipo_cambio = dec(cambio);
  t.col_fnd = std::move(fondo);
  t.col_txt = "#FFFFFF";
  t.formapago_sat = std::move(formapago);
  t.ver_btn = true;
  t.req_referencia = referencia;
  return t;
}

/// Writes one table and records its entry in the index.
template <class T>
Resultado<void> tabla(const std::filesystem::path& carpeta, modelo::archivos::IndiceCatalogo& indice,
                      modelo::archivos::TipoArchivoNube tipo, const T& valor) {
  // The file name is the enumerator's own name, so the file written and the index entry cannot
  // drift apart.
  const std::string nombre(modelo::nombre_variante(tipo));
  // The table is written first and enters the index after that succeeds. On failure the error is
  // prefixed with the table's name, and the index keeps no entry for a file that was not written.
  if (auto w = basedatos::escribir(carpeta, modelo::archivos::CARPETA_CATALOGO, nombre, valor, true); !w)
    return falla(fmt::format("{}: {}", nombre, w.error()));
  indice.insertar(tipo, modelo::archivos::IndiceArchivoNube{tipo, std::string(VERSION_TABLAS),
                                                            std::string(modelo::pandora::VERSION_PROGRAMA), nombre});
  return {};
}

}  // namespace

// The match is exact and case-sensitive. An unknown word returns an error that lists the accepted
// ones, with no default role to fall back on.
Resultado<Rol> leer_rol(std::string_view texto) {
  if (texto == "servidor") return Rol::servidor;
  if (texto == "terminal") return Rol::terminal;
  if (texto == "kds") return Rol::kds;
  return falla(fmt::format("Rol desconocido \"{}\": servidor, terminal o kds", texto));
}

// =============================================================================
// The catalogue
// =============================================================================

// =============================================================================
// The idle pictures
// =============================================================================

namespace {

// A night on the terrace: a string of warm lights over tables and chairs in
// silhouette.
constexpr std::string_view SVG_TERRAZA = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="800" viewBox="0 0 1280 800">
<defs><linearGradient id="cielo" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#141033"/><stop offset="0.65" stop-color="#3B1E54"/><stop offset="1" stop-color="#1A0F24"/>
</linearGradient>
<radialGradient id="foco"><stop offset="0" stop-color="#FFD27A"/><stop offset="0.35" stop-color="#FFB347" stop-opacity="0.6"/><stop offset="1" stop-color="#FFB347" stop-opacity="0"/></radialGradient></defs>
<rect width="1280" height="800" fill="url(#cielo)"/>
<circle cx="190" cy="170" r="54" fill="#F4EBD0" opacity="0.85"/>
<path d="M380 250 Q640 370 900 240 T1300 270" stroke="#2A2238" stroke-width="3" fill="none"/>
<g fill="url(#foco)"><circle cx="430" cy="276" r="26"/><circle cx="520" cy="310" r="26"/><circle cx="610" cy="324" r="26"/><circle cx="700" cy="312" r="26"/><circle cx="790" cy="280" r="26"/><circle cx="880" cy="248" r="26"/><circle cx="990" cy="236" r="26"/><circle cx="1100" cy="252" r="26"/><circle cx="1210" cy="268" r="26"/></g>
<rect y="640" width="1280" height="160" fill="#120B19"/>
<g fill="#0B0710"><rect x="470" y="540" width="180" height="14" rx="4"/><rect x="552" y="554" width="16" height="90"/>
<rect x="820" y="520" width="220" height="14" rx="4"/><rect x="922" y="534" width="16" height="110"/>
<rect x="430" y="560" width="14" height="84"/><rect x="430" y="500" width="14" height="70"/><rect x="676" y="560" width="14" height="84"/><rect x="676" y="500" width="14" height="70"/>
<rect x="780" y="545" width="14" height="100"/><rect x="780" y="480" width="14" height="70"/><rect x="1066" y="545" width="14" height="100"/><rect x="1066" y="480" width="14" height="70"/></g>
</svg>)svg";

// The comal: a hot griddle glowing in the dark with two tacos on it.
constexpr std::string_view SVG_COMAL = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="800" viewBox="0 0 1280 800">
<defs><radialGradient id="brasa" cx="0.5" cy="0.5" r="0.5"><stop offset="0.7" stop-color="#2B1A12"/><stop offset="0.92" stop-color="#C2410C"/><stop offset="1" stop-color="#C2410C" stop-opacity="0"/></radialGradient>
<linearGradient id="fondo" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#101114"/><stop offset="1" stop-color="#2A1B14"/></linearGradient></defs>
<rect width="1280" height="800" fill="url(#fondo)"/>
<circle cx="760" cy="480" r="300" fill="url(#brasa)"/>
<circle cx="760" cy="480" r="262" fill="#1C1411" stroke="#3A2A22" stroke-width="6"/>
<g transform="translate(670 470) rotate(-12)"><path d="M-150 0 A150 110 0 0 1 150 0 Z" fill="#E9B949"/><path d="M-130 -8 Q0 -70 130 -8" stroke="#5A8F29" stroke-width="22" fill="none" stroke-linecap="round"/><path d="M-110 -20 Q0 -60 110 -20" stroke="#9B2C2C" stroke-width="12" fill="none" stroke-linecap="round"/></g>
<g transform="translate(870 560) rotate(10)"><path d="M-130 0 A130 95 0 0 1 130 0 Z" fill="#E2AE3F"/><path d="M-112 -8 Q0 -60 112 -8" stroke="#5A8F29" stroke-width="20" fill="none" stroke-linecap="round"/><path d="M-96 -18 Q0 -52 96 -18" stroke="#F2F2E6" stroke-width="8" fill="none" stroke-linecap="round" stroke-dasharray="14 12"/></g>
</svg>)svg";

// Papel picado: cut-paper flags in the branch's colours over a dark wall.
constexpr std::string_view SVG_PAPEL_PICADO = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="1280" height="800" viewBox="0 0 1280 800">
<defs><linearGradient id="muro" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#0E2A2F"/><stop offset="1" stop-color="#071619"/></linearGradient>
<g id="bandera"><path d="M0 0 H110 V120 L95 135 L80 120 L65 135 L55 120 L40 135 L25 120 L10 135 L0 120 Z"/><circle cx="55" cy="45" r="16" fill="#0E2A2F"/><rect x="22" y="78" width="66" height="10" fill="#0E2A2F"/></g></defs>
<rect width="1280" height="800" fill="url(#muro)"/>
<path d="M520 200 Q890 290 1280 210" stroke="#C9C2B0" stroke-width="3" fill="none"/>
<use xlink:href="#bandera" x="540" y="210" fill="#E4572E"/><use xlink:href="#bandera" x="665" y="238" fill="#F3A712"/><use xlink:href="#bandera" x="790" y="250" fill="#29BF12"/>
<use xlink:href="#bandera" x="915" y="248" fill="#00A5CF"/><use xlink:href="#bandera" x="1040" y="232" fill="#DE1A1A"/><use xlink:href="#bandera" x="1165" y="210" fill="#A01A7D"/>
<path d="M620 480 Q930 560 1280 480" stroke="#C9C2B0" stroke-width="3" fill="none" opacity="0.6"/>
<g opacity="0.55"><use xlink:href="#bandera" x="660" y="490" fill="#F3A712"/><use xlink:href="#bandera" x="800" y="515" fill="#00A5CF"/><use xlink:href="#bandera" x="940" y="522" fill="#E4572E"/><use xlink:href="#bandera" x="1080" y="510" fill="#29BF12"/></g>
</svg>)svg";

// The names and drawings are views of string literals, so they stay valid for the whole run. Each
// name serves twice, in the picture tree of catalogo() and as the file name in escribir_fondos(),
// so a picture added here reaches both.
constexpr Fondo FONDOS[] = {
    {"noche_en_la_terraza.svg", SVG_TERRAZA},
    {"comal.svg", SVG_COMAL},
    {"papel_picado.svg", SVG_PAPEL_PICADO},
};

}  // namespace

// The span points at a static constant array, so a caller may keep it for as long as it likes and
// need not copy it.
std::span<const Fondo> fondos() { return FONDOS; }

// Works in memory alone and writes nothing. Many tables start as copies of demo_config and are
// then adjusted, while others are filled from nothing. Entries are inserted under a key that
// repeats the id inside the value, and cross-references between tables are plain ids or text keys
// that nothing here verifies.
Catalogo catalogo() {
  namespace dc = modelo::demo_config;
  Catalogo c;
  c.identidad = dc::identidad();
  c.configuracion = dc::configuracion();
  // Must equal the key under which the main menu is inserted below; catalogo_grande looks the menu
  // up by the same word.
  c.configuracion.menu_predet = "principal";
  // The end of day is the operator's: the business date starts at yesterday
  // so that it can be run on the first day, and no automatic one runs first.
  c.configuracion.fin_de_dia_auto = false;
  c.terminales = dc::terminales();
  // The idle pictures, written beside the tables (their files are in the
  // folder already, so the picture job fetches nothing).
  for (const Fondo& f : fondos())
    c.arbol_imagenes.push_back({std::string(CARPETA_FONDOS_DEMO), std::string(f.nombre),
                                fmt::format("https://127.0.0.1:8443/demo/{}{}", CARPETA_FONDOS_DEMO, f.nombre),
                                librerias::sgr::sha256_bytes(f.svg)});

  // Printers: both kitchen printers on this machine's port 9100, the
  // cashier's by spooler name.
  c.impresoras = dc::impresoras();
  // The lookups by number depend on what demo_config defines. If it had no printer 2 or 3, the
  // adjustment would be skipped silently, although direccion_ordenes would still route the bar's
  // category to printer 2.
  if (auto* barra = c.impresoras.buscar(2)) {
    barra->metodo_com = modelo::MetodoCom::TcpIpv4;
    barra->direccion = "127.0.0.1:9100";
  }
  if (auto* caja = c.impresoras.buscar(3)) caja->activo = true;
  // The virtual printers the demo starts have 80-mm paper, 576 dots: every
  // printer of the branch is as wide.
  for (auto& [id, impresora] : c.impresoras) impresora.ancho_puntos = ANCHO_PAPEL;

  // Three numbers tie the display in. Its id, VIDEO_COCINA, is the device the order rules name and
  // the default device of the kds role. Its tipos hold VID_LINEA, the category the hot dishes
  // carry. Its counters name articles by id, with a label of their own that does not follow a
  // change of the article's name.
  modelo::pantallas_kds::Video pantalla;
  pantalla.activo = true;
  pantalla.id = VIDEO_COCINA;
  pantalla.nom = "Pantalla cocina";
  pantalla.color_fnd = "#1E1E1E";
  pantalla.color_txt = "#FFFFFF";
  pantalla.tam_fuente = 18;
  pantalla.num_col_x_tip = 3;
  pantalla.tipos = {VID_LINEA};
  pantalla.tiempos_alertas = {5, 10, 15};
  pantalla.contadores = {{ART_TACOS, "Tacos", {}, {}}, {ART_HAMBURGUESA, "Hamburguesas", {}, {}}};
  c.videos.insertar(VIDEO_COCINA, pantalla);

  c.articulos_cat.insertar(CAT_BEBIDAS, {true, CAT_BEBIDAS, "Bebidas"});
  c.articulos_cat.insertar(CAT_COMIDA, {true, CAT_COMIDA, "Comida"});
  c.articulos_cat.insertar(CAT_POSTRES, {true, CAT_POSTRES, "Postres"});
  c.articulos_cat.insertar(CAT_MODIFICADORES, {true, CAT_MODIFICADORES, "Modificadores"});

  c.medidas.insertar(MED_PIEZA, {MED_PIEZA, "Pieza", "pza"});
  c.medidas.insertar(MED_LITRO, {MED_LITRO, "Litro", "l"});
  c.medidas.insertar(MED_GRAMO, {MED_GRAMO, "Gramo", "g"});

  // These are category numbers, even though the same Dispositivo type names physical printers in
  // direccion_ordenes. A hot dish carries two categories and so goes to paper and to the screen,
  // while a drink or dessert carries one.
  const std::vector<Dispositivo> cocina = {Dispositivo::imp(IMPR_COCINA), Dispositivo::vid(VID_LINEA)};
  const std::vector<Dispositivo> barra = {Dispositivo::imp(IMPR_BARRA)};
  // The elements of an initializer list are const and cannot be moved from, so the loop takes each
  // article by value and moves that copy into the table.
  for (menus::Articulo a : {
           articulo(ART_TACOS, "Orden de tacos", CAT_COMIDA, MED_PIEZA, cocina),
           articulo(ART_HAMBURGUESA, "Hamburguesa", CAT_COMIDA, MED_PIEZA, cocina),
           articulo(ART_QUESADILLA, "Quesadilla", CAT_COMIDA, MED_PIEZA, cocina),
           articulo(ART_SOPA, "Sopa del día", CAT_COMIDA, MED_PIEZA, cocina),
           articulo(ART_REFRESCO, "Refresco", CAT_BEBIDAS, MED_PIEZA, barra, "0.16", "0.08"),
           articulo(ART_CERVEZA, "Cerveza", CAT_BEBIDAS, MED_PIEZA, barra, "0.16", "0.265"),
           articulo(ART_CAFE, "Café americano", CAT_BEBIDAS, MED_PIEZA, barra),
           articulo(ART_AGUA, "Agua natural", CAT_BEBIDAS, MED_LITRO, barra, "0"),
           articulo(ART_FLAN, "Flan napolitano", CAT_POSTRES, MED_PIEZA, barra),
           articulo(ART_PASTEL, "Pastel de chocolate", CAT_POSTRES, MED_PIEZA, barra),
           articulo(ART_TORTILLA_MAIZ, "Tortilla de maíz", CAT_MODIFICADORES, MED_PIEZA, cocina),
           articulo(ART_TORTILLA_HARINA, "Tortilla de harina", CAT_MODIFICADORES, MED_PIEZA, cocina),
           articulo(ART_SALSA_VERDE, "Salsa verde", CAT_MODIFICADORES, MED_GRAMO, cocina),
           articulo(ART_SALSA_ROJA, "Salsa roja", CAT_MODIFICADORES, MED_GRAMO, cocina),
           articulo(ART_PAPAS, "Papas fritas", CAT_MODIFICADORES, MED_PIEZA, cocina),
           articulo(ART_AROS, "Aros de cebolla", CAT_MODIFICADORES, MED_PIEZA, cocina),
           articulo(ART_PAPAS_CHICAS, "Papas chicas", CAT_MODIFICADORES, MED_PIEZA, cocina),
           articulo(ART_PAPAS_GRANDES, "Papas grandes", CAT_MODIFICADORES, MED_PIEZA, cocina),
           articulo(ART_QUESO_EXTRA, "Queso extra", CAT_MODIFICADORES, MED_GRAMO, cocina),
           articulo(ART_CEBOLLA, "Cebolla", CAT_MODIFICADORES, MED_GRAMO, cocina),
           articulo(ART_PAN, "Pan", CAT_MODIFICADORES, MED_PIEZA, cocina),
           articulo(ART_CARNE, "Carne de res", CAT_MODIFICADORES, MED_GRAMO, cocina),
           articulo(ART_SERVICIO, "Servicio", CAT_MODIFICADORES, MED_PIEZA, {}),
           articulo(ART_ENVIO, "Envío a domicilio", CAT_MODIFICADORES, MED_PIEZA, {}),
       })
    c.articulos.insertar(a.id_art, std::move(a));

  c.pisos = dc::pisos();

  // The main menu, three levels deep: Comida > Tacos > Especiales.
  menus::Menu principal;
  principal.nom = "Principal";
  // Tiles refer to articles by id, so an article must be in the table above before it can appear
  // here. The coffee sits both inside "Bebidas" and at the top level with its own colours, which
  // puts a plain tile next to categories at the same level.
  principal.elementos = {
      categoria("comida", "Comida",
                {categoria("tacos", "Tacos",
                           {azulejo(ART_TACOS, "75"),
                            categoria("especiales", "Especiales",
                                      {azulejo(ART_QUESADILLA, "55"), azulejo(ART_SOPA, "48.50")}, "#6A1B9A")},
                           "#EF6C00"),
                 azulejo(ART_HAMBURGUESA, "120")}),
      categoria("bebidas", "Bebidas",
                {azulejo(ART_REFRESCO, "30"), azulejo(ART_CERVEZA, "45"), azulejo(ART_CAFE, "28"),
                 azulejo(ART_AGUA, "18")},
                "#1565C0"),
      categoria("postres", "Postres", {azulejo(ART_FLAN, "40"), azulejo(ART_PASTEL, "55")}, "#AD1457"),
      azulejo(ART_CAFE, "28", "#795548", "#FFFFFF"),
  };
  c.menus.insertar("principal", std::move(principal));
  menus::Menu bar;
  bar.nom = "Bar";
  bar.elementos = {azulejo(ART_CERVEZA, "45"), azulejo(ART_REFRESCO, "30")};
  c.menus.insertar("bar", std::move(bar));

  // Each service mode belongs to exactly one ambit: dining in is local, take-away and delivery are
  // outside. The options, components and notes above carry one value per ambit, so a new mode has
  // to be listed under one of the two as well as in modos_orden.
  c.ambitos.insertar(AMB_LOCAL, {AMB_LOCAL, "En el local", {MODO_COMEDOR}});
  c.ambitos.insertar(AMB_FUERA, {AMB_FUERA, "Fuera del local", {MODO_LLEVAR, MODO_DOMICILIO}});

  // Recipes: components, option groups (an option with options of its own),
  // note groups and an article group.
  recetas::Receta& r = c.recetas;
  // Groups are stored under text keys, and recipes refer to them by those keys in their
  // conexiones. A misspelt key would compile and leave the recipe pointing at nothing, so rename
  // in both places. "tortilla" is shared by the tacos and the quesadilla, and changing it affects
  // both.
  r.grupo_opciones.insertar("tortilla", grupo_opciones("Tortilla", 1, 1,
                                                       {{ART_TORTILLA_MAIZ, opcion(true, "0")},
                                                        {ART_TORTILLA_HARINA, opcion(false, "5")}}));
  r.grupo_opciones.insertar("salsas", grupo_opciones("Salsas", 0, 2,
                                                     {{ART_SALSA_VERDE, opcion(false, "0")},
                                                      {ART_SALSA_ROJA, opcion(false, "0")}}));
  r.grupo_opciones.insertar("acompanante", grupo_opciones("Acompañante", 1, 1,
                                                          {{ART_PAPAS, opcion(true, "0")},
                                                           {ART_AROS, opcion(false, "10")}}));
  // Reached through an option and not from a dish: the hamburger links to "acompanante", that
  // group offers ART_PAPAS, and the recipe of ART_PAPAS links here. Large fries carry an option
  // price of 15 and small ones, the default, 0.
  r.grupo_opciones.insertar("tamano_papas", grupo_opciones("Tamaño de papas", 1, 1,
                                                           {{ART_PAPAS_CHICAS, opcion(true, "0")},
                                                            {ART_PAPAS_GRANDES, opcion(false, "15")}}));
  r.grupo_opciones.insertar("extras", grupo_opciones("Extras", 0, 0, {{ART_QUESO_EXTRA, opcion(false, "12")}}));
  r.grupo_notas.insertar("notas_tacos", grupo_notas("Indicaciones", {{1, "Sin cebolla"}, {2, "Bien dorados"},
                                                                     {3, "Salsa aparte"}}));
  r.grupo_notas.insertar("notas_carne", grupo_notas("Término", {{1, "Término medio"}, {2, "Bien cocida"}}));
  {
    recetas::GrupoArticulos combo;
    combo.activo = true;
    combo.titulo = "Combo";
    combo.subarticulos.insertar(ART_PAPAS, componente(false, "1"));
    combo.subarticulos.insertar(ART_REFRESCO, componente(false, "1"));
    r.grupo_articulos.insertar("combo", std::move(combo));
  }
  {
    recetas::PropArticulo tacos;
    tacos.subarticulos.insertar(ART_CEBOLLA, componente(false, "20"));
    tacos.subarticulos.insertar(ART_CARNE, componente(true, "150"));
    // The three lists are, in order, article groups, option groups and note groups. They have the
    // same shape, so a key in the wrong list is not caught by the compiler. Tacos have no article
    // group, hence the empty first list.
    tacos.conexiones = {{}, {"tortilla", "salsas"}, {"notas_tacos"}};
    r.articulos.insertar(ART_TACOS, std::move(tacos));
    recetas::PropArticulo hamburguesa;
    hamburguesa.subarticulos.insertar(ART_PAN, componente(true, "1"));
    hamburguesa.subarticulos.insertar(ART_CARNE, componente(true, "200"));
    hamburguesa.conexiones = {{"combo"}, {"acompanante", "extras"}, {"notas_carne"}};
    r.articulos.insertar(ART_HAMBURGUESA, std::move(hamburguesa));
    recetas::PropArticulo papas;  // an option that has options of its own
    papas.conexiones = {{}, {"tamano_papas"}, {}};
    r.articulos.insertar(ART_PAPAS, std::move(papas));
    recetas::PropArticulo quesadilla;
    quesadilla.conexiones = {{}, {"tortilla", "extras"}, {}};
    r.articulos.insertar(ART_QUESADILLA, std::move(quesadilla));
  }

  c.modos_orden.insertar(MODO_COMEDOR, {MODO_COMEDOR, true, "Comedor", "#2E7D32", "#FFFFFF", false});
  c.modos_orden.insertar(MODO_LLEVAR, {MODO_LLEVAR, true, "Para llevar", "#F9A825", "#000000", false});
  c.modos_orden.insertar(MODO_DOMICILIO, {MODO_DOMICILIO, true, "A domicilio", "#6D4C41", "#FFFFFF", true});

  using modelo::ClasePago;
  // The number is given twice, as key and as id. Types 1, 2 and 3 are also used by number in the
  // payments of escribir_dia_cerrado, so renumbering them would change or break the closed day.
  c.tipos_pago.insertar(1, tipo_pago(1, "Efectivo", ClasePago::F, "MXN", "1", "#2E7D32", false, "01"));
  c.tipos_pago.insertar(2, tipo_pago(2, "Tarjeta", ClasePago::L, "MXN", "1", "#1565C0", true, "04"));
  c.tipos_pago.insertar(3, tipo_pago(3, "Dólares", ClasePago::F, "USD", "17.50", "#558B2F", false, "01"));
  {
    auto integrado = tipo_pago(4, "Pago integrado", ClasePago::L, "MXN", "1", "#4527A0", false, "04");
    integrado.appag = modelo::catalogo::TipoPagoAppag{"demo-appag", "demo-empresa", "demo-usuario",
                                                      "demo-dispositivo", "{}"};
    c.tipos_pago.insertar(4, std::move(integrado));
    // The cash recycler, at a loopback host of the demo.
    auto reciclador = tipo_pago(5, "Reciclador", ClasePago::F, "MXN", "1", "#00695C", false, "01");
    reciclador.appag = modelo::catalogo::TipoPagoAppag{std::string(modelo::integraciones::ID_RECICLADOR), "",
                                                       "127.0.0.1", "", ""};
    c.tipos_pago.insertar(5, std::move(reciclador));
  }

  c.tipo_anulacion_art = dc::tipos_anulacion();
  // Printer and display categories live in separate tables, which is why IMPR_COCINA and VID_LINEA
  // can share the number 1. The numbers must match those given to the articles and to the order
  // rules.
  c.tipo_impresoras.insertar(IMPR_COCINA, {IMPR_COCINA, "Cocina caliente", modelo::catalogo::ESTADO_CATEGORIA_ACTIVA});
  c.tipo_impresoras.insertar(IMPR_BARRA, {IMPR_BARRA, "Barra", modelo::catalogo::ESTADO_CATEGORIA_ACTIVA});
  c.tipo_videos.insertar(VID_LINEA, {VID_LINEA, "Línea caliente", modelo::catalogo::ESTADO_CATEGORIA_ACTIVA});

  // Permission levels from full to waiter, and one user of each.
  c.permisos = dc::permisos();
  if (auto* total = c.permisos.buscar(1)) {
    total->nom = "Acceso total";
    // Emptying the map first drops whatever demo_config had granted, so the level holds exactly
    // the keys inserted from here on. The other two levels are rebuilt in the same way. Values are
    // text: "1" for on, "0" for off, or a number for a limit.
    total->mapas = {};
    for (std::string_view clave : CLAVES_PERMISO) total->mapas.insertar(std::string(clave), "1");
    // Held but off: the level sees every account, not only its own, prints
    // a ticket as often as asked, and closes its cuts blind (the counted
    // cash is typed before the expected one is shown).
    total->mapas.insertar("v.mesa_excl", "0");
    total->mapas.insertar("v.impr_lim", "0");
    total->mapas.insertar("fn.caj.crt.sin_corteciego", "0");
  }
  if (auto* cajero = c.permisos.buscar(2)) {
    cajero->mapas = {};
    for (std::string_view clave :
         {"pos", "v", "v.abr", "v.crr", "v.impr", "v.camb_cant", "v.borr_prod", "v.desc", "v.srvex", "v.junsep",
          "v.mov_prod", "v.nom_cnt", "v.fact_cnt", "fn", "fn.caj", "fn.caj.crt", "fn.caj.abr_cash", "fn.gen",
          "fn.gen.cntcr", "fn.gen.cntcr.reimp"})
      cajero->mapas.insertar(std::string(clave), "1");
    // A number and not a switch: the print limit is 2 for the cashier and 1 for the waiter, while
    // the "0" of the full level stands for no limit. It is set apart from the loop because the
    // loop gives its keys the value "1".
    cajero->mapas.insertar("v.impr_lim", "2");
  }
  if (auto* mesero = c.permisos.buscar(3)) {
    // The waiter also gets "v.mesa_excl", the key the full level holds switched off and the
    // cashier lacks, so this is the level restricted to its own accounts.
    mesero->mapas = {};
    for (std::string_view clave : {"pos", "v", "v.abr", "v.camb_cant", "v.borr_prod", "v.impr", "v.junsep", "v.mov_prod",
                                   "v.mesa_excl"})
      mesero->mapas.insertar(std::string(clave), "1");
    mesero->mapas.insertar("v.impr_lim", "1");
  }
  c.usuarios = dc::usuarios();
  const std::pair<std::int32_t, const char*> codigos[] = {{1, "1111"}, {2, "2222"}, {3, "3333"}};
  // A user number that demo_config does not define is passed over, so removing a user there needs
  // no change here.
  for (const auto& [id, codigo] : codigos)
    if (auto* u = c.usuarios.buscar(id)) u->pass_pos_usu = codigo;
  c.usuarios_hll = dc::usuarios_hll();
  c.clientes = dc::clientes();

  // Discounts: on the account, on one line, and an automatic 2x1 in the
  // evenings of Friday and Saturday.
  {
    modelo::descuentos::Descuento cortesia;
    cortesia.activo = true;
    cortesia.id = 1;
    cortesia.nom = "Cortesía 10%";
    cortesia.tipo = modelo::TipoDescuento::C;
    // Under Porc the value is a whole percentage, 10 for 10 %, and under Monto it is an amount of
    // money, as the 5 of the next discount. The tax rates of the articles use fractions instead,
    // so do not copy a value from one kind to the other.
    cortesia.regla_estandar = modelo::descuentos::ReglaEstandar{modelo::Perspectiva::Porc, dec("10")};
    c.descuentos.insertar(1, cortesia);

    modelo::descuentos::Descuento linea;
    linea.activo = true;
    linea.id = 2;
    linea.nom = "Descuento $5";
    linea.tipo = modelo::TipoDescuento::I;
    linea.prioridad = 1;
    linea.regla_estandar = modelo::descuentos::ReglaEstandar{modelo::Perspectiva::Monto, dec("5")};
    c.descuentos.insertar(2, linea);

    modelo::descuentos::Descuento dos_por_uno;
    dos_por_uno.activo = true;
    dos_por_uno.id = 3;
    dos_por_uno.nom = "2x1 en tacos";
    dos_por_uno.tipo = modelo::TipoDescuento::G;
    dos_por_uno.prioridad = 2;
    // Days are keyed by number, 5 for Friday and 6 for Saturday, each with a single range from
    // 17:00 to 23:00. A day without an entry has no range at all.
    modelo::descuentos::Horarios horarios;
    for (std::uint8_t dia : {std::uint8_t{5}, std::uint8_t{6}})
      horarios.insertar(dia, {modelo::descuentos::RangoHoras{Hora{17, 0, 0, 0}, Hora{23, 0, 0, 0}}});
    dos_por_uno.horarios = std::move(horarios);
    modelo::descuentos::ReglasAgrupacion reglas;
    reglas.es_automatico = true;
    reglas.modo_acumulacion = {modelo::NivelAcumulacion::Cuenta, true, false};
    // The group reads as two orders of tacos, one of which gets 100 % off. At 75 each, two orders
    // come to 150 and the discount takes 75, leaving 75 to pay.
    reglas.grupos = {modelo::descuentos::Grupo{
        {ART_TACOS}, dec("2"), dec("1"),
        modelo::descuentos::AccionAfectacion{modelo::TipoAfectacion::DescPorc, dec("100")}}};
    dos_por_uno.reglas_agrupacion = std::move(reglas);
    c.descuentos.insertar(3, std::move(dos_por_uno));

    // Two on the account that every level with discounts may apply.
    modelo::descuentos::Descuento cumple;
    cumple.activo = true;
    cumple.id = 4;
    cumple.nom = "Cumpleaños 15%";
    cumple.tipo = modelo::TipoDescuento::C;
    cumple.regla_estandar = modelo::descuentos::ReglaEstandar{modelo::Perspectiva::Porc, dec("15")};
    c.descuentos.insertar(4, std::move(cumple));
    modelo::descuentos::Descuento cupon;
    cupon.activo = true;
    cupon.id = 5;
    cupon.nom = "Cupón $50";
    cupon.tipo = modelo::TipoDescuento::C;
    cupon.regla_estandar = modelo::descuentos::ReglaEstandar{modelo::Perspectiva::Monto, dec("50")};
    c.descuentos.insertar(5, std::move(cupon));
  }

  // Each charge is billed through an article of its own, ART_SERVICIO or ART_ENVIO, so those ids
  // must exist in the articles table. The first is 10 per cent and the second a fixed 30.
  c.servicios_extras.insertar(1, {true, ART_SERVICIO, true, modelo::Perspectiva::Porc, dec("10")});
  c.servicios_extras.insertar(2, {true, ART_ENVIO, false, modelo::Perspectiva::Monto, dec("30")});

  c.empleados = dc::empleados();
  c.empleados_hll = dc::empleados_hll();
  return c;
}

// Adds bulk to the ordinary demo without replacing any of it. Every generated article gets a table
// entry, a menu tile and a recipe, so the three grow together. With zero articles the "Más"
// category is still added, empty.
Catalogo catalogo_grande(std::size_t articulos, std::size_t clientes) {
  Catalogo c = catalogo();
  // The pointer stays good until it is used after the loop because the menus are not touched in
  // between. The loop collects the tiles in a separate vector, which is then moved into the
  // category in one go.
  menus::Menu* principal = c.menus.buscar("principal");
  std::vector<menus::Elemento> mas;
  mas.reserve(articulos);
  c.articulos.reserve(articulos + c.articulos.size());
  for (std::size_t i = 0; i < articulos; ++i) {
    const auto id = static_cast<std::int32_t>(1000 + i);
    c.articulos.insertar(id, articulo(id, fmt::format("Artículo {}", id), CAT_COMIDA, MED_PIEZA,
                                      {Dispositivo::imp(IMPR_COCINA)}));
    // Prices cycle through 90 values: article 1000 costs 10.50, article 1089 costs 99.50 and
    // article 1090 is back at 10.50.
    mas.push_back(azulejo(id, fmt::format("{}.50", 10 + i % 90)));
    recetas::PropArticulo p;
    p.subarticulos.insertar(ART_CEBOLLA, componente(false, "10"));
    p.conexiones = {{}, {"salsas"}, {}};
    c.recetas.articulos.insertar(id, std::move(p));
  }
  if (principal) principal->elementos.push_back(categoria("mas", "Más", std::move(mas)));
  c.clientes.reserve(clientes + c.clientes.size());
  for (std::size_t i = 0; i < clientes; ++i) {
    const std::string id = fmt::format("CL{}", i);
    c.clientes.insertar(id, {id, true, fmt::format("Cliente {}", i), fmt::format("C{}", i), "Sin notas"});
  }
  return c;
}

// A terminal of 0 means the default device of the role: 1 for the server, 2 for a terminal and
// VIDEO_COCINA for the kitchen display. The device type decides which table the number belongs to,
// so display 1 and terminal 1 are different devices.
modelo::pandora::Pandora pandora(Rol rol, std::int32_t terminal, modelo::Pais pais) {
  modelo::pandora::Pandora p;
  switch (rol) {
    case Rol::servidor: p = modelo::demo_config::pandora(terminal ? terminal : 1, modelo::TipoDisp::Trm); break;
    case Rol::terminal: p = modelo::demo_config::pandora(terminal ? terminal : 2, modelo::TipoDisp::Trm); break;
    case Rol::kds: p = modelo::demo_config::pandora(terminal ? terminal : VIDEO_COCINA, modelo::TipoDisp::Vid); break;
  }
  p.pais = pais;
  return p;
}

Resultado<modelo::Pais> leer_pais(std::string_view texto) {
  // The text is compared with the serialized form of each country, which is a quoted JSON string,
  // hence the quotes added around it. Accepted codes thus follow the serializer, and a new country
  // has to be added to this list to be recognised. Case matters.
  for (modelo::Pais p : {modelo::Pais::MEX, modelo::Pais::CRI, modelo::Pais::SLV, modelo::Pais::GTM})
    if (modelo::serializar(p) == fmt::format("\"{}\"", texto)) return p;
  return falla(fmt::format("País no válido: {}", texto));
}

modelo::interfaz::ConfigsInterfaz configs_interfaz() {
  auto configs = modelo::demo_config::configs_interfaz();
  // Terminal 2, the default of the terminal role, gets a default printer at the same loopback port
  // as the bar printer. If demo_config has no entry 2, the configurations are returned unchanged.
  if (auto* segunda = configs.buscar(2))
    segunda->impresora_predet = modelo::interfaz::InfoImpresora{modelo::MetodoCom::TcpIpv4, "127.0.0.1:9100", 576};
  return configs;
}

// A rule joins an origin, a category and the device that receives it. The catalogue is built again
// here just to list its terminals and tables, so a new table gets its rules without further work.
basedatos::ordenes::DirOrdenes direccion_ordenes() {
  using modelo::Origen;
  // Every table of every floor and every terminal's counter sales (the
  // external-app orders too, which come in as counter sales of the terminal
  // that takes them): hot dishes to the kitchen printer and the kitchen
  // display, drinks and desserts to the bar printer. The day routine prints
  // them on the server, whichever terminal sends them.
  const Catalogo c = catalogo();
  std::vector<Origen> origenes;
  for (const auto& [id, terminal] : c.terminales) origenes.push_back(Origen::term(id));
  for (const auto& [id, piso] : c.pisos)
    for (const auto& [id_mesa, mesa] : piso.mesas) origenes.push_back(Origen::mesa(id_mesa));
  basedatos::ordenes::DirOrdenes reglas;
  // Three rules per origin: two terminals and ten tables would give 12 × 3 = 36. The second field
  // is a category and the third a device. IMPR_COCINA and VID_LINEA are both 1, so the first two
  // rules differ only in the kind of device, imp or vid.
  for (const auto& o : origenes) {
    reglas.push_back({o, IMPR_COCINA, Dispositivo::imp(1)});
    reglas.push_back({o, VID_LINEA, Dispositivo::vid(VIDEO_COCINA)});
    reglas.push_back({o, IMPR_BARRA, Dispositivo::imp(2)});
  }
  return reglas;
}

modelo::vars::VarsLocal vars_local() {
  modelo::vars::VarsLocal v = modelo::demo_config::vars_local();
  // Yesterday by the local clock at the moment of the call, so the value depends on when the
  // folder is written. escribir_dia_cerrado reads the stored date back and sets its clock by it.
  v.dob = librerias::tiempo::sumar_dias(librerias::tiempo::ahora_local().fecha, -1);
  // No tables joined yet: joining is the operator's to try.
  v.agrupacion_mesas = {};
  return v;
}

// =============================================================================
// Writing the folder
// =============================================================================

Resultado<void> escribir_catalogo(const std::filesystem::path& carpeta, const Catalogo& c) {
  using K = modelo::archivos::TipoArchivoNube;
  // Filled as a side effect of each step below and written at the very end, once it describes the
  // complete set of tables.
  modelo::archivos::IndiceCatalogo indice;
  Resultado<void> r;
  // Once r holds an error the remaining steps do nothing, so the first failure is the one reported
  // and the long list needs no checks in between. It is a generic lambda because each table has a
  // type of its own. A new table in Catalogo needs a line here or it never reaches the folder.
  auto paso = [&](auto tipo, const auto& valor) {
    if (r) r = tabla(carpeta, indice, tipo, valor);
  };
  paso(K::identidad, c.identidad);
  paso(K::configuracion, c.configuracion);
  paso(K::terminales, c.terminales);
  paso(K::impresoras, c.impresoras);
  paso(K::videos, c.videos);
  paso(K::arbol_imagenes, c.arbol_imagenes);
  paso(K::articulos_cat, c.articulos_cat);
  paso(K::articulos, c.articulos);
  paso(K::medidas, c.medidas);
  paso(K::pisos, c.pisos);
  paso(K::menus, c.menus);
  paso(K::ambitos, c.ambitos);
  paso(K::recetas, c.recetas);
  paso(K::modos_orden, c.modos_orden);
  paso(K::tipos_pago, c.tipos_pago);
  paso(K::tipo_anulacion_art, c.tipo_anulacion_art);
  paso(K::tipo_impresoras, c.tipo_impresoras);
  paso(K::tipo_videos, c.tipo_videos);
  paso(K::permisos, c.permisos);
  paso(K::usuarios, c.usuarios);
  paso(K::usuarios_hll, c.usuarios_hll);
  paso(K::clientes, c.clientes);
  paso(K::descuentos, c.descuentos);
  paso(K::servicios_extras, c.servicios_extras);
  paso(K::empleados, c.empleados);
  paso(K::empleados_hll, c.empleados_hll);
  // Leaving before the index is written means that a failed run does not produce an index for a
  // partial set of tables.
  if (!r) return r;
  return basedatos::escribir(carpeta, basedatos::CARPETA_INDICES, "cat", indice, true);
}

namespace {

/// The idle pictures' files in the pictures' folder, where the picture job
/// finds them by their digests.
Resultado<void> escribir_fondos(const std::filesystem::path& carpeta) {
  // The base folder must exist first, since the paths below are resolved against it.
  auto imagenes = basedatos::archivos::crear_carpeta(carpeta, modelo::archivos::CARPETA_IMAGENES);
  if (!imagenes) return falla(imagenes.error());
  for (const Fondo& f : fondos()) {
    // The address and digest stay empty because this value serves only to obtain the path. The
    // digest the catalogue publishes is computed from the same drawing that is written below, so
    // the file on disk matches it byte for byte.
    const modelo::archivos::InfoPic pic{std::string(CARPETA_FONDOS_DEMO), std::string(f.nombre), "", ""};
    auto destino = modelo::archivos_nube::ruta_imagen(*imagenes, pic);
    if (!destino) return falla(destino.error());
    // The destination may lie in a subfolder, so its parents are created before the write. The
    // write is atomic, so an interruption does not leave half a picture under the final name.
    if (auto c = basedatos::archivos::crear_carpetas_bajo(*imagenes, destino->parent_path()); !c)
      return falla(c.error());
    if (auto w = basedatos::archivos::escribir_archivo_atomico(*destino, std::string(f.svg)); !w)
      return falla(w.error());
  }
  return {};
}

}  // namespace

// The folder is built in layers: every role gets the device identity, the catalogue and the
// pictures, the kitchen display adds its interface configuration, and the server adds its own
// records. Each step returns on failure and leaves what was already written in place.
Resultado<void> escribir_demo(const std::filesystem::path& carpeta, Rol rol, std::int32_t terminal,
                              modelo::Pais pais) {
  // The error code is tested instead of the return value because create_directories also returns
  // false when the folder is already there, which is no failure. This is what allows writing over
  // an existing folder.
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  if (ec) return falla(fmt::format("No se pudo crear la carpeta \"{}\", {}", carpeta.string(), ec.message()));

  // Kept in a variable because its id_disp already has the role's default applied. With terminal 0
  // and the terminal role it is 2, and the name lookups below need that number and not the 0.
  const modelo::pandora::Pandora instalacion = pandora(rol, terminal, pais);
  if (auto w = basedatos::escribir(carpeta, "", "pandora", instalacion, true); !w)
    return falla("Pandora: G: " + w.error());
  Catalogo c = catalogo();
  // The cloud hands every device its own identity: the header names this
  // terminal (or this kitchen display), not the branch's first register.
  if (rol == Rol::kds) {
    if (const auto* v = c.videos.buscar(instalacion.id_disp)) c.identidad.nom_trm = v->nom;
  } else if (const auto* t = c.terminales.buscar(instalacion.id_disp)) {
    // Has to happen before the catalogue is written, as it alters the identity table in memory. A
    // device number missing from its table leaves the name that demo_config gave.
    c.identidad.nom_trm = t->nom;
  }
  if (auto w = escribir_catalogo(carpeta, c); !w) return w;
  if (auto w = escribir_fondos(carpeta); !w) return w;

  if (rol == Rol::kds) {
    // The kitchen display reads its own interface configuration at start.
    modelo::interfaz::Configuracion kds = modelo::interfaz::configuracion_inicial();
    kds.factoraje_zoom = 1.1f;
    return basedatos::escribir(carpeta, basedatos::CARPETA_INDICES, "02vl", kds, true);
  }
  // A plain terminal ends here, as the records that follow are the server's.
  if (rol != Rol::servidor) return {};

  // The local server's own records, saved as the server saves them.
  basedatos::PartesAlmacen p = basedatos::partes_nuevas(carpeta);
  // Setting the parts changes memory alone; the save calls after them put the values on disk. All
  // three must be set before the first save so that none is written with its initial content.
  p.pandora->poner(pandora(rol, terminal, pais));
  p.configuracion->poner(c.configuracion);
  p.configs_interfaz->poner(configs_interfaz());
  if (auto v = basedatos::guardar_volatil(p); !v) return falla(v.error());
  {
    // The lock covers both the assignment and the save, so what is written is what was just
    // assigned. The inner block releases it before the next save begins.
    auto vars = p.vars_local->bloquear();
    *vars = vars_local();
    if (auto v = basedatos::guardar_vars(*vars, p); !v) return falla(v.error());
  }
  if (auto v = basedatos::guardar_config_interf(p, false); !v) return falla(v.error());
  if (auto v = basedatos::guardar(p, basedatos::TipoArchivoLocal::DirOrdenes, "dirord", direccion_ordenes(),
                                  std::nullopt);
      !v)
    return falla(v.error());
  return {};
}

// =============================================================================
// Production
// =============================================================================

Produccion produccion() {
  namespace bp = basedatos::produccion;
  auto art = [](std::string nom, std::string_view cant, std::string med) {
    // Builds one ingredient or result line. The unit is free text beside the amount, so a batch
    // may take kilograms and yield grams: green sauce uses 2 + 0.2 + 0.3 = 2.5 kg and gives 2500
    // g.
    return bp::Articulo{std::move(nom), dec(cant), std::move(med)};
  };
  Produccion p;
  bp::Grupo salsas{"Salsas", "#FFFFFF", "#2E7D32", {}};
  // The last two lists are what one batch consumes and what it yields. The key, "salsa_verde"
  // here, is used again when the orders are made below.
  salsas.lotes.insertar("salsa_verde", bp::Lote{"Salsa verde", "#FFFFFF", "#43A047",
                                                {art("Tomate verde", "2", "kg"), art("Chile serrano", "0.2", "kg"),
                                                 art("Cebolla", "0.3", "kg")},
                                                {art("Salsa verde", "2500", "g")}});
  salsas.lotes.insertar("salsa_roja", bp::Lote{"Salsa roja", "#FFFFFF", "#C62828",
                                               {art("Jitomate", "2", "kg"), art("Chile de árbol", "0.1", "kg"),
                                                art("Ajo", "0.05", "kg")},
                                               {art("Salsa roja", "2200", "g")}});
  p.grupos.insertar("salsas", std::move(salsas));
  bp::Grupo masa{"Tortillas", "#000000", "#F9A825", {}};
  masa.lotes.insertar("tortilla_harina", bp::Lote{"Tortilla de harina", "#000000", "#FFD54F",
                                                  {art("Harina de trigo", "1", "kg"), art("Manteca", "0.2", "kg"),
                                                   art("Sal", "0.02", "kg")},
                                                  {art("Tortilla de harina", "30", "pza")}});
  p.grupos.insertar("tortillas", std::move(masa));
  bp::Grupo carnes{"Carnes", "#FFFFFF", "#6D4C41", {}};
  carnes.lotes.insertar("carne_marinada", bp::Lote{"Carne marinada", "#FFFFFF", "#8D6E63",
                                                   {art("Carne de res", "5000", "g"), art("Naranja", "1", "kg"),
                                                    art("Especias", "0.1", "kg")},
                                                   {art("Carne de res", "5200", "g")}});
  p.grupos.insertar("carnes", std::move(carnes));

  // Open orders of this morning, one category per station.
  librerias::tiempo::FechaHora ap = librerias::tiempo::ahora_local();
  // The hour alone is replaced, so the orders bear today's date at 8:00 whatever the time of the
  // call, even if that is still to come.
  ap.hora = {8, 0, 0, 0};
  // Does two things at once: it appends the full order to p.detalles and returns the short form
  // for the category list, so the two share id, name and number of batches. Braced lists are
  // evaluated from left to right, so the details end up in the order OP-D1, OP-D2, OP-D3.
  const auto orden = [&](std::string id, const bp::Lote& lote, std::string_view lotes) {
    bp::DetalleOrden d{id, bp::EstadoProduccion::A, lote.nom, dec(lotes), ap, "Administrador", false, {}, {}};
    int n = 0;
    // Amounts are copied as they stand for one batch, and the number of batches goes in its own
    // field: OP-D1 keeps 2 kg of green tomato next to 2 batches. Line ids count from 1 in each
    // list, i1 to i3 for ingredients and then r1 for the result.
    for (const auto& a : lote.ingredientes)
      d.ingredientes.push_back({fmt::format("i{}", ++n), a.nom, a.cant, "", a.med, false});
    n = 0;
    for (const auto& a : lote.resultados)
      d.resultados.push_back({fmt::format("r{}", ++n), a.nom, a.cant, "", a.med, false});
    p.detalles.push_back(d);
    return bp::InfOrdenMini{std::move(id), lote.nom, d.num_lotes, ap, "Administrador"};
  };
  // The lookups are dereferenced without a null check, so the group and batch keys must be spelt
  // exactly as they were inserted above. Renaming a batch means changing it here too.
  p.categorias = {
      bp::InfCategorias{"Salsas", {orden("OP-D1", *p.grupos.buscar("salsas")->lotes.buscar("salsa_verde"), "2"),
                                   orden("OP-D2", *p.grupos.buscar("salsas")->lotes.buscar("salsa_roja"), "1")}},
      bp::InfCategorias{"Cocina caliente",
                        {orden("OP-D3", *p.grupos.buscar("carnes")->lotes.buscar("carne_marinada"), "1.5")}},
  };
  return p;
}

// =============================================================================
// The closed day
// =============================================================================

namespace {

/// One account of the closed day: its table, diners, lines (article and
/// unit price) and payments (type, amount applied, reference).
struct CuentaDelDia {
  // The texts of the lines and payments are views, so an account must be built from literals or
  // from strings that outlive it.
  std::int32_t mesa;
  std::uint32_t comensales;
  std::vector<std::pair<std::int32_t, std::string_view>> lineas;
  std::vector<std::tuple<std::int32_t, std::string_view, std::string_view>> pagos;
};

// Takes one account through its whole life with the program's own functions: open, add lines,
// save, pay, close. It returns the account's id. An error at any step ends the sequence where it
// is, without undoing the earlier steps.
Resultado<std::string> cerrar_cuenta_del_dia(const sistema::Contexto& ctx, const CuentaDelDia& d) {
  auto nueva = basedatos::cuentas::nueva_cuenta(ctx, d.mesa, d.comensales);
  if (!nueva) return falla(nueva.error());
  {
    // The account and the articles are locked for this block alone. Both locks are gone before the
    // account's handle is passed to registrar_pago and cerrar_cuenta below.
    auto c = nueva->cuenta->bloquear();
    auto articulos = ctx.sistema.articulos->bloquear();
    for (const auto& [id_art, pu] : d.lineas)
      if (auto r = basedatos::cuentas::agregar_partida(*c, ctx, *articulos, id_art, dec(pu), MODO_COMEDOR, 1, 1); !r)
        return falla(r.error());
    // Clears the selection on every line before saving, so the stored account has none marked.
    for (auto& p : c->partidas) p.seleccionada = false;
    if (auto g = basedatos::cuentas::guardar_cuenta(ctx, *c); !g) return falla(g.error());
  }
  // Working on a copy means the payment types are not locked while payments are registered. The
  // pointer found in the loop points into this copy, which lives until the function returns.
  const auto tipos = ctx.sistema.tipos_pago->copia();
  for (const auto& [id_tipo, monto, referencia] : d.pagos) {
    const auto* tipo = tipos.buscar(id_tipo);
    if (!tipo) return falla(fmt::format("No hay tipo de pago {}", id_tipo));
    auto id = sistema::nuevo_id(ctx);
    if (!id) return falla(id.error());
    basedatos::cuentas::DatosPago datos;
    // This is the sum handed over, which in cash may exceed the total: the first account of the
    // day comes to 108.50 and is paid with 200.
    datos.venta = dec(monto);
    datos.refer = std::string(referencia);
    if (auto r = basedatos::cuentas::registrar_pago(ctx, nueva->cuenta, std::move(*id), *tipo, datos); !r)
      return falla(r.error());
  }
  const auto cierre = basedatos::cuentas::cerrar_cuenta(ctx, nueva->cuenta);
  if (!cierre.cerrada) {
    // A refusal to close carries no error value, so the reason is gathered from the message queue.
    // Each text brings its own leading space, which is why the format has none after the colon.
    std::string avisos;
    for (const auto& m : ctx.mensajes->copia().mensajes) avisos += " " + m.texto;
    return falla(fmt::format("La cuenta {} no se cerró:{}", nueva->id, avisos));
  }
  // Closing and saving are reported separately. An account that closed but could not be saved is
  // treated as a failure too.
  if (!cierre.guardado) return falla(cierre.guardado.error());
  return nueva->id;
}

}  // namespace

// Needs a folder already written for the server role. On success it returns the closed cut and the
// ids of its accounts, whether it made them now or found them there.
Resultado<DiaCerrado> escribir_dia_cerrado(const std::filesystem::path& carpeta) {
  // The day counters hold the business date; the clock stands as many days
  // back as that date is behind today.
  auto vars = basedatos::leer_archivo<modelo::vars::VarsLocal>(carpeta, basedatos::CARPETA_INDICES, "00vl", true);
  // Covers both a failed read and a file that is absent, as the result wraps an optional value.
  if (!vars || !*vars) return falla("La carpeta no tiene los contadores del servidor local");
  const auto dias = librerias::tiempo::dias_entre((*vars)->dob, librerias::tiempo::ahora_local().fecha);
  interface::OpcionesAplicacion oa;
  // The clock is fixed, so everything done below happens at one same instant. With a business date
  // of Sunday and a run on Wednesday, dias is 3 and the clock stands 72 hours back, on Sunday at
  // the same time of day. Without this the new records would carry today's date and not the
  // business date.
  oa.reloj = std::make_shared<librerias::RelojFijo>(librerias::RelojSistema().ahora() - std::chrono::hours(24 * dias));
  oa.cola = sistema::nueva_parte<mensajes::Cola>();
  oa.carpeta = carpeta;
  // Icons, loader and services are switched off because the application is used here for its data
  // functions alone, with nothing to draw.
  oa.iconos = false;
  oa.cargador = false;
  oa.servicios = false;
  sistema::Contexto ctx = interface::Aplicacion::nuevo(oa);
  if (auto r = basedatos::arranque(ctx.sistema, ctx); !r) return falla(r.error());
  // Set once the start has finished and before the cut is created, so that the cut and the
  // accounts are made with a user in place.
  ctx.usuario->poner(1);

  DiaCerrado dia;
  // A folder written again (run-demo run twice) keeps the day it holds: the
  // closed cut of terminal 1 on the business date and its accounts.
  for (const auto& [id, k] : ctx.sistema.cortes->copia())
    if (k.trm == 1 && !k.es_abierto && k.dob == (*vars)->dob) dia.corte = id;
  // An account belongs to the cut when it is closed and at least one of its payments names that
  // cut. Returning here leaves the stored day as it was, with no second cut and no repeated
  // accounts.
  if (!dia.corte.empty()) {
    for (const auto& [id, h] : *ctx.sistema.cuentas->bloquear()) {
      const auto c = h->bloquear();
      if (c->cerrado && std::any_of(c->pagos.begin(), c->pagos.end(),
                                    [&](const auto& p) { return p.second.corte == dia.corte; }))
        dia.cuentas.push_back(id);
    }
    return dia;
  }
  // The cut comes before the accounts because each payment records the cut it falls in. The search
  // above relies on that same link when the folder is opened again.
  dia.corte = paneles::funciones::cortes::crear_corte(ctx);
  using T = std::tuple<std::int32_t, std::string_view, std::string_view>;
  // Tacos are left out of these accounts, so the automatic 2x1 cannot alter a total whatever
  // weekday the business date is. Table 1 can appear twice because its first account is closed
  // before the second one opens. If a price or tax changes, the payments must be worked out again
  // or the account may not close.
  const CuentaDelDia cuentas[] = {
      // 48.50 + 2 × 30 = 108.50, in cash with 200: 91.50 of change.
      {1, 2, {{ART_SOPA, "48.50"}, {ART_REFRESCO, "30"}, {ART_REFRESCO, "30"}}, {T{1, "200", ""}}},
      // 55 + 45 + 40 = 140, by card.
      {2, 3, {{ART_PASTEL, "55"}, {ART_CERVEZA, "45"}, {ART_FLAN, "40"}}, {T{2, "140", "1234"}}},
      // 48.50 + 28 + 18 = 94.50 … 5 dollars at 17.50 pay 87.50, cash the rest.
      {7, 2, {{ART_SOPA, "48.50"}, {ART_CAFE, "28"}, {ART_AGUA, "18"}}, {T{3, "87.50", ""}, T{1, "7", ""}}},
      // 45 × 2 + 28 = 118, half in cash and half by card.
      {1, 2, {{ART_CERVEZA, "45"}, {ART_CERVEZA, "45"}, {ART_CAFE, "28"}}, {T{1, "59", ""}, T{2, "59", "5678"}}},
  };
  for (const auto& c : cuentas) {
    auto id = cerrar_cuenta_del_dia(ctx, c);
    if (!id) return falla(id.error());
    dia.cuentas.push_back(std::move(*id));
  }
  // The cash counted at the end: what the cut expects.
  if (auto r = basedatos::cortes::recalc_corte(ctx, dia.corte); !r) return falla(r.error());
  // The recalculation above has to come first, as the expected balance is read from the cut it
  // updates. Handing the same figure back as the counted cash closes the cut with nothing over or
  // short.
  librerias::Decimal esperado;
  if (const auto* k = ctx.sistema.cortes->bloquear()->buscar(dia.corte)) esperado = k->saldo_fs_fin;
  if (auto r = basedatos::cortes::cerrar_corte(ctx, dia.corte, esperado); !r) return falla(r.error());
  // Saved last so that the stored state includes the cut as closed, which is what a later run
  // looks for.
  if (auto r = basedatos::guardar_volatil(ctx); !r) return falla(r.error());
  return dia;
}

}  // namespace datos_demo
