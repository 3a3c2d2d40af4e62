// Builds RIFF/WAVE files for the tests and the fuzz corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jerry_test {

// Appends little-endian RIFF pieces to bytes in call order. Each method returns *this so calls
// chain, for example riff().pcm(2, 44100, 16).data16(samples).
class WavBuilder {
 public:
  WavBuilder& riff() {
    append("RIFF");
    le32(0);  // size: ignored by the reader
    append("WAVE");
    return *this;
  }
  WavBuilder& chunk(const std::string& id, const std::vector<uint8_t>& body) {
    return chunk_sized(id, static_cast<uint32_t>(body.size()), body);
  }
  // The size field is written exactly as given, independent of the body's length, so a chunk can
  // claim more or fewer bytes than actually follow it.
  WavBuilder& chunk_sized(const std::string& id, uint32_t size, const std::vector<uint8_t>& body) {
    append(id);
    le32(size);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  WavBuilder& fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits) {
    std::vector<uint8_t> body;
    put16(body, tag);
    put16(body, channels);
    put32(body, rate);
    // The byte rate is rate times block_align. Through pcm, 2 channels of 16 bits at 44100 give a
    // block_align of 4 and a byte rate of 176400.
    put32(body, rate * block_align);
    put16(body, block_align);
    put16(body, bits);
    return chunk("fmt ", body);
  }
  WavBuilder& pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    return fmt(1, channels, rate, static_cast<uint16_t>(channels * bits / 8), bits);
  }
  WavBuilder& data16(const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> body;
    for (uint16_t s : samples) put16(body, s);
    return chunk("data", body);
  }

  std::vector<uint8_t> bytes;

  // Writes the low byte first. put32 is two put16 calls, low half first.
  static void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  }
  static void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, static_cast<uint16_t>(x));
    put16(v, static_cast<uint16_t>(x >> 16));
  }

 private:
  void append(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
  void le32(uint32_t x) { put32(bytes, x); }
};

}  // namespace jerry_test
