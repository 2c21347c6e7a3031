/*
 * Answers questions about the installation record and compares program versions. Version texts are
 * split into three numbers, each part read by one helper that turns bad input into 0, so reading a
 * version cannot fail. The update check builds on that reading, and the remaining functions format
 * texts for the screen and the log.
 */
#include "modelo/pandora.hpp"

#include <charconv>

#include <fmt/format.h>

namespace modelo::pandora {

Resultado<Pandora> configurada(const Pandora& pandora) {
  if (!pandora.configurado) return falla(std::string(SIN_CONFIGURACION));
  return pandora;
}

bool es_servidor_local(const Pandora& pandora, std::int32_t servidor_local) {
  return pandora.tipo_disp == TipoDisp::Trm && pandora.id_disp == servidor_local;
}

bool ofrece_facturar(Pais pais) { return pais == Pais::MEX || pais == Pais::GTM; }

namespace {

// One part of a version: an optional "+" and digits that fit 32 bits, else 0.
std::uint32_t parte(std::string_view t) {
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || t.front() < '0' || t.front() > '9') return 0;
  std::uint32_t n = 0;
  const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // The whole part must be digits: "1.2-beta.7" reads as 1.0.7, and a part above 4294967295 also
  // counts as 0.
  if (ec != std::errc{} || fin != t.data() + t.size()) return 0;
  return n;
}

}  // namespace

Version leer_version(std::string_view texto) {
  std::uint32_t partes[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t punto = texto.find('.');
    partes[i] = parte(texto.substr(0, punto));
    // With no further point, substr has already taken the rest of the text, and the remaining
    // parts keep their 0: "2.5" is 2.5.0.
    if (punto == std::string_view::npos) break;
    texto.remove_prefix(punto + 1);
  }
  return Version{partes[0], partes[1], partes[2]};
}

bool requiere_actualizacion(std::string_view version_aplicacion, std::string_view en_uso) {
  if (version_aplicacion == en_uso) return false;
  // Compared as numbers, so 1.10.0 is above 1.9.3, which a text comparison would reverse. An empty
  // reported version reads as 0.0.0 and asks for nothing.
  return leer_version(en_uso) < leer_version(version_aplicacion);
}

std::string linea_identidad(const Identidad& i, std::string_view en_uso) {
  return fmt::format("v{}     ⛃ {}  🏢 {} ({})  🖵  {}", en_uso, i.nom_comer_cntrb, i.nom_ex_suc,
                     i.id_suc, i.nom_trm);
}

std::string descripcion(const Pandora& p) {
  return fmt::format("instalacion {} configurado={} primera_vez={} host={} panel={} pais={} disp={} {} "
                     "version_aplicacion={}",
                     p.version, p.configurado, p.primera_vez, p.host, p.id_panel,
                     nombre_variante(p.pais), nombre_variante(p.tipo_disp), p.id_disp,
                     p.version_aplicacion);
}

}  // namespace modelo::pandora

// The JSON reader and writer of the records of pandora.hpp.
QUOVI_JSON_INSTANCIA(modelo::pandora::Pandora)
QUOVI_JSON_INSTANCIA(modelo::pandora::Identidad)
