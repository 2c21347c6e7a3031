// The JSON layer's typed read and write against two yardsticks, on the same
// inputs in one run: a 5,000-article catalogue table, a 300-line account and
// a 50,000-entry local file index (stand-in records of the same shape).
//   ours      modelo::deserializar / modelo::serializar
//   nlohmann  parse to its tree, then map into the same records; build its
//             tree from the records, then dump
//   simdjson  DOM parse only: the speed-of-light yardstick
// Prints MB/s for each and, at the end, the ratios. The reads, whose ratios
// have targets (at least 0.3x simdjson and 5x nlohmann, each printed with
// "met" or "MISSED"), run five times each and count by their medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "librerias/decimal.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/tablas.hpp"

using librerias::Decimal;
namespace tiempo = librerias::tiempo;
using njson = nlohmann::json;

// =============================================================================
// Stand-in records
// =============================================================================

namespace banco {

struct Articulo {
  std::int32_t id_art = 0;
  std::string nom_art;
  std::int32_t cat_art = 0;
  std::string cod_art;
  std::string sku_art;
  std::string familia_art;
  std::string descrip_art;
  std::int32_t med_min_art = 0;
  Decimal p_i_v_art;
  Decimal fprop_i_v_art;
  Decimal p_i2_v_art;
  Decimal fprop_i2_v_art;
  std::vector<modelo::Dispositivo> cat_comandas;
  bool perm_modif_prec_art = false;
};
// The pointer parameter has no name and is not read; its type alone picks this overload among the
// descriptors. The key strings must match those in articulo() below, because the nlohmann reader
// runs on text written through this descriptor and at() throws on a missing key.
inline auto descriptor_json(const Articulo*) {
  using A = Articulo;
  return modelo::registro<A>(
      "Articulo", modelo::requerido("id_art", &A::id_art), modelo::requerido("nom_art", &A::nom_art),
      modelo::requerido("cat_art", &A::cat_art), modelo::requerido("cod_art", &A::cod_art),
      modelo::requerido("sku_art", &A::sku_art), modelo::requerido("familia_art", &A::familia_art),
      modelo::requerido("descrip_art", &A::descrip_art), modelo::requerido("med_min_art", &A::med_min_art),
      modelo::requerido("p_i_v_art", &A::p_i_v_art), modelo::requerido("fprop_i_v_art", &A::fprop_i_v_art),
      modelo::requerido("p_i2_v_art", &A::p_i2_v_art), modelo::requerido("fprop_i2_v_art", &A::fprop_i2_v_art),
      modelo::requerido("cat_comandas", &A::cat_comandas),
      modelo::requerido("perm_modif_prec_art", &A::perm_modif_prec_art));
}

// Field order matters: responsable() and hacer_cuenta() fill this record by position, and usu and
// trm share a type, so swapping those two would still compile and exchange their values.
struct Responsable {
  tiempo::Fecha fecha;
  tiempo::Hora hora;
  std::int32_t usu = 0;
  std::int32_t trm = 0;
};
inline auto descriptor_json(const Responsable*) {
  using R = Responsable;
  return modelo::registro<R>("Responsable", modelo::requerido("fecha", &R::fecha), modelo::requerido("hora", &R::hora),
                             modelo::requerido("usu", &R::usu), modelo::requerido("trm", &R::trm));
}

// Five fields of one type, filled by position in partida() and hacer_cuenta(). Reordering them
// compiles without complaint and moves amounts to the wrong names.
struct Montos {
  Decimal importe, descuento, imp1, imp2, total;
};
inline auto descriptor_json(const Montos*) {
  using M = Montos;
  return modelo::registro<M>("Montos", modelo::requerido("importe", &M::importe), modelo::requerido("descuento", &M::descuento),
                             modelo::requerido("imp1", &M::imp1), modelo::requerido("imp2", &M::imp2),
                             modelo::requerido("total", &M::total));
}

struct Nota {
  modelo::TipoNota tipo = modelo::TipoNota::Manual;
  std::string texto;
};
inline auto descriptor_json(const Nota*) {
  return modelo::registro<Nota>("Nota", modelo::requerido("tipo", &Nota::tipo), modelo::requerido("texto", &Nota::texto));
}

struct Partida {
  std::string id;
  tiempo::Fecha dob;
  bool activo = true;
  std::int32_t id_art = 0;
  Decimal mult, cant;
  std::int32_t med = 0;
  Decimal pu;
  Montos montos;
  Responsable registro;
  std::int32_t mod_ord = 0;
  std::string id_ord;
  std::uint32_t comensal = 0;
  std::int32_t tiempo = 0;
  std::vector<Nota> notas;
  std::optional<std::string> anulacion;
};
// anulacion alone is optional here. The nlohmann reader matches that by accepting the key as
// absent or as null.
inline auto descriptor_json(const Partida*) {
  using P = Partida;
  return modelo::registro<P>(
      "Partida", modelo::requerido("id", &P::id), modelo::requerido("dob", &P::dob), modelo::requerido("activo", &P::activo),
      modelo::requerido("id_art", &P::id_art), modelo::requerido("mult", &P::mult), modelo::requerido("cant", &P::cant),
      modelo::requerido("med", &P::med), modelo::requerido("pu", &P::pu), modelo::requerido("montos", &P::montos),
      modelo::requerido("registro", &P::registro), modelo::requerido("mod_ord", &P::mod_ord),
      modelo::requerido("id_ord", &P::id_ord), modelo::requerido("comensal", &P::comensal),
      modelo::requerido("tiempo", &P::tiempo), modelo::requerido("notas", &P::notas),
      modelo::opcional("anulacion", &P::anulacion));
}

struct Cuenta {
  std::string id;
  std::uint64_t folio = 0;
  std::string nom;
  std::int32_t ms = 0;
  Responsable registro;
  std::vector<Partida> partidas;
  modelo::TablaTexto<std::string> anulaciones;
  Decimal total;
};
// Defaults apply to all eight keys on this side, but cuenta() below reads the same keys with at().
// The shared text therefore has to contain every one of them, even where a value equals its
// default.
inline auto descriptor_json(const Cuenta*) {
  using C = Cuenta;
  return modelo::registro_por_defecto<C>(
      "Cuenta", modelo::con_defecto("id", &C::id), modelo::con_defecto("folio", &C::folio), modelo::con_defecto("nom", &C::nom),
      modelo::con_defecto("ms", &C::ms), modelo::con_defecto("registro", &C::registro),
      modelo::con_defecto("partidas", &C::partidas), modelo::con_defecto("anulaciones", &C::anulaciones),
      modelo::con_defecto("total", &C::total));
}

struct IndiceLocal {
  modelo::TipoArchivoLocal tipo = modelo::TipoArchivoLocal::Volatil;
  std::string carp;
  std::uint64_t version_local = 0;
  std::uint64_t version_nube = 0;
  bool borrar = false;
  std::optional<std::string> error;
  std::optional<tiempo::Fecha> caducidad;
};
// The last three fields are left out of the text while they hold their defaults, so a plain entry
// has only four keys. indice_local() has to follow the same rule in both directions: find() when
// reading, a condition before each write.
inline auto descriptor_json(const IndiceLocal*) {
  using I = IndiceLocal;
  return modelo::registro<I>("IndiceArchivoLocal", modelo::requerido("tipo", &I::tipo), modelo::requerido("carp", &I::carp),
                             modelo::requerido("version_local", &I::version_local),
                             modelo::requerido("version_nube", &I::version_nube),
                             modelo::con_defecto("borrar", &I::borrar).omitir_si_defecto(),
                             modelo::con_defecto("error", &I::error).omitir_si_defecto(),
                             modelo::con_defecto("caducidad", &I::caducidad).omitir_si_defecto());
}

using Catalogo = modelo::TablaId<Articulo>;
using Indice = modelo::TablaTexto<IndiceLocal>;

// =============================================================================
// The same records through nlohmann's tree
// =============================================================================

Decimal dec(const njson& j) {
  // Three encodings are accepted. Text is parsed directly, integers go through int64 so they never
  // pass through a double, and only what remains is read as a double. A value that does not
  // convert becomes a default Decimal instead of an error, while a null throws in get<double>().
  if (j.is_string()) return Decimal::desde_texto(j.get_ref<const std::string&>()).value_or(Decimal());
  if (j.is_number_integer()) return Decimal(j.get<std::int64_t>());
  return Decimal::desde_double(j.get<double>()).value_or(Decimal());
}
// Written as a JSON string, not a number, so the digits do not pass through binary floating point
// and the reader above takes its text branch.
njson dec(const Decimal& d) { return d.a_texto(); }
// get_ref throws if the value is not a string. A string that does not parse as a date gives a
// default Fecha, so bad text does not stop the run.
tiempo::Fecha fecha(const njson& j) { return tiempo::leer_fecha(j.get_ref<const std::string&>()).value_or(tiempo::Fecha{}); }
tiempo::Hora hora(const njson& j) { return tiempo::leer_hora(j.get_ref<const std::string&>()).value_or(tiempo::Hora{}); }
// E appears only in the return type, so callers have to name it, as in
// enumerado<modelo::TipoNota>(j). The overload below deduces E from its argument, which is why the
// writers call it without one.
template <class E>
E enumerado(const njson& j) {
  // A name that matches no variant falls back to 0, so unknown text reads as whichever enumerator
  // has that value.
  return static_cast<E>(modelo::ident_variante<E>(j.get_ref<const std::string&>()).value_or(0));
}
template <class E>
njson enumerado(E e) { return std::string(modelo::nombre_variante(e)); }

// Reader and writer share one name and are told apart by argument type: a tree gives a record, a
// record gives a tree. The other pairs below work the same way, which lets a benchmark pick the
// direction through a function pointer type.
Articulo articulo(const njson& j) {
  Articulo a;
  // at() throws on a missing key and get() on a value of the wrong kind, so a mismatch with the
  // descriptor ends in an exception rather than a half-filled record.
  a.id_art = j.at("id_art").get<std::int32_t>();
  a.nom_art = j.at("nom_art").get<std::string>();
  a.cat_art = j.at("cat_art").get<std::int32_t>();
  a.cod_art = j.at("cod_art").get<std::string>();
  a.sku_art = j.at("sku_art").get<std::string>();
  a.familia_art = j.at("familia_art").get<std::string>();
  a.descrip_art = j.at("descrip_art").get<std::string>();
  a.med_min_art = j.at("med_min_art").get<std::int32_t>();
  a.p_i_v_art = dec(j.at("p_i_v_art"));
  a.fprop_i_v_art = dec(j.at("fprop_i_v_art"));
  a.p_i2_v_art = dec(j.at("p_i2_v_art"));
  a.fprop_i2_v_art = dec(j.at("fprop_i2_v_art"));
  for (const auto& d : j.at("cat_comandas")) {
    // The one member of {"Imp": id}, through the object's own iterator: a
    // structured binding to *d.items().begin() read a null object in the
    // optimised build.
    const auto m = d.begin();
    // Any key other than "Imp" is taken as Vid: {"Imp": 2} gives Imp with id 2, {"Vid": 1} gives
    // Vid with id 1. The element must have a member, since begin() of an empty object cannot be
    // read.
    a.cat_comandas.push_back(
        {m.key() == "Imp" ? modelo::Dispositivo::Tipo::Imp : modelo::Dispositivo::Tipo::Vid, m.value().get<std::int32_t>()});
  }
  a.perm_modif_prec_art = j.at("perm_modif_prec_art").get<bool>();
  return a;
}
njson articulo(const Articulo& a) {
  // Starts as an explicit array so that an article without devices writes [] and not null.
  njson c = njson::array();
  // The double braces matter. The outer list holds one pair whose first item is a string, and
  // nlohmann turns such a list into an object, so Imp with id 3 becomes {"Imp": 3} and not an
  // array.
  for (const auto& d : a.cat_comandas) c.push_back({{d.tipo == modelo::Dispositivo::Tipo::Imp ? "Imp" : "Vid", d.id}});
  return njson{{"id_art", a.id_art}, {"nom_art", a.nom_art}, {"cat_art", a.cat_art}, {"cod_art", a.cod_art},
               {"sku_art", a.sku_art}, {"familia_art", a.familia_art}, {"descrip_art", a.descrip_art},
               {"med_min_art", a.med_min_art}, {"p_i_v_art", dec(a.p_i_v_art)}, {"fprop_i_v_art", dec(a.fprop_i_v_art)},
               {"p_i2_v_art", dec(a.p_i2_v_art)}, {"fprop_i2_v_art", dec(a.fprop_i2_v_art)}, {"cat_comandas", c},
               {"perm_modif_prec_art", a.perm_modif_prec_art}};
}

Responsable responsable(const njson& j) {
  // Positional, in the declared order fecha, hora, usu, trm.
  return {fecha(j.at("fecha")), hora(j.at("hora")), j.at("usu").get<std::int32_t>(), j.at("trm").get<std::int32_t>()};
}
njson responsable(const Responsable& r) {
  // This local hides the function hora() for the rest of the body. escribir_hora fills it through
  // a reference instead of returning the text.
  std::string hora;
  tiempo::escribir_hora(r.hora, hora);
  return njson{{"fecha", tiempo::texto_fecha(r.fecha)}, {"hora", hora}, {"usu", r.usu}, {"trm", r.trm}};
}
Partida partida(const njson& j) {
  Partida p;
  p.id = j.at("id").get<std::string>();
  p.dob = fecha(j.at("dob"));
  p.activo = j.at("activo").get<bool>();
  p.id_art = j.at("id_art").get<std::int32_t>();
  p.mult = dec(j.at("mult"));
  p.cant = dec(j.at("cant"));
  p.med = j.at("med").get<std::int32_t>();
  p.pu = dec(j.at("pu"));
  const auto& m = j.at("montos");
  // Filled by position, so this list has to keep the order in which Montos declares its fields.
  p.montos = {dec(m.at("importe")), dec(m.at("descuento")), dec(m.at("imp1")), dec(m.at("imp2")), dec(m.at("total"))};
  p.registro = responsable(j.at("registro"));
  p.mod_ord = j.at("mod_ord").get<std::int32_t>();
  p.id_ord = j.at("id_ord").get<std::string>();
  p.comensal = j.at("comensal").get<std::uint32_t>();
  p.tiempo = j.at("tiempo").get<std::int32_t>();
  for (const auto& n : j.at("notas")) p.notas.push_back({enumerado<modelo::TipoNota>(n.at("tipo")), n.at("texto").get<std::string>()});
  // A missing key and an explicit null both leave the optional empty. The writer below produces
  // the null form.
  if (auto it = j.find("anulacion"); it != j.end() && !it->is_null()) p.anulacion = it->get<std::string>();
  return p;
}
njson partida(const Partida& p) {
  njson notas = njson::array();
  for (const auto& n : p.notas) notas.push_back({{"tipo", enumerado(n.tipo)}, {"texto", n.texto}});
  // The tree always has all sixteen keys: an empty anulacion goes out as null. Both branches of
  // that conditional are wrapped in njson because they need a common type.
  return njson{{"id", p.id}, {"dob", tiempo::texto_fecha(p.dob)}, {"activo", p.activo}, {"id_art", p.id_art},
               {"mult", dec(p.mult)}, {"cant", dec(p.cant)}, {"med", p.med}, {"pu", dec(p.pu)},
               {"montos", {{"importe", dec(p.montos.importe)}, {"descuento", dec(p.montos.descuento)},
                           {"imp1", dec(p.montos.imp1)}, {"imp2", dec(p.montos.imp2)}, {"total", dec(p.montos.total)}}},
               {"registro", responsable(p.registro)}, {"mod_ord", p.mod_ord}, {"id_ord", p.id_ord},
               {"comensal", p.comensal}, {"tiempo", p.tiempo}, {"notas", notas},
               {"anulacion", p.anulacion ? njson(*p.anulacion) : njson(nullptr)}};
}
Cuenta cuenta(const njson& j) {
  Cuenta c;
  c.id = j.at("id").get<std::string>();
  c.folio = j.at("folio").get<std::uint64_t>();
  c.nom = j.at("nom").get<std::string>();
  c.ms = j.at("ms").get<std::int32_t>();
  c.registro = responsable(j.at("registro"));
  for (const auto& p : j.at("partidas")) c.partidas.push_back(partida(p));
  // Keys stay as text here, unlike in catalogo(), where they are converted back to numbers.
  for (const auto& [k, v] : j.at("anulaciones").items()) c.anulaciones.insertar(k, v.get<std::string>());
  c.total = dec(j.at("total"));
  return c;
}
njson cuenta(const Cuenta& c) {
  njson ps = njson::array();
  for (const auto& p : c.partidas) ps.push_back(partida(p));
  // An explicit object, so an account without cancellations writes {} and the key is still there
  // for at() to find.
  njson an = njson::object();
  for (const auto& [k, v] : c.anulaciones) an[k] = v;
  return njson{{"id", c.id}, {"folio", c.folio}, {"nom", c.nom}, {"ms", c.ms}, {"registro", responsable(c.registro)},
               {"partidas", ps}, {"anulaciones", an}, {"total", dec(c.total)}};
}
IndiceLocal indice_local(const njson& j) {
  IndiceLocal i;
  i.tipo = enumerado<modelo::TipoArchivoLocal>(j.at("tipo"));
  i.carp = j.at("carp").get<std::string>();
  i.version_local = j.at("version_local").get<std::uint64_t>();
  i.version_nube = j.at("version_nube").get<std::uint64_t>();
  // borrar, error and caducidad may be missing from the text, so they are looked up with find(),
  // and an absent one keeps the default from the struct. Using at() here would throw on most
  // entries of the index.
  if (auto it = j.find("borrar"); it != j.end()) i.borrar = it->get<bool>();
  if (auto it = j.find("error"); it != j.end() && !it->is_null()) i.error = it->get<std::string>();
  if (auto it = j.find("caducidad"); it != j.end() && !it->is_null()) i.caducidad = fecha(*it);
  return i;
}
njson indice_local(const IndiceLocal& i) {
  njson j{{"tipo", enumerado(i.tipo)}, {"carp", i.carp}, {"version_local", i.version_local}, {"version_nube", i.version_nube}};
  // Only values that differ from the default are added, as omitir_si_defecto does in the
  // descriptor, so both writers give an entry the same set of keys.
  if (i.borrar) j["borrar"] = true;
  if (i.error) j["error"] = *i.error;
  if (i.caducidad) j["caducidad"] = tiempo::texto_fecha(*i.caducidad);
  return j;
}

// nlohmann keeps object keys sorted by default; the ordered_json variant
// would be slower still, so the yardstick uses the plain one.
Catalogo catalogo(const njson& j) {
  Catalogo t;
  t.reserve(j.size());
  // JSON keys are text, so the id is parsed back with stoi, which throws if the key does not start
  // with a number. The tree is sorted as text, so ids arrive as 1, 10, 100, 1000, 1001 and not in
  // numeric order.
  for (const auto& [k, v] : j.items()) t.insertar(std::stoi(k), articulo(v));
  return t;
}
njson catalogo(const Catalogo& t) {
  njson j = njson::object();
  for (const auto& [k, v] : t) j[std::to_string(k)] = articulo(v);
  return j;
}
Indice indice(const njson& j) {
  Indice t;
  t.reserve(j.size());
  for (const auto& [k, v] : j.items()) t.insertar(k, indice_local(v));
  return t;
}
njson indice(const Indice& t) {
  njson j = njson::object();
  for (const auto& [k, v] : t) j[k] = indice_local(v);
  return j;
}

// =============================================================================
// Inputs
// =============================================================================

Decimal d(std::int64_t mantisa, std::uint32_t escala) {
  // Builds mantisa / 10^escala: d(150, 2) is 1.50 and d(16, 2) is 0.16. The mantissa is cast to an
  // unsigned type, so it must not be negative. Parts that are rejected give a default Decimal.
  return Decimal::desde_partes(static_cast<librerias::u128>(mantisa), escala, false).value_or(Decimal());
}

Catalogo hacer_catalogo() {
  Catalogo t;
  for (std::int32_t i = 1; i <= 5000; ++i) {
    Articulo a;
    a.id_art = i;
    // The inner quotes have to be escaped in the JSON and the accented letter takes more than one
    // byte, so string handling is exercised beyond plain ASCII copying.
    a.nom_art = "Artículo " + std::to_string(i) + " con \"extra\"";
    a.cat_art = i % 40;
    a.cod_art = "C" + std::to_string(100000 + i);
    a.sku_art = "SKU-" + std::to_string(i * 7);
    a.familia_art = "Bebidas calientes";
    a.descrip_art = "Descripción larga del artículo número " + std::to_string(i);
    a.med_min_art = 1 + i % 3;
    a.p_i_v_art = d(16, 2);
    a.fprop_i_v_art = d(1, 0);
    // Odd ids get 0.08 and even ids 0.00, the zero keeping a scale of 2.
    a.p_i2_v_art = d(i % 2 ? 8 : 0, 2);
    a.fprop_i2_v_art = d(0, 0);
    // Two devices per article, one of each kind, so both branches of the reader run. Article 7
    // gets Imp 2 and Vid 1.
    a.cat_comandas = {modelo::Dispositivo::imp(i % 5), modelo::Dispositivo::vid(i % 3)};
    a.perm_modif_prec_art = i % 7 == 0;
    t.insertar(i, std::move(a));
  }
  return t;
}

Cuenta hacer_cuenta() {
  Cuenta c;
  c.id = "0A1B2C3D4E5F6G1";
  c.folio = 123456;
  c.nom = "Mesa 12";
  c.ms = 12;
  c.registro = {{2025, 8, 12}, {13, 5, 9, 250'000'000}, 3, 1};
  for (int i = 0; i < 300; ++i) {
    Partida p;
    p.id = "0A1B2C3D4E" + std::to_string(10000 + i);
    p.dob = {2025, 8, 12};
    p.id_art = 1000 + i;
    p.mult = d(1, 0);
    p.cant = d(150 + i, 2);
    p.med = 1;
    p.pu = d(4550 + i, 2);
    p.montos = {d(682500, 4), d(0, 0), d(109200, 4), d(0, 0), d(791700, 4)};
    // i % 60 keeps the seconds between 0 and 59. The cast is required because braces do not allow
    // narrowing from int.
    p.registro = {{2025, 8, 12}, {13, 5, static_cast<std::uint8_t>(i % 60), 0}, 3, 1};
    p.mod_ord = 2;
    // The conditional binds more loosely than the +, so even lines get "ORD" plus their number,
    // such as ORD4, and odd lines an empty text.
    p.id_ord = i % 2 ? "" : "ORD" + std::to_string(i);
    p.comensal = static_cast<std::uint32_t>(i % 4);
    p.tiempo = i % 3;
    // One line in five has notes, 60 of the 300, so the readers meet both empty and filled arrays.
    if (i % 5 == 0) p.notas = {{modelo::TipoNota::Manual, "sin cebolla"}, {modelo::TipoNota::Grupo, "término medio"}};
    // Six lines, 0, 50, 100, 150, 200 and 250, carry a cancellation id; in the others the optional
    // stays empty.
    if (i % 50 == 0) p.anulacion = "AN" + std::to_string(i);
    c.partidas.push_back(std::move(p));
  }
  c.anulaciones.insertar("AN0", "cliente");
  c.total = d(23751000, 4);
  return c;
}

Indice hacer_indice() {
  Indice t;
  t.reserve(50000);
  for (int i = 0; i < 50000; ++i) {
    IndiceLocal e;
    // Gives the values 4 to 8 in turn. The cast checks nothing, so all five have to be real
    // enumerators, because the writers store the variant by name.
    e.tipo = static_cast<modelo::TipoArchivoLocal>(4 + i % 5);
    e.carp = "data\\c\\";
    e.version_local = static_cast<std::uint64_t>(i % 97);
    e.version_nube = static_cast<std::uint64_t>(i % 89);
    // Entries 0, 11, 22 and so on are marked; in the rest the key is absent from the text. error
    // is not set on any entry, so it does not appear at all.
    e.borrar = i % 11 == 0;
    // Days run from 1 to 28: entry 13 gets 2025-09-14. Staying at 28 or below keeps the date valid
    // whatever the month.
    if (i % 13 == 0) e.caducidad = tiempo::Fecha{2025, 9, static_cast<std::uint8_t>(1 + i % 28)};
    // Starting at 1000000 gives all the keys the same length, so their text order is also their
    // numeric order.
    t.insertar("0A1B2C3D" + std::to_string(1000000 + i), std::move(e));
  }
  return t;
}

// =============================================================================
// Benchmarks
// =============================================================================

template <class T>
struct Entrada {
  // The order of these members is a rule, not a style: they are initialised as declared, texto is
  // made from valor and relleno from texto. relleno is a copy with the spare bytes after the end
  // that simdjson needs to read past the text.
  T valor;
  std::string texto;
  simdjson::padded_string relleno;
  explicit Entrada(T v) : valor(std::move(v)), texto(modelo::serializar(valor)), relleno(texto) {}
};

// Built on the first call and then shared by every benchmark of this document. main() asks for all
// three before running anything, so their construction falls outside the timings.
const Entrada<Catalogo>& catalogo_entrada() {
  static const Entrada<Catalogo> e(hacer_catalogo());
  return e;
}
const Entrada<Cuenta>& cuenta_entrada() {
  static const Entrada<Cuenta> e(hacer_cuenta());
  return e;
}
const Entrada<Indice>& indice_entrada() {
  static const Entrada<Indice> e(hacer_indice());
  return e;
}

// The input comes as a function instead of an object, since the records exist only at run time.
// E() is called before the loop, so looking it up is not timed.
template <class T, const Entrada<T>& (*E)()>
void leer_nuestro(benchmark::State& s) {
  const auto& e = E();
  for (auto _ : s) {
    auto r = modelo::deserializar<T>(e.texto);
    if (!r) s.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  // The rate is based on the length of the shared text, in the writers as well, so all contenders
  // on a document are credited with the same number of bytes. The library turns this into the
  // bytes_per_second counter that Proporciones reads.
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * e.texto.size()));
}

