#pragma once
// The shared enumerations of the record model, with their JSON names (in
// declared order: the position of a name is the enumerator's value) and the
// display labels the system shows for some of them. Names are compared
// exactly, never by index, and never case-folded.
//
// Unit enumerations are written as the JSON string of their name and read
// from it or from a one-key object {"Name": null}. `Dispositivo` and
// `Origen` carry a signed 32-bit id and are written and read only as one-key
// objects: {"Imp":3}, {"Mesa":-1}.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "modelo/registro.hpp"

namespace modelo {

/// The kind of device of an installation.
enum class TipoDisp : std::uint8_t {
  Ninguno,  // "None": not linked yet
  Trm,      // a sales terminal
  Vid,      // a kitchen display
};
constexpr auto descriptor_json(const TipoDisp*) { return enumeracion<TipoDisp>("None", "Trm", "Vid"); }

/// The country of the branch (ISO 3166-1 alpha-3).
enum class Pais : std::uint8_t { MEX, CRI, SLV, GTM };
constexpr auto descriptor_json(const Pais*) { return enumeracion<Pais>("MEX", "CRI", "SLV", "GTM"); }
/// The label of the business's fiscal identifier in printed headers.
std::string_view etiqueta_fiscal(Pais p);

/// How a printer is reached.
enum class MetodoCom : std::uint8_t { RsTcpIp, TcpIpv4, WinSis, AndrBluetooth, AndrSunmiInnerPrinter };
constexpr auto descriptor_json(const MetodoCom*) {
  return enumeracion<MetodoCom>("RsTcpIp", "TcpIpv4", "WinSis", "AndrBluetooth", "AndrSunmiInnerPrinter");
}
/// The label under which a printer's connection is shown: "MAC", "TCP/IPv4",
/// "Windows", "Bluetooth", "Sunmi".
std::string_view etiqueta(MetodoCom m);

/// The class of a payment type and of a payment: physical money (F) or
/// logical (L).
enum class ClasePago : std::uint8_t { F, L };
constexpr auto descriptor_json(const ClasePago*) { return enumeracion<ClasePago>("F", "L"); }

/// The state of a payment: only applied (A) payments count.
enum class EstadoPago : std::uint8_t { P, A, C, D };
constexpr auto descriptor_json(const EstadoPago*) { return enumeracion<EstadoPago>("P", "A", "C", "D"); }

/// A pre-account of an ordering app: pending, accepted, rejected, cancelled.
enum class EstadoPrecuenta : std::uint8_t { P, A, R, C };
constexpr auto descriptor_json(const EstadoPrecuenta*) { return enumeracion<EstadoPrecuenta>("P", "A", "R", "C"); }

/// The state of a production order, as the cloud reports it.
enum class EstadoProduccion : std::uint8_t { A, C, D };
constexpr auto descriptor_json(const EstadoProduccion*) { return enumeracion<EstadoProduccion>("A", "C", "D"); }

/// What a grouping rule does to the affected articles.
enum class TipoAfectacion : std::uint8_t { DescPorc, DescMonto, NuevoPU };
constexpr auto descriptor_json(const TipoAfectacion*) {
  return enumeracion<TipoAfectacion>("DescPorc", "DescMonto", "NuevoPU");
}

/// The kind of a discount: on individual lines (I), a promotion of grouping
/// rules (G), on the whole account (C).
enum class TipoDescuento : std::uint8_t { I, G, C };
constexpr auto descriptor_json(const TipoDescuento*) { return enumeracion<TipoDescuento>("I", "G", "C"); }

/// Whether a discount's or a service extra's value is an amount or a
/// percentage (10 means ten per cent).
enum class Perspectiva : std::uint8_t { Monto, Porc };
constexpr auto descriptor_json(const Perspectiva*) { return enumeracion<Perspectiva>("Monto", "Porc"); }

/// The extra limit of a grouping rule.
enum class TipoReglaExtra : std::uint8_t { SaldoMinimo, PromosMaximas };
constexpr auto descriptor_json(const TipoReglaExtra*) {
  return enumeracion<TipoReglaExtra>("SaldoMinimo", "PromosMaximas");
}

/// The scope over which a grouping rule's extra limit counts.
enum class SubtipoReglaExtra : std::uint8_t {
  Comensal,
  Cuenta,
  ClienteSiempre,
  ClienteDia,
  SucursalSiempre,
  SucursalDia,
};
constexpr auto descriptor_json(const SubtipoReglaExtra*) {
  return enumeracion<SubtipoReglaExtra>("Comensal", "Cuenta", "ClienteSiempre", "ClienteDia", "SucursalSiempre",
                                        "SucursalDia");
}

/// Whether a grouping rule accumulates over the account or per diner.
enum class NivelAcumulacion : std::uint8_t { Cuenta, Comensal };
constexpr auto descriptor_json(const NivelAcumulacion*) { return enumeracion<NivelAcumulacion>("Cuenta", "Comensal"); }

/// A manual cash movement into (E) or out of (S) the drawer.
enum class TipoMovimiento : std::uint8_t { E, S };
constexpr auto descriptor_json(const TipoMovimiento*) { return enumeracion<TipoMovimiento>("E", "S"); }

/// Who put a note on a sales line.
enum class TipoNota : std::uint8_t { Manual, Sistema, Grupo };
constexpr auto descriptor_json(const TipoNota*) { return enumeracion<TipoNota>("Manual", "Sistema", "Grupo"); }

/// The kind of a local data file and of its save.
enum class TipoArchivoLocal : std::uint8_t {
  Volatil,
  Vars,
  ConfigInterface,
  DirOrdenes,
  Cuentas,
  Ordenes,
  Cortes,
  FinesDeDia,
  Logs,
};
constexpr auto descriptor_json(const TipoArchivoLocal*) {
  return enumeracion<TipoArchivoLocal>("Volatil", "Vars", "ConfigInterface", "DirOrdenes", "Cuentas", "Ordenes",
                                       "Cortes", "FinesDeDia", "Logs");
}

/// The event of a log entry.
enum class EventoLog : std::uint8_t { InicioSistema, AccesoEntrar, AccesoSalir, Cuenta, Corte, FinDeDia };
constexpr auto descriptor_json(const EventoLog*) {
  return enumeracion<EventoLog>("InicioSistema", "AccesoEntrar", "AccesoSalir", "Cuenta", "Corte", "FinDeDia");
}

/// One table of the catalogue and configuration the cloud delivers; also the
/// key kind of the catalogue index.
enum class TipoArchivoNube : std::uint8_t {
  identidad,
  configuracion,
  terminales,
  impresoras,
  videos,
  arbol_imagenes,
  articulos_cat,
  articulos,
  medidas,
  pisos,
  menus,
  ambitos,
  recetas,
  modos_orden,
  tipos_pago,
  tipo_anulacion_art,
  tipo_impresoras,
  tipo_videos,
  permisos,
  usuarios,
  usuarios_hll,
  clientes,
  descuentos,
  servicios_extras,
  empleados,
  empleados_hll,
  precuentas,
  prepagos,
};
constexpr auto descriptor_json(const TipoArchivoNube*) {
  return enumeracion<TipoArchivoNube>(
      "identidad", "configuracion", "terminales", "impresoras", "videos", "arbol_imagenes", "articulos_cat",
      "articulos", "medidas", "pisos", "menus", "ambitos", "recetas", "modos_orden", "tipos_pago",
      "tipo_anulacion_art", "tipo_impresoras", "tipo_videos", "permisos", "usuarios", "usuarios_hll", "clientes",
      "descuentos", "servicios_extras", "empleados", "empleados_hll", "precuentas", "prepagos");
}

/// A printer-side (Imp) or kitchen-display-side (Vid) device or category,
/// by its signed 32-bit id.
struct Dispositivo {
  enum class Tipo : std::uint8_t { Imp, Vid };
  Tipo tipo = Tipo::Imp;
  std::int32_t id = 0;

