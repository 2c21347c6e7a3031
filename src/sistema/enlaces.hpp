#pragma once
// The operations of the data store and of the sales logic that the
// application core calls: saving the day counters, the end-of-day record and
// the volatile state, saving a sales record (an account, a kitchen order, a
// cut), recording an audit entry, and closing the open cash cuts. The shared state carries one set of them (`Contexto::enlaces`) so
// that the program plugs in the real store once at construction and a test
// plugs in a recording stand-in, without either changing the callers.
//
// A missing operation is not skipped silently: a save without a store
// reports "Almacén de datos no enlazado"; closing the cuts without the sales
// logic closes them in memory (`cerrar_cortes_en_memoria`).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"

namespace modelo {
enum class EventoLog : std::uint8_t;
enum class TipoArchivoLocal : std::uint8_t;
}
namespace modelo::vars {
struct VarsLocal;
}
namespace basedatos::fines_de_dia {
struct FinDeDia;
}

namespace sistema {

struct Contexto;

/// The error of a save for which no data store is plugged in.
inline constexpr std::string_view SIN_ALMACEN = "Almacén de datos no enlazado";

struct Enlaces {
  /// Saves the day-counter record (on the local server as its file, else
  /// marked pending for the sync client).
  std::function<Resultado<void>(const modelo::vars::VarsLocal&, const Contexto&)> guardar_vars;
  /// Stores one end-of-day record.
  std::function<Resultado<void>(const basedatos::fines_de_dia::FinDeDia&, const Contexto&)>
      guardar_fin_de_dia;
  /// Records an audit entry: event and optional detail; the store adds the
  /// id, the time, the terminal and the user.
  std::function<Resultado<void>(const Contexto&, modelo::EventoLog, std::optional<std::string>)>
      registrar_log;
  /// Marks the volatile state (the session list) changed: no file, a raised
  /// version on the local server, a pending entry elsewhere.
  std::function<Resultado<void>(const Contexto&)> guardar_volatil;
  /// Saves one sales record of a kind under its file key: `json` gives the
  /// record's compact JSON text when the store writes a file; the expiry,
  /// when given, is that many days after the business date. The result is
  /// the index entry's new version.
  std::function<Resultado<std::uint64_t>(const Contexto&, modelo::TipoArchivoLocal, std::string_view clave,
                                         std::optional<std::uint64_t> caducidad_dias,
                                         const std::function<Resultado<std::string>()>& json)>
      guardar_registro;
  /// Closes, without a count, every open cash cut of any terminal. Called
  /// with the day counters locked: it must not take them.
  std::function<void(const Contexto&)> cerrar_cortes_abiertos;
};

/// The operations through the context, each falling back as the file
/// comment says when the context has none.
Resultado<void> guardar_vars(const Contexto& ctx, const modelo::vars::VarsLocal& vars);
Resultado<void> guardar_fin_de_dia(const Contexto& ctx, const basedatos::fines_de_dia::FinDeDia& fin);
Resultado<void> registrar_log(const Contexto& ctx, modelo::EventoLog evento,
                              std::optional<std::string> detalle);
Resultado<void> guardar_volatil(const Contexto& ctx);
Resultado<std::uint64_t> guardar_registro(const Contexto& ctx, modelo::TipoArchivoLocal tipo, std::string_view clave,
                                          std::optional<std::uint64_t> caducidad_dias,
                                          const std::function<Resultado<std::string>()>& json);
void cerrar_cortes_abiertos(const Contexto& ctx);

/// Closes every open cut of the cut table in memory with a closing stamp of
/// now, the current user and this device, without a count and without
/// saving. The stamp's user and device are read before the cut table is
/// locked, so this never holds the cut table while taking another part.
void cerrar_cortes_en_memoria(const Contexto& ctx);

}  // namespace sistema
