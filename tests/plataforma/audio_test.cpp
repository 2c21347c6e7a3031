// The alert player on SDL's dummy audio driver.
#include "plataforma/audio.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace audio_test {

// Plays the embedded clips and a bogus one, with the driver chosen through an environment variable
// so that no sound device is needed. The variable belongs to the whole process and one test
// changes it, hence it is set before each test and removed after.
class Audio : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { ::unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(Audio, LosClipsIncrustadosSonMp3YSuenan) {
  for (auto clip : {plataforma::audio::clip_alerta_precuentas(), plataforma::audio::clip_alerta_kds()}) {
    ASSERT_GT(clip.size(), 1000u);
    // An ID3 tag or an MPEG audio frame header.
    const bool id3 = clip[0] == 'I' && clip[1] == 'D' && clip[2] == '3';
    // A frame header begins with eleven set bits: for 0xFF 0xFB, 0xFB & 0xE0 gives 0xE0.
    const bool trama = clip[0] == 0xFF && (clip[1] & 0xE0) == 0xE0;
    EXPECT_TRUE(id3 || trama);
  }
  auto r = plataforma::audio::sonar_alerta_precuentas();
  EXPECT_TRUE(r) << r.error();
  r = plataforma::audio::reproducir_mp3(plataforma::audio::clip_alerta_kds(), 0.5f);
  EXPECT_TRUE(r) << r.error();
}

TEST_F(Audio, ClipInvalidoYSinSalida) {
  const std::vector<unsigned char> basura(64, 0x5A);
  auto r = plataforma::audio::reproducir_mp3(basura);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Audio: clip no válido")) << r.error();
  ::setenv("SDL_AUDIODRIVER", "no_existe", 1);
  // The clip is valid here, so only the output can fail.
  r = plataforma::audio::sonar_alerta_precuentas();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Audio: sin salida")) << r.error();
}

}  // namespace
