// Fuzz target: the RIFF/WAVE reader and the receive path that plays what it
// returns. Input: one byte of SCLK, then the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "jerry/cd_audio.h"
#include "jerry/jerry.h"
#include "jerry/wav.h"
#include "platform/platform.h"

// What the receive path uses of Jerry and the host.
jerry_struct jerry;
void jerry_set_dsp_slice() {}
void SoundWriteSample(int, uint16_t) {}
void SoundSetFreq(int) {}
void enable_sound() {}
void disable_sound() {}
void SoundReadSamples(int16_t*, int16_t*) {}

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  jerry.sclk = data[0];
  std::FILE* file = ::fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (file == nullptr) return 0;

  wav_format_record format{};
  int32_t frames = -1;
  auto samples = load_wav_stream(file, &format, &frames, false);
  std::fclose(file);
  if (!samples) {
    check(frames == -1);
    return 0;
  }
  check(frames > 0);
  check(format.block_align != 0);
  check(samples->size() >= static_cast<uint64_t>(frames) * format.block_align);

  // Play it: every read stays inside the data.
  cd_audio_buffer = std::move(samples);
  wav_format = format;
  cd_audio_frames = frames;
  i2s_sample_index = 0;
  i2s_rate_remainder = 0;
  i2s_phase = 0;
  const int64_t end = static_cast<int64_t>(frames) * format.channels;
  for (int i = 0; i < 64; ++i) {
    i2s_receive(2);
    i2s_receive(1);
    check(i2s_sample_index >= 0 && i2s_sample_index < end);
    check(i2s_rate_remainder >= 0);
  }
  cd_audio_buffer.reset();
  return 0;
}
