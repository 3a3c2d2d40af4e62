/*
 * Exercises the audio side through register accesses. Writes to the clock and mode addresses set
 * jerry.sclk, the sample period, the slice, sound_frequency and sound_on. Reads of the two receive
 * addresses return samples from a WAV file opened by cd_audio_open, stepped at the file's rate
 * against the output rate, or silence when no usable file is loaded. load_wav is also tested on
 * its own, including a table of malformed files that must all fail without touching its outputs.
 * Every test starts from jerry_test::reset_all.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "jerry/cd_audio.h"
#include "jerry/jerry.h"
#include "jerry/wav.h"
#include "jerry_test_support.h"
#include "platform/platform.h"
#include "risc/risc.h"
#include "wav_builder.h"

namespace {

using jerry_test::WavBuilder;

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { jerry_test::reset_all(); }

  // Writes the clock value and keeps what the write printed to stderr, so a test can check the
  // frequency message as well as the state.
  static void write_sclk(uint32_t value) {
    testing::internal::CaptureStderr();
    JerryRegWrite(0xF1A152, value);
    last_stderr = testing::internal::GetCapturedStderr();
  }
  // Static, so the captured text is shared by every fixture instance and holds only the output of
  // the latest write_sclk.
  static inline std::string last_stderr;
};

TEST_F(AudioTest, SclkSetsPeriodSliceAndRate) {
  // Both values give the same results, so bit 8 makes no difference. The expected numbers fit
  // 415484 divided by the low byte plus one, truncated: 0x13 gives 415484 / 20 = 20774, and 0
  // below gives 415484 itself. The slice, 640, is half the period, 1280.
  for (uint32_t value : {0x13u, 0x113u}) {
    write_sclk(value);
    EXPECT_EQ(jerry.sclk, value);
    EXPECT_EQ(jerry.sample_period, 1280u);
    EXPECT_EQ(dsp_state.slice, 640u);
    EXPECT_EQ(sound_frequency, 20774);
    EXPECT_EQ(last_stderr, "SoundSetFreq(20774)\n");
  }
  write_sclk(0);
  EXPECT_EQ(sound_frequency, 415484);
}

TEST_F(AudioTest, SmodeComparesAllThirtyTwoBits) {
  // sound_on is cleared first so the low-half write below is seen turning it on.
  sound_on = 0;
  // This write changes nothing visible by itself. jerry.smode takes its new value, upper half
  // included, only when 0xF1A156 is written.
  JerryRegWrite(0xF1A154, 0);
  JerryRegWrite(0xF1A156, 0x15);
  EXPECT_EQ(jerry.smode, 0x15u);
  EXPECT_EQ(sound_on, 1);
  JerryRegWrite(0xF1A154, 1);
  EXPECT_EQ(sound_on, 1);  // only the low half decides when
  JerryRegWrite(0xF1A156, 0x15);
  EXPECT_EQ(jerry.smode, 0x10015u);
  // 0x15 turns sound on but 0x10015 turns it off, so the upper half takes part in the comparison.
  EXPECT_EQ(sound_on, 0);
}

TEST_F(AudioTest, SmodeLowHalfTakesAllValueBits) {
  JerryRegWrite(0xF1A154, 0x0002);
  // The low-half write ORs in its whole value, so bit 16 of 0x10015 joins the stored upper half
  // 0x0002 to give 0x30015.
  JerryRegWrite(0xF1A156, 0x10015);
  EXPECT_EQ(jerry.smode, 0x30015u);
}

TEST_F(AudioTest, ReceiveFallsBackToSilence) {
  // 0xF1A148 is read both first and last, and every read gives 0 while no file is named.
  for (uint32_t address : {0xF1A148u, 0xF1A14Au, 0xF1A14Cu, 0xF1A14Eu, 0xF1A148u}) {
    EXPECT_EQ(JerryRegRead(address), 0u);
  }
  // The fallback is a four-entry buffer counted as four frames, and the index has not moved after
  // five reads.
  ASSERT_TRUE(cd_audio_buffer.has_value());
  EXPECT_EQ(cd_audio_buffer->size(), 4u);
  EXPECT_EQ(cd_audio_frames, 4);
  EXPECT_EQ(i2s_sample_index, 0);
}

TEST_F(AudioTest, HostSourceSamplesAreSignExtended) {
  // With i2s_host_source set, i2s_receive uses these host values instead of a file. Argument 2
  // returns the right value 3, and argument 1 returns the left value -2 sign-extended to 32 bits.
  i2s_host_source = 1;
  i2s_host_left = -2;
  i2s_host_right = 3;
  EXPECT_EQ(i2s_receive(2), 3u);
  EXPECT_EQ(i2s_receive(1), 0xFFFFFFFEu);
  EXPECT_EQ(i2s_phase, 1);
}

class WavFileTest : public AudioTest {
 protected:
  // Writes the bytes into the test's folder, names that file as the audio source and opens it at
  // once.
  std::string install(const std::vector<uint8_t>& bytes) {
    const std::string path = folder.path("track.wav");
    jerry_test::write_file(path, bytes);
    cd_audio_file_name = path;
    cd_audio_open();
    return path;
  }
  jerry_test::TempFolder folder;
};

TEST_F(WavFileTest, LoadsPcm) {
  const auto bytes = WavBuilder().riff().pcm(2, 44100, 16).data16({1, 2, 3, 4, 5, 6}).bytes;
  const std::string path = folder.path("a.wav");
  jerry_test::write_file(path, bytes);
  wav_format_record format{};
  int32_t frames = 0;
  // With the last argument false the samples come back: 12 bytes for six 16-bit values, which are
  // 3 stereo frames.
  const auto data = load_wav(path.c_str(), &format, &frames, false);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->size(), 12u);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.sample_rate, 44100u);
  // With the last argument true the call still succeeds, but it returns an empty vector.
  const auto mark = load_wav(path.c_str(), &format, &frames, true);
  ASSERT_TRUE(mark.has_value());
  EXPECT_TRUE(mark->empty());
}

TEST_F(WavFileTest, LaterFormatReplacesEarlier) {
  // The second format chunk wins: 11025 Hz mono 8-bit, so the 3 data bytes are 3 frames. Under the
  // first format's 4-byte frames they would hold none.
  const auto bytes = WavBuilder().riff().pcm(2, 8000, 16).pcm(1, 11025, 8).chunk("data", {1, 2, 3}).bytes;
  const std::string path = folder.path("b.wav");
  jerry_test::write_file(path, bytes);
  wav_format_record format{};
  int32_t frames = 0;
  ASSERT_TRUE(load_wav(path.c_str(), &format, &frames, false).has_value());
  EXPECT_EQ(format.sample_rate, 11025u);
  EXPECT_EQ(frames, 3);
}

struct MalformedCase {
  const char* name;
  std::vector<uint8_t> bytes;
};
std::ostream& operator<<(std::ostream& out, const MalformedCase& c) { return out << c.name; }


// Builds a file with a fixed 44100 Hz rate and a two-sample data chunk, so each case differs only
// in the tag, channel count, block align and bit depth passed in.
std::vector<uint8_t> malformed_format(uint16_t tag, uint16_t channels, uint16_t align, uint16_t bits) {
  return WavBuilder().riff().fmt(tag, channels, 44100, align, bits).data16({1, 2}).bytes;
}

std::vector<MalformedCase> malformed_cases() {
  // Every case must make load_wav fail. For example, block_align_mismatch claims 2 bytes per frame
  // for 2 channels of 16 bits, which need 4. truncated_data declares 100 data bytes but holds only
  // 4.
  std::vector<MalformedCase> cases = {
      {"empty", {}},
      {"not_riff", WavBuilder().chunk("RIFX", {'W', 'A', 'V', 'E'}).pcm(1, 8000, 16).data16({1}).bytes},
      {"header_only", WavBuilder().riff().bytes},
      {"list_first", WavBuilder().riff().chunk("LIST", {0, 0, 0, 0}).pcm(1, 8000, 16).data16({1}).bytes},
      {"short_format", WavBuilder().riff().chunk("fmt ", std::vector<uint8_t>(14, 1)).data16({1}).bytes},
      {"float_format", malformed_format(3, 1, 4, 32)},
      {"negative_tag", malformed_format(0xFFFF, 1, 2, 16)},
      {"data_before_format", WavBuilder().riff().data16({1}).pcm(1, 8000, 16).bytes},
      {"zero_channels", malformed_format(1, 0, 2, 16)},
      {"zero_block_align", malformed_format(1, 1, 0, 16)},
      {"block_align_mismatch", malformed_format(1, 2, 2, 16)},
      {"block_align_huge", malformed_format(1, 1, 0xFFFF, 16)},
      {"bits_24", malformed_format(1, 1, 3, 24)},
      {"bits_0", malformed_format(1, 1, 0, 0)},
      {"empty_data", WavBuilder().riff().pcm(1, 8000, 16).chunk("data", {}).bytes},
      {"data_shorter_than_a_frame", WavBuilder().riff().pcm(2, 8000, 16).chunk("data", {1, 2, 3}).bytes},
      {"truncated_data", WavBuilder().riff().pcm(1, 8000, 16).chunk_sized("data", 100, {1, 2, 3, 4}).bytes},
      {"huge_data_size", WavBuilder().riff().pcm(1, 8000, 16).chunk_sized("data", 0xFFFFFFFF, {1, 2}).bytes},
      {"huge_format_size", WavBuilder().riff().chunk_sized("fmt ", 0xFFFFFFF0, std::vector<uint8_t>(16, 1)).bytes},
      {"truncated_chunk_header", [] {
         // The file ends three bytes into the next chunk header, too short for a chunk id and
         // size.
         auto b = WavBuilder().riff().pcm(1, 8000, 16).bytes;
         b.insert(b.end(), {'d', 'a', 't'});
         return b;
       }()},
  };
  return cases;
}

class MalformedWav : public WavFileTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedWav, IsSilence) {
  const std::string path = folder.path("bad.wav");
  jerry_test::write_file(path, GetParam().bytes);
  // The outputs are preset to values no case produces, so the checks below show that a failed load
  // leaves them as they were.
  wav_format_record format{7, 7, 7, 7, 7, 7};
  int32_t frames = 99;
  EXPECT_FALSE(load_wav(path.c_str(), &format, &frames, false).has_value());
  EXPECT_EQ(format.channels, 7);  // outputs untouched
  EXPECT_EQ(frames, 99);

  // The same file named as the audio source must also give silence through both receive addresses,
  // on every one of the 20 reads.
  cd_audio_file_name = path;
  write_sclk(0x13);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(JerryRegRead(0xF1A14C), 0u);
    EXPECT_EQ(JerryRegRead(0xF1A148), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedWav, ::testing::ValuesIn(malformed_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavFileTest, MissingFileIsSilence) {
  // Only the name is set and cd_audio_open is not called, yet the read still gives silence and the
  // four-entry fallback buffer.
  cd_audio_file_name = folder.path("none.wav");
  EXPECT_EQ(JerryRegRead(0xF1A148), 0u);
  EXPECT_EQ(cd_audio_buffer->size(), 4u);
}

// 16-bit stereo at 44,100 Hz played at 20,774 Hz: two frames per output
// sample, three whenever the carried remainder reaches the output rate.
TEST_F(WavFileTest, RateConversionSkipsFramesAndLoops) {
  constexpr uint16_t frame_count = 22;
  std::vector<uint16_t> samples;
  for (uint16_t f = 0; f < frame_count; ++f) {
    samples.push_back(static_cast<uint16_t>(0x1000 + f));  // left
    samples.push_back(static_cast<uint16_t>(0x2000 + f));  // right
  }
  write_sclk(0x13);
  install(WavBuilder().riff().pcm(2, 44100, 16).data16(samples).bytes);
  ASSERT_EQ(cd_audio_frames, frame_count);

  // 44100 = 2 × 20774 + 2552, so each output steps 2 frames and carries 2552. After 8 steps the
  // carry is 20416; the ninth takes it to 22968, past 20774, so frame 16 jumps to 19. Then 21 + 2
  // = 23, past the 22 frames, and playback restarts at frame 0, not frame 1.
  const std::vector<uint16_t> frames = {0, 2, 4, 6, 8, 10, 12, 14, 16, 19, 21, 0, 2};
  // Each pair reads right, then left. Both values come from the same frame, and the step happens
  // on the left read.
  for (uint16_t f : frames) {
    EXPECT_EQ(JerryRegRead(0xF1A14C), 0x2000u + f);
    EXPECT_EQ(JerryRegRead(0xF1A148), 0x1000u + f);
  }
}

TEST_F(WavFileTest, LeftThenRightGetsLeftOneFrameLate) {
  write_sclk(0x13);
  // The file rate equals the output rate, so every step is exactly one frame.
  install(WavBuilder().riff().pcm(2, 20774, 16).data16({0x10, 0x20, 0x11, 0x21, 0x12, 0x22}).bytes);
  EXPECT_EQ(JerryRegRead(0xF1A148), 0x10u);  // no right receive before: no advance
  EXPECT_EQ(JerryRegRead(0xF1A14C), 0x20u);
  EXPECT_EQ(JerryRegRead(0xF1A148), 0x10u);  // advances after reading
  EXPECT_EQ(JerryRegRead(0xF1A14C), 0x21u);
}

TEST_F(WavFileTest, EightBitSamplesAreShiftedUp) {
  write_sclk(0x13);
  install(WavBuilder().riff().pcm(1, 8000, 8).chunk("data", {0x7F, 0x80}).bytes);
  EXPECT_EQ(JerryRegRead(0xF1A148), 0x7F00u);
  EXPECT_EQ(JerryRegRead(0xF1A14C), 0x8000u);  // mono: the next frame's sample
}

TEST_F(WavFileTest, ReadsPastTheDataAreSilence) {
  write_sclk(0x13);
  install(WavBuilder().riff().pcm(1, 8000, 16).data16({0x1234}).bytes);
  EXPECT_EQ(JerryRegRead(0xF1A148), 0x1234u);
  EXPECT_EQ(JerryRegRead(0xF1A14C), 0u);  // the last frame has no next sample
}

TEST_F(WavFileTest, FastFileRateDoesNotOverflow) {
  write_sclk(0xFF);  // 1,622 Hz
  // 0xFFFFFFFF / 4 is 1,073,741,823 Hz, about 662,000 frames per output sample at 1622 Hz. Over
  // eight read pairs the index must stay below 4 and the remainder must never go negative.
  install(WavBuilder().riff().pcm(2, 0xFFFFFFFF / 4, 16).data16({1, 2, 3, 4}).bytes);
  for (int i = 0; i < 8; ++i) {
    JerryRegRead(0xF1A14C);
    JerryRegRead(0xF1A148);
    EXPECT_GE(i2s_sample_index, 0);
    EXPECT_LT(i2s_sample_index, 4);
    EXPECT_GE(i2s_rate_remainder, 0);
  }
}

}  // namespace
