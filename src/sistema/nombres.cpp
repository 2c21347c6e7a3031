/*
 * Turns ids into display text by locking one shared table, searching it and copying the text out
 * before the guard goes away. Both user lookups answer id 0 themselves and pass the others to one
 * helper, which takes a member pointer to choose the field. Terminals and floors are searched by
 * model functions, the other tables directly here, where a null result becomes a placeholder.
 */
#include "sistema/nombres.hpp"

#include <fmt/format.h>

#include <limits>

#include "modelo/articulos.hpp"
#include "modelo/impresoras.hpp"
#include "modelo/pisos.hpp"
#include "modelo/terminales.hpp"
#include "modelo/usuarios.hpp"

namespace sistema {

namespace {

inline constexpr const char* DESCONOCIDO = "???";

/// The user record's text field for a user id other than 0; "???" when the
/// id is not in the table (ids above the signed range never are).
std::string campo_usuario(const Contexto& ctx, std::uint32_t usuario,
                          std::string modelo::usuarios::Usuario::*campo) {
  // Ids arrive unsigned but the table is searched by signed 32-bit id: 2147483648 would become
  // -2147483648 in the cast below, so anything above 2147483647 is answered before locking.
  if (usuario > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    return DESCONOCIDO;
  auto usuarios = ctx.sistema.usuarios->bloquear();
  const auto* u = usuarios->buscar(static_cast<std::int32_t>(usuario));
  // Both branches yield a std::string by value, so the field is copied while `usuarios` still
  // holds the lock that keeps `u` usable.
  return u == nullptr ? std::string(DESCONOCIDO) : u->*campo;
}

}  // namespace

std::string nombre_usuario(const Contexto& ctx, std::uint32_t usuario) {
  if (usuario == 0) return "SISTEMA";
  return campo_usuario(ctx, usuario, &modelo::usuarios::Usuario::nom_usu);
}

std::string nombre_usuario_corto(const Contexto& ctx, std::uint32_t usuario) {
  if (usuario == 0) return "SIS";
  return campo_usuario(ctx, usuario, &modelo::usuarios::Usuario::alias_usu);
}

std::string nombre_terminal(const Contexto& ctx, std::int32_t terminal) {
  auto terminales = ctx.sistema.terminales->bloquear();
  return modelo::terminales::nombre_terminal(*terminales, terminal);
}

std::string nombre_mesa(const Contexto& ctx, std::int32_t mesa) {
  auto pisos = ctx.sistema.pisos->bloquear();
  return modelo::pisos::nombre_mesa(*pisos, mesa);
}

std::string nombre_articulo(const Contexto& ctx, std::int32_t articulo) {
  auto articulos = ctx.sistema.articulos->bloquear();
  const auto* a = articulos->buscar(articulo);
  return a == nullptr ? std::string(DESCONOCIDO) : a->nom_art;
}

modelo::menus::Articulo copia_articulo(const Contexto& ctx, std::int32_t articulo) {
  {
    // The inner block drops the lock before the placeholder record is built; a hit is copied while
    // still locked.
    auto articulos = ctx.sistema.articulos->bloquear();
    if (const auto* a = articulos->buscar(articulo)) return *a;
  }
  modelo::menus::Articulo ausente;
  ausente.nom_art = DESCONOCIDO;
  return ausente;
}

std::string texto_por_id(const Contexto& ctx, std::int32_t medida) {
  auto medidas = ctx.sistema.medidas->bloquear();
  const auto* m = medidas->buscar(medida);
  return m == nullptr ? std::string() : m->abr_med;
}

std::string metodo_impresion_a_texto(modelo::MetodoCom metodo) {
  return std::string(modelo::etiqueta(metodo));
}

std::string impresora_a_texto(const modelo::impresoras::Impresora& impresora) {
  return fmt::format("{} ({})[{}: \"{}\"]", impresora.nom, impresora.id,
                     modelo::etiqueta(impresora.metodo_com), impresora.direccion);
}

}  // namespace sistema
