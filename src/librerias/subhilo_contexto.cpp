// The worker slot's operations that take the shared state: kept apart from
// subhilo.cpp so that the slot itself does not depend on the window code.
#include <utility>

#include "librerias/subhilo.hpp"
#include "mensajes/estado_tarea.hpp"
#include "sistema/contexto.hpp"
#include "sistema/hilos.hpp"

namespace librerias::subhilo {

bool SubHilo::iniciar(const sistema::Contexto& ctx, std::string_view texto,
                      CuerpoContexto cuerpo) const {
  Cuerpo trabajo = [clon = sistema::clonar_contexto(ctx), cuerpo = std::move(cuerpo)](
                       sistema::Parte<std::string> estado) { cuerpo(clon, std::move(estado)); };
  return iniciar(texto, std::move(trabajo), sistema::reportar_panico(ctx));
}

Revision SubHilo::revisar(const sistema::Contexto& ctx) const {
  return revisar([capas = ctx.capas_modal](const std::string& id, sistema::Compartido<std::string>& estado) {
    mensajes::mostrar_estado_tarea(*capas, id, estado);
  });
}

}  // namespace librerias::subhilo
