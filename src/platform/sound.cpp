// The sound hooks: on this host the audio path ends here.
#include <cstdio>

#include "platform/platform.h"

// Starts at 1, so sound counts as on until disable_sound or toggle_sound clears it.
int sound_on = 1;
int sound_frequency = 14838;

void SoundStart() {}
void SoundStop() {}
void SoundWriteSample(int, uint16_t) {}

// Only logs the rate and keeps it for later reads of sound_frequency; nothing else is reconfigured
// here.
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

void toggle_sound() {
  if (sound_on != 0) {
    SoundStop();
    sound_on = 0;
  } else {
    SoundStart();
    sound_on = 1;
  }
}

// Returns 1 when sound_on is 0 and 0 for any other value, the inverse of the flag.
int sound_is_muted() { return sound_on == 0 ? 1 : 0; }
