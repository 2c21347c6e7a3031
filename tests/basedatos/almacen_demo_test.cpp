// The demo branch's data folder: the catalogue load reads it whole, every
// local record reads back equal, and each role gets its own installation.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "almacen_partes.hpp"
#include "basedatos/diario.hpp"
#include "basedatos/carga.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/guardar_fijos.hpp"
#include "datos_demo/demo.hpp"
#include "basedatos/arranque.hpp"
#include "interface/aplicacion.hpp"
#include "mensajes/mensajes.hpp"
#include "paneles/funciones/cuentas_cerradas/cuentas_cerradas.hpp"
#include "paneles/reportes/ventas_generales.hpp"
#include "librerias/tiempo.hpp"
#include "modelo/permisos.hpp"
#include "sistema/permisos.hpp"

namespace almacen_demo_test {

namespace fs = std::filesystem;
using basedatos::TipoArchivoLocal;
using datos_demo::Rol;

using Demo = prueba::ConCarpeta;

// Reads a record that must exist. It uses EXPECT because ASSERT returns without a value and cannot
// be used in a function that returns one; on failure the caller gets a default record and its own
// comparison goes on without dereferencing nothing.
template <class T>
T leer(const fs::path& base, std::string_view carpeta, std::string_view nombre) {
  auto r = basedatos::leer_archivo<T>(base, carpeta, nombre, true);
  EXPECT_TRUE(r) << nombre << ": " << r.error();
  // Two levels are checked: the read succeeded, and the file was there with content.
  EXPECT_TRUE(r && *r) << nombre;
  return r && *r ? **r : T{};
}

TEST_F(Demo, ElServidorSeCargaEntero) {
  ASSERT_TRUE(datos_demo::escribir_demo(base(), Rol::servidor));
  auto t = basedatos::tablas_nuevas(base());
  std::vector<std::string> textos;
  // Collects each start-up text, so the number of texts shows how many tables the load went
  // through.
  t.texto_arranque = [&](const std::string& s) { textos.push_back(s); };
  ASSERT_TRUE(basedatos::cargar_catalogo_local(t));
  EXPECT_EQ(textos.size(), 26u);
  // Each entry repeats its own key as `tipo`; the two must agree, and all tables carry the same
  // demo version.
  for (const auto& [tipo, e] : t.indice_catalogo->copia()) {
    EXPECT_EQ(e.tipo, tipo);
    EXPECT_EQ(e.version, datos_demo::VERSION_TABLAS) << modelo::nombre_variante(tipo);
  }
  // Built afresh and not taken from the writer, so the comparisons also require the demo catalogue
  // to come out the same every time. The 26 comparisons below match the 26 tables loaded.
  const datos_demo::Catalogo c = datos_demo::catalogo();
  EXPECT_EQ(t.identidad->copia(), c.identidad);
  EXPECT_EQ(t.configuracion->copia(), c.configuracion);
  EXPECT_EQ(t.terminales->copia(), c.terminales);
  EXPECT_EQ(t.impresoras->copia(), c.impresoras);
  EXPECT_EQ(t.videos->copia(), c.videos);
  EXPECT_EQ(t.arbol_imagenes->copia(), c.arbol_imagenes);
  EXPECT_EQ(t.articulos_cat->copia(), c.articulos_cat);
  EXPECT_EQ(t.articulos->copia(), c.articulos);
  EXPECT_EQ(t.medidas->copia(), c.medidas);
  EXPECT_EQ(t.pisos->copia(), c.pisos);
  EXPECT_EQ(t.menus->copia(), c.menus);
  EXPECT_EQ(t.ambitos->copia(), c.ambitos);
  EXPECT_EQ(t.recetas->copia(), c.recetas);
  EXPECT_EQ(t.modos_orden->copia(), c.modos_orden);
  EXPECT_EQ(t.tipos_pago->copia(), c.tipos_pago);
  EXPECT_EQ(t.tipo_anulacion_art->copia(), c.tipo_anulacion_art);
  EXPECT_EQ(t.tipo_impresoras->copia(), c.tipo_impresoras);
  EXPECT_EQ(t.tipo_videos->copia(), c.tipo_videos);
  EXPECT_EQ(t.permisos->copia(), c.permisos);
  EXPECT_EQ(t.usuarios->copia(), c.usuarios);
  EXPECT_EQ(t.usuarios_hll->copia(), c.usuarios_hll);
  EXPECT_EQ(t.clientes->copia(), c.clientes);
  EXPECT_EQ(t.descuentos->copia(), c.descuentos);
  EXPECT_EQ(t.servicios_extras->copia(), c.servicios_extras);
  EXPECT_EQ(t.empleados->copia(), c.empleados);
  EXPECT_EQ(t.empleados_hll->copia(), c.empleados_hll);

  // What the brief of the demo promises.
  for (const char* codigo : {"1111", "2222", "3333"}) {
    bool hay = false;
    // A code counts only when its user is active (`stat_usu` 1); it is enough that one such user
    // has it.
    for (const auto& [id, u] : c.usuarios) hay = hay || (u.pass_pos_usu == codigo && u.stat_usu == 1);
    EXPECT_TRUE(hay) << codigo;
  }
  for (const auto& [id, i] : c.impresoras) {
    // Printers not driven through the system's own queue must point at this machine, so a demo
    // ticket cannot reach a real network printer.
    if (i.metodo_com != modelo::MetodoCom::WinSis) {
      EXPECT_EQ(i.direccion, "127.0.0.1:9100") << i.nom;
    }
  }

  // The local records of the server.
  const auto p = leer<modelo::pandora::Pandora>(base(), "", "pandora");
  EXPECT_EQ(p, datos_demo::pandora(Rol::servidor));
  // Being the server is not stored as such: it follows from the installation record together with
  // the `servidor_local` of the catalogue, so the two must fit each other.
  EXPECT_TRUE(modelo::pandora::es_servidor_local(p, c.configuracion.servidor_local));
  EXPECT_EQ(leer<modelo::vars::VarsLocal>(base(), "data\\b\\", "00vl"), datos_demo::vars_local());
  EXPECT_EQ(leer<modelo::interfaz::ConfigsInterfaz>(base(), "data\\b\\", "01vl"), datos_demo::configs_interfaz());
  EXPECT_EQ(leer<basedatos::ordenes::DirOrdenes>(base(), "data\\b\\", "dirord"), datos_demo::direccion_ordenes());
  const auto trn = *basedatos::diario::leer_indice(base());
  // The index on disk lists exactly these four records; the catalogue tables are not in it.
  ASSERT_EQ(trn.size(), 4u);
  EXPECT_EQ(trn.en(0).first, "000");
  EXPECT_EQ(trn.buscar("00vl")->tipo, TipoArchivoLocal::Vars);
  EXPECT_EQ(trn.buscar("01vl")->tipo, TipoArchivoLocal::ConfigInterface);
  EXPECT_EQ(trn.buscar("dirord")->tipo, TipoArchivoLocal::DirOrdenes);

  // The server's start finds it consistent.
  auto partes = basedatos::partes_nuevas(base());
  auto r = basedatos::reconciliar(partes);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->agregadas.empty());
}

