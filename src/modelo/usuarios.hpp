#pragma once
// The operators of the branch (`Usuario`) and their fingerprint templates
// (`usuarios::InfoHll`), with the rules the login, the permission check, the
// name lookups and the account-user selector apply to them.
//
// `pass_pos_usu` (the access code) and `pass_tar_usu` (the card code) are
// secrets: nothing here writes them to a log or a message, `descripcion`
// masks them, and the access code is compared in constant time.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/permisos.hpp"
#include "modelo/registro.hpp"

namespace modelo::usuarios {

struct Usuario {
  std::int32_t id_usu = 0;
  std::int32_t suc_usu = 0;             // the branch the user belongs to
  std::string nom_usu;                  // the name shown wherever a user is named
  std::string alias_usu;                // the short name
  std::int32_t metod_aut_pos_usu = 0;   // carried unchanged
  std::string pass_pos_usu;             // secret: the access code
  std::string pass_tar_usu;             // secret: the card code, carried unchanged
  std::int32_t prm_usu = 0;             // id of the user's permission level
  std::uint8_t stat_usu = 0;            // 1 is an active user
  std::string correo_usu;               // carried unchanged
  std::int32_t emp_usu = 0;             // carried unchanged
  friend bool operator==(const Usuario&, const Usuario&) = default;
};

/// The five ids and the status travel as JSON strings of their decimal text.
inline auto descriptor_json(const Usuario*) {
  using modelo::entero_texto;
  using modelo::requerido;
  return modelo::registro<Usuario>(
      "Usuario", requerido("id_usu", &Usuario::id_usu, entero_texto),
      requerido("suc_usu", &Usuario::suc_usu, entero_texto),
      requerido("nom_usu", &Usuario::nom_usu), requerido("alias_usu", &Usuario::alias_usu),
      requerido("metod_aut_pos_usu", &Usuario::metod_aut_pos_usu, entero_texto),
      requerido("pass_pos_usu", &Usuario::pass_pos_usu),
      requerido("pass_tar_usu", &Usuario::pass_tar_usu),
      requerido("prm_usu", &Usuario::prm_usu, entero_texto),
      requerido("stat_usu", &Usuario::stat_usu, entero_texto),
      requerido("correo_usu", &Usuario::correo_usu),
      requerido("emp_usu", &Usuario::emp_usu, entero_texto));
}

/// One fingerprint template of a user. `id_usu` is a plain number here.
struct InfoHll {
  std::int32_t id_usu = 0;
  std::string plant;  // the template as the fingerprint service gave it
  friend bool operator==(const InfoHll&, const InfoHll&) = default;
};

inline auto descriptor_json(const InfoHll*) {
  return modelo::registro<InfoHll>("InfoHll", modelo::requerido("id_usu", &InfoHll::id_usu),
                                   modelo::requerido("plant", &InfoHll::plant));
}

/// The users by id; the login and the selector walk them in table order.
using Usuarios = librerias::MapaOrdenado<std::int32_t, Usuario>;
/// The users' templates, tried in this order when a finger is placed.
using UsuariosHll = std::vector<InfoHll>;

/// Whether the user's status makes it active (`stat_usu` 1).
bool activo(const Usuario& usuario);

/// The user's fields for a log line, with both codes masked.
std::string descripcion(const Usuario& usuario);

/// Byte-for-byte equality of two codes whose time depends only on the
/// longer length, never on where they differ.
bool codigos_iguales(std::string_view a, std::string_view b);

/// Why an access-code login is refused, each with the row of its text.
enum class RechazoAcceso : std::uint16_t {
  CodigoVacio = 22,        // "Ingrese el código de acceso"
  CodigoIncorrecto = 23,   // "Código incorrecto"
  SinNivel = 344,          // "Nivel de permiso no asignado o inexistente"
  NivelInactivo = 345,     // "Nivel de permiso inactivo"
  SinPuntoDeVenta = 346,   // "No autorizado para acceso a punto de venta"
  OtraSucursal = 347,      // "No autorizado para esta sucursal"
};

/// The row of the text table that explains the refusal.
std::uint32_t fila_texto(RechazoAcceso rechazo);

/// The checks of a login on the user it identified, in this order: the
/// level must exist, be active and grant "pos", and also "suc" when the
/// user's branch is not `id_suc`. Both logins (code and fingerprint) apply it.
std::expected<void, RechazoAcceso> verificar_nivel(const Usuario& usuario, const permisos::Permisos& permisos,
                                                   std::int32_t id_suc);

/// The access-code login over the tables: the first active user (table
/// order) whose code equals `codigo` decides; its level must exist, be active
/// and grant "pos", and also "suc" when the user's branch is not `id_suc`.
/// Gives the user's table key, or the refusal.
std::expected<std::int32_t, RechazoAcceso> verificar_codigo(const Usuarios& usuarios,
                                                            const permisos::Permisos& permisos,
                                                            std::string_view codigo,
                                                            std::int32_t id_suc);

/// The level of a user (by table key), or none when the user or its level
/// is missing.
const permisos::Permiso* nivel_de(const Usuarios& usuarios, const permisos::Permisos& permisos,
                                  std::int32_t id_usuario);

/// Whether the user (by table key) holds the permission key. The user's
/// status is not consulted.
bool tiene_permiso(const Usuarios& usuarios, const permisos::Permisos& permisos,
                   std::int32_t id_usuario, std::string_view clave);

/// The numeric permission of the user; 0 wherever `tiene_permiso` would fail.
std::int32_t permiso_entero(const Usuarios& usuarios, const permisos::Permisos& permisos,
                            std::int32_t id_usuario, std::string_view clave);

/// The rank of the user's level, 0 when the user or the level is missing.
std::int32_t rango_de(const Usuarios& usuarios, const permisos::Permisos& permisos,
                      std::int32_t id_usuario);

/// "SISTEMA" for id 0, the user's name, or "???" for an id not in the table.
std::string nombre_usuario(const Usuarios& usuarios, std::int32_t id);
/// "SIS" for id 0, the user's short name, or "???".
std::string nombre_usuario_corto(const Usuarios& usuarios, std::int32_t id);


}  // namespace modelo::usuarios

// Their JSON reader and writer are compiled once, in usuarios.cpp.
QUOVI_JSON_EXTERNO(modelo::usuarios::Usuario)
QUOVI_JSON_EXTERNO(modelo::usuarios::InfoHll)
