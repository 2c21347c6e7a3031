#pragma once
// The shared state of the application: `Contexto`, a fixed list of 70 parts,
// and `Sistema`, the block of catalogue and configuration tables and local
// sales records (42 of those parts).
//
// Every part is a value behind a lock of its own (`Parte<T>`, a shared
// `Compartido<T>`). Copying a Contexto (`clonar_contexto`) copies references,
// never values: every clone sees and changes the same state. The application
// owns the first handle; every screen draws with it and every job, service
// and print thread receives a clone before it starts. No part is ever
// replaced as a whole, only its value under its lock.
//
// Lock one part at a time wherever possible. Where two or three are held
// together, take them in these orders (any new code follows them too):
//   cuentas → one account (the account's own lock)
//   usuarios → usuario → permisos                      (permission checks)
//   sesiones → terminales | usuarios                   (session refusals)
//   ultimo_id → pandora;  vars → pandora;  pandora → configuracion
//   vars → cortes → cuentas → one account              (end of day, cut work)
//   config_interfaz → config_interfaces → pandora      (frame update)
//   texturas → version_imagenes;  pandora → arranque_completo
//   vireon → a service status record inside it;  ordenes → vireon
//   identidad → pandora                                (document headings)
//   impresoras → ordenes | impresoras_imprimiendo | one printer's status  (day routine)
// Code that needs the business date (`vars`) or the device number (`pandora`)
// while it holds the cut table reads them before it takes the cut table; in
// the same way, a folio or the business date needed while an account is
// locked (closing it) is taken before the account's lock, never under it.
//
// Only the parts are declared here; a caller that opens one includes the
// header of the record it holds. The element types are forward-declared so
// that changing one record's header rebuilds its users only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "librerias/mapa_ordenado.hpp"
#include "librerias/reloj.hpp"
#include "librerias/subhilo.hpp"
#include "perifericos/huella.hpp"
#include "sistema/compartido.hpp"

// ---------------------------------------------------------------------------
// The types the parts hold, declared only
// ---------------------------------------------------------------------------

namespace interface {
enum class ModoAplicacion : std::uint8_t;
class Pantalla;
}  // namespace interface
namespace librerias::vireon {
struct EstadoVireon;
}
namespace librerias::impresion_escpos {
class EntornoImpresion;
}
namespace mensajes {
struct Confirmacion;
struct Cola;
}  // namespace mensajes
namespace controles_ui {
class CapasModal;
struct ModalEntrada;
struct ModalEntradaNumerica;
}  // namespace controles_ui
namespace paneles::facturacion {
struct ModalFacturacion;
}
namespace modelo {
enum class TipoArchivoNube : std::uint8_t;
}
namespace modelo::pandora {
struct Pandora;
struct Identidad;
}  // namespace modelo::pandora
namespace modelo::config {
struct Configuracion;
}
namespace modelo::interfaz {
struct Configuracion;
}
namespace modelo::archivos {
struct IndiceArchivoNube;
struct IndiceArchivoLocal;
struct InfoPic;
}  // namespace modelo::archivos
namespace modelo::terminales {
struct Terminal;
}
namespace modelo::impresoras {
struct Impresora;
}
namespace modelo::permisos {
struct Permiso;
}
namespace modelo::usuarios {
struct Usuario;
struct InfoHll;
}  // namespace modelo::usuarios
namespace modelo::articulos {
struct Categoria;
struct Medida;
}  // namespace modelo::articulos
namespace modelo::menus {
struct Articulo;
struct Menu;
}  // namespace modelo::menus
namespace modelo::pisos {
struct Piso;
}
namespace modelo::ambitos {
struct Ambito;
struct ModoOrden;
}  // namespace modelo::ambitos
namespace modelo::recetas {
struct Receta;
}
namespace modelo::catalogo {
struct TipoPago;
struct CatImpr;
struct CatVid;
}  // namespace modelo::catalogo
namespace modelo::anulaciones {
struct TipoAnulacionPart;
}
namespace modelo::clientes {
struct Cliente;
}
namespace modelo::descuentos {
struct Descuento;
}
namespace modelo::servicios {
struct ServExtra;
}
namespace modelo::empleados {
struct Empleado;
struct InfoHll;
}  // namespace modelo::empleados
namespace modelo::vars {
struct VarsLocal;
}
namespace modelo::volatil {
struct SesionUsuario;
}
namespace modelo::pantallas_kds {
struct Video;
}
namespace basedatos::precuentas {
struct Precuentas;
struct Prepagos;
}  // namespace basedatos::precuentas
namespace basedatos::cuentas {
struct Cuenta;
}
namespace basedatos::ordenes {
struct Orden;
struct DireccionOrden;
}  // namespace basedatos::ordenes
namespace basedatos::cortes {
struct Corte;
}
namespace basedatos::fines_de_dia {
struct FinDeDia;
}
namespace basedatos::logs {
struct Log;
}
namespace sistema::texturas {
struct EstadoTexturas;
}
namespace red {
struct EntradaIpMac;
struct EntornoRed;
}  // namespace red

