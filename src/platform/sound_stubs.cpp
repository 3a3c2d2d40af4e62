// Placeholder definitions of the sound hooks until the platform layer lands.
#include <cstdio>

#include "platform/sound.h"

int sound_on = 1;
int sound_frequency = 14838;

void SoundStart() {}
void SoundStop() {}
void SoundWriteSample(int, int16_t) {}
// Logs each requested rate to stderr and keeps it in sound_frequency, so later reads see the last
// rate given.
void SoundSetFreq(int rate) {
  std::fprintf(stderr, "SoundSetFreq(%d)\n", rate);
  sound_frequency = rate;
}
void enable_sound() {
  SoundStart();
  sound_on = 1;
}
void disable_sound() {
  SoundStop();
  sound_on = 0;
}
// Goes through disable_sound and enable_sound, so each hook call and the flag always change
// together.
void toggle_sound() {
  if (sound_on) {
    disable_sound();
  } else {
    enable_sound();
  }
}
int sound_is_muted() { return sound_on == 0 ? 1 : 0; }
int SoundPoll() { return 0; }
void SoundReadSamples(int16_t*, int16_t*) {}
