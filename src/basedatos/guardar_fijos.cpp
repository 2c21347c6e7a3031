/*
 * Hands each record to `guardar` with its file kind and key, and stamps log entries and sales
 * records from the clock, the session and the device. End-of-day records and pending logs enter
 * memory before the save, while the interface flag is cleared after it; a failed save undoes none
 * of this. Each lock taken directly here lasts for one statement, so no two of them overlap.
 */
#include "basedatos/guardar_fijos.hpp"

#include <utility>

#include "librerias/tiempo.hpp"
#include "sistema/ids.hpp"

namespace basedatos {

namespace {

// `guardado` keeps the fallback clock alive, so the caller must hold it for as long as it uses the
// returned reference. It stays empty when `partes` brings its own clock.
const librerias::Reloj& reloj_de(const PartesAlmacen& partes, std::shared_ptr<librerias::Reloj>& guardado) {
  if (partes.reloj) return *partes.reloj;
  guardado = librerias::reloj_actual();
  return *guardado;
}

}  // namespace

Resultado<std::uint64_t> guardar_vars(const modelo::vars::VarsLocal& vars, const PartesAlmacen& partes) {
  return guardar(partes, TipoArchivoLocal::Vars, "00vl", vars, std::nullopt);
}

Resultado<std::uint64_t> guardar_config_interf(const PartesAlmacen& partes, bool reaplicar) {
  const modelo::interfaz::ConfigsInterfaz copia = partes.configs_interfaz->copia();
  auto r = guardar(partes, TipoArchivoLocal::ConfigInterface, "01vl", copia, std::nullopt);
  // The change is in the table whether or not it reached the disk: it is
  // applied either way, and a failed save is the caller's to tell.
  if (reaplicar) partes.config_interfaz->bloquear()->aplicada = false;
  return r;
}

Resultado<std::uint64_t> guardar_fin_de_dia(const fines_de_dia::FinDeDia& fin, const PartesAlmacen& partes) {
  // The temporary lock ends with this statement, before the file is written.
  partes.fines_de_dia->bloquear()->insertar(fin.id, fin);
  return guardar(partes, TipoArchivoLocal::FinesDeDia, fin.id, fin, std::nullopt);
}

Resultado<std::uint64_t> registrar_log(const PartesAlmacen& partes, modelo::EventoLog evento,
                                       std::string_view detalle) {
  std::shared_ptr<librerias::Reloj> guardado;
  const librerias::Reloj& reloj = reloj_de(partes, guardado);
  // Read once, so the new id and the entry's `trm` come from the same terminal number.
  const std::int32_t trm = partes.pandora->bloquear()->id_disp;
  auto id = sistema::nuevo_id(*partes.ultimo_id, trm, reloj);
  // Without an id there is no key: nothing is queued or saved.
  if (!id) return falla(std::move(id.error()));

  const librerias::tiempo::FechaHora ahora = librerias::tiempo::ahora_local(reloj);  // one reading
  logs::Log log;
  log.fecha = ahora.fecha;
  log.hora = ahora.hora;
  log.trm = trm;
  log.usu = static_cast<std::int32_t>(*partes.usuario_sesion->bloquear());
  log.evento = evento;
  log.detalle = std::string(detalle);

  // Queued before the save, so the entry still waits for the push when the disk write fails.
  if (!es_servidor_local(partes)) partes.logs_pendientes->bloquear()->insertar(*id, log);
  return guardar(partes, TipoArchivoLocal::Logs, *id, log, std::nullopt);
}

Responsable nuevo_registro(const PartesAlmacen& partes) {
  std::shared_ptr<librerias::Reloj> guardado;
  const librerias::tiempo::FechaHora ahora = librerias::tiempo::ahora_local(reloj_de(partes, guardado));
  Responsable r;
  r.fecha = ahora.fecha;
  r.hora = ahora.hora;
  r.usu = static_cast<std::int32_t>(*partes.usuario_sesion->bloquear());
  r.trm = partes.pandora->bloquear()->id_disp;
  return r;
}

std::string texto_registro(const Responsable& registro) {
  return librerias::tiempo::fecha_hora({registro.fecha, registro.hora});
}

}  // namespace basedatos
