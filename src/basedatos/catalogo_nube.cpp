/*
 * Asks the cloud for its change list and walks it once, deciding per entry whether the local copy
 * will do. For catalogue tables `vigente` decides, `bajar` turns the kind known at run time into a
 * C++ type, and `bajar_tabla` requests and installs that type. The two shared lists leave the loop
 * earlier, through `precuentas`. A failure at one step returns at once through its callers.
 */
#include "basedatos/catalogo_nube.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "basedatos/almacen_contexto.hpp"
#include "basedatos/carga.hpp"
#include "basedatos/peticion_ws.hpp"
#include "basedatos/precuentas.hpp"
#include "basedatos/precuentas_nube.hpp"
#include "modelo/nube.hpp"
#include "modelo/valores.hpp"

namespace basedatos {

namespace {

using sincronizador::PuntoNube;

// The entry pointer leads into the locked index, so the lock is kept until the comparison is done;
// it is released on return, before a download starts.
bool vigente(const TablasCatalogo& t, TipoArchivoNube tipo, const std::string& version) {
  auto indice = t.indice_catalogo->bloquear();
  const auto* e = indice->buscar(tipo);
  return e && e->version == version && e->version_app == modelo::archivos::VERSION_APP;
}

template <class T>
Resultado<void> bajar_tabla(const sistema::Contexto& ctx, const TablasCatalogo& t, TipoArchivoNube tipo,
                            PuntoNube rol, std::string version) {
  // Doubled braces are literal braces to fmt: a variant named x gives {"tabla":"x"}.
  modelo::ValorJson cuerpo{fmt::format(R"({{"tabla":"{}"}})", modelo::nombre_variante(tipo))};
  auto valor = peticion_ws<T>(ctx, rol, std::move(cuerpo));
  if (!valor) return falla(std::move(valor.error()));
  return instalar_tabla<T>(t, tipo, std::move(version), std::move(*valor));
}

Resultado<void> bajar(const sistema::Contexto& ctx, const TablasCatalogo& t, TipoArchivoNube tipo,
                      std::string version) {
  switch (tipo) {
#define QUOVI_BAJAR_TABLA(nombre, Tipo, rol) \
  case TipoArchivoNube::nombre: return bajar_tabla<Tipo>(ctx, t, tipo, PuntoNube::rol, std::move(version));
    QUOVI_TABLAS_CATALOGO(QUOVI_BAJAR_TABLA)
#undef QUOVI_BAJAR_TABLA
    case TipoArchivoNube::precuentas:
    // These two kinds have no case from the macro's table list and end in the failure below; the
    // caller handles them before it gets to `bajar`.
    case TipoArchivoNube::prepagos: break;
  }
  return falla("tipo de tabla desconocido");
}

}  // namespace

Resultado<void> descargar_catalogo(const sistema::Sistema& sistema, const sistema::Contexto& ctx,
                                   bool mostrar_progreso) {
  return descargar_catalogo(tablas_catalogo(ctx), sistema, ctx, mostrar_progreso);
}

Resultado<void> descargar_catalogo(const TablasCatalogo& t, const sistema::Sistema& sistema,
                                   const sistema::Contexto& ctx, bool mostrar_progreso) {
  auto cambios = peticion_ws<modelo::archivos::VersionesNube>(ctx, PuntoNube::catalogo_cambios,
                                                              modelo::ValorJson{"{}"});
  if (!cambios) return falla(std::move(cambios.error()));
  const std::size_t n = cambios->size();
  std::size_t hechas = 0;
  for (auto& [tipo, version] : *cambios) {
    if (mostrar_progreso) t.texto_arranque(texto_progreso(hechas, n));
    ++hechas;
    if (tipo == TipoArchivoNube::precuentas) {
      // The lock is a temporary that ends with this condition, so the request below runs without
      // it.
      if (precuentas::version_al_dia(*sistema.precuentas->bloquear(), version)) continue;
      if (auto r = precuentas::obt_precuentas(ctx); !r) return r;
      continue;
    }
    if (tipo == TipoArchivoNube::prepagos) {
      if (precuentas::version_al_dia(*sistema.prepagos->bloquear(), version)) continue;
      if (auto r = precuentas::obt_prepagos(ctx); !r) return r;
      continue;
    }
    if (vigente(t, tipo, version)) continue;
    // The version can be moved out: `vigente` has already read it and the loop does not return to
    // this entry.
    if (auto r = bajar(ctx, t, tipo, std::move(version)); !r) return r;
  }
  return {};
}

}  // namespace basedatos
