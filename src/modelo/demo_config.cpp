/*
 * Builds one demo branch in memory from literals: file-local helpers fill a single record, the
 * public functions gather those records into tables, and sucursal() calls every public builder to
 * join the results. Each call returns a new value, so a caller may change its copy without
 * touching the next one. The tables refer to each other by plain ids (user to permission level,
 * user to employee, configuration to terminal), which nothing here checks, so an id must be
 * changed everywhere it is used.
 */
#include "modelo/demo_config.hpp"

#include <string>
#include <utility>

namespace modelo::demo_config {

namespace {

// A text that does not parse becomes a default Decimal instead of an error, so a mistyped literal
// shows up only as a wrong value in the record.
librerias::Decimal dec(std::string_view texto) {
  auto d = librerias::Decimal::desde_texto(texto);
  return d ? *d : librerias::Decimal();
}

// The id comes first here but second in impresora(); bool and integer convert silently, so swapped
// arguments would still compile.
terminales::Terminal terminal(std::int32_t id, bool activo, std::string nom) {
  return {id, activo, std::move(nom)};
}

impresoras::Impresora impresora(bool activo, std::int32_t id, std::string nom, MetodoCom metodo,
                                std::string direccion, std::uint32_t ancho, std::string fondo,
                                std::string texto) {
  impresoras::Impresora i;
  i.activo = activo;
  i.id = id;
  i.nom = std::move(nom);
  i.metodo_com = metodo;
  i.direccion = std::move(direccion);
  i.ancho_puntos = ancho;
  i.color_fnd = std::move(fondo);
  i.color_txt = std::move(texto);
  return i;
}

// Position and size arrive as text and go through dec(), so fractions such as "30.5" are never
// written as floating-point literals.
pisos::Mesa mesa(std::int32_t id, std::string nom, std::string img, std::string_view x,
                 std::string_view y, std::string_view w, std::string_view h, std::int32_t rot) {
  return {id, std::move(nom), std::move(img), dec(x), dec(y), dec(w), dec(h), rot};
}

permisos::Permiso nivel(std::int32_t id, std::string nom, bool stat, std::int32_t rango,
                        std::initializer_list<std::pair<const char*, const char*>> mapas) {
  permisos::Permiso p{id, std::move(nom), stat, rango, {}};
  // Values are stored as text even when they look like numbers or flags: "10", "1" and "false" are
  // all strings.
  for (auto [clave, valor] : mapas) p.mapas.insertar(clave, valor);
  return p;
}

// Every user gets the branch id of identidad(), the same method number and an empty pass_tar_usu;
// only the parameters differ. An `emp` of 0 matches no entry of empleados().
usuarios::Usuario usuario(std::int32_t id, std::string nom, std::string alias, std::string codigo,
                          std::int32_t prm, std::uint8_t stat, std::string correo,
                          std::int32_t emp) {
  usuarios::Usuario u;
  u.id_usu = id;
  u.suc_usu = SUCURSAL;
  u.nom_usu = std::move(nom);
  u.alias_usu = std::move(alias);
  u.metod_aut_pos_usu = 1;
  u.pass_pos_usu = std::move(codigo);
  u.pass_tar_usu = "";
  u.prm_usu = prm;
  u.stat_usu = stat;
  u.correo_usu = std::move(correo);
  u.emp_usu = emp;
  return u;
}

}  // namespace

pandora::Pandora pandora(std::int32_t id_disp, TipoDisp tipo) {
  pandora::Pandora p;
  p.version = 10;
  p.configurado = true;
  p.primera_vez = false;
  p.host = "https://127.0.0.1:8443/quovi";
  p.id_panel = 1207;
  p.pais = Pais::MEX;
  p.tipo_disp = tipo;
  p.id_disp = id_disp;
  // The device id is the suffix of both codes, so two terminals never share one: id 2 gives
  // "HLL-DEMO-2" and "TKN-DEMO-2".
  p.hll = "HLL-DEMO-" + std::to_string(id_disp);
  p.tkn = "TKN-DEMO-" + std::to_string(id_disp);
  p.ip_servidor_local = "";
  p.version_aplicacion = std::string(pandora::VERSION_PROGRAMA);
  return p;
}

pandora::Identidad identidad() {
  pandora::Identidad i;
  i.nom_panel = "Grupo Fogón";
  i.moneda = "MXN";
  i.nom_comer_cntrb = "Taquería El Fogón";
  i.rfc_cntrb = "TEF010101AB1";
  i.razon_cntrb = "Tacos y Más S.A. de C.V.";
  i.id_suc = SUCURSAL;
  i.nom_suc = "centro";
  i.nom_ex_suc = "Sucursal Centro";
  i.nom_trm = "Caja 1";
  return i;
}

config::Configuracion configuracion() {
  config::Configuracion c;
  c.servidor_local = SERVIDOR_LOCAL;
  // Must equal the code pandora() builds for SERVIDOR_LOCAL; it is spelled out here, so a new
  // prefix or server id has to be changed in both places.
  c.servidor_local_hll = "HLL-DEMO-1";
  c.modo_qs = true;
  c.modo_ts = true;
  c.modo_rs = false;
  c.pantalla_completa = false;
  c.fin_de_dia_auto = true;
  c.fin_de_dia_auto_hora = librerias::tiempo::Hora{3, 30, 0, 0};
  c.menu_predet = "principal";
  c.num_impr_cerrar_cuenta = 1;
  c.maximo_efectivo = dec("5000.00");
  c.usa_biometrico = true;
  c.permitir_accesar_con_huella = true;
  c.alerta_appex = true;
  c.preg_impr_ticket_al_cerrar = false;
  c.impr_tick_acept_appex = true;
  // A reference, so the assignments below land in `c`; a copy would be lost on return.
  auto& t = c.config_ticket;
  t.logo = "logo.png";
  t.enca = "¡Gracias por su visita!";
  t.pie = "Vuelva pronto";
  t.ver_dir_cli = false;
  t.dir_cntrb = "Av. Juárez 100, Centro, CDMX";
  t.dir_suc = "Calle 5 de Mayo 20, Centro, CDMX";
  t.url_fact = "https://facturas.example.com";
  t.mostrar_leyenda_facturacion = true;
  t.mostrar_qr_facturacion = true;
  t.mostrar_codigo_barras_id_c = true;
  t.mostrar_notas = false;
  t.mostrar_notas_cliente = true;
  t.mostrar_unidad_de_medida = true;
  t.ocultar_impuestos = false;
  t.ocultar_razon_social = false;
  c.usa_separacion_comensales = true;
  c.usa_separacion_tiempos = false;
  return c;
}

terminales::Terminales terminales() {
  terminales::Terminales t;
  // The key and the record's own id are given separately and must agree, here and in the tables
  // below. Entry 1 is the terminal SERVIDOR_LOCAL names.
  t.insertar(1, terminal(1, true, "Caja 1"));
  t.insertar(2, terminal(2, true, "Barra"));
  t.insertar(3, terminal(3, false, "Terraza"));
  return t;
}

impresoras::Impresoras impresoras() {
  impresoras::Impresoras t;
  // The form of the address follows the method: host and port for TcpIpv4, a hardware address for
  // RsTcpIp, a printer name for WinSis. The colours vary too: long and short hex, empty, and a
  // word.
  t.insertar(1, impresora(true, 1, "Cocina", MetodoCom::TcpIpv4, "127.0.0.1:9100", 576, "#FF8800", "#FFFFFF"));
  t.insertar(2, impresora(true, 2, "Barra", MetodoCom::RsTcpIp, "00:11:22:33:44:55", 384, "#369", "#FFF"));
  t.insertar(3, impresora(false, 3, "Caja", MetodoCom::WinSis, "TM-T20", 576, "", "negro"));
  return t;
}

pisos::Pisos pisos() {
  pisos::Pisos t;
  pisos::Piso salon{1, "Salón", {}};
  // Table ids leave gaps and do not repeat across floors: 1, 2 and 5 here, 7 on the second floor.
  salon.mesas.insertar(1, mesa(1, "M1", "a-1", "10", "20", "15", "25", 0));
  salon.mesas.insertar(2, mesa(2, "M2", "b-2", "30.5", "20", "15", "25", 90));
  salon.mesas.insertar(5, mesa(5, "Barra", "", "0", "80", "100", "12.5", 0));
  pisos::Piso terraza{2, "Terraza", {}};
  terraza.mesas.insertar(7, mesa(7, "T7", "e-1", "5", "5", "20", "20", 0));
  // Each floor is moved in only once its tables are complete; tables added to the local afterwards
  // would not reach the result.
  t.insertar(1, std::move(salon));
  t.insertar(2, std::move(terraza));
  return t;
}

// Keys 1 to 3 are the levels that usuarios() assigns through prm_usu.
permisos::Permisos permisos() {
  permisos::Permisos t;
  t.insertar(1, nivel(1, "Gerente", true, 1,
                      {{"pos", "1"}, {"suc", "1"}, {"v", "1"}, {"v.desc", "1"}, {"v.impr_lim", "10"},
                       {"v.addmodifusu_c", "1"}, {"fn", "1"}, {"fn.gen.eod", "1"}, {"rep", "1"}}));
  // "fn" is present with "false" here, and the next level has a "0", so the data covers keys
  // holding something other than "1" as well as absent keys.
  t.insertar(2, nivel(2, "Cajero", true, 5,
                      {{"pos", "1"}, {"v", "1"}, {"v.crr", "1"}, {"v.impr_lim", "2"}, {"fn", "false"}}));
  t.insertar(3, nivel(3, "Mesero", true, 9, {{"pos", "1"}, {"v", "1"}, {"v.mesa_excl", "0"}}));
  return t;
}

usuarios::Usuarios usuarios() {
  usuarios::Usuarios t;
  t.insertar(1, usuario(1, "Administrador", "ADM", "4821", 1, 1, "admin@fogon.example", 0));
  t.insertar(2, usuario(2, "María López", "MARIA", "1357", 2, 1, "maria@fogon.example", 10));
  t.insertar(3, usuario(3, "Juan Pérez", "JUAN", "2468", 3, 1, "", 11));
  // The only user with status 0; it still points to an existing level.
  t.insertar(4, usuario(4, "Antiguo", "ANT", "9999", 3, 0, "", 0));
  return t;
}

// Entries begin with a user id from usuarios(); users 1 and 4 have no template.
usuarios::UsuariosHll usuarios_hll() {
  return {{2, "Rk1SACAyMAAAAAFiAAABAAGQAMUAxQEAAAAoQ4"}, {3, "Rk1SACAyMAAAAAE8AAABAAGQAMUAxQEAAAAoM2"}};
}

// Employees 10 and 11 are also users 2 and 3, linked by emp_usu; 12 has no user, and is the one
// listed in empleados_hll().
empleados::Empleados empleados() {
  empleados::Empleados t;
  t.insertar(10, {10, "María López"});
  t.insertar(11, {11, "Juan Pérez"});
  t.insertar(12, {12, "Rosa Díaz"});
  return t;
}

empleados::EmpleadosHll empleados_hll() { return {{12, "Rk1SACAyMAAAAAFKAAABAAGQAMUAxQEAAAAoR7"}}; }

clientes::Clientes clientes() {
  clientes::Clientes t;
  // Keys are text: "0012" and "12" are two clients, which a conversion to numbers would merge. The
  // third name contains quotes, which a JSON writer must escape.
  t.insertar("0012", {"0012", true, "Comercial Norte", "CN-12", "Factura a fin de mes"});
  t.insertar("12", {"12", true, "Ana Torres", "AT", ""});
  t.insertar("C-7", {"C-7", false, "Cliente \"VIP\"", "V7", "Mesa junto a la ventana"});
  return t;
}

anulaciones::TiposAnulacion tipos_anulacion() {
  anulaciones::TiposAnulacion t;
  t.insertar(1, {1, 1, "Error de captura", 0});
  t.insertar(2, {2, 1, "Cliente canceló", 1});
  t.insertar(3, {3, 0, "Obsoleto", 0});
  return t;
}

interfaz::ConfigsInterfaz configs_interfaz() {
  interfaz::ConfigsInterfaz t;
  interfaz::Configuracion caja = interfaz::configuracion_inicial();
  // Repeats method, address and width of printer 1 in impresoras() by value, so a change there has
  // to be made here too.
  caja.impresora_predet = interfaz::InfoImpresora{MetodoCom::TcpIpv4, "127.0.0.1:9100", 576};
  interfaz::Configuracion barra;
  barra.sin_teclado = false;
  // 1.25 and 18.5 are exact in binary floating point, so equality comparisons on them involve no
  // rounding.
  barra.factoraje_zoom = 1.25f;
  barra.pantalla_resistiva = true;
  barra.ancho_barra_scroll = 18.5f;
  barra.mapeo_teclado_kds.nav_izq = "4";
  barra.mapeo_teclado_kds.nav_der = "6";
  t.insertar(1, std::move(caja));
  t.insertar(2, std::move(barra));
  return t;
}

vars::VarsLocal vars_local() {
  vars::VarsLocal v;
  // A fixed day instead of the current one keeps the data identical on every run.
  v.dob = librerias::tiempo::Fecha{2026, 12, 15};
  v.folio_diario_cuentas = 42;
  v.folio_diario_ordenes_imp.insertar("1-3", 7);
  v.folio_diario_ordenes_imp.insertar("2-4", 2);
  v.folios_term_cuenta_cerrada.insertar(1, 120);
  v.folios_term_cuenta_cerrada.insertar(2, 35);
  v.agrupacion_mesas.insertar(2, 1);
  return v;
}

// The inner braces hold two entries; the first ends in a list of two numbers, the second in an
// empty list.
volatil::Volatil volatil() { return {{{2, 1, {1, 2}}, {3, 2, {}}}}; }

Sucursal sucursal() {
  // Filled by position, so the calls must follow the member order of Sucursal. pandora() without
  // arguments yields the local server's record as a sales terminal.
  return Sucursal{pandora(),       identidad(),     configuracion(), terminales(),
                  impresoras(),    pisos(),         permisos(),      usuarios(),
                  usuarios_hll(),  empleados(),     empleados_hll(), clientes(),
                  tipos_anulacion(), configs_interfaz(), vars_local(), volatil()};
}

}  // namespace modelo::demo_config
