#pragma once
// Where the cloud lives: the base addresses of the cloud's services, the
// trust settings of the HTTPS client, and the table of endpoint roles.
//
// Every address and endpoint id is a setting (a `QUOVI_…` environment
// variable) with a built-in default. The data service's address is not here:
// it is `Pandora.host`, as the device link stored it.
#include <array>
#include <string>
#include <string_view>

namespace sincronizador {

// ---------------------------------------------------------------------------
// Addresses and trust
// ---------------------------------------------------------------------------

/// Fixed path of the synchronizer's service on its host.
inline constexpr std::string_view RUTA_CELVO = "/_celvo";

/// The synchronizer's base address: scheme and host from QUOVI_CELVO_URL,
/// then "/_celvo".
std::string url_celvo();
/// The update repository's address, scheme and host with no "/" at its end
/// (QUOVI_REPOSITORIO_URL).
std::string url_repositorio();
/// The file of trusted certificate authorities (QUOVI_CA_ARCHIVO); empty
/// means the system's public root authorities.
std::string archivo_ca();
/// Test setting QUOVI_HTTP_LOOPBACK: plain http is accepted, for loopback
/// addresses only. Off by default: https only.
bool http_loopback_permitido();

// ---------------------------------------------------------------------------
// Endpoint roles → ids
// ---------------------------------------------------------------------------
// One row per role: its name, the setting that replaces its id, the built-in
// id. An id is an opaque path segment of 32 characters (letters, digits, "-",
// "_", "." and "/"). A new role is a new row.
#define QUOVI_PUNTOS_NUBE(FILA)                                                       \
  /* terminal report of the synchronizer, sales terminals */                          \
  FILA(celvo_terminal, "QUOVI_ID_CELVO_TRM", "aY0jKoh1fGERvO38h2lDt6jCvXpO2vK8")       \
  /* terminal report of the synchronizer, kitchen displays and other devices */       \
  FILA(celvo_kds, "QUOVI_ID_CELVO_VID", "r8ut9ob8cEtaNUqyy3hkUfVQ00CG1cmr")            \
  /* linking the device to the branch's cloud account */                              \
  FILA(vincular_dispositivo, "QUOVI_ID_VINCULAR", "bUCs9zY5HyzwHdbqmrlv1UISzj2n4F66")

enum class PuntoNube {
#define QUOVI_FILA_ENUM(rol, variable, id) rol,
  QUOVI_PUNTOS_NUBE(QUOVI_FILA_ENUM)
#undef QUOVI_FILA_ENUM
};

struct FilaPuntoNube {
  PuntoNube rol;
  const char* variable;  // the setting that replaces the built-in id
  std::string_view id;   // the built-in id
};

inline constexpr std::array TABLA_PUNTOS_NUBE{
#define QUOVI_FILA_TABLA(rol, variable, id) FilaPuntoNube{PuntoNube::rol, variable, id},
    QUOVI_PUNTOS_NUBE(QUOVI_FILA_TABLA)
#undef QUOVI_FILA_TABLA
};

/// True for a well-formed endpoint id.
constexpr bool id_punto_valido(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == '/';
    if (!ok) return false;
  }
  return true;
}

constexpr bool tabla_puntos_valida() {
  for (std::size_t i = 0; i < TABLA_PUNTOS_NUBE.size(); ++i)
    if (static_cast<std::size_t>(TABLA_PUNTOS_NUBE[i].rol) != i ||
        !id_punto_valido(TABLA_PUNTOS_NUBE[i].id))
      return false;
  return true;
}
static_assert(tabla_puntos_valida(), "every built-in endpoint id has 32 valid characters");

/// The endpoint id of a role: its setting when set, else the built-in id.
std::string id_punto(PuntoNube rol);

}  // namespace sincronizador
