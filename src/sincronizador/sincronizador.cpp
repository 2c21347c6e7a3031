/*
 * Asks the cloud which program version this installation should have, brings the installation to
 * it, then runs the backup and refresh; it also builds the clock text of the status line.
 * sincronizar reads the installation record under its lock, sends the request with that lock
 * released, and locks the record again to compare and store the answer. reloj works from a copy of
 * the synchronizer's status and changes nothing.
 */
#include "sincronizador/sincronizador.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "basedatos/respaldo.hpp"
#include "librerias/vireon/estado.hpp"
#include "modelo/pandora.hpp"
#include "modelo/terminales.hpp"
#include "modelo/valores.hpp"
#include "sincronizador/cliente_ws.hpp"
#include "sincronizador/paquetes.hpp"
#include "sincronizador/servicios_nube.hpp"
#include "sistema/contexto.hpp"
#include "sistema/instalacion.hpp"

namespace sincronizador {

namespace {

// Indexed by the countdown: twelve o'clock while a run is due, then three,
// four … down to eleven o'clock just before the next one.
constexpr std::array<const char*, 10> kRelojesCelvo = {"🕚", "🕙", "🕘", "🕗", "🕖",
                                                       "🕕", "🕔", "🕓", "🕒", "🕛"};

}  // namespace

Resultado<void> sincronizar(const sistema::Contexto& ctx) {
  std::string id;
  std::string cuerpo;
  {
    auto p = sistema::bloquear_pandora(ctx);
    if (p->tipo_disp == modelo::TipoDisp::Ninguno) return falla(std::string(kDispositivoNoSoportado));
    id = id_punto(p->tipo_disp == modelo::TipoDisp::Trm ? PuntoNube::celvo_terminal : PuntoNube::celvo_kds);
    cuerpo = fmt::format(R"({{"b":{},"i":{}}})", p->id_panel, p->id_disp);
  }
  auto estado = enviar_ws<modelo::terminales::EstadoTerminal>(url_celvo(), id, Encabezados{},
                                                              modelo::ValorJson{std::move(cuerpo)}, TIEMPO_CELVO);
  if (!estado) return falla(std::move(estado.error()));
  const std::string& v = estado->v;

  std::optional<std::string> primera_falla;
  bool buscar_paquetes = false;
  {
    // The record is locked afresh because it was free during the request. This stretch covers just
    // the comparison and, for the program's own version, the store; the slow package update is put
    // off through buscar_paquetes until the lock is gone.
    auto p = sistema::bloquear_pandora(ctx);
    if (p->version_aplicacion != v) {
      if (v == VERSION_PROGRAMA) {
        p->version_aplicacion = v;
        if (auto g = sistema::guardar_pandora(ctx.carpeta, *p, *ctx.reloj); !g) return g;
      } else {
        buscar_paquetes = true;
      }
    }
  }
  if (buscar_paquetes) {
    // No lock is held while the packages come: it may take minutes.
    if (auto r = actualizar_paquetes(ctx.carpeta, v); !r) {
      primera_falla = std::move(r.error());
    } else {
      auto p = sistema::bloquear_pandora(ctx);
      p->version_aplicacion = v;
      if (auto g = sistema::guardar_pandora(ctx.carpeta, *p, *ctx.reloj); !g) return g;
    }
  }

  auto respaldo = basedatos::respaldar_y_actualizar(ctx.sistema, ctx);
  // A package failure is returned only now, after the backup has run, and takes precedence over
  // the backup's own result.
  if (primera_falla) return falla(std::move(*primera_falla));
  return respaldo;
}

std::string reloj(const sistema::Contexto& ctx, bool detalle) {
  sistema::servicios::EstadoServicio e;
  {
    auto vireon = ctx.vireon->bloquear();
    e = vireon->sincronizador->copia();
  }
  // Countdowns above 9 are held at the last glyph: 25 gives index 9, twelve o'clock, while 3 gives
  // eight o'clock.
  std::string t = kRelojesCelvo[std::min<std::uint32_t>(e.contador, 9)];
  if (e.con_error) {
    t += "  ⚠";
    if (detalle) t += " " + e.error;
  }
  return t;
}

}  // namespace sincronizador