TEST_F(Demo, CadaRolSuInstalacion) {
  // Each installation gets a subfolder of its own, so that files of one role cannot satisfy or
  // break the checks of another.
  ASSERT_TRUE(datos_demo::escribir_demo(base() / "terminal", Rol::terminal));
  EXPECT_EQ(leer<modelo::pandora::Pandora>(base() / "terminal", "", "pandora").id_disp, 2);
  // A terminal starts with the catalogue but without the index of local records, unlike the
  // server, whose index has four entries.
  EXPECT_FALSE(fs::exists(base() / "terminal/data/b/trn"));
  EXPECT_TRUE(fs::exists(base() / "terminal/data/b/cat"));

  ASSERT_TRUE(datos_demo::escribir_demo(base() / "kds", Rol::kds));
  EXPECT_EQ(leer<modelo::pandora::Pandora>(base() / "kds", "", "pandora").tipo_disp, modelo::TipoDisp::Vid);
  // 1.1 has no exact binary form, so the comparison allows for rounding.
  EXPECT_FLOAT_EQ(leer<modelo::interfaz::Configuracion>(base() / "kds", "data\\b\\", "02vl").factoraje_zoom, 1.1f);
  EXPECT_FALSE(fs::exists(base() / "kds/data/b/00vl"));

  EXPECT_EQ(datos_demo::leer_rol("kds"), Rol::kds);
  // Role names are matched with their exact case; the country codes below behave the same way, so
  // "mex" is refused while "MEX" is the default country.
  EXPECT_FALSE(datos_demo::leer_rol("Servidor"));

  // The country: MEX unless given.
  EXPECT_EQ(leer<modelo::pandora::Pandora>(base() / "terminal", "", "pandora").pais, modelo::Pais::MEX);
  ASSERT_TRUE(datos_demo::escribir_demo(base() / "gtm", Rol::servidor, 0, modelo::Pais::GTM));
  EXPECT_EQ(leer<modelo::pandora::Pandora>(base() / "gtm", "", "pandora").pais, modelo::Pais::GTM);
  EXPECT_EQ(datos_demo::leer_pais("SLV"), modelo::Pais::SLV);
  EXPECT_FALSE(datos_demo::leer_pais("mex"));
}

