#pragma once
// The alert player: plays one MP3 clip held in memory on the system's
// default audio output (SDL2_mixer), waits until it has played and half a
// second more, then closes the output. One clip plays at a time in the
// process; a second caller waits for the first.
//
// Gains above 1.0 are applied by a mixer effect on the decoded samples, with
// clipping at full scale (the mixer's own volume stops at 1.0).
#include <cstddef>
#include <span>

#include "librerias/resultado.hpp"

namespace plataforma::audio {

/// The built-in clips.
std::span<const unsigned char> clip_alerta_precuentas();
std::span<const unsigned char> clip_alerta_kds();

/// Plays the clip to its end at `ganancia` (a factor on the samples); an
/// error text when there is no output or the clip cannot be decoded.
Resultado<void> reproducir_mp3(std::span<const unsigned char> clip, float ganancia = 1.0f);

/// The alert of pending pre-accounts: its clip at a gain of 1.5.
Resultado<void> sonar_alerta_precuentas();

}  // namespace plataforma::audio
