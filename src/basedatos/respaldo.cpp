/*
 * Runs the backup in phases whose order matters: catalogue and system report first, then, on the
 * local server, uploads, then deletions. Uploads decide which entries carry the `borrar` mark, and
 * the deletion walk acts on those marks, so it comes after. Each walk copies the matching index
 * entries under the lock, works through the copy, and looks every entry up again before changing
 * it, comparing `version_local` to notice a save made meanwhile. One `EscritorTrn` serves both
 * walks, so the JSON it kept during the uploads is reused by the deletions.
 */
#include "basedatos/respaldo.hpp"

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/archivos.hpp"
#include "basedatos/catalogo_nube.hpp"
#include "basedatos/cifrado.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/diario.hpp"
#include "basedatos/fines_de_dia.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/logs.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/peticion_ws.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/valores.hpp"
#include "modelo/vars.hpp"
#include "plataforma/info_sistema.hpp"

namespace basedatos {

namespace {

using modelo::TipoArchivoLocal;
using modelo::archivos::IndiceArchivoLocal;
using sincronizador::PuntoNube;

// A copy of an index entry taken under the lock. Its `version_local` is the version chosen for the
// walk, and later steps compare the live entry with it.
struct EntradaRespaldo {
  std::string clave;
  IndiceArchivoLocal entrada;
};

/// A failure of one file (kept in its entry) or of the whole walk.
struct FallaRespaldo {
  // True keeps the failure with its file and lets the walk go on; false ends the walk, since a
  // failed request says nothing about the file itself.
  bool del_archivo = false;
  std::string texto;
};

// Decodes the bytes as a `T` before anything is sent, so a damaged file costs no request. The
// number returned on success is the cloud's version of the record.
template <class T>
std::expected<std::uint64_t, FallaRespaldo> subir_como(const sistema::Contexto& ctx, PuntoNube rol, std::string bytes,
                                                       sincronizador::Encabezados encabezados) {
  auto registro = deserializar_bytes<T>(std::move(bytes), true);
  if (!registro) return std::unexpected(FallaRespaldo{true, std::move(registro.error())});
  auto r = peticion_ws<std::uint64_t>(ctx, rol, std::move(*registro), std::move(encabezados));
  if (!r) return std::unexpected(FallaRespaldo{false, std::move(r.error())});
  return *r;
}

// Picks the record type and the endpoint together, so a new kind of file needs its own case here.
// A kind without one comes back as a failure of the file, which does not stop the walk.
std::expected<std::uint64_t, FallaRespaldo> subir_registro(const sistema::Contexto& ctx, TipoArchivoLocal tipo,
                                                  std::string bytes, sincronizador::Encabezados e) {
  switch (tipo) {
    case TipoArchivoLocal::Vars:
      return subir_como<modelo::vars::VarsLocal>(ctx, PuntoNube::respaldo_vars, std::move(bytes), std::move(e));
    case TipoArchivoLocal::ConfigInterface:
      return subir_como<modelo::interfaz::ConfigsInterfaz>(ctx, PuntoNube::respaldo_config_interf, std::move(bytes),
                                                           std::move(e));
    case TipoArchivoLocal::DirOrdenes:
      return subir_como<std::vector<ordenes::DireccionOrden>>(ctx, PuntoNube::respaldo_dir_ordenes, std::move(bytes),
                                                              std::move(e));
    case TipoArchivoLocal::Cuentas:
      return subir_como<cuentas::Cuenta>(ctx, PuntoNube::respaldo_cuentas, std::move(bytes), std::move(e));
    case TipoArchivoLocal::Ordenes:
      return subir_como<ordenes::Orden>(ctx, PuntoNube::respaldo_ordenes, std::move(bytes), std::move(e));
    case TipoArchivoLocal::Cortes:
      return subir_como<cortes::Corte>(ctx, PuntoNube::respaldo_cortes, std::move(bytes), std::move(e));
    case TipoArchivoLocal::FinesDeDia:
      return subir_como<fines_de_dia::FinDeDia>(ctx, PuntoNube::respaldo_fines_de_dia, std::move(bytes),
                                                std::move(e));
    case TipoArchivoLocal::Logs:
      return subir_como<logs::Log>(ctx, PuntoNube::respaldo_logs, std::move(bytes), std::move(e));
    case TipoArchivoLocal::Volatil:
      break;
  }
  return std::unexpected(FallaRespaldo{true, "Tipo de archivo sin respaldo"});
}

// The versions are compared for inequality, not order: local 3 with cloud 2 is pending, 3 with 3
// is not, and local 0 is not pending whatever the cloud number. An entry with an error stays out
// until that error is cleared.
bool pendiente_de_respaldo(const IndiceArchivoLocal& e) {
  return e.tipo != TipoArchivoLocal::Volatil && e.version_local != 0 && e.version_local != e.version_nube &&
         !e.borrar && !e.error;
}

// Failed writes are timed and counted too. Relaxed order is enough because the counters are plain
// totals and no other data is published through them.
Resultado<void> escribir_trn_respaldo(EscritorTrn& escritor, const sistema::Contexto& ctx,
                             const modelo::archivos::IndiceLocal& indice) {
  const auto inicio = std::chrono::steady_clock::now();
  auto r = escritor.escribir(ctx.carpeta, indice);
  auto& m = medida_trn();
  m.escrituras.fetch_add(1, std::memory_order_relaxed);
  m.nanosegundos.fetch_add(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                          std::chrono::steady_clock::now() - inicio)
                                                          .count()),
                           std::memory_order_relaxed);
  return r;
}

