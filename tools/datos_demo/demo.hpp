#pragma once
// The demo branch: a complete catalogue and configuration built in code, and
// the writer that lays it out as the data folder of one installation through
// the store's own writers.
//
// The folder DIR holds "pandora" and data\ as below the executable's folder:
// the installation record (the local server, a second terminal or a kitchen
// display), every catalogue table in data\a\ with its entry in "cat", and on
// the local server the day counters, the interface configurations and the
// order-routing rules saved as the local server saves them (with "trn").
//
// Access codes of the demo users: "1111" (full permissions), "2222"
// (cashier), "3333" (waiter). Printers are reached on 127.0.0.1:9100 or by
// spooler name; nothing points outside the machine. Every code and token in
// it is a demo value, used by nothing but the demo and the tests.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basedatos/carga.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/produccion.hpp"
#include "librerias/resultado.hpp"
#include "modelo/demo_config.hpp"

namespace datos_demo {

/// The paper width of every demo printer, in dots: the virtual printer's.
inline constexpr std::uint32_t ANCHO_PAPEL = 576;

/// Which installation the folder is.
enum class Rol {
  servidor,  // terminal 1, the branch's local server
  terminal,  // terminal 2
  kds,       // kitchen display 1
};

/// "servidor", "terminal" or "kds".
Resultado<Rol> leer_rol(std::string_view texto);

/// The version text every demo table carries in "cat".
inline constexpr std::string_view VERSION_TABLAS = "demo-1";

/// Every permission key the program asks for: the demo's full level holds
/// them all.
inline constexpr std::string_view CLAVES_PERMISO[] = {
    "pos", "suc",
    // Sales: the account screen, its toolbar and dialogs, the floor.
    "v", "v.abr", "v.addmodifusu_c", "v.apps", "v.borr_prod", "v.camb_cant", "v.camb_pu", "v.camb_pu.todos",
    "v.can_prod", "v.crr", "v.desc", "v.desc.libre", "v.fact_cnt", "v.impr", "v.impr_lim", "v.junsep",
    "v.mesa_excl", "v.mov_prod", "v.nom_cnt", "v.srvex",
    // Functions.
    "fn", "fn.gen", "fn.gen.eod", "fn.gen.cntcr", "fn.gen.cntcr.reabrir", "fn.gen.cntcr.reimp",
    "fn.gen.cntcr.reimp.otros_dias", "fn.caj", "fn.caj.abr_cash", "fn.caj.crt", "fn.caj.crt.camb",
    "fn.caj.crt.mostrar_sald_vent", "fn.caj.crt.otr", "fn.caj.crt.sin_corteciego", "fn.cmds",
    "fn.cmds.asg_impr_mesas", "fn.cmds.asg_impr_term", "fn.cmds.asg_vid_mesas", "fn.cmds.asg_vid_term", "fn.usu",
    "fn.usu.reghll_emp", "fn.usu.reghll_usu", "fn.herr",
    // Reports and production.
    "rep", "rep.resum", "rep.resum.vnt", "rep.resum.mix", "rep.resum.emp_mesa", "rep.emp", "rep.emp.asist", "inv",
    "inv.producc", "inv.producc.perm_edit", "inv.producc.cancel_lote"};

/// Every catalogue table of the demo branch.
struct Catalogo {
  modelo::pandora::Identidad identidad;
  modelo::config::Configuracion configuracion;
  modelo::terminales::Terminales terminales;
  modelo::impresoras::Impresoras impresoras;
  librerias::MapaOrdenado<std::int32_t, modelo::pantallas_kds::Video> videos;
  modelo::archivos::ArbolImagenes arbol_imagenes;
  modelo::articulos::TablaCategorias articulos_cat;
  modelo::menus::TablaArticulos articulos;
  modelo::articulos::TablaMedidas medidas;
  modelo::pisos::Pisos pisos;
  modelo::menus::TablaMenus menus;
  modelo::ambitos::TablaAmbitos ambitos;
  modelo::recetas::Receta recetas;
  modelo::ambitos::TablaModosOrden modos_orden;
  modelo::catalogo::TablaTiposPago tipos_pago;
  modelo::anulaciones::TiposAnulacion tipo_anulacion_art;
  modelo::catalogo::TablaCatImpr tipo_impresoras;
  modelo::catalogo::TablaCatVid tipo_videos;
  modelo::permisos::Permisos permisos;
  modelo::usuarios::Usuarios usuarios;
  modelo::usuarios::UsuariosHll usuarios_hll;
  modelo::clientes::Clientes clientes;
  modelo::descuentos::TablaDescuentos descuentos;
  modelo::servicios::TablaServExtras servicios_extras;
  modelo::empleados::Empleados empleados;
  modelo::empleados::EmpleadosHll empleados_hll;
};

Catalogo catalogo();

/// The login screen's idle pictures: the demo's own drawings, as SVG text,
/// each with its file name in the pictures' folder `CARPETA_FONDOS_DEMO`.
/// Dark along the top right and at the lower left, where the branch's name,
/// the clock and the version stand in white.
struct Fondo {
  std::string_view nombre;
  std::string_view svg;
};
inline constexpr std::string_view CARPETA_FONDOS_DEMO = "fnd/";
std::span<const Fondo> fondos();

/// The demo catalogue grown to `articulos` articles (each with a tile in the
/// main menu and a recipe entry) and `clientes` customers, for benchmarks.
Catalogo catalogo_grande(std::size_t articulos, std::size_t clientes);

/// The installation record of the role; `terminal`, when not 0, replaces
/// the role's device id (a second client terminal, say).
modelo::pandora::Pandora pandora(Rol rol, std::int32_t terminal = 0, modelo::Pais pais = modelo::Pais::MEX);

/// "MEX", "CRI", "SLV" or "GTM": the installation's country.
Resultado<modelo::Pais> leer_pais(std::string_view texto);

/// The interface configurations of the two sales terminals: the fixtures'
/// set, with terminal 2 printing its tickets on this machine's port 9100 as
/// terminal 1 does.
modelo::interfaz::ConfigsInterfaz configs_interfaz();

/// The order-routing rules of the demo branch.
basedatos::ordenes::DirOrdenes direccion_ordenes();

/// The local server's day counters: the fixtures' counters with the
/// business date at yesterday (by this machine's clock) and no joined tables.
modelo::vars::VarsLocal vars_local();

/// Writes the catalogue tables into data\a\ and "cat" below the data folder
/// `carpeta`.
Resultado<void> escribir_catalogo(const std::filesystem::path& carpeta, const Catalogo& catalogo);

/// Writes the whole demo installation of the role into the data folder
/// `carpeta` (created when missing), with the device id `terminal` when not 0.
Resultado<void> escribir_demo(const std::filesystem::path& carpeta, Rol rol, std::int32_t terminal = 0,
                              modelo::Pais pais = modelo::Pais::MEX);

/// The demo's production as the cloud keeps it (production is asked of the
/// cloud, never kept on disk): the kitchen's prep recipes as groups of batch
/// definitions (sauces, tortillas, meat) made of the catalogue's own
/// ingredients, and a few open production orders by category with their
/// detail. The stand-in cloud that run-demo starts serves it.
struct Produccion {
  std::vector<basedatos::produccion::InfCategorias> categorias;
  std::vector<basedatos::produccion::DetalleOrden> detalles;  // one per listed order
  basedatos::produccion::Grupos grupos;
};
Produccion produccion();

/// What the closed business day of the demo holds: accounts closed in one
/// cash cut of the local server, paid in cash, by card and in dollars.
struct DiaCerrado {
  std::string corte;               // the closed cut's id
  std::vector<std::string> cuentas;  // the closed accounts' ids, in the order closed
};

/// Makes a closed day on the local server's folder `carpeta` (written by
/// `escribir_demo` as the server) through the program's own operations, on
/// the business date the folder holds (yesterday) and a clock at that date:
/// user 1 ("1111") creates a cash cut on terminal 1, opens accounts on three
/// tables, adds lines, pays them (cash with change, card with a reference,
/// dollars at 17.50, and one split between cash and card), closes them and
/// closes the cut counting its cash. The business date is left as it was,
/// so that the end of day still closes it. A folder that already holds that
/// closed cut (written again) keeps it and gets no second one.
Resultado<DiaCerrado> escribir_dia_cerrado(const std::filesystem::path& carpeta);

}  // namespace datos_demo
