/*
 * Keeps the payments started through the cloud and reports them back per account. A start request
 * is read by plain text search and stored as a `PagoLocal`; each later fetch for its account goes
 * through `pagos`, which first moves the payment one step along the scripted states and then
 * builds the reply. `poner_estado` takes a payment out of the script for good. One mutex covers
 * the lists, the counter and the script.
 */
#include "nube_local/pagos_cuenta.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "basedatos/cuentas.hpp"
#include "modelo/registro.hpp"
#include "nube_local/roles.hpp"

namespace nube_local {

namespace {

// Finds the exact text "monto":" and returns what follows up to the next quote, so "monto":"12.50"
// gives 12.50. A missing name, a number without quotes or a space after the colon gives an empty
// string.
std::string texto_pagos_local(std::string_view cuerpo, std::string_view nombre) {
  const std::string clave = fmt::format("\"{}\":\"", nombre);
  const auto i = cuerpo.find(clave);
  if (i == std::string_view::npos) return {};
  const auto fin = cuerpo.find('"', i + clave.size());
  if (fin == std::string_view::npos) return {};
  return std::string(cuerpo.substr(i + clave.size(), fin - i - clave.size()));
}

modelo::EstadoPago estado_pago_local(char c) {
  switch (c) {
    case 'A': return modelo::EstadoPago::A;
    case 'C': return modelo::EstadoPago::C;
    case 'D': return modelo::EstadoPago::D;
    default: return modelo::EstadoPago::P;
  }
}

}  // namespace

void PagosCuentaLocal::instalar(NubeLocal& nube) {
  using sincronizador::PuntoNube;
  nube.rol(ruta_punto(PuntoNube::sesion_pago_integrado), [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    // Recorded before the refusal check, so refused starts count in the session number: one
    // refused and one accepted start give "s2".
    iniciados_.push_back(p.cuerpo);
    if (guion_.rechazar_inicio) return sobre(false, *guion_.rechazar_inicio, "\"\"", 400);
    PagoLocal pago;
    pago.id_c = texto_pagos_local(p.cuerpo, "id_c");
    pago.id_cp = texto_pagos_local(p.cuerpo, "id_cp");
    pago.monto = texto_pagos_local(p.cuerpo, "monto");
    pago.grat = texto_pagos_local(p.cuerpo, "grat");
    pago.tipo = entero_en(p.cuerpo, "id_tip_pag").value_or(0);
    pagos_.push_back(std::move(pago));
    return sobre(true, "", fmt::format(R"({{"id_sesion":"s{}"}})", iniciados_.size()));
  });
  nube.rol(ruta_punto(PuntoNube::pagos_cuenta), [this](const Peticion& p) {
    std::lock_guard<std::mutex> g(mutex_);
    ++consultas_;
    return pagos(texto_pagos_local(p.cuerpo, "id_c"));
  });
}

// Expects `mutex_` to be held by the caller.
Respuesta PagosCuentaLocal::pagos(const std::string& id_c) {
  std::vector<basedatos::cuentas::Pago> lista;
  for (PagoLocal& l : pagos_) {
    if (l.id_c != id_c) continue;
    if (!l.fijo && !guion_.estados.empty()) {
      // With "PA" the first fetch answers P, the second A, and later ones stay on A because the
      // index is capped at the last letter.
      l.estado = guion_.estados[std::min(l.paso, guion_.estados.size() - 1)];
      ++l.paso;
    }
    basedatos::cuentas::Pago pago;
    pago.id = l.id_cp;
    pago.estado = estado_pago_local(l.estado);
    pago.tipo = static_cast<std::int32_t>(l.tipo);
    pago.nat = modelo::ClasePago::L;
    if (auto v = librerias::Decimal::desde_texto(l.monto)) pago.venta = *v;
    if (auto v = librerias::Decimal::desde_texto(l.grat)) pago.prop = *v;
    pago.tipo_cambio = librerias::Decimal(1);
    pago.trans_js = l.fijo ? l.trans_js : guion_.trans_js;
    lista.push_back(std::move(pago));
  }
  return sobre(true, "", modelo::serializar(lista));
}

void PagosCuentaLocal::poner_estado(const std::string& id_cp, char estado, std::string trans_js) {
  std::lock_guard<std::mutex> g(mutex_);
  // Changes every payment already started with this id; one started later follows the script.
  for (PagoLocal& l : pagos_) {
    if (l.id_cp != id_cp) continue;
    l.estado = estado;
    l.fijo = true;
    l.trans_js = trans_js;
  }
}

std::vector<std::string> PagosCuentaLocal::iniciados() const {
  std::lock_guard<std::mutex> g(mutex_);
  return iniciados_;
}

std::size_t PagosCuentaLocal::consultas() const {
  std::lock_guard<std::mutex> g(mutex_);
  return consultas_;
}

}  // namespace nube_local