// Every local record type reads back equal through its own file.
TEST_F(Demo, CadaRegistroLocalIdaYVuelta) {
  // The identity, the configuration and a fixed clock are filled in by hand because no demo folder
  // is written here: the test starts from an empty disk.
  auto partes = basedatos::partes_nuevas(base());
  partes.pandora->poner(datos_demo::pandora(Rol::servidor));
  partes.configuracion->poner(datos_demo::catalogo().configuracion);
  partes.reloj = std::make_shared<librerias::RelojFijo>(librerias::Instante(std::chrono::seconds(1741600000)));

  basedatos::cuentas::Cuenta cuenta;
  cuenta.id = "13D2MX4W03";
  cuenta.nom = "C42";
  cuenta.cerrado = true;
  // Stamped from the same parts that save it, so the record carries real values through the round
  // trip and not just defaults.
  cuenta.registro = basedatos::nuevo_registro(partes);
  ASSERT_TRUE(basedatos::guardar(partes, TipoArchivoLocal::Cuentas, cuenta.id, cuenta, 5));
  EXPECT_EQ(leer<basedatos::cuentas::Cuenta>(base(), "data\\c\\", cuenta.id), cuenta);

  basedatos::ordenes::Orden orden;
  orden.id_ord = "13D2MX4W04";
  orden.id_c = cuenta.id;
  orden.dispositivo = modelo::Dispositivo::vid(1);
  // The file name joins the order's id with the device and two numbers, so it is longer than
  // `id_ord`; the record itself keeps the id alone.
  ASSERT_TRUE(basedatos::guardar(partes, TipoArchivoLocal::Ordenes, "13D2MX4W04.Vid(1).1.1", orden, 1));
  EXPECT_EQ(leer<basedatos::ordenes::Orden>(base(), "data\\d\\", "13D2MX4W04.Vid(1).1.1"), orden);

  basedatos::cortes::Corte corte;
  corte.id = "13D2MX4W05";
  corte.es_abierto = true;
  ASSERT_TRUE(basedatos::guardar(partes, TipoArchivoLocal::Cortes, corte.id, corte, std::nullopt));
  EXPECT_EQ(leer<basedatos::cortes::Corte>(base(), "data\\e\\", corte.id), corte);

  const basedatos::fines_de_dia::FinDeDia fin{"13D2MX4W06", {2025, 3, 9}, {2025, 3, 10}, {6, 0, 0, 0}};
  ASSERT_TRUE(basedatos::guardar_fin_de_dia(fin, partes));
  EXPECT_EQ(leer<basedatos::fines_de_dia::FinDeDia>(base(), "data\\f\\", fin.id), fin);

  ASSERT_TRUE(basedatos::registrar_log(partes, modelo::EventoLog::Corte, "apertura"));
  const auto idx = partes.indice_local->copia();
  // The log's key is generated on saving; at this point it is the last entry of the index.
  const std::string clave_log = idx.en(idx.size() - 1).first;
  EXPECT_EQ(leer<basedatos::logs::Log>(base(), "data\\l\\", clave_log).detalle, "apertura");

  ASSERT_TRUE(basedatos::guardar_volatil(partes));
  // The five are the account, the order, the cut, the end of day and the log. Saving the volatile
  // state changed only the index in memory.
  EXPECT_EQ(basedatos::diario::leer_indice(base())->size(), 5u);  // "000" not yet on disk
  ASSERT_TRUE(basedatos::guardar_vars(modelo::vars::VarsLocal{}, partes));
  // Saving the variables writes the whole index, which also brings the pending "000" to disk. Disk
  // and memory then agree on seven entries.
  EXPECT_EQ(*basedatos::diario::leer_indice(base()), partes.indice_local->copia());
}

