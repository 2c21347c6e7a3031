#pragma once
// The texture state: the built-in icons and the downloaded pictures as GUI
// textures by name, the picture job that refreshes them, and the image
// widgets that draw a texture by name with a fallback icon.
//
// Pictures come from the cloud's picture list (`arbol_imagenes`); each one
// is confined under data/p/ (its folder and name are checked before any
// path is built), fetched only over https and written only after its bytes
// match the listed SHA-256. The job never holds the lock of `texturas`
// during a download or a decode.
//
// Textures are made in two steps: a texture value holds the decoded pixels
// until the interface thread first draws it, which uploads them through the
// toolkit's texture maker (`poner_fabrica`; the OpenGL run loop installs
// one). Without a maker (headless tests) textures keep their pixels and
// draw as empty images. A texture released on any thread is freed on the
// interface thread at the next `recoger_liberadas`.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "controles_ui/colores.hpp"
#include "librerias/img.hpp"
#include "librerias/mapa_ordenado.hpp"
#include "librerias/resultado.hpp"
#include "librerias/subhilo.hpp"
#include "sistema/compartido.hpp"

namespace modelo::archivos {
struct InfoPic;
}

namespace sistema {
struct Contexto;
}

namespace sistema::texturas {

struct Textura {
  std::shared_ptr<void> manejador;  // the toolkit's texture; freed with its last holder
  std::string hash;                 // the picture's SHA-256; empty for built-in icons
  bool fija = false;                // a built-in icon: the picture job never removes it
  bool vigente = false;             // the entry is in the current picture list
};

struct EstadoTexturas {
  std::optional<librerias::subhilo::Trabajo> trabajo;  // the running picture job, if any
  librerias::MapaOrdenado<std::string, Textura> texturas;  // by texture name
  double progreso = 0;          // percentage of the current job, 0 to 100
  std::string version_cargada;  // picture-list version of the last finished job
};

/// The toolkit's side: makes a texture of an RGBA image with linear
/// filtering, and frees one. Both run on the interface thread only.
struct FabricaTexturas {
  std::function<ImTextureID(const librerias::img::Imagen&)> crear;
  std::function<void(ImTextureID)> liberar;
};
/// Installs the maker (an empty one: none, textures keep their pixels).
void poner_fabrica(FabricaTexturas fabrica);
/// Frees the textures released since the last call (interface thread).
void recoger_liberadas();

/// A texture value holding `imagen` until it is first drawn.
std::shared_ptr<void> nueva_textura(librerias::img::Imagen imagen);
/// The toolkit id of a texture value, uploading it when needed (interface
/// thread); null for an empty value. Without a maker, an id that draws
/// nothing.
ImTextureID id_textura(const std::shared_ptr<void>& manejador);
/// The image size of a texture value.
ImVec2 tam_textura(const std::shared_ptr<void>& manejador);

/// The fallback icon's texture name.
inline constexpr std::string_view ICONO_SISTEMA = "sistema/ico_sistema.svg";

/// Where the pictures are kept below the data folder.
inline constexpr std::string_view CARPETA_IMAGENES = "data\\p\\";

/// Makes `pic` current under `carpeta_imagenes`: its folder and name are
/// confined there (refused otherwise, nothing created); its folder is
/// created; the file is fetched only when it is missing or its SHA-256
/// differs, and written only when the fetched bytes match.
Resultado<void> descargar_imagen(const std::filesystem::path& carpeta_imagenes,
                                 const modelo::archivos::InfoPic& pic);

/// What the picture job needs; every part shared with the context.
struct PartesImagenes {
  Parte<std::vector<modelo::archivos::InfoPic>> arbol_imagenes;
  Parte<std::string> version_imagenes;
  Parte<EstadoTexturas> texturas;
  /// The pictures folder; empty: data\p\ below the data folder `base`.
  std::filesystem::path carpeta;
  std::filesystem::path base;  // the context's data folder
  /// How one picture is made current (tests replace the download).
  std::function<Resultado<void>(const std::filesystem::path&, const modelo::archivos::InfoPic&)> descargar;
};

/// The picture job's body. It always ends by recording the list version it
/// worked from, removing the pictures that left the list and marking the
/// job ended in `texturas`, also when the pictures folder cannot be made.
void descargar_imagenes(const PartesImagenes& partes);

/// The job's parts from the context.
PartesImagenes partes_imagenes(const Contexto& ctx);

/// Every frame: starts the picture job when none runs and the list version
/// differs from the version of the last job; collects a finished job.
/// Returns true when it started one.
bool actualizar_imagenes(const PartesImagenes& partes);

/// "" when no job runs, else "🖼 " and the progress rounded, then "%".
std::string texto_progreso_imagenes(const Contexto& ctx);

// ---------------------------------------------------------------------------
// Built-in icons
// ---------------------------------------------------------------------------

/// The texture names of the built-in icons, in table order ("sistema/ico_sistema.svg" …).
std::vector<std::string> nombres_iconos();
/// The SVG document of a built-in icon by its group and name without the
/// format ("sistema/ico_ok"); empty for a name that is not in the table.
std::string documento_icono(std::string_view nombre);
/// Rasterises every built-in icon and registers it (`fija`, `vigente`,
/// empty hash); an icon that cannot be rasterised is skipped.
void registrar_iconos(Compartido<EstadoTexturas>& texturas);

}  // namespace sistema::texturas

namespace sistema {

/// Image widgets. Each looks the name up under the lock of `texturas`.
/// The named texture at `tam`, or nothing when the name is not there.
bool imagen_articulo(const Contexto& ctx, std::string_view nombre, ImVec2 tam);
/// The named texture, else the fallback (`ICONO_SISTEMA` when none is
/// given), else an empty image of the same size.
void imagen_textura(const Contexto& ctx, std::string_view nombre, ImVec2 tam,
                    std::optional<std::string_view> respaldo = std::nullopt);
/// The named texture or `ICONO_SISTEMA`, as large as fits in `tam` with its
/// own proportions, tinted when a colour is given; true when clicked.
/// Nothing drawn (false) when neither exists.
bool imagen_textura_opc(const Contexto& ctx, std::string_view nombre, ImVec2 tam,
                        std::optional<controles_ui::Color> tinte = std::nullopt);

}  // namespace sistema
