/*
 * Builds the starting sync state with the connection handle inside it, and ends the services by a
 * flag and a wake-up.
 */
#include "librerias/vireon/estado.hpp"

namespace librerias::vireon {

EstadoVireon Vireon::nuevo() {
  using namespace sistema::servicios;
  // `conexion` is already filled by its member initializer, without a stream.
  EstadoVireon e;
  e.sincronizador = sistema::nueva_parte<EstadoServicio>(nuevo_estado(INTERVALO_SINCRONIZADOR));
  e.rutina_dia = sistema::nueva_parte<EstadoServicio>(nuevo_estado(INTERVALO_RUTINA_DIA));
  e.servidor = sistema::nueva_parte<EstadoServicio>(nuevo_estado(INTERVALO_SERVIDOR));
  e.cliente = sistema::nueva_parte<EstadoServicio>(nuevo_estado(INTERVALO_CLIENTE));
  e.clientes = sistema::nueva_parte<ClientesServidor>();
  e.ordenes_kds = sistema::nueva_parte<EstadoKds>();
  return e;
}

void detener_servicios(EstadoVireon& estado) {
  // Set before the wake-ups, so a woken service finds it.
  estado.detener = true;
  for (const auto& servicio : {estado.sincronizador, estado.rutina_dia, estado.servidor, estado.cliente})
    if (servicio) sistema::servicios::despertar(*servicio);
}

namespace cliente {

Conexion Conexion::nueva(std::optional<Flujo> flujo) {
  Conexion c;
  EstadoConexion e;
  // With no stream the defaults stand: 6 tries and `reconectar` set, so `texto_estado_conexion`
  // picks `TEXTO_BUSCANDO`, not `TEXTO_CONECTANDO`.
  if (flujo) {
    e.intentos = 0;
    e.reconectar = false;
  }
  c.estado = sistema::nueva_parte<EstadoConexion>(std::move(e));
  c.flujo = std::make_shared<sistema::Compartido<std::optional<Flujo>>>(std::move(flujo));
  c.turno = std::make_shared<std::mutex>();
  return c;
}

}  // namespace cliente

}  // namespace librerias::vireon
