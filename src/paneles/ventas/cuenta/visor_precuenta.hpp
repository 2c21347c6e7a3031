#pragma once
// The pre-account viewer "modal visor precuenta": an order from an external
// ordering app with its items, totals and details, and the actions its
// state allows: reject or accept a pending order; for an accepted one,
// cancel it, print its account's ticket, take its payments or close it.
// The main menu's app-orders panel builds the state and draws it every
// frame; the workers (acceptance "Aceptando", rejection or cancellation
// "Cancelando") run in the application's worker slot with copies of the
// state, whose slots they share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basedatos/precuentas.hpp"
#include "controles_ui/ui_teclado_completo.hpp"
#include "paneles/ventas/cuenta/pagos.hpp"
#include "paneles/ventas/cuenta/ranuras.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::ventas {

/// The viewer's state; copies share its slots.
struct VisorPrecuenta {
  basedatos::precuentas::apps::Precuenta entrada;  // the order's entry of the pending list
  sistema::Parte<bool> cerrar = sistema::nueva_parte<bool>(false);
  sistema::Parte<std::optional<basedatos::precuentas::DetallePrecuenta>> detalle =
      sistema::nueva_parte<std::optional<basedatos::precuentas::DetallePrecuenta>>();
  sistema::Parte<controles_ui::ModalEntrada> modal_motivo = sistema::nueva_parte<controles_ui::ModalEntrada>();
  sistema::Parte<std::optional<cuenta::ModalAnularPartidas>> modal_anular =
      sistema::nueva_parte<std::optional<cuenta::ModalAnularPartidas>>();
  sistema::Parte<std::optional<cuenta::ModalPagos>> modal_pagos =
      sistema::nueva_parte<std::optional<cuenta::ModalPagos>>();
};

/// Draws the viewer while the slot holds one; drops it in the frame its
/// `cerrar` is set after the draw.
void mostrar_modal_visor_precuenta(std::optional<VisorPrecuenta>& visor, sistema::Contexto& ctx);

}  // namespace paneles::ventas

namespace paneles::ventas::precuenta {

/// The caller id of the reason dialog.
inline constexpr std::string_view DUENO_MOTIVO = "ed9c2efe-8e45-4e9b-a7a8-e5a84952bcd1";

void cuerpo_visor(VisorPrecuenta& v, const basedatos::precuentas::DetallePrecuenta& d, sistema::Contexto& ctx);
void encabezado_visor(VisorPrecuenta& v, sistema::Contexto& ctx);
void lista_articulos(const basedatos::precuentas::DetallePrecuenta& d, sistema::Contexto& ctx);
void dibujar_sub_partidas(const std::vector<basedatos::precuentas::SubArticulo>& subarts, sistema::Contexto& ctx,
                          int profundidad);
void dibujar_sub_partida(const std::optional<std::string>& nota, int profundidad);
void fila_sub_articulo(const basedatos::precuentas::SubArticulo& s, sistema::Contexto& ctx);
void totales(const basedatos::precuentas::DetallePrecuenta& d, sistema::Contexto& ctx);
/// The action buttons by the detail's status; rights checked when drawn
/// and again at the press.
void visor(VisorPrecuenta& v, const basedatos::precuentas::DetallePrecuenta& d, sistema::Contexto& ctx);
void datos_pedido(VisorPrecuenta& v, const basedatos::precuentas::DetallePrecuenta& d, sistema::Contexto& ctx);

/// Opens the reason dialog with the title, empty.
void pedir_motivo(const sistema::Contexto& ctx, VisorPrecuenta& v, std::uint32_t id_titulo);
void botones_motivo(VisorPrecuenta& v, controles_ui::ModalEntrada& m, sistema::Contexto& ctx);

/// A quantity or amount as the viewer shows it: rounded half to even to
/// `decimales`, no trailing zeros, thousands commas.
std::string cifra(const librerias::Decimal& d, std::uint32_t decimales);

/// Starts the rejection or cancellation worker ("Cancelando").
void iniciar_operacion_ws(const VisorPrecuenta& v, const sistema::Contexto& ctx, std::string motivo,
                          std::int32_t tipo);
/// The acceptance worker: accepted with preparation time 0, the detail
/// reloaded whatever came, the outcome in toasts.
void ejecutar_aceptacion(const sistema::Contexto& ctx, const VisorPrecuenta& v);
/// The cancellation worker's steps; a failure comes back.
Resultado<void> cancelar_pedido(const sistema::Contexto& ctx, std::int32_t id_prc, const std::string& id_c,
                                const std::string& motivo, std::int32_t tipo);
void ejecutar_cancelacion(const sistema::Contexto& ctx, const VisorPrecuenta& v, const std::string& motivo,
                          std::int32_t tipo);
/// Reloads the viewer's detail from the cloud.
Resultado<void> actualizar_detalle(const sistema::Contexto& ctx, const VisorPrecuenta& v);

}  // namespace paneles::ventas::precuenta