  static constexpr Dispositivo imp(std::int32_t id) { return {Tipo::Imp, id}; }
  static constexpr Dispositivo vid(std::int32_t id) { return {Tipo::Vid, id}; }
  friend auto operator<=>(const Dispositivo&, const Dispositivo&) = default;
};
constexpr auto descriptor_json(const Dispositivo*) {
  return enumeracion_con_dato<Dispositivo>(&Dispositivo::tipo, &Dispositivo::id, "Imp", "Vid");
}
/// The text form kitchen-order keys use: Imp(3), Vid(-5).
std::string texto(const Dispositivo& d);

/// Where an order was taken: a terminal (Term) or a table (Mesa), by id.
struct Origen {
  enum class Tipo : std::uint8_t { Term, Mesa };
  Tipo tipo = Tipo::Term;
  std::int32_t id = 0;

  static constexpr Origen term(std::int32_t id) { return {Tipo::Term, id}; }
  static constexpr Origen mesa(std::int32_t id) { return {Tipo::Mesa, id}; }
  friend auto operator<=>(const Origen&, const Origen&) = default;
};
constexpr auto descriptor_json(const Origen*) {
  return enumeracion_con_dato<Origen>(&Origen::tipo, &Origen::id, "Term", "Mesa");
}

}  // namespace modelo
