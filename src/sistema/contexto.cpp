/*
 * Builds the whole shared state at its starting values and hands out further handles to it.
 * Contexto::nuevo creates the parts, each behind its own lock, and calls Sistema::nuevo for the
 * tables; clonar_contexto then copies the handle, so clones point at the same parts. The long
 * include list is needed because contexto.hpp only forward-declares most of the held types, and
 * creating a part needs the complete type. Build the context before any thread receives a clone,
 * because assigning the handles here takes no lock.
 */
#include "sistema/contexto.hpp"

#include <utility>

#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/precuentas.hpp"
#include "modelo/pantallas_kds.hpp"
#include "controles_ui/modal.hpp"
#include "controles_ui/modal_entrada.hpp"
#include "interface/estado_ventana.hpp"
#include "interface/pantalla.hpp"
#include "librerias/impresion_escpos/entorno.hpp"
#include "librerias/vireon/estado.hpp"
#include "mensajes/confirmacion.hpp"
#include "plataforma/red_local.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/ambitos.hpp"
#include "modelo/anulaciones.hpp"
#include "modelo/archivos.hpp"
#include "modelo/articulos.hpp"
#include "modelo/catalogo.hpp"
#include "modelo/clientes.hpp"
#include "modelo/config.hpp"
#include "modelo/descuentos.hpp"
#include "modelo/empleados.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/menus.hpp"
#include "modelo/pandora.hpp"
#include "modelo/permisos.hpp"
#include "modelo/pisos.hpp"
#include "modelo/recetas.hpp"
#include "modelo/servicios.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"
#include "modelo/vars.hpp"
#include "modelo/volatil.hpp"
#include "paneles/facturacion.hpp"
#include "sistema/enlaces.hpp"
#include "sistema/texturas.hpp"