/// Every dotted permission key written as a literal in the program's
/// sources, and the area keys that open its menus.
std::set<std::string> claves_del_programa() {
  // Seeded by hand: these keys have no dot, and the pattern below asks for at least one.
  std::set<std::string> claves = {"pos", "suc", "v", "fn", "rep", "inv"};
  // The quotes are part of the match but not of group 1: the literal "fn.caj.crt" gives
  // fn.caj.crt, while a bare "rep" does not match.
  const std::regex clave(R"re("((v|fn|rep|inv)(\.[a-z0-9_]+)+)")re");
  // The sources are found from the fixtures folder: two levels up, then "src".
  const fs::path fuentes = fs::path(QUOVI_FIXTURES).parent_path().parent_path() / "src";
  for (const auto& e : fs::recursive_directory_iterator(fuentes)) {
    if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".hpp")) continue;
    std::ifstream f(e.path());
    std::stringstream t;
    t << f.rdbuf();
    // Needs a name of its own: the match iterators point into this string, and a temporary would
    // be gone before the loop reads them.
    const std::string texto = t.str();
    // `fin`, built without arguments, is the end marker. The set absorbs keys that appear in
    // several places.
    for (std::sregex_iterator i(texto.begin(), texto.end(), clave), fin; i != fin; ++i) claves.insert((*i)[1]);
  }
  return claves;
}

TEST_F(Demo, ElNivelTotalTieneCadaClaveQuePideElPrograma) {
  const std::set<std::string> pedidas = claves_del_programa();
  // Without this floor, a scan that matched nothing would return just the six area keys and show
  // up as a wrong permission level.
  ASSERT_GT(pedidas.size(), 50u) << "the sources were not found";
  const datos_demo::Catalogo c = datos_demo::catalogo();
  const auto* total = c.permisos.buscar(1);
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->nom, "Acceso total");
  std::set<std::string> en_nivel;
  for (const auto& [k, v] : total->mapas) en_nivel.insert(k);
  // Equality works both ways: a key the program asks for and the level lacks fails, and so does a
  // key the level holds and no source mentions.
  EXPECT_EQ(en_nivel, pedidas);
  // The demo's key list must follow too, so a new key written in the sources fails here until the
  // demo data has it.
  EXPECT_EQ(std::set<std::string>(std::begin(datos_demo::CLAVES_PERMISO), std::end(datos_demo::CLAVES_PERMISO)),
            pedidas);
  // Held, but off: every account is the level's, tickets print without a
  // limit, and the cuts close blind.
  EXPECT_FALSE(sistema::permite(*total, "v.mesa_excl"));
  // This permission carries a number, so it is read as an integer; holding it with 0 is what the
  // test takes as no limit.
  EXPECT_EQ(modelo::permisos::permiso_entero(*total, "v.impr_lim"), 0);
  EXPECT_FALSE(sistema::permite(*total, "fn.caj.crt.sin_corteciego"));

  // The cashier and the waiter: what their names say.
  const auto* cajero = c.permisos.buscar(2);
  const auto* mesero = c.permisos.buscar(3);
  ASSERT_TRUE(cajero && mesero);
  // One row per key, with the answer expected for the cashier and then for the waiter.
  struct Caso {
    const char* clave;
    bool cajero, mesero;
  };
  for (const Caso& k : std::initializer_list<Caso>{{"pos", true, true},
                                                    {"v.abr", true, true},
                                                    {"v.camb_cant", true, true},
                                                    {"v.borr_prod", true, true},
                                                    {"v.mov_prod", true, true},
                                                    {"v.junsep", true, true},
                                                    {"v.crr", true, false},
                                                    {"v.desc", true, false},
                                                    {"v.srvex", true, false},
                                                    {"fn.caj.crt", true, false},
                                                    {"v.can_prod", false, false},
                                                    {"v.camb_pu", false, false},
                                                    {"v.desc.libre", false, false},
                                                    {"fn.gen.eod", false, false},
                                                    {"fn.cmds", false, false},
                                                    {"rep", false, false},
                                                    {"v.mesa_excl", false, true}}) {
    // The question goes through `permite`, so a key that is missing and a key that is held but off
    // both count as false.
    EXPECT_EQ(sistema::permite(*cajero, k.clave), k.cajero) << k.clave;
    EXPECT_EQ(sistema::permite(*mesero, k.clave), k.mesero) << k.clave;
  }
  // The partial levels may hold fewer keys than the program asks for, but none that it does not
  // know.
  for (const auto& [k, v] : cajero->mapas) EXPECT_TRUE(pedidas.contains(k)) << k;
  for (const auto& [k, v] : mesero->mapas) EXPECT_TRUE(pedidas.contains(k)) << k;

  // Discounts the full level may apply from the account: a percentage and
  // an amount beside the free ones.
  std::set<std::pair<std::string, modelo::Perspectiva>> de_cuenta;
  // The condition on the id leaves out the first two discounts, the free ones. `regla_estandar` is
  // optional and is tested before its perspective is read.
  for (const auto& [id, d] : c.descuentos)
    if (id > 2 && d.activo && d.tipo == modelo::TipoDescuento::C && d.regla_estandar)
      de_cuenta.emplace(d.nom, d.regla_estandar->perspectiva);
  EXPECT_EQ(de_cuenta, (std::set<std::pair<std::string, modelo::Perspectiva>>{
                           {"Cumpleaños 15%", modelo::Perspectiva::Porc}, {"Cupón $50", modelo::Perspectiva::Monto}}));
}