// Mapear's type selects the overload: passing catalogo here takes the version that goes from tree
// to record.
template <class T, const Entrada<T>& (*E)(), T (*Mapear)(const njson&)>
void leer_nlohmann(benchmark::State& s) {
  const auto& e = E();
  for (auto _ : s) {
    // The tree is a temporary that dies at the end of this statement, so the time covers parsing,
    // mapping and freeing the tree.
    auto v = Mapear(njson::parse(e.texto));
    benchmark::DoNotOptimize(v);
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * e.texto.size()));
}

template <class T, const Entrada<T>& (*E)()>
void leer_simdjson(benchmark::State& s) {
  const auto& e = E();
  // Kept outside the loop so its buffers are reused between iterations. The parsed document points
  // into them and is valid only until the next parse.
  simdjson::dom::parser p;
  for (auto _ : s) {
    auto doc = p.parse(e.relleno);
    if (doc.error()) s.SkipWithError("simdjson");
    benchmark::DoNotOptimize(doc);
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * e.texto.size()));
}

template <class T, const Entrada<T>& (*E)()>
void escribir_nuestro(benchmark::State& s) {
  const auto& e = E();
  for (auto _ : s) {
    auto t = modelo::serializar(e.valor);
    benchmark::DoNotOptimize(t);
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * e.texto.size()));
}