namespace sistema {

namespace {

/// A part holding T's value-initialised (or defaulted) value. Built in place
/// so that parts of types that cannot be moved work too.
template <class T>
Parte<T> vacia() {
  // Compartido's default constructor initialises the value with {}, so numbers start at zero,
  // smart pointers at null, and optionals and containers empty.
  return std::make_shared<Compartido<T>>();
}

}  // namespace

Sistema Sistema::nuevo() {
  // The handles in s are null until assigned below. A part added to the struct needs its own line
  // here, or the first bloquear on it goes through a null pointer.
  Sistema s;
  s.arranque_completo = nueva_parte<bool>(false);
  s.info_sistema_enviada = nueva_parte<bool>(false);
  s.version_imagenes = vacia<std::string>();
  s.config_interfaz = nueva_parte<modelo::interfaz::Configuracion>(
      modelo::interfaz::configuracion_inicial());
  // The alias must name the same type as the map declared in the header, since a shared_ptr to a
  // different Compartido would not convert. The same holds for MapaCortes and CacheIpMac below.
  s.indice_catalogo = vacia<modelo::archivos::IndiceCatalogo>();
  s.configuracion_ilegible = nueva_parte<bool>(false);
  s.servidor_por_registros = nueva_parte<bool>(false);
  s.configuracion = vacia<modelo::config::Configuracion>();
  s.identidad = vacia<modelo::pandora::Identidad>();
  s.terminales = vacia<PorId<modelo::terminales::Terminal>>();
  s.impresoras = vacia<PorId<modelo::impresoras::Impresora>>();
  s.videos = vacia<PorId<modelo::pantallas_kds::Video>>();
  s.permisos = vacia<PorId<modelo::permisos::Permiso>>();
  s.usuarios = vacia<PorId<modelo::usuarios::Usuario>>();
  s.usuarios_hll = vacia<std::vector<modelo::usuarios::InfoHll>>();
  s.arbol_imagenes = vacia<std::vector<modelo::archivos::InfoPic>>();
  s.articulos_cat = vacia<PorId<modelo::articulos::Categoria>>();
  s.articulos = vacia<PorId<modelo::menus::Articulo>>();
  s.medidas = vacia<PorId<modelo::articulos::Medida>>();
  s.pisos = vacia<PorId<modelo::pisos::Piso>>();
  s.menus = vacia<PorTexto<modelo::menus::Menu>>();
  s.ambitos = vacia<PorId<modelo::ambitos::Ambito>>();
  s.recetas = vacia<modelo::recetas::Receta>();
  s.modos_orden = vacia<PorId<modelo::ambitos::ModoOrden>>();
  s.tipos_pago = vacia<PorId<modelo::catalogo::TipoPago>>();
  s.tipo_anulacion_art = vacia<PorId<modelo::anulaciones::TipoAnulacionPart>>();
  s.tipo_impresoras = vacia<PorId<modelo::catalogo::CatImpr>>();
  s.tipo_videos = vacia<PorId<modelo::catalogo::CatVid>>();
  s.clientes = vacia<PorTexto<modelo::clientes::Cliente>>();
  s.descuentos = vacia<PorId<modelo::descuentos::Descuento>>();
  s.servicios_extras = vacia<PorId<modelo::servicios::ServExtra>>();
  s.empleados = vacia<PorId<modelo::empleados::Empleado>>();
  s.empleados_hll = vacia<std::vector<modelo::empleados::InfoHll>>();
  s.precuentas = vacia<basedatos::precuentas::Precuentas>();
  s.prepagos = vacia<basedatos::precuentas::Prepagos>();
  s.indice_local = vacia<PorTexto<modelo::archivos::IndiceArchivoLocal>>();
  s.vars = vacia<modelo::vars::VarsLocal>();
  s.config_interfaces = vacia<PorId<modelo::interfaz::Configuracion>>();
  s.dir_ordenes = vacia<std::vector<basedatos::ordenes::DireccionOrden>>();
  // Only the outer map is created here. Each account put in it is a part with its own lock, so a
  // thread can copy the account's handle, let the map go and keep working on that one account.
  s.cuentas = vacia<CuentasAbiertas>();
  s.ordenes = vacia<PorTexto<basedatos::ordenes::Orden>>();
  s.cortes = vacia<basedatos::cortes::MapaCortes>();
  s.fines_de_dia = vacia<PorTexto<basedatos::fines_de_dia::FinDeDia>>();
  s.logs = vacia<PorTexto<basedatos::logs::Log>>();
  return s;
}

Contexto Contexto::nuevo(std::shared_ptr<librerias::Reloj> reloj,
                         std::shared_ptr<Compartido<mensajes::Cola>> cola,
                         std::shared_ptr<const Enlaces> enlaces, std::filesystem::path carpeta) {
  Contexto c;
  c.carpeta = std::move(carpeta);
  c.modo = nueva_parte<interface::ModoAplicacion>(interface::ModoAplicacion::normal);
  c.idioma = nueva_parte<std::uint32_t>(0u);
  c.vireon = nueva_parte<librerias::vireon::EstadoVireon>(librerias::vireon::Vireon::nuevo());
  // Huella and SubHilo are not single parts but small groups of them, so each builds its own
  // through its nuevo.
  c.huella = perifericos::huella::Huella::nuevo();
  c.subhilo = librerias::subhilo::SubHilo::nuevo();
  c.confirmacion = vacia<mensajes::Confirmacion>();
  // Contexts built without a queue share the process-wide one, so a message added through one of
  // them appears in the others too. Tests that need separate messages pass their own queue.
  c.mensajes = cola ? std::move(cola) : mensajes::cola_proceso();
  c.capas_modal = std::make_shared<controles_ui::CapasModal>();
  c.pantalla_pendiente = vacia<std::unique_ptr<interface::Pantalla>>();
  c.pandora = vacia<modelo::pandora::Pandora>();
  c.modal_texto = vacia<controles_ui::ModalEntrada>();
  c.modal_numero = vacia<controles_ui::ModalEntradaNumerica>();
  c.sistema = Sistema::nuevo();
  // The optional holds a handle to the account, not a copy, so whoever answers the question sees
  // the same account, under its own lock.
  c.pregunta_ticket = vacia<std::optional<Parte<basedatos::cuentas::Cuenta>>>();
  c.ultimo_id = nueva_parte<std::uint64_t>(std::uint64_t{0});
  c.sesiones = vacia<std::vector<modelo::volatil::SesionUsuario>>();
  c.texturas = vacia<texturas::EstadoTexturas>();
  c.cache_ip_mac = vacia<red::CacheIpMac>();
  c.usuario = nueva_parte<std::uint32_t>(0u);
  c.mosaico_menu = vacia<std::string>();
  c.modal_factura = vacia<std::optional<paneles::facturacion::ModalFacturacion>>();
  c.bandera_rutina_dia = nueva_parte<bool>(false);
  c.impresoras_imprimiendo = nueva_parte<std::set<std::int32_t>>();
  c.precuentas_aceptadas = nueva_parte<std::set<std::int32_t>>();
  // The default argument covers only a call that leaves the clock out; this check also covers a
  // caller that passes null explicitly in order to set a later argument.
  c.reloj = reloj ? std::move(reloj) : librerias::reloj_actual();
  // An empty Enlaces object stands in for a missing one, so the pointer itself is not null and
  // code can look inside it for a link before using it.
  c.enlaces = enlaces ? std::move(enlaces) : std::make_shared<const Enlaces>();
  c.impresion = std::make_shared<librerias::impresion_escpos::EntornoImpresion>();
  // entorno_red is the one member left unset, because null there already has a meaning: the
  // machine's own network.
  return c;
}

// The memberwise copy adds a reference to each shared part. The carpeta path is copied by value
// instead, so assigning it in one handle later does not reach the clones already made.
Contexto clonar_contexto(const Contexto& ctx) { return ctx; }

}  // namespace sistema
