#include "basedatos/carga.hpp"

#include <atomic>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "basedatos/almacen.hpp"
#include "basedatos/guardar.hpp"

namespace basedatos {

TablasCatalogo tablas_nuevas(std::filesystem::path carpeta) {
  TablasCatalogo t;
  t.carpeta = std::move(carpeta);
#define QUOVI_NUEVA_TABLA(nombre, Tipo, rol) t.nombre = sistema::nueva_parte<Tipo>();
  QUOVI_TABLAS_CATALOGO(QUOVI_NUEVA_TABLA)
#undef QUOVI_NUEVA_TABLA
  t.indice_catalogo = sistema::nueva_parte<IndiceCatalogo>();
  t.configuracion_ilegible = sistema::nueva_parte<bool>(false);
  t.version_imagenes = sistema::nueva_parte<std::string>();
  t.texto_arranque = [](const std::string&) {};
  t.config_interfaz = sistema::nueva_parte<modelo::interfaz::Configuracion>();
  t.nuevo_id = [n = std::make_shared<std::atomic<std::uint64_t>>(0)]() -> Resultado<std::string> {
    return fmt::format("T{}", ++*n);
  };
  return t;
}

std::string texto_avance(std::string_view luna, std::size_t i, std::size_t n) {
  const float porcentaje = static_cast<float>(i) / static_cast<float>(n) * 100.0f;
  return fmt::format("{}   {:.1f}%", luna, porcentaje);
}

std::string texto_progreso(std::size_t i, std::size_t n) { return texto_avance("🌔", i, n); }

bool es_tabla_instalada(TipoArchivoNube tipo) {
  return tipo != TipoArchivoNube::precuentas && tipo != TipoArchivoNube::prepagos;
}

template <class T>
Resultado<void> instalar_tabla(const TablasCatalogo& tablas, TipoArchivoNube tipo, std::string version, T valor) {
  const sistema::Parte<T>* parte = parte_de<T>(tablas, tipo);
  if (!parte) return falla(fmt::format("La tabla \"{}\" no se instala así", modelo::nombre_variante(tipo)));
  bool imagenes = false;
  {
    auto indice = tablas.indice_catalogo->bloquear();
    std::optional<modelo::archivos::IndiceArchivoNube> anterior;
    if (const auto* e = indice->buscar(tipo)) anterior = *e;
    modelo::archivos::IndiceArchivoNube entrada;
    if (anterior) {
      entrada = *anterior;
    } else {
      auto id = tablas.nuevo_id();
      if (!id) return falla(std::move(id.error()));
      entrada.tipo = tipo;
      entrada.nom_arch = std::move(*id);
    }
    entrada.version = version;
    entrada.version_app = std::string(modelo::archivos::VERSION_APP);
    const std::string nombre = entrada.nom_arch;
    indice->insertar(tipo, std::move(entrada));
    // A failed write puts the entry back as it was: kept stamps would count
    // a table current whose file never got it.
    auto deshacer = [&] {
      if (anterior) indice->insertar(tipo, std::move(*anterior));
      else indice->quitar(tipo);
    };
    if (auto r = escribir(tablas.carpeta, modelo::archivos::CARPETA_CATALOGO, nombre, valor, true); !r) {
      deshacer();
      return r;
    }
    if (auto r = escribir(tablas.carpeta, CARPETA_INDICES, "cat", *indice, true); !r) {
      deshacer();
      return r;
    }
    (*parte)->poner(std::move(valor));
    imagenes = tipo == TipoArchivoNube::arbol_imagenes;
  }
  if (tipo == TipoArchivoNube::configuracion) {
    if (tablas.config_interfaz) tablas.config_interfaz->bloquear()->aplicada = false;
    if (tablas.configuracion_ilegible) tablas.configuracion_ilegible->poner(false);  // the role is known again
  }
  if (imagenes) tablas.version_imagenes->poner(std::move(version));
  return {};
}

#define QUOVI_INSTANCIA_INSTALAR(nombre, Tipo, rol) \
  template Resultado<void> instalar_tabla<Tipo>(const TablasCatalogo&, TipoArchivoNube, std::string, Tipo);
QUOVI_TABLAS_CATALOGO(QUOVI_INSTANCIA_INSTALAR)
#undef QUOVI_INSTANCIA_INSTALAR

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
  switch (tipo) {
#define QUOVI_CARGAR_TABLA(nombre, Tipo, rol) \
  case TipoArchivoNube::nombre: return reemplazar(t.nombre, std::move(bytes));
    QUOVI_TABLAS_CATALOGO(QUOVI_CARGAR_TABLA)
#undef QUOVI_CARGAR_TABLA
    case TipoArchivoNube::precuentas:
    case TipoArchivoNube::prepagos: return {};  // read and set aside; nothing is loaded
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
        "Catálogo: sin la tabla de configuración no se sabe si esta terminal es el servidor local hasta que la "
        "próxima descarga del catálogo la reponga; si guarda los registros del servidor, los carga y sirve con ellos a "
        "las demás terminales, y lo que aquí necesita el catálogo (usuarios, artículos, impresoras) espera esa descarga";
  }
  return texto;
}

}  // namespace basedatos
