#include "librerias/vireon/estado.hpp"

namespace librerias::vireon {

EstadoVireon Vireon::nuevo() {
  using namespace sistema::servicios;
  EstadoVireon e;
  e.sincronizador = sistema::nueva_parte<EstadoServicio>(nuevo_estado(INTERVALO_SINCRONIZADOR));
  e.rutina_dia = sistema::nueva_parte<EstadoServicio>(nuevo_estado(INTERVALO_RUTINA_DIA));
  e.servidor = sistema::nueva_parte<EstadoServicio>(nuevo_estado(INTERVALO_SERVIDOR));
  e.cliente = sistema::nueva_parte<EstadoServicio>(nuevo_estado(INTERVALO_CLIENTE));
  e.clientes = sistema::nueva_parte<ClientesServidor>();
  e.ordenes_kds = sistema::nueva_parte<EstadoKds>();
  return e;
}

}  // namespace librerias::vireon