TEST_F(Demo, CadaMesaYCadaTerminalLlevanSuComidaALaCocina) {
  const datos_demo::Catalogo c = datos_demo::catalogo();
  const auto reglas = datos_demo::direccion_ordenes();
  using modelo::Dispositivo;
  // Every place an order can start from: each table of each floor, then each terminal.
  std::vector<modelo::Origen> origenes;
  for (const auto& [id, piso] : c.pisos)
    for (const auto& [m, mesa] : piso.mesas) origenes.push_back(modelo::Origen::mesa(m));
  for (const auto& [t, terminal] : c.terminales) origenes.push_back(modelo::Origen::term(t));
  // Guards the loops below, which would pass without checking anything if the list were empty.
  ASSERT_GE(origenes.size(), 6u);
  for (const auto& o : origenes) {
    // For these three devices the rules must lead back to the same device from every origin, so an
    // order for printer 1 is neither dropped nor sent to printer 2.
    EXPECT_EQ(basedatos::ordenes::destino_de(reglas, o, Dispositivo::imp(1)), Dispositivo::imp(1));
    EXPECT_EQ(basedatos::ordenes::destino_de(reglas, o, Dispositivo::vid(1)), Dispositivo::vid(1));
    EXPECT_EQ(basedatos::ordenes::destino_de(reglas, o, Dispositivo::imp(2)), Dispositivo::imp(2));
  }
  // Every article's categories reach a device from every origin.
  for (const auto& [id, a] : c.articulos)
    for (const auto& cat : a.cat_comandas)
      for (const auto& o : origenes) EXPECT_TRUE(basedatos::ordenes::destino_de(reglas, o, cat)) << a.nom_art;
  // The printers are as wide as the virtual printer's paper.
  for (const auto& [id, i] : c.impresoras) EXPECT_EQ(i.ancho_puntos, datos_demo::ANCHO_PAPEL) << i.nom;
  // The business date is yesterday, no automatic end of day runs first and
  // no tables start joined.
  const auto vars = datos_demo::vars_local();
  // Computed from today's local date, since the demo's variables move with the calendar and a
  // fixed date would fail the next day.
  EXPECT_EQ(vars.dob, librerias::tiempo::sumar_dias(librerias::tiempo::ahora_local().fecha, -1));
  EXPECT_TRUE(vars.agrupacion_mesas.empty());
  EXPECT_FALSE(c.configuracion.fin_de_dia_auto);
}

