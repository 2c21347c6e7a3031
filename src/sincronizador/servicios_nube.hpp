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
// "_", "." and "/"). A new role is a new row. The first three rows are
// called by the synchronizer and the device link themselves; every row after
// them is a request that carries the device headers. Every setting is named
// QUOVI_ID_ and the role in capitals, apart from the first three.
#define QUOVI_PUNTOS_NUBE(FILA)                                                       \
  /* terminal report of the synchronizer, sales terminals */                          \
  FILA(celvo_terminal, "QUOVI_ID_CELVO_TRM", "aY0jKoh1fGERvO38h2lDt6jCvXpO2vK8")       \
  /* terminal report of the synchronizer, kitchen displays and other devices */       \
  FILA(celvo_kds, "QUOVI_ID_CELVO_VID", "r8ut9ob8cEtaNUqyy3hkUfVQ00CG1cmr")            \
  /* linking the device to the branch's cloud account */                              \
  FILA(vincular_dispositivo, "QUOVI_ID_VINCULAR", "bUCs9zY5HyzwHdbqmrlv1UISzj2n4F66") \
  /* ---- requests with the device headers (basedatos::peticion_ws) ---- */ \
  /* attendance registered by fingerprint (text reply) */ \
  FILA(asistencia_huella, "QUOVI_ID_ASISTENCIA_HUELLA", "cXwoANKjKgZVQeLW8mQzy32fbHWG5uDz") \
  /* accepting a pre-account {id_prc, id_c, tiempo_preparacion} (text reply) */ \
  FILA(aceptar_precuenta, "QUOVI_ID_ACEPTAR_PRECUENTA", "JPyHwX5YGgHaaWVeDqinscnEgChkVWCu") \
  /* closing the account of an accepted pre-account {id_prc, id_c} (text reply) */ \
  FILA(cerrar_precuenta, "QUOVI_ID_CERRAR_PRECUENTA", "nsHnQYdQvEIsIQSccpVE3EmoZmntIxdM") \
  /* cancelling an integrated payment {id_cp} (text reply) */ \
  FILA(anular_pago, "QUOVI_ID_ANULAR_PAGO", "kAtPXMMeNxEa12RU4XwpVATSobRj4ddL") \
  /* reprinting an integrated payment's voucher {id_cp} (text reply) */ \
  FILA(reimprimir_pago, "QUOVI_ID_REIMPRIMIR_PAGO", "BNFf3QzzYcKqtnR2YMRp4Op0xVYF6evd") \
  /* rejecting or cancelling a pre-account from its viewer (text reply) */ \
  FILA(rechazar_precuenta, "QUOVI_ID_RECHAZAR_PRECUENTA", "KQLbQiV1P0BhCVfqQHROFUsmh3nSqXox") \
  /* reopening a closed account (text reply) */ \
  FILA(reabrir_cuenta, "QUOVI_ID_REABRIR_CUENTA", "lXTxAj5b8mNWYXi5ZpFSBBJhalyx7kwA") \
  /* production: a new order (text reply) */ \
  FILA(produccion_nueva_orden, "QUOVI_ID_PRODUCCION_NUEVA_ORDEN", "sqqlWQr7JvY2CLGQpfTqcvm0f7Kts32V") \
  /* production: applying a batch (text reply) */ \
  FILA(produccion_aplicar_lote, "QUOVI_ID_PRODUCCION_APLICAR_LOTE", "6OnNIoHiZO3sYayGT6tx5nRs7Cz5r6ty") \
  /* production: cancelling a batch (text reply) */ \
  FILA(produccion_cancelar_lote, "QUOVI_ID_PRODUCCION_CANCELAR_LOTE", "pbhQUzF5injFnwkYLEl2L7OFIxuvRntM") \
  /* production: closing an order (text reply) */ \
  FILA(produccion_cerrar_orden, "QUOVI_ID_PRODUCCION_CERRAR_ORDEN", "irR6fcc2tpnbR4xvd79jBEHe9FnqL9ny") \
  /* start of an integrated-payment session */ \
  FILA(sesion_pago_integrado, "QUOVI_ID_SESION_PAGO_INTEGRADO", "24wvvwCAmhM9wDD86ddSIcu4elAikENN") \
  /* whether the branch may issue electronic invoices */ \
  FILA(puede_facturar, "QUOVI_ID_PUEDE_FACTURAR", "YngLcqjAzSrWLgoVd7ACV4GtLJeHqtba") \
  /* payments registered elsewhere for one account {id_c} */ \
  FILA(pagos_cuenta, "QUOVI_ID_PAGOS_CUENTA", "8OhzyE6Y7qotiUhGJcYcJnBtpv7mkBeg") \
  /* electronic-invoice request, Mexican and NIT fiscal data alike */ \
  FILA(facturar, "QUOVI_ID_FACTURAR", "1mKSNkoSzR15QQm3HPVtqbAcFJ59JNs8") \
  /* customer fiscal-data lookup, both reply forms */ \
  FILA(datos_fiscales_cliente, "QUOVI_ID_DATOS_FISCALES_CLIENTE", "JyZsm4rAx7OmUqdHTfIs7TKgDg86CcN0") \
  /* invoice catalogue: fiscal regimes */ \
  FILA(cat_regimenes_fiscales, "QUOVI_ID_CAT_REGIMENES_FISCALES", "18mOWvXkLSVAAIgoVrqdYDjpzoYc1Uy1") \
  /* invoice catalogue: payment forms */ \
  FILA(cat_formas_pago, "QUOVI_ID_CAT_FORMAS_PAGO", "8WPVeGuRu5zk1PZUnYm4fHMKTHa5QSTy") \
  /* invoice catalogue: CFDI uses */ \
  FILA(cat_usos_cfdi, "QUOVI_ID_CAT_USOS_CFDI", "NGMB8fWa49pcN1qoATB4jofaaC0gEImY") \
  /* production orders by production category */ \
  FILA(produccion_categorias, "QUOVI_ID_PRODUCCION_CATEGORIAS", "NCBADBfDMjVon7UzK5NnLoQopJeO4UCd") \
  /* detail of one production order */ \
  FILA(produccion_detalle_orden, "QUOVI_ID_PRODUCCION_DETALLE_ORDEN", "M65HwRh48FEU3GL3HhVkKBRp6pf4awl6") \
  /* production groups with their batches */ \
  FILA(produccion_grupos, "QUOVI_ID_PRODUCCION_GRUPOS", "QxDd3Xucv9GYf17PalqbvmOWt1ps2RO5") \
  /* fingerprint registration: a user's or employee's fingers {modo, id} (InfoRegistro reply) */ \
  FILA(buscar_registro_huella, "QUOVI_ID_BUSCAR_REGISTRO_HUELLA", "9nYmSz0YgzJ6C9FZbkfhA0eFkgrL3fNH") \
  /* fingerprint registration: saving or deleting one finger {modo, id, dedo, plantilla} (InfoRegistro reply) */ \
  FILA(guardar_registro_huella, "QUOVI_ID_GUARDAR_REGISTRO_HUELLA", "jDgDjciRajJgAvgeDA3CXup2xwdPwvpd") \
  /* a ticket template printed on the default printer */ \
  FILA(plantilla_ticket, "QUOVI_ID_PLANTILLA_TICKET", "ay6KPlzuqRlEImiSuPZu0LMmiZEeNHHG") \
  /* list of changed catalogue tables */ \
  FILA(catalogo_cambios, "QUOVI_ID_CATALOGO_CAMBIOS", "6RSJws6ZSTKz6nI2W9npkBV61RAVY3i6") \
  /* catalogue tables medidas, tipo_anulacion_art, tipo_impresoras, tipo_videos, usuarios */ \
  FILA(tabla_compartida, "QUOVI_ID_TABLA_COMPARTIDA", "8kiIVqNKOAmEPsKynIAPBeu3xMkbD3Ry") \
  /* catalogue table identidad */ \
  FILA(tabla_identidad, "QUOVI_ID_TABLA_IDENTIDAD", "DSbb5e81m5VcQmBJEumYsej0zvOJcayf") \
  /* catalogue table configuracion */ \
  FILA(tabla_configuracion, "QUOVI_ID_TABLA_CONFIGURACION", "Hq6I80tTXNQO5iwQ97hH5HfWEomYF4Fl") \
  /* catalogue table terminales */ \
  FILA(tabla_terminales, "QUOVI_ID_TABLA_TERMINALES", "2WbBZlBgpULJS9pAB8nFxAqR2vQfa1yn") \
  /* catalogue table impresoras */ \
  FILA(tabla_impresoras, "QUOVI_ID_TABLA_IMPRESORAS", "dY5qAIen3fYF4xY6q0bAZ5ZYaE6vUsxc") \
  /* catalogue table videos */ \
  FILA(tabla_videos, "QUOVI_ID_TABLA_VIDEOS", "LqeTQxyC0esX9BC0hJcNibdTPCsl8Zii") \
  /* catalogue table arbol_imagenes */ \
  FILA(tabla_arbol_imagenes, "QUOVI_ID_TABLA_ARBOL_IMAGENES", "tFtvbjr1Wcd7Lg096CdzBMRhYPWuxzml") \
  /* catalogue table articulos_cat */ \
  FILA(tabla_articulos_cat, "QUOVI_ID_TABLA_ARTICULOS_CAT", "kmsgoijwvGj8ISTDWas66mwCgVNQqYSd") \
  /* catalogue table articulos */ \
  FILA(tabla_articulos, "QUOVI_ID_TABLA_ARTICULOS", "crE2ZneWpcwXEm1SHkzYguzxbH0sE0f3") \
  /* catalogue table pisos */ \
  FILA(tabla_pisos, "QUOVI_ID_TABLA_PISOS", "g454aZrPJLyAFSonA3PaFmAuj1xe9yXq") \
  /* catalogue table menus */ \
  FILA(tabla_menus, "QUOVI_ID_TABLA_MENUS", "VYzIJn4F7BO4OQ451bBV25vgdEjGPboC") \
  /* catalogue table ambitos */ \
  FILA(tabla_ambitos, "QUOVI_ID_TABLA_AMBITOS", "QwukC3691Dhq4DsRL1BtXDvj3mQ9iqBY") \
  /* catalogue table recetas */ \
  FILA(tabla_recetas, "QUOVI_ID_TABLA_RECETAS", "5L1jDm3HQGIFuveNpiOncnxaaNqLq7z5") \
  /* catalogue table modos_orden */ \
  FILA(tabla_modos_orden, "QUOVI_ID_TABLA_MODOS_ORDEN", "nNw6mz6jiL1AZISSlPJQssDgbvjCDRtE") \
  /* catalogue table tipos_pago */ \
  FILA(tabla_tipos_pago, "QUOVI_ID_TABLA_TIPOS_PAGO", "XFnzGGkZJF7z3BCERrAyXc4Pa8sxzHy6") \
  /* catalogue table permisos */ \
  FILA(tabla_permisos, "QUOVI_ID_TABLA_PERMISOS", "zhjJbvxpp3mYQ6NW3aNRhBQQVveTsyiZ") \
  /* catalogue table usuarios_hll */ \
  FILA(tabla_usuarios_hll, "QUOVI_ID_TABLA_USUARIOS_HLL", "eRZyMl3J6GJMNitZKC6BjJbKVRzd3Cv4") \
  /* catalogue table clientes */ \
  FILA(tabla_clientes, "QUOVI_ID_TABLA_CLIENTES", "5aF1LG8BTmbUPjdx3ahcurA9sVsafYZP") \
  /* catalogue table descuentos */ \
  FILA(tabla_descuentos, "QUOVI_ID_TABLA_DESCUENTOS", "xhBHoazycSi5Og11Na6S2KzISQVa1oe4") \
  /* catalogue table servicios_extras */ \
  FILA(tabla_servicios_extras, "QUOVI_ID_TABLA_SERVICIOS_EXTRAS", "KKGGr5PEi4AHDuvRt2LdEXwCYIb9ITUO") \
  /* catalogue table empleados */ \
  FILA(tabla_empleados, "QUOVI_ID_TABLA_EMPLEADOS", "BkV39Mljj1p3eIw42jHPBklKZ7smZvUg") \
  /* catalogue table empleados_hll */ \
  FILA(tabla_empleados_hll, "QUOVI_ID_TABLA_EMPLEADOS_HLL", "eUGW8sBILH6df5alyO2uz1XOe7Fl5RfI") \
  /* backup upload of one record file of kind Vars */ \
  FILA(respaldo_vars, "QUOVI_ID_RESPALDO_VARS", "TqInmItfhs2K8LN2KH7q9sNLwhl43LVB") \
  /* backup upload of one record file of kind ConfigInterface */ \
  FILA(respaldo_config_interf, "QUOVI_ID_RESPALDO_CONFIG_INTERF", "IROWy3JQ2EoJRebWJOqNtuUB5E6SEP1f") \
  /* backup upload of one record file of kind DirOrdenes */ \
  FILA(respaldo_dir_ordenes, "QUOVI_ID_RESPALDO_DIR_ORDENES", "SXA6MbPxvG3UkuXVJFmxWg8WEEJ1VI19") \
  /* backup upload of one record file of kind Cuentas */ \
  FILA(respaldo_cuentas, "QUOVI_ID_RESPALDO_CUENTAS", "508NycCWlUjkCWZBuVBNmn11hQochS4E") \
  /* backup upload of one record file of kind Ordenes */ \
  FILA(respaldo_ordenes, "QUOVI_ID_RESPALDO_ORDENES", "TYVwWF9nU6z50GXb41YQ2lBeV0roPRQ1") \
  /* backup upload of one record file of kind Cortes */ \
  FILA(respaldo_cortes, "QUOVI_ID_RESPALDO_CORTES", "IJusOtxFyyt3Qme2G7YmgXycYhFjk4hj") \
  /* backup upload of one record file of kind FinesDeDia */ \
  FILA(respaldo_fines_de_dia, "QUOVI_ID_RESPALDO_FINES_DE_DIA", "MYY24CEwtr1L2lZI0xF4s4010GZLYnOJ") \
  /* backup upload of one record file of kind Logs */ \
  FILA(respaldo_logs, "QUOVI_ID_RESPALDO_LOGS", "QvEtEerMYOK3Svjq1MMxdHwHojYvKjXy") \
  /* system information report */ \
  FILA(info_sistema, "QUOVI_ID_INFO_SISTEMA", "97hYk0EfbIKBIVuaxDoiLYOfNM4Sp0r5") \
  /* list of backed-up files */ \
  FILA(lista_respaldos, "QUOVI_ID_LISTA_RESPALDOS", "eCCcesvEWOqJKnl0x5T7o6vjGrO7PT1A") \
  /* one backed-up file {id, tipo} */ \
  FILA(archivo_respaldo, "QUOVI_ID_ARCHIVO_RESPALDO", "YQxjEVa0Qeg5D4BYrcxiWP7iexGc3N3g") \
  /* pending pre-account list */ \
  FILA(lista_precuentas, "QUOVI_ID_LISTA_PRECUENTAS", "xBoths7Zi486rD3yCJRiQTMr1wHNfAg0") \
  /* detail of one pre-account {id_prc} */ \
  FILA(detalle_precuenta, "QUOVI_ID_DETALLE_PRECUENTA", "JTfGMhtbxVGd0G2qgpDET4M6Ss9Y3VUW") \
  /* pre-payment list */ \
  FILA(lista_prepagos, "QUOVI_ID_LISTA_PREPAGOS", "wdHUjHNPsBBcXHKAf1agVVm1YJu08Fj7")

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
