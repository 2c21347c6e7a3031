#pragma once
// Which built-in icons are Material Icons glyphs, and which glyph each one
// is. The build turns every glyph named here into an SVG document (the
// program quovi-glifos, reading the glyph by name from the font package's
// codepoint list); a name missing from that list or from the font stops the
// build with the icon's name. Icons of the table that are not listed here
// (the mark, the two triangles and the table shapes) are drawn by the
// project in texturas.cpp.
//
// Plain data only: this header is also compiled into the build tool.

namespace sistema::texturas {

struct GlifoIcono {
  const char* icono;   // group and name, as in the icon table
  const char* glifo;   // the glyph's name in the font's codepoint list
  bool espejo = false; // drawn mirrored left to right
};

inline constexpr GlifoIcono kGlifosIconos[] = {
    // The two hands of the layout choice: one glyph, the left one mirrored.
    {"sistema/mano_derecha", "pan_tool"},
    {"sistema/mano_izquierda", "pan_tool", true},
    {"sistema/ico_cerrar_sesion", "logout"},
    {"sistema/ico_salir", "power_settings_new"},
    {"sistema/ico_ventas_restaurante", "restaurant"},
    {"sistema/ico_ventas_terminal", "point_of_sale"},
    // Sales taken by external apps are mostly deliveries.
    {"sistema/ico_ventas_appex", "delivery_dining"},
    {"sistema/ico_apps_extern", "apps"},
    {"sistema/ico_reportes", "bar_chart"},
    {"sistema/ico_regresar", "arrow_back"},
    // A plain diagonal arrow.
    {"sistema/ico_diagonal", "north_east"},
    {"sistema/ico_compras", "shopping_cart"},
    {"sistema/ico_inventario", "inventory_2"},
    {"sistema/ico_configuracion", "settings"},
    {"sistema/ico_ajustar", "tune"},
    {"sistema/ico_ok", "check_circle"},
    {"sistema/ico_ok_no", "cancel"},
    // Erasing is the keypads' backspace key.
    {"sistema/ico_borrar", "backspace"},
    {"sistema/ico_candado", "lock"},
    {"sistema/ico_transferir", "swap_horiz"},
    {"sistema/ico_info", "info"},
    {"sistema/ico_anular", "block"},
    {"sistema/ico_huella", "fingerprint"},
    {"sistema/ico_vinculo", "link"},
    // The set has no crown: the award badge marks the privileged entry.
    {"sistema/ico_corona", "workspace_premium"},
    {"sistema/ico_descargar", "download"},
    {"sistema/ico_produccion", "precision_manufacturing"},

    {"modif_ticket/ico_enviar", "send"},
    {"modif_ticket/ico_fire", "local_fire_department"},
    // The times sign of "quantity ×".
    {"modif_ticket/ico_multiplicador", "close"},
    {"modif_ticket/ico_duplicar", "content_copy"},
    // Voiding a line takes it off the account.
    {"modif_ticket/ico_anular", "remove_circle"},
    {"modif_ticket/ico_modificar", "edit"},
    {"modif_ticket/ico_nota", "sticky_note_2"},
    {"modif_ticket/ico_desc_indiv", "percent"},
    // The ticket preview.
    {"modif_ticket/ico_vista", "visibility"},
    {"modif_ticket/ico_selecc_todo", "select_all"},
    // Quantities with decimals are weighed.
    {"modif_ticket/ico_cant_decimal", "scale"},
};

}  // namespace sistema::texturas