namespace sistema {

struct Enlaces;

/// A table keyed by a signed 32-bit id, in insertion order.
template <class T>
using PorId = librerias::MapaOrdenado<std::int32_t, T>;
/// A table keyed by a text id, in insertion order.
template <class T>
using PorTexto = librerias::MapaOrdenado<std::string, T>;

/// The open accounts held in memory: account id to the account, each shared
/// and behind a lock of its own. The map is locked before any account.
using CuentasAbiertas = PorTexto<Parte<basedatos::cuentas::Cuenta>>;

// ---------------------------------------------------------------------------
// Sistema
// ---------------------------------------------------------------------------

/// The catalogue and configuration tables and the local sales records. Each
/// catalogue table is held by the part that bears the table's name.
struct Sistema {
  Parte<bool> arranque_completo;     // the start-up load has completed
  Parte<bool> info_sistema_enviada;  // system information reported to the cloud in this run
  Parte<std::string> version_imagenes;  // version of the picture list
  /// This terminal's interface configuration; replaced by its entry of
  /// `config_interfaces` on the frame after `aplicada` is cleared.
  Parte<modelo::interfaz::Configuracion> config_interfaz;
  Parte<librerias::MapaOrdenado<modelo::TipoArchivoNube, modelo::archivos::IndiceArchivoNube>>
      indice_catalogo;  // catalogue index by table kind
  Parte<bool> configuracion_ilegible;  // the catalogue's configuration could not be read: role unknown
  /// The folder holds the local server's records ("trn" or "trnj"): while
  /// the configuration cannot be read, this terminal is the local server.
  Parte<bool> servidor_por_registros;
  Parte<modelo::config::Configuracion> configuracion;
  Parte<modelo::pandora::Identidad> identidad;
  Parte<PorId<modelo::terminales::Terminal>> terminales;
  Parte<PorId<modelo::impresoras::Impresora>> impresoras;
  Parte<PorId<modelo::pantallas_kds::Video>> videos;  // kitchen displays
  Parte<PorId<modelo::permisos::Permiso>> permisos;
  Parte<PorId<modelo::usuarios::Usuario>> usuarios;
  Parte<std::vector<modelo::usuarios::InfoHll>> usuarios_hll;  // users' fingerprint templates
  Parte<std::vector<modelo::archivos::InfoPic>> arbol_imagenes;  // picture list, table order
  Parte<PorId<modelo::articulos::Categoria>> articulos_cat;
  Parte<PorId<modelo::menus::Articulo>> articulos;
  Parte<PorId<modelo::articulos::Medida>> medidas;
  Parte<PorId<modelo::pisos::Piso>> pisos;  // floors with their tables
  Parte<PorTexto<modelo::menus::Menu>> menus;  // by menu name
  Parte<PorId<modelo::ambitos::Ambito>> ambitos;
  Parte<modelo::recetas::Receta> recetas;
  Parte<PorId<modelo::ambitos::ModoOrden>> modos_orden;
  Parte<PorId<modelo::catalogo::TipoPago>> tipos_pago;
  Parte<PorId<modelo::anulaciones::TipoAnulacionPart>> tipo_anulacion_art;
  Parte<PorId<modelo::catalogo::CatImpr>> tipo_impresoras;
  Parte<PorId<modelo::catalogo::CatVid>> tipo_videos;
  Parte<PorTexto<modelo::clientes::Cliente>> clientes;
  Parte<PorId<modelo::descuentos::Descuento>> descuentos;
  Parte<PorId<modelo::servicios::ServExtra>> servicios_extras;
  Parte<PorId<modelo::empleados::Empleado>> empleados;
  Parte<std::vector<modelo::empleados::InfoHll>> empleados_hll;  // employees' templates
  Parte<basedatos::precuentas::Precuentas> precuentas;  // pending app pre-accounts
  Parte<basedatos::precuentas::Prepagos> prepagos;
  Parte<PorTexto<modelo::archivos::IndiceArchivoLocal>> indice_local;  // local file index
  Parte<modelo::vars::VarsLocal> vars;  // business date and day counters
  Parte<PorId<modelo::interfaz::Configuracion>> config_interfaces;  // every terminal's
  Parte<std::vector<basedatos::ordenes::DireccionOrden>> dir_ordenes;  // order routing rules
  Parte<CuentasAbiertas> cuentas;
  Parte<PorTexto<basedatos::ordenes::Orden>> ordenes;  // kitchen orders
  Parte<PorTexto<basedatos::cortes::Corte>> cortes;    // the cut table
  Parte<PorTexto<basedatos::fines_de_dia::FinDeDia>> fines_de_dia;
  Parte<PorTexto<basedatos::logs::Log>> logs;

