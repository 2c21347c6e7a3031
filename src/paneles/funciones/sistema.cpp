#include "paneles/funciones/sistema.hpp"

#include "controles_ui/ui_tablas.hpp"
#include "librerias/tiempo.hpp"
#include "sistema/textos.hpp"

namespace paneles::funciones::sistema {

std::array<std::string, 2> celdas_log(const librerias::subhilo::Anotacion& linea) {
  return {librerias::tiempo::con_formato(linea.first, "%F %T"), linea.second};
}

void fila_log(const librerias::subhilo::Anotacion& linea, float ancho_fecha, float ancho_texto) {
  const auto celdas = celdas_log(linea);
  controles_ui::tabla::fila([&] {
    controles_ui::tabla::celda(ancho_fecha, controles_ui::Alineacion::izquierda, celdas[0]);
    controles_ui::tabla::celda(ancho_texto, controles_ui::Alineacion::izquierda, celdas[1]);
  });
}

std::vector<std::string> textos_encabezado_impresoras(const ::sistema::Contexto& ctx) {
  std::vector<std::string> t{""};
  for (std::uint32_t id : {158u, 318u, 317u, 319u, 320u}) t.emplace_back(::sistema::texto(ctx, id));
  t.emplace_back();
  return t;
}

void encabezado_impresoras(const ::sistema::Contexto& ctx, const std::vector<float>& anchos) {
  const auto textos = textos_encabezado_impresoras(ctx);
  controles_ui::tabla::fila([&] {
    for (std::size_t i = 0; i < textos.size(); ++i)
      controles_ui::tabla::celda(i < anchos.size() ? anchos[i] : 0.0f, controles_ui::Alineacion::izquierda,
                                 textos[i]);
  });
}

}  // namespace paneles::funciones::sistema