/// Step 3: the uploads. The first failure of one file is kept in
/// `primera`; a failure of the walk is returned.
Resultado<void> subir_pendientes(const sistema::Sistema& sistema, const sistema::Contexto& ctx,
                                 EscritorTrn& trn, std::optional<std::string>& primera) {
  // The list is fixed here so that the lock is free during reads and requests. Entries that become
  // pending later wait for the next run.
  std::vector<EntradaRespaldo> lista;
  {
    auto indice = sistema.indice_local->bloquear();
    for (const auto& [clave, e] : *indice)
      if (pendiente_de_respaldo(e)) lista.push_back({clave, e});
  }
  for (auto& [clave, e] : lista) {
    // Three results are told apart below: an error, no content, and bytes. Only bytes lead to a
    // request.
    auto bytes = archivos::leer_archivo_local(ctx.carpeta, e.carp, clave, archivos::Vacio::ausente);
    std::optional<std::string> error_archivo;
    std::optional<std::uint64_t> version;
    bool ausente = false;
    if (!bytes) {
      error_archivo = std::move(bytes.error());
    } else if (!*bytes) {
      ausente = true;
    } else {
      // The headers come from the copied entry, so the version sent is the one chosen for the walk
      // even if a save has raised the live one since.
      auto r = subir_registro(ctx, e.tipo, std::move(**bytes), encabezados_respaldo(clave, e));
      if (r) version = *r;
      else if (r.error().del_archivo) error_archivo = std::move(r.error().texto);
      else return falla(std::move(r.error().texto));
    }
    // Locked again only after the request. The entry may have gone in the meantime, hence the new
    // search instead of a kept pointer.
    auto indice = sistema.indice_local->bloquear();
    if (auto* actual = indice->buscar(clave)) {
      if (ausente) {
        actual->borrar = true;
      } else if (error_archivo) {
        // A later save clears it, and the entry is tried again.
        if (actual->version_local == e.version_local) actual->error = *error_archivo;
      } else {
        actual->version_nube = *version;
        // Example: version 5 was sent and the cloud answers 5. If the entry still holds 5, a log
        // is marked; if a save raised it to 6, `version_nube` becomes 5, the mark stays off and 6
        // against 5 makes the entry pending again. Other kinds stay on disk after their upload.
        const bool se_borra = e.tipo == TipoArchivoLocal::FinesDeDia || e.tipo == TipoArchivoLocal::Logs;
        actual->borrar = se_borra && *version == e.version_local && actual->version_local == e.version_local;
      }
    }
    // The text was copied into the entry above, not moved, because it may still be needed here.
    if (error_archivo && !primera) primera = std::move(*error_archivo);
    if (auto w = escribir_trn_respaldo(trn, ctx, *indice); !w) return w;
  }
  return {};
}

