#pragma once
// Name lookups: numbers of users, terminals, tables, articles and units of
// measure turned into the texts screens and tickets show, and the text
// forms of printers. A lookup never fails: a number that is not in its
// table gives a fixed placeholder. Each lookup locks only the table it reads
// and returns a copy, so callers may hold other parts meanwhile (the
// session list does while it builds its refusals).
#include <cstdint>
#include <string>

#include "modelo/enums.hpp"
#include "modelo/menus.hpp"
#include "sistema/contexto.hpp"

namespace sistema {

/// "SISTEMA" for user 0 (never looked up), the user's `nom_usu`, or "???".
std::string nombre_usuario(const Contexto& ctx, std::uint32_t usuario);

/// "SIS" for user 0, the user's `alias_usu`, or "???".
std::string nombre_usuario_corto(const Contexto& ctx, std::uint32_t usuario);

/// The terminal's `nom`, or "???".
std::string nombre_terminal(const Contexto& ctx, std::int32_t terminal);

/// The `nom` of the table in the first floor (in table order) that holds
/// it; the empty text when no floor does.
std::string nombre_mesa(const Contexto& ctx, std::int32_t mesa);

/// The article's `nom_art`, or "???".
std::string nombre_articulo(const Contexto& ctx, std::int32_t articulo);

/// A copy of the article; for one not in the catalogue, a record whose
/// `nom_art` is "???" and whose every other field is empty, 0 or false.
modelo::menus::Articulo copia_articulo(const Contexto& ctx, std::int32_t articulo);

/// The abbreviation `abr_med` of the unit of measure; the empty text when
/// it is not in the table.
std::string texto_por_id(const Contexto& ctx, std::int32_t medida);

/// "MAC", "TCP/IPv4", "Windows", "Bluetooth" or "Sunmi".
std::string metodo_impresion_a_texto(modelo::MetodoCom metodo);

/// `nom (id)[method: "direccion"]`, as the print jobs write it in their
/// logs: Barra (3)[TCP/IPv4: "192.168.1.40"].
std::string impresora_a_texto(const modelo::impresoras::Impresora& impresora);

}  // namespace sistema
