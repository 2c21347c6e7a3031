#include "basedatos/arranque.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/almacen_contexto.hpp"
#include "basedatos/carga.hpp"
#include "basedatos/catalogo_nube.hpp"
#include "basedatos/cifrado.hpp"
#include "basedatos/cortes.hpp"
#include "basedatos/cuentas.hpp"
#include "basedatos/diario.hpp"
#include "basedatos/guardar.hpp"
#include "basedatos/indice_cerradas.hpp"
#include "basedatos/ordenes.hpp"
#include "basedatos/peticion_ws.hpp"
#include "librerias/tiempo.hpp"
#include "librerias/utf8.hpp"
#include "mensajes/mensajes.hpp"
#include "modelo/archivos_nube.hpp"
#include "modelo/interfaz.hpp"
#include "modelo/pandora.hpp"
#include "modelo/valores.hpp"
#include "modelo/vars.hpp"
#include "sistema/instalacion.hpp"

namespace basedatos {

namespace {

using modelo::archivos::carpeta_local;
using sincronizador::PuntoNube;

void poner_texto(const TablasCatalogo& t, const std::string& texto) { t.texto_arranque(texto); }

// =============================================================================
// Restore
// =============================================================================

/// True when an index lists a record file ("000" alone lists none).
bool lista_registros(const IndiceLocal& indice) {
  return std::ranges::any_of(indice, [](const auto& e) { return e.first != "000"; });
}

/// Why an entry of the backup list is not restored, or nothing.
std::optional<std::string> rechazo(const modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal& e) {
  if (const auto fija = clave_fija(e.tip)) {
    if (e.id != *fija) return fmt::format("el tipo {} solo se guarda como \"{}\"", nombre_tipo(e.tip), *fija);
    return std::nullopt;
  }
  auto clave = clave_de_guardado(e.tip, e.id);
  if (!clave) return std::move(clave.error());
  return std::nullopt;
}

/// The kinds kept in one fixed file of "data\b\".
constexpr TipoArchivoLocal TIPOS_FIJOS[] = {TipoArchivoLocal::Vars, TipoArchivoLocal::ConfigInterface,
                                            TipoArchivoLocal::DirOrdenes};

/// The fixed files that were set aside as unreadable and never written
/// again since, by name, with the set-aside copy's name. Such a file is not
/// absent: reading it as absent would put defaults in place of the kept
/// counters, so the start-up refuses it until a good copy is written (a
/// restore from the backup).
Resultado<std::vector<std::pair<std::string, std::string>>> fijos_apartados(const std::filesystem::path& base) {
  std::vector<std::pair<std::string, std::string>> r;
  for (TipoArchivoLocal tipo : TIPOS_FIJOS) {
    const std::string nombre(*clave_fija(tipo));
    auto aparte = apartado_sin_reemplazo(base, CARPETA_INDICES, nombre);
    if (!aparte) return falla(std::move(aparte.error()));
    if (*aparte) r.emplace_back(nombre, std::move(**aparte));
  }
  return r;
}

/// What the operator can do about a fixed file set aside as unreadable:
/// the backup may hold a copy (linking again restores it), else the set-aside
/// copy is removed and the file starts afresh, losing what it held.
std::string salida_fijo_apartado(std::string_view nombre) {
  std::string_view empieza = "con el archivo nuevo: se pierde lo que guardaba";
  if (nombre == "00vl")
    empieza = "con contadores del día nuevos: los folios vuelven a empezar y la fecha de negocio se fija de nuevo";
  else if (nombre == "01vl")
    empieza = "con la configuración de interfaz inicial en cada terminal: se pierden sus impresoras "
              "predeterminadas y ajustes";
  else if (nombre == "dirord")
    empieza = "sin reglas de envío a cocina: se pierden y se definen de nuevo en Funciones";
  return fmt::format(
      ". Para seguir: vincule de nuevo esta terminal, que lo repone del respaldo en la nube; si el respaldo no "
      "tiene copia, borre la copia apartada de \"data\\b\\\" y arranque {}",
      empieza);
}

template <class T>
Resultado<void> se_lee_como(const std::string& json) {
  auto bytes = cifrado::encriptar(json);
  if (!bytes) return falla(std::move(bytes.error()));
  auto v = deserializar_bytes<T>(std::move(*bytes), true);
  if (!v) return falla(std::move(v.error()));
  return {};
}

/// A fixed file from the backup is written only when its bytes, enciphered
/// as they are stored, decipher and parse as its kind: a later start would
/// set an unreadable one aside and refuse to run.
Resultado<void> fijo_legible(const sistema::Sistema& s, TipoArchivoLocal tipo, const modelo::ValorJson& valor) {
  switch (tipo) {
    case TipoArchivoLocal::Vars: return se_lee_como<std::decay_t<decltype(s.vars->copia())>>(valor.texto);
    case TipoArchivoLocal::ConfigInterface:
      return se_lee_como<std::decay_t<decltype(s.config_interfaces->copia())>>(valor.texto);
    case TipoArchivoLocal::DirOrdenes: return se_lee_como<std::decay_t<decltype(s.dir_ordenes->copia())>>(valor.texto);
    default: return {};
  }
}

/// Fetches one backed-up file and writes it into `carpeta`: true once
/// written, false when a fixed file's bytes would not read as its kind (it is
/// skipped with a line on the error output).
Resultado<bool> traer_del_respaldo(const sistema::Sistema& sistema, const sistema::Contexto& ctx,
                                   const modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal& e,
                                   std::string_view carpeta) {
  modelo::ValorJson cuerpo{
      fmt::format(R"({{"id":{},"tipo":"{}"}})", modelo::serializar(e.id), nombre_tipo(e.tip))};
  auto valor = peticion_ws<modelo::ValorJson>(ctx, PuntoNube::archivo_respaldo, std::move(cuerpo));
  if (!valor) return falla(std::move(valor.error()));
  if (auto l = fijo_legible(sistema, e.tip, *valor); !l) {
    fmt::print(stderr, "Restauración del respaldo: se omite \"{}\" ({}): {}\n", e.id, nombre_tipo(e.tip), l.error());
    return false;
  }
  if (auto w = escribir(ctx.carpeta, carpeta, e.id, *valor, true); !w) return falla(std::move(w.error()));
  return true;
}

/// The restore of the set-aside fixed files alone, from the backup list; the
/// index is left to the local-records step, which reads them back.
Resultado<void> restaurar_apartados(const sistema::Sistema& sistema, const sistema::Contexto& ctx,
                                    const std::vector<std::pair<std::string, std::string>>& apartados) {
  auto lista = peticion_ws<std::vector<modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal>>(
      ctx, PuntoNube::lista_respaldos, sincronizador::SinCuerpo{});
  if (!lista) return falla(std::move(lista.error()));
  for (const auto& e : *lista) {
    const auto fija = clave_fija(e.tip);
    if (!fija || e.id != *fija || e.tip == TipoArchivoLocal::Volatil) continue;
    if (!std::ranges::any_of(apartados, [&](const auto& a) { return a.first == e.id; })) continue;
    auto escrito = traer_del_respaldo(sistema, ctx, e, carpeta_local(e.tip));
    if (!escrito) return falla(std::move(escrito.error()));
    if (*escrito) fmt::print(stderr, "Restauración del respaldo: \"{}\" repuesto desde el respaldo\n", e.id);
  }
  return {};
}

std::optional<librerias::tiempo::Fecha> caducidad_de(const std::string& cad) {
  if (cad.empty() || cad == "0000-00-00") return std::nullopt;
  auto f = librerias::tiempo::leer_fecha(cad);
  if (!f) return std::nullopt;
  return *f;
}

// =============================================================================
// Local records
// =============================================================================

/// Decodes a keyed record under its table's lock and inserts it.
template <class T, class Tabla, class Envolver>
Resultado<void> insertar(sistema::Compartido<Tabla>& tabla, const std::string& clave, std::string bytes,
                         Envolver envolver) {
  auto t = tabla.bloquear();
  auto v = deserializar_bytes<T>(std::move(bytes), true);
  if (!v) return falla(std::move(v.error()));
  t->insertar(clave, envolver(std::move(*v)));
  return {};
}

template <class T>
Resultado<void> reemplazar_fijo(const sistema::Contexto& ctx, std::string_view nombre,
                                sistema::Compartido<T>& parte, bool& ausente) {
  auto r = leer_fijo<T>(ctx.carpeta, CARPETA_INDICES, nombre, *ctx.reloj);
  if (!r) return falla(std::move(r.error()));
  if (!*r) {
    ausente = true;
    return {};
  }
  parte.poner(std::move(**r));
  return {};
}

/// The toast of what the local catalogue could not read, without the lines
/// a toast still open already says: a retry adds nothing new.
void avisar_carga(const sistema::Contexto& ctx, const InformeCarga& informe) {
  const std::string aviso = texto_carga(informe);
  if (aviso.empty()) return;
  std::string nuevo;
  {
    auto cola = ctx.mensajes->bloquear();
    std::size_t inicio = 0;
    while (inicio <= aviso.size()) {
      const std::size_t fin = std::min(aviso.find('\n', inicio), aviso.size());
      const std::string_view linea = std::string_view(aviso).substr(inicio, fin - inicio);
      const std::string visible = librerias::utf8::recortar(linea);
      if (!std::ranges::any_of(cola->mensajes, [&](const mensajes::Mensaje& m) {
            return !m.cerrado && m.texto.find(visible) != std::string::npos;
          })) {
        if (!nuevo.empty()) nuevo += '\n';
        nuevo += linea;
      }
      inicio = fin + 1;
    }
  }
  if (!nuevo.empty()) mensajes::agregar(*ctx.mensajes, mensajes::kRojo, std::move(nuevo), std::nullopt, *ctx.reloj);
}

}  // namespace

Resultado<void> restaurar_respaldo(const sistema::Sistema& sistema, const sistema::Contexto& ctx) {
  return restaurar_respaldo(tablas_catalogo(ctx), sistema, ctx);
}
Resultado<void> cargar_registros_locales(const sistema::Sistema& sistema, const sistema::Contexto& ctx) {
  return cargar_registros_locales(tablas_catalogo(ctx), sistema, ctx);
}
Resultado<void> arranque(const sistema::Sistema& sistema, const sistema::Contexto& ctx) {
  return arranque(tablas_catalogo(ctx), sistema, ctx);
}

Resultado<void> restaurar_respaldo(const TablasCatalogo& t, const sistema::Sistema& sistema,
                                   const sistema::Contexto& ctx) {
  auto indice = sistema.indice_local->bloquear();
  // Records already kept here are never replaced by the backup's: a restore
  // empties the index and overwrites files of the same names. Only a fixed
  // file set aside as unreadable, and not written since, is brought back
  // from the backup then: the start-up refuses to run without it.
  auto actual = diario::leer_indice(ctx.carpeta);
  if (!actual || lista_registros(*actual)) {
    auto apartados = fijos_apartados(ctx.carpeta);
    if (actual && apartados && !apartados->empty()) return restaurar_apartados(sistema, ctx, *apartados);
    fmt::print(stderr, "Restauración del respaldo omitida: ya hay registros locales en \"data\\b\\trn\"{}\n",
               actual ? "" : " (" + actual.error() + ")");
    return {};
  }
  *indice = IndiceLocal{};
  auto lista = peticion_ws<std::vector<modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal>>(
      ctx, PuntoNube::lista_respaldos, sincronizador::SinCuerpo{});
  if (!lista) return falla(std::move(lista.error()));
  const std::size_t n = lista->size();
  for (std::size_t k = 0; k < n; ++k) {
    poner_texto(t, texto_avance("🌓", k, n));
    auto& e = (*lista)[k];
    IndiceArchivoLocal entrada;
    entrada.tipo = e.tip;
    entrada.carp = std::string(carpeta_local(e.tip));
    entrada.version_local = e.ver;
    entrada.version_nube = e.ver;
    entrada.caducidad = caducidad_de(e.cad);
    if (e.tip == TipoArchivoLocal::Volatil) {
      indice->insertar("000", std::move(entrada));  // the sessions have no file
      continue;
    }
    if (auto motivo = rechazo(e)) {
      fmt::print(stderr, "Restauración del respaldo: se omite \"{}\" ({}): {}\n", e.id, nombre_tipo(e.tip), *motivo);
      continue;
    }
    auto escrito = traer_del_respaldo(sistema, ctx, e, entrada.carp);
    if (!escrito) return falla(std::move(escrito.error()));
    if (*escrito) indice->insertar(e.id, std::move(entrada));
  }
  // The whole index replaced: "trn" written whole, the journal emptied.
  return diario::escribir_entero(ctx.carpeta, *indice);
}

Resultado<void> cargar_registros_locales(const TablasCatalogo& t, const sistema::Sistema& sistema,
                                         const sistema::Contexto& ctx) {
  // The store's reconciliation reads "trn" (an unreadable one is kept aside
  // and the index rebuilt from the folders) and makes it match the folders.
  // A record folder that cannot be listed (a link, a plain file in its
  // place) fails the run as a damaged fixed file does: nothing may run on
  // records that were never read.
  if (auto r = reconciliar(partes_almacen(ctx)); !r) {
    fmt::print(stderr, "Registros locales no cargados: {}\n", r.error());
    return falla("Registros locales no cargados: " + r.error());
  }
  auto apartados = fijos_apartados(ctx.carpeta);
  if (!apartados) return falla("Registros locales no cargados: " + apartados.error());
  std::optional<std::string> falla_fija;
  {
    // The records are read from a copy of the index, with its lock free: a
    // record's lock is taken before the index's, as every save and the sync
    // server's replies take them, never while holding it. What the walk
    // learns of each entry (gone, unreadable, readable again) is written
    // back under the lock afterwards.
    auto copia = sistema.indice_local->copia();
    auto* indice = &copia;
    // A fixed file set aside on an earlier run and not written since fails
    // this run as it failed that one, with the text its entry kept.
    for (const auto& [nombre, aparte] : *apartados) {
      if (falla_fija) break;
      const auto* e = indice->buscar(nombre);
      falla_fija = (e && e->error ? fmt::format("{}: {}", nombre, *e->error)
                                  : fmt::format("{}: ilegible; se apartó como \"{}\"", nombre, aparte)) +
                   salida_fijo_apartado(nombre);
    }
    auto apartado = [&](const std::string& clave) {
      return std::ranges::any_of(*apartados, [&](const auto& a) { return a.first == clave; });
    };
    const std::size_t n = indice->size();
    std::size_t hechas = 0;
    for (auto& [clave, entrada] : *indice) {
      poner_texto(t, texto_avance("🌒", hechas, n));
      ++hechas;
      const TipoArchivoLocal tipo = entrada.tipo;
      if (tipo == TipoArchivoLocal::Volatil) continue;
      const std::string_view carpeta = carpeta_local(tipo);
      Resultado<void> r;
      bool ausente = false;
      if (const auto fija = clave_fija(tipo); fija && clave != *fija) {
        entrada.error = fmt::format("Clave no permitida para {}: \"{}\"", nombre_tipo(tipo), clave);
        continue;
      }
      if (clave_fija(tipo) && apartado(clave)) continue;  // refused above; its entry stays as it is
      switch (tipo) {
        case TipoArchivoLocal::Vars:
          r = reemplazar_fijo(ctx, clave, *sistema.vars, ausente);
          break;
        case TipoArchivoLocal::ConfigInterface:
          r = reemplazar_fijo(ctx, clave, *sistema.config_interfaces, ausente);
          if (r && !ausente) sistema.config_interfaz->bloquear()->aplicada = false;
          break;
        case TipoArchivoLocal::DirOrdenes:
          r = reemplazar_fijo(ctx, clave, *sistema.dir_ordenes, ausente);
          break;
        default: {
          if (auto v = archivos::validar_nombre(clave); !v) {
            r = falla(std::move(v.error()));
            break;
          }
          auto bytes = archivos::leer_archivo_local(ctx.carpeta, carpeta, clave, archivos::Vacio::ausente);
          if (!bytes) {
            // Not read (a link in its place, a file that cannot be opened):
            // skipped, its entry keeps why.
            fmt::print(stderr, "Registro \"{}{}\" no leído: {}\n", carpeta, clave, bytes.error());
            r = falla(std::move(bytes.error()));
            break;
          }
          if (!*bytes) {
            ausente = true;
            break;
          }
          if (tipo == TipoArchivoLocal::Cuentas)
            r = insertar<cuentas::Cuenta>(*sistema.cuentas, clave, std::move(**bytes),
                                          [](cuentas::Cuenta c) { return sistema::nueva_parte<cuentas::Cuenta>(std::move(c)); });
          else if (tipo == TipoArchivoLocal::Ordenes)
            r = insertar<ordenes::Orden>(*sistema.ordenes, clave, std::move(**bytes),
                                         [](ordenes::Orden o) { return o; });
          else if (tipo == TipoArchivoLocal::Cortes)
            r = insertar<cortes::Corte>(*sistema.cortes, clave, std::move(**bytes),
                                        [](cortes::Corte c) { return c; });
          break;  // end-of-day records and logs are read, then dropped
        }
      }
      if (ausente) {
        entrada.borrar = true;
      } else if (!r) {
        entrada.error = r.error();
        if (clave_fija(tipo) && !falla_fija) {
          falla_fija = fmt::format("{}: {}", clave, r.error());
          if (r.error().find("se apartó como") != std::string::npos) *falla_fija += salida_fijo_apartado(clave);
        }
      } else {
        entrada.error.reset();  // it reads again: it is uploaded and served again
      }
    }
    auto vivo = sistema.indice_local->bloquear();
    for (const auto& [clave, entrada] : copia) {
      if (IndiceArchivoLocal* e = vivo->buscar(clave)) {
        e->borrar = entrada.borrar;
        e->error = entrada.error;
      }
    }
    (void)diario::escribir_entero(ctx.carpeta, *vivo);
  }
  if (falla_fija) return falla(std::move(*falla_fija));
  return {};
}

Resultado<void> arranque(const TablasCatalogo& t, const sistema::Sistema& sistema, const sistema::Contexto& ctx) {
  poner_texto(t, "🌕   0%");
  const bool primera_vez = ctx.pandora->bloquear()->primera_vez;
  bool rol_desconocido = false;
  if (primera_vez) {
    if (auto r = descargar_catalogo(t, sistema, ctx, true); !r) return r;
    if (es_servidor_local(ctx)) {
      if (auto r = restaurar_respaldo(t, sistema, ctx); !r) return r;
    }
    auto pandora = ctx.pandora->bloquear();
    pandora->primera_vez = false;
    if (auto r = sistema::guardar_pandora(ctx.carpeta, *pandora, *ctx.reloj); !r) return r;
  } else {
    // A table the local load cannot read keeps what it holds until the next
    // catalogue download replaces it; what could not be read is told in one
    // red toast that stays.
    InformeCarga informe;
    (void)cargar_catalogo_local(t, &informe);
    avisar_carga(ctx, informe);
    rol_desconocido = informe.configuracion_ilegible;
  }
  // Without its configuration the terminal cannot tell whether it is the
  // local server until the next catalogue download brings the table: a
  // folder that keeps local records (their index "trn", or only its journal
  // "trnj" before the first compaction) is read as the server's, so that
  // nothing runs on counters and accounts that were never read.
  bool servidor = es_servidor_local(ctx);
  if (!servidor && rol_desconocido) {
    archivos::Estado est;
    auto ruta = archivos::unir_carpeta(ctx.carpeta, CARPETA_INDICES);
    servidor = ruta && (archivos::sistema_archivos()->estado(*ruta / "trn", est) == 0 ||
                        archivos::sistema_archivos()->estado(*ruta / diario::NOMBRE, est) == 0);
    // It also serves them at once, until the configuration is read again.
    if (servidor && sistema.servidor_por_registros) sistema.servidor_por_registros->poner(true);
  }
  if (servidor) {
    if (auto r = cargar_registros_locales(t, sistema, ctx); !r) return r;
    // The reports find the closed accounts of a date through this index.
    cuentas::reconstruir_indice_cerradas(ctx);
  }
  sistema.config_interfaz->bloquear()->aplicada = false;
  poner_texto(t, "");
  sistema.arranque_completo->poner(true);
  return {};
}

}  // namespace basedatos
