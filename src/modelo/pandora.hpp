#pragma once
// The installation record (`Pandora`: which installation of the program
// this is, whether it is linked to the cloud, what kind of device it is) and
// the branch identity (`Identidad`: the taxpayer, the branch and this
// terminal as the cloud knows them). Both are fully defaulted: any key may
// be missing.
//
// `hll` and `tkn` identify the installation to the cloud; like the other
// credentials they are never written to a log (`descripcion` leaves them
// out) and reach the disk only in the enciphered "pandora" file.
#include <cstdint>
#include <string>
#include <string_view>

#include "librerias/resultado.hpp"
#include "modelo/enums.hpp"
#include "modelo/registro.hpp"
#include "modelo/version.hpp"

namespace modelo::pandora {

/// The version of the running program.
inline constexpr std::string_view VERSION_PROGRAMA = modelo::VERSION;

struct Pandora {
  std::uint32_t version = 0;        // the record's version; the device link sets 10
  bool configurado = false;         // linked to the cloud and allowed to work
  bool primera_vez = false;         // the next start-up load is the first after linking
  std::string host;                 // base address of the cloud web service
  std::int32_t id_panel = 0;        // the business account on the cloud
  Pais pais = Pais::MEX;
  TipoDisp tipo_disp = TipoDisp::Ninguno;
  std::int32_t id_disp = 0;         // this device's number within the branch
  std::string hll;                  // the installation's code issued by the cloud
  std::string tkn;                  // the installation's access token
  std::string ip_servidor_local;    // carried as received
  std::string version_aplicacion;   // the version the cloud last reported
  friend bool operator==(const Pandora&, const Pandora&) = default;
};

inline auto descriptor_json(const Pandora*) {
  using modelo::con_defecto;
  return modelo::registro_por_defecto<Pandora>(
      "Pandora", con_defecto("version", &Pandora::version),
      con_defecto("configurado", &Pandora::configurado),
      con_defecto("primera_vez", &Pandora::primera_vez), con_defecto("host", &Pandora::host),
      con_defecto("id_panel", &Pandora::id_panel), con_defecto("pais", &Pandora::pais),
      con_defecto("tipo_disp", &Pandora::tipo_disp), con_defecto("id_disp", &Pandora::id_disp),
      con_defecto("hll", &Pandora::hll), con_defecto("tkn", &Pandora::tkn),
      con_defecto("ip_servidor_local", &Pandora::ip_servidor_local),
      con_defecto("version_aplicacion", &Pandora::version_aplicacion));
}

struct Identidad {
  std::string nom_panel;        // the business account's name on the cloud
  std::string moneda;           // the branch's own currency
  std::string nom_comer_cntrb;  // the taxpayer's trade name
  std::string rfc_cntrb;        // the taxpayer's fiscal identifier
  std::string razon_cntrb;      // the taxpayer's legal name
  std::int32_t id_suc = 0;      // the branch id; carried as text
  std::string nom_suc;          // carried and written back
  std::string nom_ex_suc;       // the branch's name as shown to people
  std::string nom_trm;          // this terminal's name
  friend bool operator==(const Identidad&, const Identidad&) = default;
};

inline auto descriptor_json(const Identidad*) {
  using modelo::con_defecto;
  return modelo::registro_por_defecto<Identidad>(
      "Identidad", con_defecto("nom_panel", &Identidad::nom_panel),
      con_defecto("moneda", &Identidad::moneda),
      con_defecto("nom_comer_cntrb", &Identidad::nom_comer_cntrb),
      con_defecto("rfc_cntrb", &Identidad::rfc_cntrb),
      con_defecto("razon_cntrb", &Identidad::razon_cntrb),
      con_defecto("id_suc", &Identidad::id_suc, modelo::entero_texto),
      con_defecto("nom_suc", &Identidad::nom_suc), con_defecto("nom_ex_suc", &Identidad::nom_ex_suc),
      con_defecto("nom_trm", &Identidad::nom_trm));
}

/// The error of every cloud request while the installation is not linked.
inline constexpr std::string_view SIN_CONFIGURACION = "Sin configuración";

/// The record when it is configured, else "Sin configuración".
Resultado<Pandora> configurada(const Pandora& pandora);

/// Whether this installation is the branch's local server: a sales terminal
/// whose device number is the configured local-server terminal.
bool es_servidor_local(const Pandora& pandora, std::int32_t servidor_local);

/// Whether the invoice option is offered in the branch's country (MEX, GTM).
bool ofrece_facturar(Pais pais);

/// A program version read as three dot-separated numbers; a part that is
/// missing, empty or not a number counts as 0, further parts are ignored.
struct Version {
  std::uint32_t mayor = 0;
  std::uint32_t menor = 0;
  std::uint32_t parche = 0;
  friend auto operator<=>(const Version&, const Version&) = default;
};
Version leer_version(std::string_view texto);

/// Whether the cloud's reported version asks for the update screen: it
/// differs from the running version and reads as the greater of the two.
bool requiere_actualizacion(std::string_view version_aplicacion,
                            std::string_view en_uso = VERSION_PROGRAMA);

/// The identity line of the update-required screen: "v" and the version, the trade
/// name, the branch with its id and this terminal's name.
std::string linea_identidad(const Identidad& identidad, std::string_view en_uso = VERSION_PROGRAMA);

/// The installation's fields for a log line, without its credentials.
std::string descripcion(const Pandora& pandora);

}  // namespace modelo::pandora

// Their JSON reader and writer are compiled once, in pandora.cpp.
QUOVI_JSON_EXTERNO(modelo::pandora::Pandora)
QUOVI_JSON_EXTERNO(modelo::pandora::Identidad)