/// Step 4: the deletions.
Resultado<void> borrar_confirmados(const sistema::Sistema& sistema, const sistema::Contexto& ctx, EscritorTrn& trn) {
  const auto dob = sistema.vars->bloquear()->dob;
  // An expiry equal to `dob` already counts as expired. The expiry alone is not enough: with local
  // 4 and cloud 3 the file stays until the cloud has 4. The same test runs again on the live entry
  // before its file is removed.
  auto se_borra = [&](const IndiceArchivoLocal& e) {
    return e.borrar || (e.caducidad && *e.caducidad <= dob && e.version_local == e.version_nube);
  };
  std::vector<EntradaRespaldo> lista;
  {
    auto indice = sistema.indice_local->bloquear();
    for (const auto& [clave, e] : *indice)
      if (se_borra(e)) lista.push_back({clave, e});
  }
  // Leaves before the folder check, so a run with nothing to delete does not fail for want of a
  // data folder.
  if (lista.empty()) return {};
  if (ctx.carpeta.empty()) return falla(std::string(archivos::SIN_CARPETA_DATOS));
  auto sis = archivos::sistema_archivos();
  std::optional<std::string> primera;
  for (const auto& [clave, e] : lista) {
    // Under the key's save turn and the index lock, and only while the entry
    // is still the version chosen above: a save landing meanwhile keeps its
    // file and its entry, and the next run sees it afresh.
    Resultado<void> escrito;
    con_turno_de_clave(clave, [&] {
      auto indice = sistema.indice_local->bloquear();
      const IndiceArchivoLocal* actual = indice->buscar(clave);
      // Leaving the lambda here keeps `escrito` a success, so the walk passes on to the next
      // entry.
      if (!actual || actual->version_local != e.version_local || !se_borra(*actual)) return;
      std::optional<std::string> falla_borrado;
      auto carpeta = archivos::unir_carpeta(ctx.carpeta, actual->carp);
      auto nombre = archivos::validar_nombre(clave);
      if (!carpeta) {
        falla_borrado = std::move(carpeta.error());
      } else if (!nombre) {
        falla_borrado = std::move(nombre.error());
      } else {
        const auto ruta = *carpeta / clave;
        archivos::Estado estado;
        if (sis->estado(ruta, estado) == 0) {
          // A file that vanished between the two calls counts as removed, since the aim is that it
          // be gone.
          if (const int b = sis->borrar(ruta); b != 0 && b != ENOENT)
            falla_borrado = fmt::format("No se pudo borrar el archivo \"{}{}\", {}", actual->carp, clave,
                                        archivos::descripcion_so(b));
        }
      }
      if (falla_borrado) {
        // The entry stays as it is, so that the next run tries again.
        if (!primera) primera = std::move(*falla_borrado);
        return;
      }
      // The entry goes after its file. In the reverse order, an interruption between the two could
      // leave a file on disk that no entry names.
      indice->quitar(clave);
      escrito = escribir_trn_respaldo(trn, ctx, *indice);
    });
    if (!escrito) return escrito;
  }
  if (primera) return falla(std::move(*primera));
  return {};
}

}  // namespace

// The static is created on the first call, once even with several threads, and lives until the
// program ends.
MedidaTrn& medida_trn() {
  static MedidaTrn m;
  return m;
}

