#pragma once
// Electronic invoicing as the cloud plays it: whether an account is
// invoiced, the three Mexican fiscal catalogues, the fiscal-data lookup by
// tax id (RFC or NIT), the invoice request and the invoice ticket template.
// An accepted invoice marks its account invoiced, so the next status
// request answers true. Every role can be refused with a text or stalled,
// and every request is kept (see `NubeLocal::peticiones`).
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "nube_local/servidor.hpp"
#include "sincronizador/servicios_nube.hpp"

namespace nube_local {

class FacturacionLocal {
 public:
  struct Guion {
    std::map<sincronizador::PuntoNube, std::string> rechazos;  // role → refusal text (400)
    std::chrono::milliseconds demora{0};  // every invoicing reply waits this long
    bool facturar_acepta = true;          // `es_facturado` of the invoice replies
  };

  void instalar(NubeLocal& nube);

  /// A catalogue's content (a JSON object code → description).
  void poner_catalogo(sincronizador::PuntoNube rol, std::string json);
  /// The lookup reply for a tax id (the country's `Resp` as JSON text);
  /// an unknown tax id is refused with "Contribuyente no encontrado".
  void poner_contribuyente(std::string id_fiscal, std::string resp_json);
  /// The ticket template returned for every account (a JSON array).
  void poner_plantilla(std::string json);
  /// Marks an account as invoiced already.
  void marcar_facturada(std::string id_c);

  /// Change before requests arrive, or under `bloquear`.
  Guion& guion() { return guion_; }
  std::unique_lock<std::mutex> bloquear() { return std::unique_lock<std::mutex>(mutex_); }

  /// The accounts invoiced so far, in order.
  std::vector<std::string> facturadas() const;

  /// The demo set: three short catalogues, one Mexican and one Guatemalan
  /// taxpayer, and a small ticket template.
  void cargar_demo();

 private:
  Respuesta responder(sincronizador::PuntoNube rol, const Peticion& p);

  mutable std::mutex mutex_;
  Guion guion_;
  std::map<sincronizador::PuntoNube, std::string> catalogos_;
  std::map<std::string, std::string> contribuyentes_;
  std::string plantilla_ = "[]";
  std::set<std::string> ya_facturadas_;
  std::vector<std::string> facturadas_;
};

}  // namespace nube_local
