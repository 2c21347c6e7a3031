#include "sincronizador/paquetes.hpp"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "basedatos/archivos.hpp"
#include "librerias/sgr.hpp"
#include "modelo/archivos_nube.hpp"
#include "sincronizador/http.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace sincronizador {

namespace {

namespace fs = std::filesystem;

std::string minusculas_paquete(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool es_hex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

/// A file type used only as an extension: nothing that would make the local
/// name leave the folder or name something else.
bool tipo_permitido(std::string_view tipo) {
  if (tipo.find("..") != std::string_view::npos) return false;
  for (unsigned char c : tipo)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) return false;
  return true;
}

/// The version as a query value: the text as it stands. Only a byte that
/// cannot stand in an address at all (a space, a control, a byte above
/// ASCII, or one of " # < > \\ ^ ` { | }, which would end the query or break
/// the request line) is percent-encoded, so "2.1.0+1" stays "2.1.0+1".
std::string version_en_consulta(std::string_view v) {
  static constexpr std::string_view kFuera = "\"#<>\\^`{|}";
  std::string r;
  for (unsigned char c : v) {
    const bool fuera = c <= 0x20 || c >= 0x7f || kFuera.find(static_cast<char>(c)) != std::string_view::npos;
    if (!fuera) r += static_cast<char>(c);
    else r += fmt::format("%{:02X}", static_cast<unsigned>(c));
  }
  return r;
}

/// Removes what a failed replace of `local` left behind: its temporary
/// files (".{name}.XXXXXX") in the repository folder.
void quitar_temporales(const fs::path& local) {
  const std::string nombre = local.filename().string();
  auto sis = basedatos::archivos::sistema_archivos();
  std::vector<basedatos::archivos::EntradaCarpeta> entradas;
  if (sis->listar(local.parent_path(), entradas) != 0) return;
  for (const auto& e : entradas)
    if (e.archivo && basedatos::archivos::es_nombre_temporal(e.nombre) && e.nombre.size() == nombre.size() + 8 &&
        std::string_view(e.nombre).substr(1, nombre.size()) == nombre)
      (void)sis->borrar(local.parent_path() / e.nombre);
}

std::unexpected<FallaPaquete> falla_paquete(std::string texto, bool descripcion = false) {
  return std::unexpected(FallaPaquete{descripcion, std::move(texto)});
}

/// Records the digest beside the file unless it already holds it.
Resultado<void> registrar_hash(const fs::path& paquete, const std::string& hash) {
  fs::path registro = paquete;
  registro += std::string(EXTENSION_HUELLA_DIGITAL);
  if (hash_registrado(paquete) == hash) return {};
  return basedatos::archivos::escribir_archivo_atomico(registro, hash);
}

}  // namespace

std::optional<std::string> hash_registrado(const std::filesystem::path& paquete) {
  fs::path registro = paquete;
  registro += std::string(EXTENSION_HUELLA_DIGITAL);
  auto sis = basedatos::archivos::sistema_archivos();
  basedatos::archivos::Estado e;
  if (sis->estado(registro, e) != 0 || !e.archivo || e.tamano > 1024) return std::nullopt;
  int fd = -1;
  if (sis->abrir_lectura(registro, fd) != 0) return std::nullopt;
  char buf[128];
  std::size_t n = 0;
  const int r = sis->leer(fd, std::span<char>(buf, sizeof buf), n);
  sis->cerrar(fd);
  if (r != 0) return std::nullopt;
  std::string texto(buf, n);
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r' || texto.back() == ' ')) texto.pop_back();
  texto = minusculas_paquete(texto);
  if (!es_hex64(texto)) return std::nullopt;
  return texto;
}

std::expected<PaqueteLocal, FallaPaquete> actualizar_paquete_con_hash(const fs::path& base, std::string_view nombre,
                                                                      std::optional<std::string_view> version) {
  const std::string repositorio = url_repositorio();
  std::string url = fmt::format("{}/{}/", repositorio, nombre);
  if (version) url += "?v=" + version_en_consulta(*version);
  auto descripcion = obtener_http(url, 20);
  if (!descripcion) return falla_paquete(std::move(descripcion.error()), true);
  if (descripcion->cuerpo.empty())
    return falla_paquete(fmt::format("Sin información del paquete \"{}\" {}", nombre, version.value_or("")));
  auto info = modelo::deserializar<modelo::archivos_nube::InfoPaq>(std::string_view(descripcion->cuerpo));
  if (!info)
    return falla_paquete(fmt::format("Formato del cuerpo WS recibido incorrecto en \"{}\", {}", nombre, info.error()));

  auto carpeta = basedatos::archivos::crear_carpeta(base, CARPETA_REPOSITORIO);
  if (!carpeta) return falla_paquete(std::move(carpeta.error()));
  if (!tipo_permitido(info->tipo))
    return falla_paquete(fmt::format("Tipo de paquete no permitido \"{}\" en \"{}\"", info->tipo, nombre));
  const fs::path local = *carpeta / fmt::format("{}.{}", nombre, info->tipo);
  // The listed digest is compared as it stands with the file's lower-case
  // one: written any other way it never matches.
  const std::string& esperado = info->hash;

  // What stands at the local path: a current file is returned as it is; a
  // folder or a file that cannot be read is reported, never replaced.
  basedatos::archivos::Estado estado;
  const int e = basedatos::archivos::sistema_archivos()->estado(local, estado);
  if (e == 0) {
    if (!estado.archivo)
      return falla_paquete(fmt::format("No se pudo leer el paquete local \"{}\", {}", nombre,
                                       basedatos::archivos::descripcion_so(estado.carpeta ? EISDIR : EINVAL)));
    auto actual = librerias::sgr::sha256_archivo(local);
    if (!actual) return falla_paquete(fmt::format("No se pudo leer el paquete local \"{}\", {}", nombre, actual.error()));
    if (*actual == esperado) {
      if (auto r = registrar_hash(local, esperado); !r) return falla_paquete(std::move(r.error()));
      return PaqueteLocal{local, esperado};
    }
  } else if (e != ENOENT) {
    return falla_paquete(fmt::format("No se pudo leer el paquete local \"{}\", {}", nombre,
                                     basedatos::archivos::descripcion_so(e)));
  }

  const std::string archivo = fmt::format("{}/{}/{}.{}", repositorio, nombre, info->vers, info->tipo);
  if (auto r = descargar_archivo_verificado(esperado, archivo, local); !r) {
    quitar_temporales(local);
    return falla_paquete(std::move(r.error()));
  }
  if (auto r = registrar_hash(local, esperado); !r) return falla_paquete(std::move(r.error()));
  return PaqueteLocal{local, esperado};
}

Resultado<fs::path> actualizar_paquete(const fs::path& base, std::string_view nombre,
                                       std::optional<std::string_view> version) {
  auto r = actualizar_paquete_con_hash(base, nombre, version);
  if (!r) return falla(std::move(r.error().texto));
  return std::move(r->ruta);
}

Resultado<void> actualizar_paquetes(const fs::path& base, std::string_view version) {
  if (auto r = actualizar_paquete(base, PAQUETE_BRELIX); !r) return falla(std::move(r.error()));
  if (auto r = actualizar_paquete(base, PAQUETE_POS, version); !r) return falla(std::move(r.error()));
  return {};
}

}  // namespace sincronizador
