#include "paneles/funciones/selector_impresora.hpp"

#include <memory>

#include "modelo/interfaz.hpp"
#include "sistema/contexto.hpp"
#include "sistema/impresora_predet.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::selector_impresora {

SelectorImpresora mostrar(const ::sistema::Contexto& ctx) {
  SelectorImpresora s;
  s.metodos = {modelo::MetodoCom::WinSis, modelo::MetodoCom::RsTcpIp, modelo::MetodoCom::TcpIpv4};
  if (auto p = ::sistema::obt_impresora_predet(ctx)) {
    s.metodo_com = p->metodo_com;
    s.direccion = p->direccion;
    s.ancho_puntos = p->ancho_puntos;
  }
  s.lista = std::make_shared<::sistema::Compartido<std::vector<ImpresoraEncontrada>>>();
  buscar(ctx, s);
  return s;
}

bool buscar(const ::sistema::Contexto& ctx, const SelectorImpresora& selector) {
  return ctx.subhilo.iniciar(
      ctx, ::sistema::texto(ctx, 311),
      [lista = selector.lista, metodo = selector.metodo_com](const ::sistema::Contexto& c,
                                                             ::sistema::Parte<std::string>) {
        librerias::impresion_escpos::buscar_impresoras_red(c, lista, metodo);
      });
}

}  // namespace paneles::funciones::selector_impresora
