#include "modelo/volatil.hpp"

#include <algorithm>

namespace modelo::volatil {

const SesionUsuario* sesion_de(std::span<const SesionUsuario> sesiones, std::int32_t usu) {
  for (const auto& s : sesiones)
    if (s.usu == usu) return &s;
  return nullptr;
}

SesionUsuario* sesion_de(std::span<SesionUsuario> sesiones, std::int32_t usu) {
  for (auto& s : sesiones)
    if (s.usu == usu) return &s;
  return nullptr;
}

const SesionUsuario* poseedor_de_mesa(std::span<const SesionUsuario> sesiones,
                                      std::int32_t mesa) {
  for (const auto& s : sesiones)
    if (std::ranges::find(s.mesas, mesa) != s.mesas.end()) return &s;
  return nullptr;
}

const SesionUsuario* abrir_sesion(std::vector<SesionUsuario>& sesiones, std::int32_t usu,
                                  std::int32_t trm) {
  if (const auto* existente = sesion_de(std::span<const SesionUsuario>(sesiones), usu))
    return existente;
  sesiones.push_back(SesionUsuario{usu, trm, {}});
  return &sesiones.back();
}

bool cerrar_sesion(std::vector<SesionUsuario>& sesiones, std::int32_t usu) {
  return std::erase_if(sesiones, [usu](const SesionUsuario& s) { return s.usu == usu; }) > 0;
}

ResultadoTomar tomar_mesas(std::vector<SesionUsuario>& sesiones, std::int32_t usu,
                           std::span<const std::int32_t> mesas) {
  SesionUsuario* propia = sesion_de(std::span<SesionUsuario>(sesiones), usu);
  if (propia == nullptr) return {};
  for (std::int32_t mesa : mesas) {
    const SesionUsuario* otro = poseedor_de_mesa(sesiones, mesa);
    if (otro != nullptr && otro != propia) return {false, otro};
  }
  for (std::int32_t mesa : mesas)
    if (std::ranges::find(propia->mesas, mesa) == propia->mesas.end()) propia->mesas.push_back(mesa);
  return {true, nullptr};
}

void liberar_mesas(std::vector<SesionUsuario>& sesiones, std::span<const std::int32_t> mesas) {
  for (auto& s : sesiones)
    std::erase_if(s.mesas, [&](std::int32_t m) { return std::ranges::find(mesas, m) != mesas.end(); });
}

}  // namespace modelo::volatil

// The JSON reader and writer of the records of volatil.hpp.
QUOVI_JSON_INSTANCIA(modelo::volatil::SesionUsuario)
QUOVI_JSON_INSTANCIA(modelo::volatil::Volatil)
