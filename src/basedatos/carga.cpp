#include "basedatos/carga.hpp"

#include <utility>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/guardar.hpp"

namespace basedatos {

TablasCatalogo tablas_nuevas(std::filesystem::path carpeta) {
  TablasCatalogo t;
  t.carpeta = std::move(carpeta);
  t.identidad = sistema::nueva_parte<modelo::pandora::Identidad>();
  t.configuracion = sistema::nueva_parte<modelo::config::Configuracion>();
  t.terminales = sistema::nueva_parte<modelo::terminales::Terminales>();
  t.impresoras = sistema::nueva_parte<modelo::impresoras::Impresoras>();
  t.videos = sistema::nueva_parte<librerias::MapaOrdenado<std::int32_t, videos::Video>>();
  t.arbol_imagenes = sistema::nueva_parte<modelo::archivos::ArbolImagenes>();
  t.articulos_cat = sistema::nueva_parte<modelo::articulos::TablaCategorias>();
  t.articulos = sistema::nueva_parte<modelo::menus::TablaArticulos>();
  t.medidas = sistema::nueva_parte<modelo::articulos::TablaMedidas>();
  t.pisos = sistema::nueva_parte<modelo::pisos::Pisos>();
  t.menus = sistema::nueva_parte<modelo::menus::TablaMenus>();
  t.ambitos = sistema::nueva_parte<modelo::ambitos::TablaAmbitos>();
  t.recetas = sistema::nueva_parte<modelo::recetas::Receta>();
  t.modos_orden = sistema::nueva_parte<modelo::ambitos::TablaModosOrden>();
  t.tipos_pago = sistema::nueva_parte<modelo::catalogo::TablaTiposPago>();
  t.tipo_anulacion_art = sistema::nueva_parte<modelo::anulaciones::TiposAnulacion>();
  t.tipo_impresoras = sistema::nueva_parte<modelo::catalogo::TablaCatImpr>();
  t.tipo_videos = sistema::nueva_parte<modelo::catalogo::TablaCatVid>();
  t.permisos = sistema::nueva_parte<modelo::permisos::Permisos>();
  t.usuarios = sistema::nueva_parte<modelo::usuarios::Usuarios>();
  t.usuarios_hll = sistema::nueva_parte<modelo::usuarios::UsuariosHll>();
  t.clientes = sistema::nueva_parte<modelo::clientes::Clientes>();
  t.descuentos = sistema::nueva_parte<modelo::descuentos::TablaDescuentos>();
  t.servicios_extras = sistema::nueva_parte<modelo::servicios::TablaServExtras>();
  t.empleados = sistema::nueva_parte<modelo::empleados::Empleados>();
  t.empleados_hll = sistema::nueva_parte<modelo::empleados::EmpleadosHll>();
  t.indice_catalogo = sistema::nueva_parte<IndiceCatalogo>();
  t.configuracion_ilegible = sistema::nueva_parte<bool>(false);
  t.version_imagenes = sistema::nueva_parte<std::string>();
  t.texto_arranque = [](const std::string&) {};
  return t;
}

std::string texto_progreso(std::size_t i, std::size_t n) {
  const float porcentaje = static_cast<float>(i) / static_cast<float>(n) * 100.0f;
  return fmt::format("🌔   {:.2f}%", porcentaje);
}

namespace {

/// Parses the deciphered bytes as the table's type and, only then, swaps the
/// table's content under its lock; the table keeps its content otherwise.
template <class T>
Resultado<void> reemplazar(const sistema::Parte<T>& tabla, std::string bytes) {
  auto valor = deserializar_bytes<T>(std::move(bytes), false);
  if (!valor) return falla(std::move(valor.error()));
  tabla->poner(std::move(*valor));
  return {};
}

Resultado<void> cargar_tabla(const TablasCatalogo& t, TipoArchivoNube tipo, std::string bytes) {
  using K = TipoArchivoNube;
  switch (tipo) {
    case K::identidad: return reemplazar(t.identidad, std::move(bytes));
    case K::configuracion: return reemplazar(t.configuracion, std::move(bytes));
    case K::terminales: return reemplazar(t.terminales, std::move(bytes));
    case K::impresoras: return reemplazar(t.impresoras, std::move(bytes));
    case K::videos: return reemplazar(t.videos, std::move(bytes));
    case K::arbol_imagenes: return reemplazar(t.arbol_imagenes, std::move(bytes));
    case K::articulos_cat: return reemplazar(t.articulos_cat, std::move(bytes));
    case K::articulos: return reemplazar(t.articulos, std::move(bytes));
    case K::medidas: return reemplazar(t.medidas, std::move(bytes));
    case K::pisos: return reemplazar(t.pisos, std::move(bytes));
    case K::menus: return reemplazar(t.menus, std::move(bytes));
    case K::ambitos: return reemplazar(t.ambitos, std::move(bytes));
    case K::recetas: return reemplazar(t.recetas, std::move(bytes));
    case K::modos_orden: return reemplazar(t.modos_orden, std::move(bytes));
    case K::tipos_pago: return reemplazar(t.tipos_pago, std::move(bytes));
    case K::tipo_anulacion_art: return reemplazar(t.tipo_anulacion_art, std::move(bytes));
    case K::tipo_impresoras: return reemplazar(t.tipo_impresoras, std::move(bytes));
    case K::tipo_videos: return reemplazar(t.tipo_videos, std::move(bytes));
    case K::permisos: return reemplazar(t.permisos, std::move(bytes));
    case K::usuarios: return reemplazar(t.usuarios, std::move(bytes));
    case K::usuarios_hll: return reemplazar(t.usuarios_hll, std::move(bytes));
    case K::clientes: return reemplazar(t.clientes, std::move(bytes));
    case K::descuentos: return reemplazar(t.descuentos, std::move(bytes));
    case K::servicios_extras: return reemplazar(t.servicios_extras, std::move(bytes));
    case K::empleados: return reemplazar(t.empleados, std::move(bytes));
    case K::empleados_hll: return reemplazar(t.empleados_hll, std::move(bytes));
    case K::precuentas:
    case K::prepagos: return {};  // read and set aside; nothing is loaded
  }
  return falla("tipo de tabla desconocido");
}

}  // namespace

Resultado<void> cargar_catalogo_local(const TablasCatalogo& tablas, InformeCarga* informe) {
  InformeCarga propio;
  InformeCarga& inf = informe ? *informe : propio;
  inf = InformeCarga{};
  const std::shared_ptr<librerias::Reloj> reloj = tablas.reloj ? tablas.reloj : librerias::reloj_actual();
  // The role stays unknown from a load that could not read the
  // configuration until one reads it.
  bool configuracion_leida = false;
  auto recordar = [&] {
    if (!tablas.configuracion_ilegible) return;
    if (inf.configuracion_ilegible) tablas.configuracion_ilegible->poner(true);
    else if (configuracion_leida) tablas.configuracion_ilegible->poner(false);
    inf.configuracion_ilegible = tablas.configuracion_ilegible->copia();
  };
  auto indice = tablas.indice_catalogo->bloquear();

  // A damaged index is set aside and never rewritten from a failed read.
  auto leido = leer_fijo<IndiceCatalogo>(tablas.carpeta, CARPETA_INDICES, "cat", *reloj);
  if (!leido) {
    inf.ilegibles.push_back(fmt::format("{}cat: {}", CARPETA_INDICES, leido.error()));
    inf.configuracion_ilegible = true;  // which tables there are is not known
    recordar();
    return falla(std::move(leido.error()));
  }
  const bool sin_indice = !*leido;
  if (*leido) *indice = std::move(**leido);

  const std::size_t n = indice->size();
  for (std::size_t i = 0; i < n; ++i) {
    tablas.texto_arranque(texto_progreso(i, n));
    auto& entrada = indice->en(i).second;
    const std::string_view carpeta = modelo::archivos::CARPETA_CATALOGO;
    auto ilegible = [&](std::string causa, bool apartar) {
      entrada.version.clear();
      std::string texto =
          detalle::fijo_ilegible(tablas.carpeta, carpeta, entrada.nom_arch, std::move(causa), apartar, *reloj);
      inf.ilegibles.push_back(fmt::format("{}{}: {}", carpeta, entrada.nom_arch, texto));
      if (entrada.tipo == TipoArchivoNube::configuracion) inf.configuracion_ilegible = true;
    };
    if (auto v = archivos::validar_nombre(entrada.nom_arch); !v) {
      entrada.version.clear();  // a name from outside never reaches the disk
      continue;
    }
    auto bytes = archivos::leer_archivo_local(tablas.carpeta, carpeta, entrada.nom_arch, archivos::Vacio::danado);
    if (!bytes) {
      ilegible(std::move(bytes.error()), true);
      continue;
    }
    if (!*bytes) {
      entrada.version.clear();  // missing: the next download brings it
      if (entrada.tipo == TipoArchivoNube::configuracion) inf.configuracion_ilegible = true;
      continue;
    }
    std::string claro = std::move(**bytes);
    if (entrada.tipo != TipoArchivoNube::precuentas && entrada.tipo != TipoArchivoNube::prepagos) {
      auto d = cifrado::desencriptar(std::move(claro));
      if (!d) {
        const bool danado = d.error() == cifrado::kFallaDatos;
        ilegible(danado ? std::string(kNoDescifrado) : d.error(), danado);
        continue;
      }
      claro = std::move(*d);
    }
    if (auto c = cargar_tabla(tablas, entrada.tipo, std::move(claro)); !c) {
      ilegible(std::move(c.error()), true);
      continue;
    }
    if (entrada.tipo == TipoArchivoNube::configuracion) configuracion_leida = true;
    if (entrada.tipo == TipoArchivoNube::arbol_imagenes) tablas.version_imagenes->poner(entrada.version);
  }
  recordar();

  // With no "cat" and the role unknown (an earlier one was set aside), no
  // index is made up from memory: the disk stays as the damage left it.
  if (sin_indice && inf.configuracion_ilegible) return {};
  return escribir(tablas.carpeta, CARPETA_INDICES, "cat", *indice, true);
}

std::string texto_carga(const InformeCarga& informe) {
  std::string texto;
  for (const std::string& f : informe.ilegibles) {
    if (!texto.empty()) texto += '\n';
    texto += "Catálogo: no se pudo leer " + f;
  }
  if (informe.configuracion_ilegible) {
    if (!texto.empty()) texto += '\n';
    texto +=
        "Catálogo: sin la tabla de configuración no se sabe si esta terminal es el servidor local; no trabaja como "
        "terminal sin registros";
  }
  return texto;
}

}  // namespace basedatos