// The reverse of leer_nlohmann: Armar's type takes the record-to-tree overload of the same name.
// Building the tree and dumping it are timed together.
template <class T, const Entrada<T>& (*E)(), njson (*Armar)(const T&)>
void escribir_nlohmann(benchmark::State& s) {
  const auto& e = E();
  for (auto _ : s) {
    auto t = Armar(e.valor).dump();
    benchmark::DoNotOptimize(t);
  }
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * e.texto.size()));
}

}  // namespace banco

using namespace banco;

// These names are also lookup keys: imprimir() rebuilds them as document, "/leer/" or
// "/escribir/", and contender. Renaming one here alone makes its ratio print as 0.00.
BENCHMARK(leer_nuestro<Catalogo, catalogo_entrada>)->Name("catalogo/leer/nuestro")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(leer_nlohmann<Catalogo, catalogo_entrada, catalogo>)->Name("catalogo/leer/nlohmann")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(leer_simdjson<Catalogo, catalogo_entrada>)->Name("catalogo/leer/simdjson")->Repetitions(5)->ReportAggregatesOnly(true);
// No repetitions for the writes, so by default there is a single result and no median. They have
// no target to be judged against.
BENCHMARK(escribir_nuestro<Catalogo, catalogo_entrada>)->Name("catalogo/escribir/nuestro");
BENCHMARK(escribir_nlohmann<Catalogo, catalogo_entrada, catalogo>)->Name("catalogo/escribir/nlohmann");
BENCHMARK(leer_nuestro<Cuenta, cuenta_entrada>)->Name("cuenta/leer/nuestro")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(leer_nlohmann<Cuenta, cuenta_entrada, cuenta>)->Name("cuenta/leer/nlohmann")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(leer_simdjson<Cuenta, cuenta_entrada>)->Name("cuenta/leer/simdjson")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(escribir_nuestro<Cuenta, cuenta_entrada>)->Name("cuenta/escribir/nuestro");
BENCHMARK(escribir_nlohmann<Cuenta, cuenta_entrada, cuenta>)->Name("cuenta/escribir/nlohmann");
BENCHMARK(leer_nuestro<Indice, indice_entrada>)->Name("indice/leer/nuestro")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(leer_nlohmann<Indice, indice_entrada, indice>)->Name("indice/leer/nlohmann")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(leer_simdjson<Indice, indice_entrada>)->Name("indice/leer/simdjson")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(escribir_nuestro<Indice, indice_entrada>)->Name("indice/escribir/nuestro");
BENCHMARK(escribir_nlohmann<Indice, indice_entrada, indice>)->Name("indice/escribir/nlohmann");

