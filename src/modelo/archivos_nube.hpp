#pragma once
// Records that describe files rather than business data, as the local
// server, the cloud backup and the update repository send them, and the
// confinement of a picture's folder and name to the pictures folder.
//
//   IndArchLocalMini                one entry of the local server's "ivloc"
//                                   listing (read by the client, written by
//                                   the server)
//   RespaldoNubeIndiceArchivoLocal  one record file held by the cloud
//                                   backup, listed for the start-up restore
//   InfoPaq                         the current file of one package of the
//                                   update repository (a bare body, no
//                                   envelope)
//
// The entries of the two local indexes (`IndiceArchivoLocal`,
// `IndiceArchivoNube`) and the picture description `InfoPic` live in
// modelo/archivos.hpp.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "librerias/resultado.hpp"
#include "modelo/archivos.hpp"
#include "modelo/registro.hpp"

namespace modelo::archivos_nube {

using modelo::TipoArchivoLocal;

/// One entry of the "ivloc" listing: `{"i":"c_0007","t":"Cuentas","v":3}`.
struct IndArchLocalMini {
  std::string i;                                   // key of the entry in the server's file index
  TipoArchivoLocal t = TipoArchivoLocal::Volatil;  // the entry's kind
  std::uint64_t v = 0;                             // the entry's version_local on the server
  friend bool operator==(const IndArchLocalMini&, const IndArchLocalMini&) = default;
};
inline auto descriptor_json(const IndArchLocalMini*) {
  return modelo::registro<IndArchLocalMini>("IndArchLocalMini",
      modelo::requerido("i", &IndArchLocalMini::i),
      modelo::requerido("t", &IndArchLocalMini::t),
      modelo::requerido("v", &IndArchLocalMini::v));
}

/// One record file of the cloud backup: `{"id":…,"tip":"Logs","ver":"12","cad":"2025-01-31"}`.
/// The version travels as a decimal text ("+12" reads); the expiry date is
/// kept as text and judged by the restore ("", "0000-00-00" or anything that
/// is not a date: none).
struct RespaldoNubeIndiceArchivoLocal {
  std::string id;                                    // file id of the record (its key in "trn")
  TipoArchivoLocal tip = TipoArchivoLocal::Volatil;  // kind of the record
  std::uint64_t ver = 0;                             // version of the file held by the cloud
  std::string cad;                                   // expiry date as text, "%Y-%m-%d"
  friend bool operator==(const RespaldoNubeIndiceArchivoLocal&, const RespaldoNubeIndiceArchivoLocal&) = default;
};
inline auto descriptor_json(const RespaldoNubeIndiceArchivoLocal*) {
  using R = RespaldoNubeIndiceArchivoLocal;
  return modelo::registro<R>("RespaldoNubeIndiceArchivoLocal",
      modelo::requerido("id", &R::id),
      modelo::requerido("tip", &R::tip),
      modelo::requerido("ver", &R::ver, modelo::entero_texto),
      modelo::requerido("cad", &R::cad));
}

/// The current file of one package: it lies on the repository as
/// "{vers}.{tipo}" and is stored in "repo\" as "{package}.{tipo}".
struct InfoPaq {
  std::string vers;  // version of the package file
  std::string tipo;  // file type, the extension without a dot ("zip", "exe")
  std::string hash;  // SHA-256 of the file, 64 lower-case hexadecimal characters
  friend bool operator==(const InfoPaq&, const InfoPaq&) = default;
};
inline auto descriptor_json(const InfoPaq*) {
  return modelo::registro<InfoPaq>("InfoPaq",
      modelo::requerido("vers", &InfoPaq::vers),
      modelo::requerido("tipo", &InfoPaq::tipo),
      modelo::requerido("hash", &InfoPaq::hash));
}

// =============================================================================
// Where a picture goes
// =============================================================================
//
// `InfoPic::carp` and `nom` come from the cloud. A folder text is split on
// both separators ("/" and "\"); empty parts are skipped, so "art/", "art\\x"
// and "" are valid folders. A part "." or "..", a part that starts with a
// drive ("C:") and a text that starts with a separator are refused, as is a
// NUL byte anywhere. A name must be one non-empty part by the same rules,
// without any separator.

/// The parts of a picture's folder text, in order ("" gives none).
Resultado<std::vector<std::string_view>> partes_carpeta_imagen(std::string_view carp);

/// Refuses a picture's file name that is not one plain part.
Resultado<void> validar_nombre_imagen(std::string_view nom);

/// The native folder of a picture: `carpeta_imagenes` followed by the parts
/// of `carp`.
Resultado<std::filesystem::path> carpeta_imagen(const std::filesystem::path& carpeta_imagenes,
                                                std::string_view carp);

/// The native path of a picture file: its folder followed by `nom`.
Resultado<std::filesystem::path> ruta_imagen(const std::filesystem::path& carpeta_imagenes,
                                             const archivos::InfoPic& pic);

}  // namespace modelo::archivos_nube

// Their JSON reader and writer are compiled once, in archivos_nube.cpp.
QUOVI_JSON_EXTERNO(modelo::archivos_nube::IndArchLocalMini)
QUOVI_JSON_EXTERNO(modelo::archivos_nube::RespaldoNubeIndiceArchivoLocal)
QUOVI_JSON_EXTERNO(modelo::archivos_nube::InfoPaq)
