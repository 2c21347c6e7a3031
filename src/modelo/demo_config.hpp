#pragma once
// A configured branch built in code: the installation record of its local
// server, the branch identity, the system configuration and every other
// configuration and identity table, with plausible values. Tests build their
// fixtures from it and the demo-data tool writes it out as a demo branch.
//
// The codes in it (access codes, the installation's cloud code and token)
// are demo values, not defaults of the system: nothing outside the demo and
// the tests uses them.
#include <cstdint>

#include "modelo/anulaciones.hpp"
#include "modelo/clientes.hpp"
#include "modelo/config.hpp"
#include "modelo/empleados.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/pisos.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"

namespace modelo::demo_config {

/// The terminal that is the demo branch's local server.
inline constexpr std::int32_t SERVIDOR_LOCAL = 1;
/// The demo branch's id.
inline constexpr std::int32_t SUCURSAL = 12;

/// The installation record of terminal `id_disp` of the demo branch (a
/// kitchen display when `tipo` is Vid), configured and past its first load.
pandora::Pandora pandora(std::int32_t id_disp = SERVIDOR_LOCAL, TipoDisp tipo = TipoDisp::Trm);
pandora::Identidad identidad();
config::Configuracion configuracion();
terminales::Terminales terminales();
impresoras::Impresoras impresoras();
pisos::Pisos pisos();
permisos::Permisos permisos();
usuarios::Usuarios usuarios();
usuarios::UsuariosHll usuarios_hll();
empleados::Empleados empleados();
empleados::EmpleadosHll empleados_hll();
clientes::Clientes clientes();
anulaciones::TiposAnulacion tipos_anulacion();
interfaz::ConfigsInterfaz configs_interfaz();
vars::VarsLocal vars_local();
volatil::Volatil volatil();

/// Everything above for the local server.
struct Sucursal {
  pandora::Pandora pandora;
  pandora::Identidad identidad;
  config::Configuracion configuracion;
  terminales::Terminales terminales;
  impresoras::Impresoras impresoras;
  pisos::Pisos pisos;
  permisos::Permisos permisos;
  usuarios::Usuarios usuarios;
  usuarios::UsuariosHll usuarios_hll;
  empleados::Empleados empleados;
  empleados::EmpleadosHll empleados_hll;
  clientes::Clientes clientes;
  anulaciones::TiposAnulacion tipos_anulacion;
  interfaz::ConfigsInterfaz configs_interfaz;
  vars::VarsLocal vars_local;
  volatil::Volatil volatil;
};
Sucursal sucursal();

}  // namespace modelo::demo_config