// The first pass refreshes the fragments and adds up their size; the second joins them in index
// order. Fragments of removed keys may stay in the map, but they are not written because both
// passes walk the index.
Resultado<std::string> EscritorTrn::bytes(const modelo::archivos::IndiceLocal& indice) {
  // Two for the braces, then one per entry for a comma. Fragments of 10 and 20 characters reserve
  // 2 + 11 + 21 = 34 for a text of 33, so joining them does not reallocate.
  std::size_t total = 2;
  for (const auto& [clave, e] : indice) {
    auto it = fragmentos_.find(clave);
    // The whole entry is compared, so a change in any compared field, such as an error text or a
    // mark, remakes the fragment.
    if (it == fragmentos_.end() || !(it->second.entrada == e)) {
      std::string json;
      try {
        json = modelo::serializar(clave);
        json += ':';
        json += modelo::serializar(e);
      } catch (const std::exception& x) {
        return falla(fmt::format("No se pudo serealizar trn: {}", x.what()));
      }
      // The iterator is taken anew because inserting may rehash the map and invalidate the old
      // one.
      it = fragmentos_.insert_or_assign(clave, Fragmento{e, std::move(json)}).first;
    }
    total += it->second.json.size() + 1;
  }
  std::string texto;
  texto.reserve(total);
  texto += '{';
  bool primero = true;
  for (const auto& [clave, e] : indice) {
    if (!primero) texto += ',';
    primero = false;
    // The search cannot miss: the first pass left a fragment for every key, provided the caller
    // keeps the index unchanged during the call.
    texto += fragmentos_.find(clave)->second.json;
  }
  texto += '}';
  return cifrado::encriptar(std::move(texto));
}

Resultado<void> EscritorTrn::escribir(const std::filesystem::path& base, const modelo::archivos::IndiceLocal& indice) {
  // A failure here returns before the disk is touched, so the previous "trn" and its journal
  // remain.
  auto b = bytes(indice);
  if (!b) return falla(std::move(b.error()));
  // Written whole, so the journal of the saves before it is emptied.
  return diario::reemplazar_trn(base, std::move(*b));
}

sincronizador::Encabezados encabezados_respaldo(std::string_view clave, const IndiceArchivoLocal& e) {
  sincronizador::Encabezados h;
  h.insertar("Trn-Local-Id", std::string(clave));
  h.insertar("Trn-Local-Tip", std::string(nombre_tipo(e.tipo)));
  h.insertar("Trn-Local-Ver", std::to_string(e.version_local));
  // Month and day are padded to two digits, so month 3 and day 7 are sent as 03 and 07. Without an
  // expiry the header is left out rather than sent empty.
  if (e.caducidad)
    h.insertar("Trn-Local-Cad", fmt::format("{:04}-{:02}-{:02}", e.caducidad->anio, static_cast<unsigned>(e.caducidad->mes),
                                            static_cast<unsigned>(e.caducidad->dia)));
  return h;
}

modelo::archivos::InfoSistema info_sistema() {
  modelo::archivos::InfoSistema i;
  i.nom_so = plataforma::info_sistema::nombre_so();
  i.nom_procesador = plataforma::info_sistema::nombre_procesador();
  return i;
}

Resultado<void> respaldar_y_actualizar(const sistema::Sistema& sistema, const sistema::Contexto& ctx) {
  std::optional<std::string> primera;
  if (auto r = descargar_catalogo(sistema, ctx, false); !r) primera = std::move(r.error());

  // The flag is set only on acceptance, so a failed report is tried again on the next run.
  if (!sistema.info_sistema_enviada->copia()) {
    auto r = peticion_ws<modelo::nube::Nada>(ctx, PuntoNube::info_sistema, info_sistema());
    if (r) sistema.info_sistema_enviada->poner(true);
    else if (!primera) primera = std::move(r.error());
  }

  if (basedatos::es_servidor_local(ctx)) {
    EscritorTrn trn;
    // An earlier catalogue or file failure takes precedence over the one that ended the walk.
    // Returning here is what keeps the deletions from running after a broken upload walk.
    if (auto r = subir_pendientes(sistema, ctx, trn, primera); !r) return falla(primera.value_or(std::move(r.error())));
    // Reached also when single files failed, because those failures sit in `primera` and do not
    // concern the other entries.
    if (auto r = borrar_confirmados(sistema, ctx, trn); !r && !primera) primera = std::move(r.error());
  }
  if (primera) return falla(std::move(*primera));
  return {};
}

}  // namespace basedatos
