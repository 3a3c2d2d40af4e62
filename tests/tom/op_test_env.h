// A renderer instance on its own record, an exactly 2 MB RAM buffer and a
// sentinel-filled output, plus encoders for list objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory.h"
#include "tom/renderer/object_processor.h"

namespace op_test {

inline constexpr uint16_t sentinel = 0xDEAD;
inline constexpr std::size_t out_lines = 239;
inline constexpr std::size_t out_width = 320;

struct env : op::plain_access {
  tom_struct rec{};
  std::vector<uint8_t> memory = std::vector<uint8_t>(ram_size, 0);
  std::vector<uint16_t> out = std::vector<uint16_t>(out_lines * out_width, sentinel);
  std::vector<std::string> messages;
  int exits = 0;

  tom_struct* record() { return &rec; }
  uint8_t* ram() { return memory.data(); }
  uint16_t* output() { return out.data(); }
  void message(const char* text) { messages.emplace_back(text); }
  void exit_hook() { ++exits; }
  static constexpr int32_t last_output_line = 238;

  // The 60 Hz defaults: VCNT 44-494, line width 376; RGB16 with background.
  env() {
    rec.HDB1 = 166;
    rec.HDE = 1696;
    rec.VP = 523;
    rec.VBB = 500;
    rec.VDB = 46;
    rec.VDE = 496;
    rec.VMODE = 0x86;
  }

  void draw() { op::draw_picture(*this); }

  void set_olp(uint32_t a) {
    rec.OLP_high = static_cast<uint16_t>(a >> 16);
    rec.OLP_low = static_cast<uint16_t>(a);
  }
  uint16_t word(uint32_t a) const { return load_host_word(memory.data(), a); }
  void set_word(uint32_t a, uint16_t v) { store_host_word(memory.data(), a, v); }
  void put_phrase(uint32_t a, uint64_t p) {
    for (uint32_t i = 0; i < 4; ++i) set_word(a + 2 * i, static_cast<uint16_t>(p >> (48 - 16 * i)));
  }
  void put_words(uint32_t a, const std::vector<uint16_t>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) set_word(a + 2 * static_cast<uint32_t>(i), words[i]);
  }
  // Output pixel of line l (0-238), column c (0-319): line-buffer entry c + 28.
  uint16_t pixel(std::size_t l, std::size_t c) const { return out[l * out_width + c]; }
  std::size_t lines_written() const {
    std::size_t n = 0;
    while (n < out_lines && out[n * out_width] != sentinel) ++n;
    return n;
  }
};

// VCNT of output line l under the 60 Hz defaults.
constexpr uint32_t vcnt_of_line(uint32_t l) { return 66 + 2 * l; }

// An object's fields; link and data are byte addresses (multiples of 8).
struct object {
  uint32_t type = 0;
  uint32_t ypos = 0;
  uint32_t height = 0;
  uint32_t link = 0;
  uint32_t data = 0;
  uint32_t xpos = 0;  // the 12-bit field
  uint32_t depth = 4;
  uint32_t pitch = 1;
  uint32_t dwidth = 0;
  uint32_t iwidth = 0;
  uint32_t index = 0;
  bool hflip = false;
  bool rmw = false;
  bool trans = false;
  bool release = false;
  uint32_t firstpix = 0;
  uint32_t hscale = 32;
  uint32_t vscale = 32;
  uint32_t remainder = 0;
  uint32_t cc = 0;  // BRANCH: stands in the HEIGHT bits 1-0
};

inline uint64_t first_phrase(const object& o) {
  const uint64_t height = o.type == 3 ? o.cc : o.height;
  return uint64_t{o.type} | uint64_t{o.ypos} << 3 | height << 14 | uint64_t{o.link / 8} << 24 |
         uint64_t{o.data / 8} << 43;
}
inline uint64_t second_phrase(const object& o) {
  return uint64_t{o.xpos} | uint64_t{o.depth} << 12 | uint64_t{o.pitch} << 15 | uint64_t{o.dwidth} << 18 |
         uint64_t{o.iwidth} << 28 | uint64_t{o.index} << 38 | uint64_t{o.hflip} << 45 | uint64_t{o.rmw} << 46 |
         uint64_t{o.trans} << 47 | uint64_t{o.release} << 48 | uint64_t{o.firstpix} << 49;
}
inline uint64_t third_phrase(const object& o) {
  return uint64_t{o.hscale} | uint64_t{o.vscale} << 8 | uint64_t{o.remainder} << 16;
}

inline void put(env& e, uint32_t a, const object& o) {
  e.put_phrase(a, first_phrase(o));
  if (o.type <= 1) e.put_phrase(a + 8, second_phrase(o));
  if (o.type == 1) e.put_phrase(a + 16, third_phrase(o));
}
inline void put_stop(env& e, uint32_t a) { e.put_phrase(a, 4); }

// XPOS field for a position from -1024 to 2047.
constexpr uint32_t xpos_of(int32_t x) {
  return x >= 0 ? static_cast<uint32_t>(x) : 0x800 | static_cast<uint32_t>(x + 1024);
}

}  // namespace op_test
