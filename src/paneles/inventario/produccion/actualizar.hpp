#pragma once
// The production screen's refresh of its order list, run in the worker
// slot: started when the screen is built, only while no other worker runs
// (the screen then opens without a refresh and without a message).
//
// The cloud request is a parameter until the production requests land.
#include <functional>
#include <vector>

#include "basedatos/produccion.hpp"
#include "librerias/resultado.hpp"
#include "sistema/compartido.hpp"

namespace sistema {
struct Contexto;
}

namespace paneles::inventario::produccion {

using ListaOrdenes = std::vector<basedatos::produccion::InfCategorias>;
/// The request that brings the order list.
using PedirOrdenes = std::function<Resultado<ListaOrdenes>(const sistema::Contexto&)>;

/// The job: on success the list is replaced under its lock; a failure is a
/// red toast without lifetime with the request's text.
void tarea_actualizar_ordenes(const sistema::Contexto& ctx, const sistema::Parte<ListaOrdenes>& lista,
                              const PedirOrdenes& pedir);

/// Starts the job in the worker slot with status text 311 "Cargando";
/// false (nothing started) while another worker runs.
bool iniciar_actualizacion_ordenes(const sistema::Contexto& ctx, sistema::Parte<ListaOrdenes> lista,
                                   PedirOrdenes pedir);

}  // namespace paneles::inventario::produccion
