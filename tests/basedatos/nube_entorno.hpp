#pragma once
// The cloud-facing sales tests: the sales test context (recording store),
// an HTTPS stand-in cloud on 127.0.0.1 with a test authority, the
// installation pointed at it, the stand-in's pre-account and integrated-
// payment roles, and a small catalogue with one kitchen routing rule.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "basedatos/precuentas.hpp"
#include "modelo/pandora.hpp"
#include "nube_local/certificados.hpp"
#include "nube_local/roles.hpp"
#include "nube_local/servidor.hpp"
#include "ventas2_entorno.hpp"

namespace nube_prueba {

using ventas2::dec;

constexpr std::int32_t HAMBURGUESA = 10;  // kitchen category 5 → printer 3 from terminal 1
constexpr std::int32_t QUESO = 11;
constexpr std::int32_t TOCINO = 12;
constexpr std::int32_t AUSENTE = 99;      // not in the catalogue

/// One ordered article as the app sends it, JSON text.
inline std::string articulo_json(std::int32_t id, const char* cant, const char* pu, std::string subarts = "",
                                 const char* notas = nullptr) {
  return fmt::format(R"({{"id_art":{},"cant":"{}","pu":"{}"{}{}}})", id, cant, pu,
                     notas ? fmt::format(R"(,"notas":"{}")", notas) : "",
                     subarts.empty() ? "" : ",\"subarts\":[" + subarts + "]");
}
inline std::string subarticulo_json(std::int32_t id, const char* cant, const char* monto, std::string subarts = "") {
  return fmt::format(R"({{"id_art":{},"cant":"{}","monto":"{}"{}}})", id, cant, monto,
                     subarts.empty() ? "" : ",\"subarts\":[" + subarts + "]");
}
/// A pre-account detail with its articles (JSON texts joined by commas).
inline std::string detalle_json(std::int32_t id_prc, const std::string& articulos, const char* descuento = "0",
                                std::int32_t tipo_pago = 0) {
  return fmt::format(
      R"({{"id_prc":{},"modo_orden":1,"tipo_pago":{},"status":"P","cerrado":false,"id_store":"s1","id_orden":"o1",)"
      R"("articulos":[{}],"descuento":"{}","monto":"100","dir_entrega":"Calle 5","lat_entrega":"19.4",)"
      R"("lng_entrega":"-99.1","notas":"Tocar el timbre","id_c":""}})",
      id_prc, tipo_pago, articulos, descuento);
}

class EntornoVentasNube : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<unsigned> serie{0};
    carpeta_ = std::filesystem::temp_directory_path() / fmt::format("quovi-vnube-{}-{}", ::getpid(), serie++);
    auto n = nube_local::nube_de_prueba(carpeta_ / "certs");
    ASSERT_TRUE(n) << n.error();
    nube_ = std::move(*n);
    precuentas_.instalar(*nube_);
    pagos_.instalar(*nube_);
    {
      auto p = e.ctx.pandora->bloquear();
      p->host = nube_->base();
      p->hll = "hll-1";
      p->tkn = "tkn-1";
    }
    e.articulo(HAMBURGUESA, {modelo::Dispositivo::imp(5)});
    e.articulo(QUESO);
    e.articulo(TOCINO);
    e.regla(modelo::Origen::term(1), 5, modelo::Dispositivo::imp(3));
  }

  void TearDown() override {
    if (nube_) nube_->detener();
    ::unsetenv("QUOVI_CA_ARCHIVO");
    std::error_code ec;
    std::filesystem::remove_all(carpeta_, ec);
  }

  /// A pending pre-account in the stand-in's list, with its detail.
  void precuenta(std::int32_t id_prc, std::string detalle, std::int32_t trm_autoacept = 0, char estado = 'P') {
    nube_local::PrecuentasLocal::Entrada en;
    en.id_prc = id_prc;
    en.trm_autoacept = trm_autoacept;
    en.estado = estado;
    en.nom_c = fmt::format("Pedido {}", id_prc);
    en.detalle_json = std::move(detalle);
    precuentas_.agregar(std::move(en));
  }

  /// The list entry the operator (or the routine) accepts.
  basedatos::precuentas::apps::Precuenta entrada(std::int32_t id_prc, std::int32_t trm = 0) const {
    basedatos::precuentas::apps::Precuenta p;
    p.id_prc = id_prc;
    p.nom_appex_prc = "Pedidos";
    p.trm_autoacept = trm;
    p.nom_c_prc = fmt::format("Pedido {}", id_prc);
    p.nom_cli_prc = "Cliente";
    return p;
  }

  /// The requests the stand-in received on a role's path.
  std::vector<nube_local::Peticion> peticiones(sincronizador::PuntoNube rol) const {
    std::vector<nube_local::Peticion> r;
    for (auto& p : nube_->peticiones())
      if (p.ruta == nube_local::ruta_punto(rol)) r.push_back(p);
    return r;
  }

  std::size_t num_cuentas() const { return e.ctx.sistema.cuentas->bloquear()->size(); }
  std::size_t num_ordenes() const { return e.ctx.sistema.ordenes->bloquear()->size(); }

  ventas2::Entorno e;
  nube_local::PrecuentasLocal precuentas_;  // outlives the server that calls it
  nube_local::PagosIntegradosLocal pagos_;
  std::unique_ptr<nube_local::NubeLocal> nube_;
  std::filesystem::path carpeta_;
};

}  // namespace nube_prueba