// The closed day the demo writer adds to the server's folder: the program's
// start loads it, the general sales report and the closed-accounts list read
// it on the business date, the cut is closed and counted, and the business
// date is still the day to end.
TEST_F(Demo, ElDiaCerradoSeCargaYLoLeenLosReportes) {
  ASSERT_TRUE(datos_demo::escribir_demo(base(), Rol::servidor));
  auto dia = datos_demo::escribir_dia_cerrado(base());
  ASSERT_TRUE(dia) << dia.error();
  ASSERT_EQ(dia->cuentas.size(), 4u);
  // Written again, as a second run of run-demo does: the same day, once.
  ASSERT_TRUE(datos_demo::escribir_demo(base(), Rol::servidor));
  // The closed day must be repeatable: the second run has to give the same ids for the cut and the
  // accounts, or the reports would count the day twice.
  auto otra = datos_demo::escribir_dia_cerrado(base());
  ASSERT_TRUE(otra) << otra.error();
  EXPECT_EQ(otra->corte, dia->corte);
  EXPECT_EQ(otra->cuentas, dia->cuentas);

  interface::OpcionesAplicacion oa;
  // The application gets its own message queue and the temporary folder. With icons, loader and
  // services off, the test runs the start-up itself in the call below.
  oa.cola = sistema::nueva_parte<mensajes::Cola>();
  oa.carpeta = base();
  oa.iconos = false;
  oa.cargador = false;
  oa.servicios = false;
  sistema::Contexto ctx = interface::Aplicacion::nuevo(oa);
  ASSERT_TRUE(basedatos::arranque(ctx.sistema, ctx));
  // Read from the loaded variables, so the report and the list are asked for the date the program
  // itself would use.
  const auto dob = ctx.sistema.vars->copia().dob;
  EXPECT_EQ(dob, datos_demo::vars_local().dob) << "the end of day is still to run";

  const auto r = paneles::reportes::ventas_generales::agregar(ctx, dob);
  EXPECT_EQ(r.num_cuentas, 4u);
  EXPECT_EQ(r.num_comensales, 9u);
  // Keyed by name and not by id, so the expectation does not depend on how the payment types are
  // numbered; each holds the sales and the number of payments.
  std::map<std::string, std::pair<std::string, std::uint32_t>> tipos;
  for (const auto& [id, t] : r.tipos_pago) tipos[t.nombre] = {t.venta.a_texto(), t.transacciones};
  // Expected amounts pass through the same decimal type as the results, so "199" compares equal
  // however that type writes its decimals.
  const auto d = [](const char* t) { return librerias::Decimal::desde_texto(t)->a_texto(); };
  // Cash: 200 (91.50 given back), 7 and 59; card: 140 and 59; 5 dollars.
  EXPECT_EQ(tipos, (std::map<std::string, std::pair<std::string, std::uint32_t>>{
                       {"Efectivo", {d("174.50"), 3}}, {"Tarjeta", {d("199"), 2}}, {"Dólares", {d("87.50"), 1}}}));
  // The three types together: 174.50 in cash, 199 by card and 87.50 for the dollars make 461.
  EXPECT_EQ(r.total_pagos.venta, *librerias::Decimal::desde_texto("461"));

  std::vector<std::string> cerradas;
  paneles::funciones::cuentas_cerradas::recorrer_cerradas(
      ctx, dob, [&](const auto&, const basedatos::cuentas::Cuenta& c) { cerradas.push_back(c.id); });
  // Comparing lists fixes the order as well: the closed accounts come out as the writer returned
  // them, each once.
  EXPECT_EQ(cerradas, dia->cuentas);

  // The copy is kept in a variable because `k` points into it; searching a temporary copy would
  // leave the pointer dangling.
  const auto cortes = ctx.sistema.cortes->copia();
  const auto* k = cortes.buscar(dia->corte);
  ASSERT_NE(k, nullptr);
  EXPECT_FALSE(k->es_abierto);
  EXPECT_EQ(k->dob, dob);
  EXPECT_EQ(k->trm, 1);
  // The drawer's sales: pesos and dollars (the dollars at their peso value).
  EXPECT_EQ(k->ventas_fs, *librerias::Decimal::desde_texto("262"));
  // The 262 above is 174.50 in cash plus 87.50 in dollars; the 199 by card never enters the
  // drawer. A difference of zero means that the count matched.
  EXPECT_EQ(k->direfencia_fs, librerias::Decimal());
  // No cut is left open on terminal 1, the one that closed this day.
  EXPECT_FALSE(basedatos::cortes::corte_abierto(cortes, 1)) << "the first sale creates its own cut";
}

}  // namespace almacen_demo_test
