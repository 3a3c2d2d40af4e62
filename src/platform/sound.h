// Host sound hooks: where Jerry's audio serial interface hands its output
// and, when the host supplies input, takes its samples from.
#pragma once

#include <cstdint>

extern int sound_on;         // 1 at start
extern int sound_frequency;  // last rate given to SoundSetFreq, in Hz

void SoundStart();
void SoundStop();
void SoundWriteSample(int channel, int16_t sample);
void SoundSetFreq(int rate);
void enable_sound();
void disable_sound();
void toggle_sound();
int sound_is_muted();

// The scheduler's side: 0 when the host wants no samples.
int SoundPoll();
void SoundReadSamples(int16_t* left, int16_t* right);
