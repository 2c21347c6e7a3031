#pragma once
// A shared state for tests in one call: a hand-driven clock, a message
// queue of its own, a configured installation and a recording stand-in for
// the data store, so that any module's tests can build the context they
// need without touching files or the process-wide queue.
//
//   auto p = sistema::prueba::contexto_de_prueba();   // terminal 1, local server
//   p.ctx ... ; p.reloj->avanzar(24h); p.almacen->registro->copia().vars ...
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "basedatos/fines_de_dia.hpp"
#include "librerias/reloj.hpp"
#include "modelo/enums.hpp"
#include "modelo/vars.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace sistema::prueba {

/// What the stand-in store was asked to do, in order.
struct Registro {
  std::vector<modelo::vars::VarsLocal> vars;                    // each saved day-counter record
  std::vector<basedatos::fines_de_dia::FinDeDia> fines_de_dia;  // each stored end-of-day record
  std::vector<std::pair<modelo::EventoLog, std::optional<std::string>>> logs;  // audit entries
  std::uint64_t volatiles = 0;         // volatile-state saves
  std::uint64_t cierres_cortes = 0;    // calls to close the open cuts
  // Failure switches: while set, that operation fails with FALLA_PRUEBA.
  bool fallar_vars = false;
  bool fallar_fin_de_dia = false;
  bool fallar_log = false;
  bool fallar_volatil = false;
};

/// The error text of a switched-off operation.
inline constexpr const char* FALLA_PRUEBA = "Falla de prueba del almacén";

/// The stand-in: each operation takes the locks the real store takes (the
/// local-server test, then the local file index) before it records, so that
/// concurrency tests see the real lock nesting. Closing the cuts closes them
/// in memory.
struct Almacen {
  Parte<Registro> registro = std::make_shared<Compartido<Registro>>();
};

struct Opciones {
  std::int32_t id_disp = 1;                           // this device's number
  modelo::TipoDisp tipo_disp = modelo::TipoDisp::Trm;
  bool configurado = true;                            // the installation is linked
  bool servidor_local = true;                         // this terminal is the local server
  bool arranque_completo = true;                      // the start-up load has completed
  std::int32_t desfase_seg = 0;                       // the clock's local offset
  bool avance_automatico = true;                      // sleeping advances the clock
};

struct Prueba {
  Contexto ctx;
  std::shared_ptr<librerias::RelojFijo> reloj;
  std::shared_ptr<Almacen> almacen;
};

/// 2025-08-12 12:00:00 UTC: the default start of the test clock.
librerias::Instante inicio_predeterminado();

/// A context on a fixed clock starting at `inicio`, with its own queue, the
/// stand-in store, and the installation and configuration of `opciones`.
Prueba contexto_de_prueba(librerias::Instante inicio = inicio_predeterminado(),
                          const Opciones& opciones = {});

/// The same on a clock the test already holds (`desfase_seg` and
/// `avance_automatico` of `opciones` are then the clock's own business).
Prueba contexto_de_prueba(std::shared_ptr<librerias::RelojFijo> reloj, const Opciones& opciones = {});

}  // namespace sistema::prueba
