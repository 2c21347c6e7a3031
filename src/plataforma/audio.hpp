#pragma once
// The alert player: plays one MP3 clip held in memory on the system's
// default audio output (SDL2_mixer), waits until it has played and a short
// tail more (half a second unless the caller says), then closes the output. One clip plays at a time in the
// process; a second caller waits for the first.
//
// Gains above 1.0 are applied by a mixer effect on the decoded samples, with
// clipping at full scale (the mixer's own volume stops at 1.0).
#include <chrono>
#include <cstddef>
#include <span>

#include "librerias/resultado.hpp"

namespace plataforma::audio {

/// The built-in clips.
std::span<const unsigned char> clip_alerta_precuentas();
std::span<const unsigned char> clip_alerta_kds();

/// Plays the clip to its end at `ganancia` (a factor on the samples), then
/// waits `cola`; an error text when there is no output or the clip cannot
/// be decoded.
Resultado<void> reproducir_mp3(std::span<const unsigned char> clip, float ganancia = 1.0f,
                               std::chrono::milliseconds cola = std::chrono::milliseconds(500));

/// The alert of pending pre-accounts: its clip at a gain of 1.5.
Resultado<void> sonar_alerta_precuentas();

/// The kitchen display's alert: its clip at full scale, 201 ms of tail.
Resultado<void> sonar_alerta_kds();

}  // namespace plataforma::audio
