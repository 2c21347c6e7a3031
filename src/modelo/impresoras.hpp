#pragma once
// The branch's printers (`Impresora`) and the run-time status each printer
// carries (`EstadoImpresora`): the last kitchen-order print error, the
// number of orders waiting and the hold flag.
//
// The status is one value behind its own lock, shared by every copy of a
// printer record: a print job that works on a copy updates the status the
// printer list shows. Reading a record gives it a new status; the status is
// never written, pushed or uploaded.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "librerias/mapa_ordenado.hpp"
#include "modelo/colores.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"
#include "sistema/compartido.hpp"

namespace modelo::impresoras {

struct EstadoImpresora {
  std::optional<std::string> error;  // the last failed kitchen print; none after a good one
  std::uint32_t en_cola = 0;         // orders waiting, as last counted
  bool retenida = false;             // no printing is started while true
  bool imprimiendo = false;          // a kitchen print thread runs (mirror for the printer list)
  friend bool operator==(const EstadoImpresora&, const EstadoImpresora&) = default;
};

/// The shared status of one printer. Copies (and moves) share the value; a
/// new holder makes a new one. It takes no part in comparing records.
class EstadoCompartido {
 public:
  EstadoCompartido() : parte_(std::make_shared<sistema::Compartido<EstadoImpresora>>()) {}
  EstadoCompartido(const EstadoCompartido&) = default;
  EstadoCompartido& operator=(const EstadoCompartido&) = default;
  // A moved-from record keeps the status, so it never holds none.
  EstadoCompartido(EstadoCompartido&& otro) noexcept : parte_(otro.parte_) {}
  EstadoCompartido& operator=(EstadoCompartido&& otro) noexcept {
    parte_ = otro.parte_;
    return *this;
  }

  sistema::Compartido<EstadoImpresora>& operator*() const noexcept { return *parte_; }
  sistema::Compartido<EstadoImpresora>* operator->() const noexcept { return parte_.get(); }

  friend bool operator==(const EstadoCompartido&, const EstadoCompartido&) noexcept { return true; }

 private:
  std::shared_ptr<sistema::Compartido<EstadoImpresora>> parte_;
};

struct Impresora {
  bool activo = false;             // kitchen orders are printed only on active printers
  std::int32_t id = 0;             // the destination "Imp" of order routing
  std::string nom;
  MetodoCom metodo_com = MetodoCom::RsTcpIp;
  std::string direccion;           // in the form metodo_com asks for
  std::uint32_t ancho_puntos = 0;  // paper width in printer dots
  std::string color_fnd;           // button background; not a colour: white
  std::string color_txt;           // button text; not a colour: black
  EstadoCompartido estado;         // run-time status, never in JSON
  friend bool operator==(const Impresora&, const Impresora&) = default;
};

inline auto descriptor_json(const Impresora*) {
  using modelo::requerido;
  using T = Impresora;
  return modelo::registro<T>("Impresora", requerido("activo", &T::activo), requerido("id", &T::id),
                             requerido("nom", &T::nom), requerido("metodo_com", &T::metodo_com),
                             requerido("direccion", &T::direccion),
                             requerido("ancho_puntos", &T::ancho_puntos),
                             requerido("color_fnd", &T::color_fnd),
                             requerido("color_txt", &T::color_txt));
}

/// The printers by id.
using Impresoras = librerias::MapaOrdenado<std::int32_t, Impresora>;

/// The button colours of the printer where the routing editor offers it.
colores::Color color_fondo(const Impresora& impresora);
colores::Color color_texto(const Impresora& impresora);

/// A copy of the status, taken under its lock.
EstadoImpresora estado(const Impresora& impresora);

/// Whether the day routine starts printing on this printer: it is active and
/// not held.
bool disponible(const Impresora& impresora);

/// Stores the count of waiting orders.
void poner_en_cola(const Impresora& impresora, std::uint32_t en_cola);

/// Stores the outcome of a print: its error text, or none after success.
void registrar_impresion(const Impresora& impresora, std::optional<std::string> error);

}  // namespace modelo::impresoras

// Their JSON reader and writer are compiled once, in impresoras.cpp.
QUOVI_JSON_EXTERNO(modelo::impresoras::Impresora)
