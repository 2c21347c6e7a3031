#include "librerias/formateos.hpp"

#include <algorithm>

namespace librerias::formateos {

std::string monto_sin_ceros(const Decimal& monto) { return monto_con_miles(monto.redondear(2).normalizado()); }

std::string monto_con_miles(const Decimal& monto) {
  std::string texto = monto.a_texto();
  // Below a thousand no integer part has more than three digits: nothing to
  // group. Screens format amounts on every frame, so this skips the walk.
  static const Decimal MIL(1000), MENOS_MIL(-1000);
  if (monto > MENOS_MIL && monto < MIL) return texto;

  const std::size_t inicio = (!texto.empty() && texto[0] == '-') ? 1 : 0;
  const std::size_t punto = std::min(texto.find('.'), texto.size());
  const std::size_t enteros = punto - inicio;
  std::string r;
  r.reserve(texto.size() + enteros / 3);
  r.append(texto, 0, inicio);
  for (std::size_t i = 0; i < enteros; ++i) {
    if (i > 0 && (enteros - i) % 3 == 0) r.push_back(',');
    r.push_back(texto[inicio + i]);
  }
  r.append(texto, punto, std::string::npos);
  return r;
}

std::string monto_o_guiones(const Decimal& monto, std::uint32_t decimales) {
  if (monto.es_cero()) return "--";
  const Decimal redondeado = monto.redondear(decimales);
  std::string r = monto_con_miles(redondeado);
  // Padding the text rather than the mantissa: the fraction is never grouped,
  // and a value with no room left in its mantissa is still written.
  if (redondeado.escala() < decimales) {
    if (redondeado.escala() == 0) r.push_back('.');
    r.append(decimales - redondeado.escala(), '0');
  }
  return r;
}

std::string ultimos_ocho(std::string_view texto) {
  if (texto.size() <= 8) return std::string(texto);
  std::size_t inicio = texto.size();
  for (int caracteres = 0; caracteres < 8 && inicio > 0;) {
    --inicio;
    // A byte 10xxxxxx continues a UTF-8 sequence; any other starts a character.
    if ((static_cast<unsigned char>(texto[inicio]) & 0xC0) != 0x80) ++caracteres;
  }
  return std::string(texto.substr(inicio));
}

}  // namespace librerias::formateos
