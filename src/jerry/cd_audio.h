// Jerry's audio serial interface and the CD-audio source behind its
// receive registers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jerry/wav.h"

// The interface's sample rate for an SCLK value, in Hz.
inline constexpr uint32_t i2s_rate(uint32_t sclk) { return 415484 / ((sclk & 0xFF) + 1); }

// Receive path state.
extern std::optional<wav_samples> cd_audio_buffer;  // none until cd_audio_open
extern int32_t cd_audio_frames;
extern wav_format_record wav_format;
extern int32_t i2s_sample_index;    // counted in samples
extern int32_t i2s_rate_remainder;
extern int32_t i2s_phase;           // channel of the last receive: 1 left, 2 right
extern uint32_t i2s_host_source;    // receives come from the host's samples
extern int16_t i2s_host_left;
extern int16_t i2s_host_right;
extern std::string cd_audio_file_name;
extern int32_t cd_track_count;
extern int32_t cd_current_track;

void cd_audio_open();
void cd_audio_reopen();
uint32_t i2s_receive(int32_t channel);

// Register writes: a DAC sample (channel 0 left, 1 right) and SCLK's low half.
void i2s_transmit(int32_t channel, uint32_t value);
void jerry_write_sclk(uint32_t value);
