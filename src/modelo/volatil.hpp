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
SesionUsuario* sesion_de(std::span<SesionUsuario> sesiones, std::int32_t usu);

}  // namespace modelo::volatil

// Their JSON reader and writer are compiled once, in volatil.cpp.
QUOVI_JSON_EXTERNO(modelo::volatil::SesionUsuario)
QUOVI_JSON_EXTERNO(modelo::volatil::Volatil)
