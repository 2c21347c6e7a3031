#pragma once
// The volatile state of the branch: which user is logged in at which
// terminal and which tables each user holds. It lives only in memory and
// travels between terminals as `Volatil`; it is never written to a file.
//
// The rules kept here: a user has at most one session in the branch, and a
// table is held by at most one session. The functions refuse what would
// break them and name the session in the way, so that the caller can build
// its message ("Usuario activo en" the terminal, "Mesa en uso por" the
// holder and terminal).
#include <cstdint>
#include <span>
#include <vector>

#include "modelo/registro.hpp"

namespace modelo::volatil {

struct SesionUsuario {
  std::int32_t usu = 0;              // the logged-in user
  std::int32_t trm = 0;              // the terminal (its installation's id_disp)
  std::vector<std::int32_t> mesas;   // tables held, in the order taken
  friend bool operator==(const SesionUsuario&, const SesionUsuario&) = default;
};

inline auto descriptor_json(const SesionUsuario*) {
  return modelo::registro<SesionUsuario>("SesionUsuario",
                                         modelo::requerido("usu", &SesionUsuario::usu),
                                         modelo::requerido("trm", &SesionUsuario::trm),
                                         modelo::requerido("mesas", &SesionUsuario::mesas));
}

struct Volatil {
  /// The sessions of the branch, in the order they were opened.
  std::vector<SesionUsuario> sesiones_usuarios;
  friend bool operator==(const Volatil&, const Volatil&) = default;
};

inline auto descriptor_json(const Volatil*) {
  return modelo::registro<Volatil>(
      "Volatil", modelo::requerido("sesiones_usuarios", &Volatil::sesiones_usuarios));
}

/// The session of a user, or none.
const SesionUsuario* sesion_de(std::span<const SesionUsuario> sesiones, std::int32_t usu);
SesionUsuario* sesion_de(std::span<SesionUsuario> sesiones, std::int32_t usu);

/// The session that holds a table, or none.
const SesionUsuario* poseedor_de_mesa(std::span<const SesionUsuario> sesiones,
                                      std::int32_t mesa);

/// Opens a session for the user at the terminal, appended at the end. When
/// the user already has one, nothing changes and that session is returned.
const SesionUsuario* abrir_sesion(std::vector<SesionUsuario>& sesiones, std::int32_t usu,
                                  std::int32_t trm);

/// Closes the user's session, which releases its tables. False when the
/// user had none.
bool cerrar_sesion(std::vector<SesionUsuario>& sesiones, std::int32_t usu);

/// What `tomar_mesas` did.
struct ResultadoTomar {
  bool tomadas = false;                       // the tables are now the user's
  const SesionUsuario* en_uso_por = nullptr;  // the other session in the way
};

/// Gives the tables to the user's session, appending those it does not hold
/// yet. Nothing changes when the user has no session, or when any of the
/// tables is held by another session, which is then named in `en_uso_por`.
ResultadoTomar tomar_mesas(std::vector<SesionUsuario>& sesiones, std::int32_t usu,
                           std::span<const std::int32_t> mesas);

/// Releases the tables from whichever session holds them.
void liberar_mesas(std::vector<SesionUsuario>& sesiones, std::span<const std::int32_t> mesas);

}  // namespace modelo::volatil

// Their JSON reader and writer are compiled once, in volatil.cpp.
QUOVI_JSON_EXTERNO(modelo::volatil::SesionUsuario)
QUOVI_JSON_EXTERNO(modelo::volatil::Volatil)
