/*
 * Plays a clip from memory through SDL_mixer, blocking the caller: one call opens the output,
 * decodes, plays, waits and closes everything again. A process-wide mutex is held throughout, so
 * no two calls share the mixer. Gains up to 1 use the channel's volume; higher ones go through an
 * effect on the samples.
 */
#include "plataforma/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>

#include <fmt/format.h>

namespace incrustado {
extern const unsigned char sonido_alerta_precuentas[];
extern const std::size_t sonido_alerta_precuentas_tam;
extern const unsigned char sonido_alerta_kds[];
extern const std::size_t sonido_alerta_kds_tam;
}  // namespace incrustado

namespace plataforma::audio {

namespace {

std::mutex& mutex_audio() {
  static std::mutex m;
  return m;
}

/// Scales signed 16-bit samples by the gain in `datos`, clipping.
void efecto_ganancia(int, void* flujo, int largo, void* datos) {
  const float g = *static_cast<float*>(datos);
  auto* m = static_cast<std::int16_t*>(flujo);
  // largo is in bytes and covers both channels, so n counts single samples.
  const int n = largo / static_cast<int>(sizeof(std::int16_t));
  for (int i = 0; i < n; ++i) {
    // At a gain of 1.5 a sample of 30000 becomes 45000 and is cut to 32767; without the clamp it
    // would not fit 16 bits.
    const float v = static_cast<float>(m[i]) * g;
    m[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
  }
}

std::string error_sdl(const char* paso) { return fmt::format("Audio: {}: {}", paso, SDL_GetError()); }

}  // namespace

std::span<const unsigned char> clip_alerta_precuentas() {
  return {incrustado::sonido_alerta_precuentas, incrustado::sonido_alerta_precuentas_tam};
}

std::span<const unsigned char> clip_alerta_kds() {
  return {incrustado::sonido_alerta_kds, incrustado::sonido_alerta_kds_tam};
}

Resultado<void> reproducir_mp3(std::span<const unsigned char> clip, float ganancia, std::chrono::milliseconds cola) {
  std::lock_guard<std::mutex> g(mutex_audio());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return falla(error_sdl("sin salida"));
  // Undoes just the steps reached, on every return and before the mutex is released. Error texts
  // are built before it runs, so SDL's message is still the failed step's.
  struct Cierre {
    bool mixer = false;
    bool abierto = false;
    Mix_Chunk* pedazo = nullptr;
    ~Cierre() {
      if (pedazo) Mix_FreeChunk(pedazo);
      if (abierto) Mix_CloseAudio();
      if (mixer) Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  } cierre;
  Mix_Init(MIX_INIT_MP3);
  cierre.mixer = true;
  // The format must stay signed 16-bit, since efecto_ganancia reads the stream as such.
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, AUDIO_S16SYS, 2, 2048) != 0) return falla(error_sdl("sin salida"));
  cierre.abierto = true;
  SDL_RWops* rw = SDL_RWFromConstMem(clip.data(), static_cast<int>(clip.size()));
  if (!rw) return falla(error_sdl("clip"));
  // The 1 makes the mixer free rw, even when loading fails.
  cierre.pedazo = Mix_LoadWAV_RW(rw, 1);
  if (!cierre.pedazo) return falla(error_sdl("clip no válido"));
  const int canal = Mix_PlayChannel(-1, cierre.pedazo, 0);
  if (canal < 0) return falla(error_sdl("reproducción"));
  float g_efecto = std::max(ganancia, 0.0f);
  if (g_efecto > 1.0f) {
    Mix_Volume(canal, MIX_MAX_VOLUME);
    // The mixer keeps the address of this local, so the effect must be removed before returning.
    Mix_RegisterEffect(canal, efecto_ganancia, nullptr, &g_efecto);
  } else {
    // A gain of 0.5 gives 64 of 128.
    Mix_Volume(canal, static_cast<int>(g_efecto * MIX_MAX_VOLUME));
  }
  while (Mix_Playing(canal)) SDL_Delay(10);
  // A negative tail would turn into a huge unsigned wait.
  SDL_Delay(static_cast<Uint32>(std::max<std::int64_t>(cola.count(), 0)));
  Mix_UnregisterAllEffects(canal);
  return {};
}

Resultado<void> sonar_alerta_precuentas() { return reproducir_mp3(clip_alerta_precuentas(), 1.5f); }

Resultado<void> sonar_alerta_kds() {
  return reproducir_mp3(clip_alerta_kds(), 1.0f, std::chrono::milliseconds(201));
}

}  // namespace plataforma::audio
