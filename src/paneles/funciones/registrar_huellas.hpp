#pragma once
// The fingerprint registration panel: the operator types a user's or an
// employee's id, the cloud answers with the person's name and registered
// fingers, a finger is chosen on the two hands' pictures, placed and lifted
// on the reader until the service delivers its template, which is sent to
// the cloud; a registered finger can be deleted. Nothing is kept on disk.
//
// Dialogs: "registro huellas pedir id" until a reply arrives, then
// "registro huellas", with "registrando huella" on top while a finger is
// chosen. The lookup and the save run in the application's worker slot
// ("Buscando", "Guardando"); their replies land in `info`.
#include <cstdint>
#include <optional>
#include <string>

#include <imgui.h>

#include "modelo/huellas.hpp"
#include "sistema/compartido.hpp"
#include "sistema/contexto.hpp"

namespace paneles::funciones::registrar_huellas {

/// The fixed id of the confirmation that deletes a finger.
inline constexpr std::string_view ID_CONFIRMAR_BORRAR = "b3c4a229-1f64-4f2f-a8fe-dcd242a20080";

struct RegistroHuellas {
  std::string id;                 // typed on the keypad; sent as typed
  std::uint32_t dedo = 0;         // the chosen finger, 1 to 10
  std::uint8_t estado_dedo = 2;   // 0: no template, 1: has one, 2: no finger chosen
  /// The cloud's last reply; written by the jobs.
  ::sistema::Parte<std::optional<modelo::huellas::InfoRegistro>> info =
      ::sistema::nueva_parte<std::optional<modelo::huellas::InfoRegistro>>();
  bool cerrar = false;            // "Regresar": the functions panel drops the state
  std::uint8_t tipo = 0;          // 0 users, 1 employees
  bool enlace_iniciado = false;   // the fingerprint link was asked to start
};

/// A fresh registration of users (0) or employees (1).
RegistroHuellas nuevo(std::uint8_t tipo);

/// A finger's marker offset from its hand picture's top-left corner; fingers
/// 1 to 5 are on the right hand, 6 to 10 on the left.
ImVec2 posicion_dedo(std::uint32_t dedo);

/// The capture's progress, (4 − muestras) / 4 held between 0 and 1.
float progreso(std::int32_t muestras);

/// The lookup body {"modo":…,"id":…} and the save body, which adds "dedo"
/// and "plantilla" (an empty template deletes the finger's).
std::string cuerpo_buscar(std::uint8_t tipo, std::string_view id);
std::string cuerpo_guardar(std::uint8_t tipo, std::string_view id, std::uint32_t dedo, std::string_view plantilla);

/// Draws the panel (first frame: starts the fingerprint link).
void mostrar(RegistroHuellas& r, const ::sistema::Contexto& ctx);

/// Starts the lookup job; nothing when the worker slot is busy.
void buscar(RegistroHuellas& r, const ::sistema::Contexto& ctx);
/// Closes the capture and starts the save job; nothing when the slot is
/// busy (the template is then dropped).
void guardar(RegistroHuellas& r, const ::sistema::Contexto& ctx, std::uint32_t dedo, std::string plantilla);

/// The job bodies: the request, its reply into `info`, an error in red
/// without lifetime.
void trabajo_buscar(const ::sistema::Contexto& ctx, ::sistema::Parte<std::optional<modelo::huellas::InfoRegistro>> info,
                    std::string cuerpo);
void trabajo_guardar(const ::sistema::Contexto& ctx, ::sistema::Parte<std::optional<modelo::huellas::InfoRegistro>> info,
                     std::string cuerpo);

/// One finger's marker button at the cursor; a press puts the service into
/// register mode and chooses the finger.
void marcador_dedo(RegistroHuellas& r, const ::sistema::Contexto& ctx, const modelo::huellas::InfoRegistro& info,
                   std::uint32_t dedo);

}  // namespace paneles::funciones::registrar_huellas