// Collects the throughput of every run and prints the ratios at the end.
class Proporciones : public benchmark::ConsoleReporter {
 public:
  // With repetitions the ratios take each benchmark's median, which a
  // loaded machine moves far less than any single run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      auto it = r.counters.find("bytes_per_second");
      // Runs that failed or have no rate are not stored, so they later show up as 0.0 and "not
      // run" rather than as a misleading number.
      if (it == r.counters.end() || r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate) {
        // Aggregates also include the mean and deviations, and only the median is kept.
        // function_name is the bare registered name, without the repetition suffix of the full
        // one, so it matches the keys in imprimir(). Dividing by 1e6 gives decimal megabytes:
        // 250,000,000 bytes/s is stored as 250.
        if (r.aggregate_name == "median") medianas_[r.run_name.function_name] = it->second.value / 1e6;
      } else {
        mbs_[r.run_name.function_name] = it->second.value / 1e6;
      }
    }
    // The base class still prints the usual table; without this call the console would show only
    // the final summary.
    ConsoleReporter::ReportRuns(runs);
  }
  void imprimir() const {
    std::printf("\nThroughput in MB/s and ratios (ours / yardstick)%s:\n",
                medianas_.empty() ? "" : ", medians of the repetitions");
    for (const char* doc : {"catalogo", "cuenta", "indice"}) {
      const std::string b = doc;
      // valor() gives 0.0 for a benchmark that did not run, for example when a filter excluded it,
      // hence the checks before each division below.
      const double ln = valor(b + "/leer/nuestro"), ll = valor(b + "/leer/nlohmann"), ls = valor(b + "/leer/simdjson");
      const double en = valor(b + "/escribir/nuestro"), el = valor(b + "/escribir/nlohmann");
      std::printf("  %-9s read  ours %8.1f  nlohmann %8.1f  simdjson DOM %8.1f   ours/nlohmann %5.2fx  ours/simdjson %5.2fx\n",
                  doc, ln, ll, ls, ll > 0 ? ln / ll : 0.0, ls > 0 ? ln / ls : 0.0);
      std::printf("  %-9s read  target ours/simdjson >= %.2fx: %s   target ours/nlohmann >= %.0fx: %s\n", doc,
                  OBJETIVO_SIMDJSON, veredicto(ln, ls, OBJETIVO_SIMDJSON), OBJETIVO_NLOHMANN,
                  veredicto(ln, ll, OBJETIVO_NLOHMANN));
      std::printf("  %-9s write ours %8.1f  nlohmann %8.1f                         ours/nlohmann %5.2fx\n", doc, en, el,
                  el > 0 ? en / el : 0.0);
    }
  }

 private:
  // The read targets: within reach of the parse floor, far past a tree.
  static constexpr double OBJETIVO_SIMDJSON = 0.30;
  static constexpr double OBJETIVO_NLOHMANN = 5.0;
  // The target is a minimum and reaching it exactly counts as met. With ours at 800 MB/s, simdjson
  // at 2000 gives 0.40 against 0.30, "met"; nlohmann at 200 gives 4.0 against 5, "MISSED".
  static const char* veredicto(double nuestro, double vara, double objetivo) {
    if (nuestro <= 0 || vara <= 0) return "not run";
    return nuestro / vara >= objetivo ? "met" : "MISSED";
  }
  // The median wins when a name has both kinds of result; single runs are the fallback, and 0.0
  // stands for no result.
  double valor(const std::string& n) const {
    if (auto m = medianas_.find(n); m != medianas_.end()) return m->second;
    auto it = mbs_.find(n);
    return it == mbs_.end() ? 0.0 : it->second;
  }
  // Results of individual runs by benchmark name; a later run of the same name replaces the
  // earlier one.
  std::map<std::string, double> mbs_;
  std::map<std::string, double> medianas_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so whatever is left is a mistake on the
  // command line and nothing is run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("inputs: catalogue %zu bytes, account %zu bytes, file index %zu bytes\n", catalogo_entrada().texto.size(),
              cuenta_entrada().texto.size(), indice_entrada().texto.size());
  Proporciones p;
  // Our reporter takes the place of the default console one and collects rates while the
  // benchmarks run, so imprimir() has to come afterwards.
  benchmark::RunSpecifiedBenchmarks(&p);
  p.imprimir();
  benchmark::Shutdown();
  // The exit code is 0 even when a target reads "MISSED"; the verdict is only in the printed text.
  return 0;
}
