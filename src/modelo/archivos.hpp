#pragma once
// The kinds of the catalogue tables and of the local record files, the
// entries of the two file indexes, and three small records kept beside them.
//
//   TipoArchivoNube     the 28 tables the cloud delivers (catalogue index "cat")
//   IndiceArchivoNube   which file under data\a\ holds a table, at which version
//   TipoArchivoLocal    the 9 kinds of local record file
//   IndiceArchivoLocal  one entry of the local file index "trn", keyed by file
//                       name; written without the fields at their defaults
//   InfoPic             one picture file of the table "arbol_imagenes"
//   InfoSistema         operating system and processor, sent to the cloud
//   ParmsFacturacionDireccion  a postal address of the invoicing requests
//
// Folder texts ("data\c\") stay as stored; they become native paths only
// where a file is opened.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"
#include "modelo/version.hpp"

namespace modelo::archivos {

// =============================================================================
// Table kinds
// =============================================================================

// Both enumerations are shared by the whole record model (modelo/enums.hpp).
using modelo::TipoArchivoLocal;
using modelo::TipoArchivoNube;
inline constexpr std::size_t CANTIDAD_TIPOS_NUBE = 28;
inline constexpr std::size_t CANTIDAD_TIPOS_LOCALES = 9;

/// The stored folder text (`carp`) of a kind, relative to the program's
/// folder and ending in a backslash; empty for `Volatil`.
constexpr std::string_view carpeta_local(TipoArchivoLocal t) {
  switch (t) {
    case TipoArchivoLocal::Volatil: return "";
    case TipoArchivoLocal::Vars:
    case TipoArchivoLocal::ConfigInterface:
    case TipoArchivoLocal::DirOrdenes: return "data\\b\\";
    case TipoArchivoLocal::Cuentas: return "data\\c\\";
    case TipoArchivoLocal::Ordenes: return "data\\d\\";
    case TipoArchivoLocal::Cortes: return "data\\e\\";
    case TipoArchivoLocal::FinesDeDia: return "data\\f\\";
    case TipoArchivoLocal::Logs: return "data\\l\\";
  }
  return "";
}

/// The catalogue folder, where each table has its own file.
inline constexpr std::string_view CARPETA_CATALOGO = "data\\a\\";
/// The program version this program writes into `version_app` of the
/// catalogue entries it stores.
inline constexpr std::string_view VERSION_APP = modelo::VERSION;
/// The pictures folder; each picture lies in its `InfoPic::carp` below it.
inline constexpr std::string_view CARPETA_IMAGENES = "data\\p\\";

// =============================================================================
// File-index entries
// =============================================================================

/// An entry of the catalogue index "cat".
struct IndiceArchivoNube {
  TipoArchivoNube tipo = TipoArchivoNube::identidad;  // also the entry's key
  std::string version;      // the cloud's version text when stored; empty: never stored
  std::string version_app;  // program version that stored the file (`VERSION_APP` when this one did)
  std::string nom_arch;     // file name inside data\a\ .
  friend bool operator==(const IndiceArchivoNube&, const IndiceArchivoNube&) = default;
};
inline auto descriptor_json(const IndiceArchivoNube*) {
  return modelo::registro<IndiceArchivoNube>("IndiceArchivoNube",
      modelo::requerido("tipo", &IndiceArchivoNube::tipo),
      modelo::requerido("version", &IndiceArchivoNube::version),
      modelo::requerido("version_app", &IndiceArchivoNube::version_app),
      modelo::requerido("nom_arch", &IndiceArchivoNube::nom_arch));
}

/// An entry of the local file index "trn", keyed there by the file name.
struct IndiceArchivoLocal {
  TipoArchivoLocal tipo = TipoArchivoLocal::Volatil;  // kind of the record in the file
  std::string carp;                 // folder text, e.g. "data\c\"
  std::uint64_t version_local = 0;  // this terminal's version; 0 on a non-server: not pushed yet
  std::uint64_t version_nube = 0;   // version held by the cloud backup
  bool borrar = false;              // marked for deletion (written only when true)
  std::optional<std::string> error;                  // kept error text; every save clears it
  std::optional<librerias::tiempo::Fecha> caducidad;  // expiry date of the file
  /// Memory only, never written: raised by every save of the record, so a
  /// push can tell that the record changed while its copy was on the way.
  /// Not part of the entry's value (equality ignores it).
  std::uint64_t guardados = 0;
  friend bool operator==(const IndiceArchivoLocal& a, const IndiceArchivoLocal& b) {
    return a.tipo == b.tipo && a.carp == b.carp && a.version_local == b.version_local &&
           a.version_nube == b.version_nube && a.borrar == b.borrar && a.error == b.error &&
           a.caducidad == b.caducidad;
  }
};
inline auto descriptor_json(const IndiceArchivoLocal*) {
  return modelo::registro<IndiceArchivoLocal>("IndiceArchivoLocal",
      modelo::requerido("tipo", &IndiceArchivoLocal::tipo),
      modelo::requerido("carp", &IndiceArchivoLocal::carp),
      modelo::requerido("version_local", &IndiceArchivoLocal::version_local),
      modelo::requerido("version_nube", &IndiceArchivoLocal::version_nube),
      modelo::con_defecto("borrar", &IndiceArchivoLocal::borrar).omitir_si_defecto(),
      modelo::con_defecto("error", &IndiceArchivoLocal::error).omitir_si_defecto(),
      modelo::con_defecto("caducidad", &IndiceArchivoLocal::caducidad).omitir_si_defecto());
}

// =============================================================================
// Small records kept beside the indexes
// =============================================================================

/// One picture file of the catalogue table "arbol_imagenes".
struct InfoPic {
  std::string carp;  // sub-folder of data\p\ holding the file
  std::string nom;   // file name inside that folder
  std::string url;   // download address
  std::string hash;  // SHA-256 of the file, lower-case hexadecimal
  friend bool operator==(const InfoPic&, const InfoPic&) = default;
};
inline auto descriptor_json(const InfoPic*) {
  return modelo::registro_por_defecto<InfoPic>("InfoPic",
      modelo::con_defecto("carp", &InfoPic::carp),
      modelo::con_defecto("nom", &InfoPic::nom),
      modelo::con_defecto("url", &InfoPic::url),
      modelo::con_defecto("hash", &InfoPic::hash));
}

/// The operating system and processor as the platform reports them, "---"
/// when they cannot be read; written only.
struct InfoSistema {
  std::string nom_so = "---";
  std::string nom_procesador = "---";
  friend bool operator==(const InfoSistema&, const InfoSistema&) = default;
};
inline auto descriptor_json(const InfoSistema*) {
  return modelo::registro<InfoSistema>("InfoSistema",
      modelo::requerido("nom_so", &InfoSistema::nom_so),
      modelo::requerido("nom_procesador", &InfoSistema::nom_procesador));
}

/// A postal address of the electronic-invoice request and of the fiscal-data
/// lookup reply.
struct ParmsFacturacionDireccion {
  std::string calle;  // street
  std::string ne;     // exterior number
  std::string ni;     // interior number
  std::string col;    // neighbourhood
  std::string mun;    // municipality
  std::string edo;    // state
  std::string cp;     // postal code
  friend bool operator==(const ParmsFacturacionDireccion&, const ParmsFacturacionDireccion&) = default;
};
inline auto descriptor_json(const ParmsFacturacionDireccion*) {
  using P = ParmsFacturacionDireccion;
  return modelo::registro_por_defecto<P>("ParmsFacturacionDireccion",
      modelo::con_defecto("calle", &P::calle), modelo::con_defecto("ne", &P::ne),
      modelo::con_defecto("ni", &P::ni), modelo::con_defecto("col", &P::col),
      modelo::con_defecto("mun", &P::mun), modelo::con_defecto("edo", &P::edo),
      modelo::con_defecto("cp", &P::cp));
}

// =============================================================================
// The indexes and the lists kept with them
// =============================================================================

/// The catalogue index "cat": one entry per table kind.
using IndiceCatalogo = librerias::MapaOrdenado<TipoArchivoNube, IndiceArchivoNube>;
/// The local file index "trn": one entry per record file, by file name.
using IndiceLocal = librerias::MapaOrdenado<std::string, IndiceArchivoLocal>;
/// The cloud's reply listing each table with its current version text.
using VersionesNube = librerias::MapaOrdenado<TipoArchivoNube, std::string>;
/// The catalogue table "arbol_imagenes".
using ArbolImagenes = std::vector<InfoPic>;

}  // namespace modelo::archivos

// Their JSON reader and writer are compiled once, in archivos.cpp.
QUOVI_JSON_EXTERNO(modelo::archivos::IndiceArchivoNube)
QUOVI_JSON_EXTERNO(modelo::archivos::IndiceArchivoLocal)
QUOVI_JSON_EXTERNO(modelo::archivos::InfoPic)
QUOVI_JSON_EXTERNO(modelo::archivos::InfoSistema)
QUOVI_JSON_EXTERNO(modelo::archivos::ParmsFacturacionDireccion)
