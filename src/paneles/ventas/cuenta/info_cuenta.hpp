#pragma once
// The account-information dialog "modal info cuenta" (id, opening stamp,
// opening user, diners) and its two sub-dialogs: the diners keypad (table
// accounts only) and the account-user selector (with "v.addmodifusu_c").
// Both changes run as background account actions and refuse a closed
// account with "Cuenta cerrada".
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "basedatos/cuentas.hpp"
#include "controles_ui/ui_campos.hpp"
#include "controles_ui/ui_teclado_numerico.hpp"
#include "modelo/permisos.hpp"
#include "modelo/usuarios.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace paneles::ventas::cuenta {

using CuentaCompartida = sistema::Parte<basedatos::cuentas::Cuenta>;

inline constexpr std::string_view DUENO_COMENSALES = "editar numero de comensales";
inline constexpr std::string_view DUENO_USUARIO = "editar usuario de la cuenta";

/// The information dialog and its sub-dialogs.
struct ModalInfoCuenta {
  controles_ui::ModalEntradaNumerica comensales;  // the diners keypad
  controles_ui::ModalValor usuario;               // the account-user selector
  CuentaCompartida cuenta;
  bool regresar = false;                          // "Regresar": the screen drops the state
};

/// A fresh state for the account, both sub-dialogs closed.
ModalInfoCuenta nuevo_modal_info(CuentaCompartida cuenta);

/// The typed number of diners: 1 to 9999 (a leading "+" accepted); else the
/// refusal, text 31 with 1 or text 32 with 9999.
std::expected<std::uint32_t, std::uint32_t> leer_comensales(std::string_view texto);

/// The users the selector offers, in user-table order: the operator always;
/// any other with id 2 or more, active, of this branch and of a level whose
/// rank is above the operator's (a missing level ranks 0).
std::vector<std::uint32_t> usuarios_elegibles(const sistema::PorId<modelo::usuarios::Usuario>& usuarios,
                                              const sistema::PorId<modelo::permisos::Permiso>& niveles,
                                              std::uint32_t operador, std::int32_t id_suc);

void mostrar_modales_datos(ModalInfoCuenta& m, sistema::Contexto& ctx);
void cuerpo_info_cuenta(ModalInfoCuenta& m, sistema::Contexto& ctx);
void datos_info_cuenta(ModalInfoCuenta& m, sistema::Contexto& ctx);
void botones_comensales(ModalInfoCuenta& m, sistema::Contexto& ctx);
void selector_usuario_cuenta(ModalInfoCuenta& m, sistema::Contexto& ctx);
void lista_usuarios_cuenta(ModalInfoCuenta& m, sistema::Contexto& ctx,
                           const sistema::PorId<modelo::usuarios::Usuario>& usuarios,
                           const std::vector<std::uint32_t>& elegibles);

/// The background account actions: the number of diners, the user recorded
/// as having opened the account. Saved only when every line was sent.
void lanzar_fijar_comensales(const sistema::Contexto& ctx, CuentaCompartida cuenta, std::uint32_t numero);
void lanzar_fijar_usuario(const sistema::Contexto& ctx, CuentaCompartida cuenta, std::uint32_t usuario);

}  // namespace paneles::ventas::cuenta
