#pragma once
// The closed accounts by business date: an index over the account map of a
// context, held in memory beside it, so that the reports and the
// closed-accounts list visit the accounts of one date without walking every
// account the terminal holds (a server keeps weeks of closed accounts).
//
// The index trusts only what it read itself under an account's lock. An
// account is either *firm* (seen closed on a date, listed under that date)
// or *uncertain* (open, new, or changed since it was last seen); a walk for
// a date visits that date's firm accounts and every uncertain one, checks
// each under its lock, and afterwards files the uncertain ones it saw closed
// under their date. Writers therefore only say which account changed:
// `tocar_cuenta` makes it uncertain again. Every save of an account
// (`guardar_cuenta`: closes, reopenings, payments, moves), every account put
// into the map (`registrar_cuenta_abierta`: pulls from the server, accounts
// from other terminals or pre-accounts) and the server's replacement of a
// posted account call it. An account added to the map by other means (the
// load at start) is found by position: the map only grows, in insertion
// order, and the index learns its new entries as uncertain at the next walk.
// A map whose entries may have moved (its generation changed: an entry
// taken out, the map cleared or replaced) is indexed again from scratch, so
// a walk trusts every position it remembers without comparing one key.
//
// Built in cuentas_abiertas.cpp, beside the map's other operations.
//
// Lock order: the map, then (briefly, holding nothing else it takes) the
// index, then one account at a time; the index's lock is the last one
// anybody takes, so a writer may call `tocar_cuenta` holding an account.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "basedatos/cuentas.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace basedatos::cuentas {

/// The visitor of a walk: the account's map entry (key and shared handle)
/// and the account, locked for the call.
using VisitaCerrada = std::function<void(const std::string&, const sistema::Parte<Cuenta>&, const Cuenta&)>;

/// Under the map's lock, `visitar` for each account closed on business date
/// `fecha`, in map order, each account locked during its call (one at a
/// time). The same accounts, in the same order, as a walk of the whole map.
void recorrer_cerradas_de(const sistema::Contexto& ctx, librerias::tiempo::Fecha fecha, const VisitaCerrada& visitar);

/// A walk for a cache of what each account of a date gives, kept by the
/// account's stamp: a stamp names one state of one account (every change
/// reported through `tocar_cuenta`, and every new map entry, gets a stamp
/// never used before in the process), so what was read of an account at a
/// stamp holds while its stamp stays.
///
/// `guardada(posicion, sello)`: whether the caller keeps what the account at
/// that map position gave at that stamp. Under the map's lock, in map order,
/// `visitar(posicion, sello, id, cuenta)` for each account closed on `fecha`
/// (the same ones as `recorrer_cerradas_de`); `cuenta` is null for an
/// account the index holds as closed on the date and unchanged and that the
/// caller keeps: it is then neither locked nor read. Otherwise the account
/// is locked for the call.
using SelloGuardado = std::function<bool(std::size_t, std::uint64_t)>;
using VisitaConSello = std::function<void(std::size_t, std::uint64_t, const std::string&, const Cuenta*)>;
void recorrer_cerradas_con_sellos(const sistema::Contexto& ctx, librerias::tiempo::Fecha fecha,
                                  const SelloGuardado& guardada, const VisitaConSello& visitar);

/// Says that the account `id` changed (or may have): the next walk checks it
/// again. An id the index has not met yet is ignored (it is met as new).
void tocar_cuenta(const sistema::Contexto& ctx, const std::string& id);

/// Indexes the whole map again: every account checked under its lock and
/// filed (after the load at start; any walk would do it too).
void reconstruir_indice_cerradas(const sistema::Contexto& ctx);

// Test seam: what the index holds (accounts met, firm, uncertain).
struct EstadoIndiceCerradas {
  std::size_t conocidas = 0;
  std::size_t firmes = 0;
  std::size_t inciertas = 0;
};
EstadoIndiceCerradas estado_indice_cerradas(const sistema::Contexto& ctx);

}  // namespace basedatos::cuentas
