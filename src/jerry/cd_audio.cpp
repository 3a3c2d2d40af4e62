/*
 * Serves Jerry's audio receive registers from one of two sources: the host's sample pairs, or a
 * loaded WAV buffer. The WAV position steps by the ratio of the file's rate to the interface rate,
 * once per left-then-right pair. Transmits go to the host. An SCLK write also resets the sample
 * period, the DSP slice and the host's rate. Sound is enabled only for one serial mode value.
 */
#include "jerry/cd_audio.h"

#include <cstdlib>

#include "jerry/jerry.h"
#include "platform/platform.h"

std::optional<wav_samples> cd_audio_buffer;
int32_t cd_audio_frames;
wav_format_record wav_format;
int32_t i2s_sample_index;
int32_t i2s_rate_remainder;
int32_t i2s_phase;
uint32_t i2s_host_source;
int16_t i2s_host_left;
int16_t i2s_host_right;
std::string cd_audio_file_name;
int32_t cd_track_count;
int32_t cd_current_track;

namespace {

// Only reached with a track list, which nothing in this system builds.
constexpr const char* cd_track_file_name = "/usr/local/share/vlx/cdtrack.wav";
constexpr int32_t standby_frames = 4;

// Moves the source on by one output sample period, carrying the remainder.
void advance_source() {
  // The step works like a fractional accumulator. For example, with a 44100 Hz file and SCLK 8 the
  // rate is 415484 / 9 = 46164. The first call moves 0 frames and keeps 44100. The next has n =
  // 88200, moves 1 frame and keeps 42036. The arithmetic is 64-bit so the sum cannot overflow.
  const int64_t rate = i2s_rate(jerry.sclk);
  const int64_t n = static_cast<int64_t>(wav_format.sample_rate) + i2s_rate_remainder;
  const int64_t index = i2s_sample_index + (n / rate) * wav_format.channels;
  i2s_rate_remainder = static_cast<int32_t>(n % rate);
  const int64_t end = static_cast<int64_t>(cd_audio_frames) * wav_format.channels;
  // Reaching the end wraps to the start, so the audio loops.
  i2s_sample_index = index >= end ? 0 : static_cast<int32_t>(index);
}

}  // namespace

void cd_audio_open() {
  // A buffer that is already loaded is kept; cd_audio_reopen drops it first to force a new load.
  if (cd_audio_buffer) return;
  // The track file is used only while the current track is below the track count, and failing to
  // load it ends the process.
  if (cd_current_track < cd_track_count) {
    cd_audio_buffer = load_wav(cd_track_file_name, &wav_format, &cd_audio_frames, false);
    if (!cd_audio_buffer) std::exit(-1);
    i2s_sample_index = 0;
    return;
  }
  cd_audio_buffer = load_wav(cd_audio_file_name.c_str(), &wav_format, &cd_audio_frames, false);
  i2s_sample_index = 0;
  if (cd_audio_buffer) return;
  // Silent stand-by: two zero samples.
  cd_audio_buffer = wav_samples(4, 0);
  cd_audio_frames = standby_frames;
}

void cd_audio_reopen() {
  cd_audio_buffer.reset();
  cd_audio_open();
}

uint32_t i2s_receive(int32_t channel) {
  // Each host read returns the values stored by the last fetch. A left read that follows a right
  // read fetches the next pair after saving the old left value, so each pair is read one
  // left-right round after it was fetched.
  if (i2s_host_source) {
    if (channel == 1) {
      const int16_t v = i2s_host_left;
      if (i2s_phase == 2) SoundReadSamples(&i2s_host_left, &i2s_host_right);
      i2s_phase = 1;
      // Samples are sign-extended to 32 bits.
      return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    i2s_phase = 2;
    return static_cast<uint32_t>(static_cast<int32_t>(i2s_host_right));
  }
  if (!cd_audio_buffer) return 0;
  // The samples are interleaved: left is at the index, right just after it.
  const int64_t position = static_cast<int64_t>(i2s_sample_index) + (channel == 1 ? 0 : 1);
  const uint32_t sample = wav_sample_at(*cd_audio_buffer, wav_format, position);
  if (channel != 1) {
    i2s_phase = channel;
    return sample;
  }
  // The source advances only on a left read after a right read, so repeated left reads return the
  // same sample.
  if (i2s_phase == 2) advance_source();
  i2s_phase = 1;
  return sample;
}

void i2s_transmit(int32_t channel, uint32_t value) {
  // While host samples feed the receive side, every transmit sends zero.
  SoundWriteSample(channel, static_cast<uint16_t>(i2s_host_source ? 0 : value));
}

void jerry_write_sclk(uint32_t value) {
  // The period is 64 times the low byte plus one. For example, a value of 8 gives 576, and
  // i2s_rate gives 46164 Hz for the host.
  jerry.sample_period = (value & 0xFF) * 64 + 64;
  jerry.sclk = value;
  jerry_set_dsp_slice();
  SoundSetFreq(static_cast<int>(i2s_rate(jerry.sclk)));
}

void jerry_update_sound() {
  // Only a serial mode of exactly 0x15 turns sound on; any other value turns it off.
  if (jerry.smode == 0x15) {
    enable_sound();
  } else {
    disable_sound();
  }
}