  /// Every table with its initial value: empty tables and lists, defaulted
  /// records, the flags clear, and the interface configuration a device uses
  /// before any has been read.
  static Sistema nuevo();
};

/// The number of parts of Sistema.
inline constexpr int NUM_PARTES_SISTEMA = 42;

// ---------------------------------------------------------------------------
// Contexto
// ---------------------------------------------------------------------------

struct Contexto {
  Parte<interface::ModoAplicacion> modo;  // 0 normal, 1 update required
  Parte<std::uint32_t> idioma;            // interface language, 0 (Spanish) to 4
  Parte<librerias::vireon::EstadoVireon> vireon;  // the sync layer's state
  perifericos::huella::Huella huella;     // five parts: the fingerprint reader's state
  librerias::subhilo::SubHilo subhilo;    // two parts: the background-worker slot
  Parte<mensajes::Confirmacion> confirmacion;  // the confirmation slot
  Parte<mensajes::Cola> mensajes;         // the message queue (one per process)
  /// The layers of the modal dialog drawn last. It carries a lock of its
  /// own that nothing can leave broken, so nested dialogs may record their
  /// layers while an outer one draws.
  std::shared_ptr<controles_ui::CapasModal> capas_modal;
  Parte<std::unique_ptr<interface::Pantalla>> pantalla_pendiente;  // next screen, if chosen
  Parte<modelo::pandora::Pandora> pandora;  // the installation record
  Parte<controles_ui::ModalEntrada> modal_texto;           // text-entry dialog
  Parte<controles_ui::ModalEntradaNumerica> modal_numero;  // number-entry dialog
  Sistema sistema;                          // 42 parts: tables and local records
  /// The account whose ticket the operator is asked to print after closing.
  Parte<std::optional<Parte<basedatos::cuentas::Cuenta>>> pregunta_ticket;
  Parte<std::uint64_t> ultimo_id;           // the last unique id issued
  Parte<std::vector<modelo::volatil::SesionUsuario>> sesiones;  // user sessions
  Parte<texturas::EstadoTexturas> texturas;
  /// MAC address text → the IP address last found for it (`red::CacheIpMac`).
  Parte<librerias::MapaOrdenado<std::string, red::EntradaIpMac>> cache_ip_mac;
  Parte<std::uint32_t> usuario;             // user logged in here; 0: nobody
  Parte<std::string> mosaico_menu;          // selected main-menu tile
  Parte<std::optional<paneles::facturacion::ModalFacturacion>> modal_factura;
  Parte<bool> bandera_rutina_dia;           // the pre-account alert is sounding (`alerta_appex`)
  /// Printers with a kitchen print thread running: the day routine inserts
  /// the id before it starts the thread; the thread (or a failed start)
  /// removes it. One print thread per printer, whatever its status record.
  Parte<std::set<std::int32_t>> impresoras_imprimiendo;
  /// Pre-accounts this run has accepted or is accepting (`id_prc`); an id is
  /// taken before the cloud is told and freed only when the acceptance failed.
  Parte<std::set<std::int32_t>> precuentas_aceptadas;

  // Not parts: shared, never-changing links that every clone carries.
  std::shared_ptr<librerias::Reloj> reloj;  // where time and sleeping come from
  std::shared_ptr<const Enlaces> enlaces;   // data store and sales-logic operations
  /// The printers' time-outs and default port, and the observer of the
  /// documents printed through this context.
  std::shared_ptr<librerias::impresion_escpos::EntornoImpresion> impresion;
  /// The data folder every file of this installation lies below (the store,
  /// the pictures, the packages, the tickets): the executable's folder in
  /// the program, any folder in tests and tools. Empty: no file is touched
  /// (file operations fail with "Carpeta de datos no asignada").
  std::filesystem::path carpeta;
  /// The network discovery and the sync client reach (local address, scan
  /// range, echo, neighbour table, port, time-outs); null: the machine's own.
  std::shared_ptr<const red::EntornoRed> entorno_red;

  /// Every part at its initial value. The clock defaults to the process
  /// clock, the message queue to the process-wide one; the links default to
  /// none (saves report "Almacén de datos no enlazado"); the data folder to
  /// none.
  static Contexto nuevo(std::shared_ptr<librerias::Reloj> reloj = librerias::reloj_actual(),
                        std::shared_ptr<Compartido<mensajes::Cola>> cola = nullptr,
                        std::shared_ptr<const Enlaces> enlaces = nullptr, std::filesystem::path carpeta = {});
};

/// The number of parts of Contexto.
inline constexpr int NUM_PARTES = 70;

/// A new handle holding one more reference to every part, taken in order.
Contexto clonar_contexto(const Contexto& ctx);

}  // namespace sistema
