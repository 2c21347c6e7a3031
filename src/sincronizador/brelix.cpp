/*
 * Starts the updater from a copy that has been checked. The expected SHA-256 is settled first,
 * then the source file is read once, hashed and written beside the program, and the copy is hashed
 * again before it is started. A failing step returns its error text at once and leaves the later
 * steps undone, so nothing is started unless both hashes matched. The overload for a context fills
 * the options and calls the main function.
 */
#include "sincronizador/brelix.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "librerias/sgr.hpp"
#include "librerias/utf8.hpp"
#include "plataforma/procesos.hpp"
#include "sincronizador/paquetes.hpp"
#include "sistema/contexto.hpp"

namespace sincronizador {

namespace fs = std::filesystem;

Resultado<void> ejecutar_brelix(const OpcionesBrelix& op) {
  namespace archivos = basedatos::archivos;
  auto repo = archivos::crear_carpeta(op.carpeta, CARPETA_REPOSITORIO);
  if (!repo) return falla(std::move(repo.error()));
  const fs::path origen = *repo / std::string(ARCHIVO_BRELIX);
  archivos::Estado estado;
  // A missing source ends the launch here, before the repository is asked for its digest.
  if (archivos::sistema_archivos()->estado(origen, estado) != 0) return falla(std::string(kSinOrigenBrelix));

  // The digest the copy must have: the repository's when it answers, else
  // the one recorded when the file was fetched.
  std::string esperado;
  auto actual = actualizar_paquete_con_hash(op.carpeta, PAQUETE_BRELIX, std::nullopt);
  if (actual) {
    esperado = std::move(actual->hash);
  } else if (actual.error().descripcion) {
    // Only a failure flagged `descripcion` may fall back to the recorded digest; another failure
    // ends the launch in the branch below.
    fmt::print(stderr, "Brelix: sin descripción del repositorio ({}); se usa el hash registrado\n",
               actual.error().texto);
    auto registrado = hash_registrado(origen);
    if (!registrado) return falla(std::string(kBrelixNoCoincide));
    esperado = std::move(*registrado);
  } else {
    return falla(std::move(actual.error().texto));
  }

  const fs::path carpeta = fs::absolute(op.carpeta);
  const fs::path destino = carpeta / std::string(ARCHIVO_BRELIX);
  {
    // The bytes hashed are the very ones written, so a change to the source file between check and
    // copy does not reach the copy.
    auto bytes = archivos::leer_archivo_local(op.carpeta, CARPETA_REPOSITORIO, ARCHIVO_BRELIX, archivos::Vacio::danado);
    if (!bytes) return falla("Error al copiar brelix del origen: " + bytes.error());
    if (!*bytes) return falla(std::string(kSinOrigenBrelix));
    if (librerias::sgr::sha256_bytes(**bytes) != esperado) return falla(std::string(kBrelixNoCoincide));
    if (auto w = archivos::escribir_archivo_atomico(destino, std::move(**bytes)); !w)
      return falla("Error al copiar brelix del origen: " + w.error());
    if (auto m = plataforma::procesos::poner_modo(destino, 0700); !m)
      return falla("Error al copiar brelix del origen: " + m.error());
  }
  // What is started is what was checked.
  if (auto copia = librerias::sgr::sha256_archivo(destino); !copia || *copia != esperado)
    return falla(std::string(kBrelixNoCoincide));

  fs::path programa;
  if (op.ejecutable) {
    programa = *op.ejecutable;
  } else {
    auto r = plataforma::procesos::ruta_programa();
    if (!r) return falla("No se pudo obtener la ruta actual para Brelix: " + r.error());
    programa = std::move(*r);
  }
  const std::string nombre = programa.filename().string();
  // A path ending in a separator has no file name: "pos/" gives an empty one.
  if (nombre.empty()) return falla(std::string("no se puede obtener el nombre del ejecutable corriendo"));

  const std::vector<std::string> argumentos{destino.string(), librerias::utf8::reparar(nombre),
                                            std::string(ARGUMENTO_PAQUETE)};
  if (auto r = plataforma::procesos::iniciar(destino, argumentos, carpeta); !r)
    return falla("No se pudo ejecutar Brelix: " + r.error());
  const auto reloj = op.reloj ? op.reloj : librerias::reloj_actual();
  // Success means only that the process was started; its outcome is not looked at.
  reloj->dormir(ESPERA_BRELIX);
  return {};
}

Resultado<void> ejecutar_brelix(const sistema::Contexto& ctx) {
  OpcionesBrelix op;
  // `ejecutable` stays empty, so the name comes from `ruta_programa`.
  op.carpeta = ctx.carpeta;
  op.reloj = ctx.reloj;
  return ejecutar_brelix(op);
}

}  // namespace sincronizador
