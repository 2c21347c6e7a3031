#pragma once
// A data-store test with the parts of the shared state: a local server
// (terminal 1, configured server 1) or another terminal (terminal 2).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "basedatos/diario.hpp"
#include "basedatos/guardar.hpp"
#include "entorno.hpp"

namespace prueba {

class ConPartes : public ConCarpeta {
 protected:
  ConPartes() : partes_(basedatos::partes_nuevas(base())) {
    partes_.configuracion->bloquear()->servidor_local = 1;
    ser_servidor(true);
  }

  void ser_servidor(bool si) {
    auto p = partes_.pandora->bloquear();
    p->tipo_disp = modelo::TipoDisp::Trm;
    p->id_disp = si ? 1 : 2;
  }
  void dob(librerias::tiempo::Fecha f) { partes_.vars_local->bloquear()->dob = f; }

  /// The index as the disk holds it: "trn" with its journal replayed.
  std::optional<basedatos::IndiceLocal> trn_en_disco() {
    auto r = basedatos::diario::leer_indice(base());
    EXPECT_TRUE(r) << r.error();
    return r ? std::optional(std::move(*r)) : std::nullopt;
  }
  basedatos::IndiceLocal indice() { return partes_.indice_local->copia(); }

  basedatos::PartesAlmacen partes_;
};

}  // namespace prueba
