// One entry of the object processor's list as the renderer and the dumps
// read it: up to twelve 16-bit words (three 64-bit phrases), word 0 holding
// bits 63-48 of the first phrase.
#pragma once

#include <array>
#include <cstdint>

enum op_object_type : uint32_t {
  op_bitmap = 0,
  op_scale = 1,
  op_gpu = 2,
  op_branch = 3,
  op_stop = 4,
};

inline constexpr uint32_t op_ypos_always = 0x7FF;  // a BRANCH at this YPOS always links

struct op_object {
  alignas(4) std::array<uint16_t, 12> w{};

  constexpr uint32_t word(std::size_t i) const { return w[i]; }

  constexpr uint32_t type() const { return word(3) & 7; }
  constexpr uint32_t ypos() const { return (word(3) >> 3) & 0x7FF; }
  constexpr uint32_t height() const { return ((word(2) & 0xFF) << 2) | (word(3) >> 14); }
  constexpr uint32_t cc() const { return word(3) >> 14; }
  constexpr uint32_t link() const { return (((word(1) & 0x7FF) << 8) | (word(2) >> 8)) * 8; }
  constexpr uint32_t data() const { return ((word(0) << 5) | (word(1) >> 11)) * 8; }

  constexpr uint32_t xpos() const { return word(7) & 0xFFF; }
  // Bit 11 set: (XPOS & 0x3FF) - 1024, so bit 10 is ignored.
  constexpr int32_t x() const {
    const uint32_t p = xpos();
    return (p & 0x800) ? static_cast<int32_t>(p & 0x3FF) - 1024 : static_cast<int32_t>(p);
  }
  constexpr uint32_t depth() const { return (word(7) >> 12) & 7; }
  constexpr uint32_t bits_per_pixel() const { return 1u << depth(); }
  constexpr uint32_t pitch() const { return ((word(6) & 3) << 1) | (word(7) >> 15); }
  constexpr uint32_t dwidth() const { return (word(6) >> 2) & 0x3FF; }
  constexpr uint32_t iwidth() const { return (word(6) >> 12) | ((word(5) & 0x3F) << 4); }
  constexpr uint32_t index() const { return (word(5) >> 6) & 0x7F; }
  constexpr bool hflip() const { return (word(5) >> 13) & 1; }
  constexpr bool rmw() const { return (word(5) >> 14) & 1; }
  constexpr bool trans() const { return (word(5) >> 15) & 1; }
  constexpr bool release() const { return word(4) & 1; }
  constexpr uint32_t firstpix() const { return (word(4) >> 1) & 0x3F; }

  constexpr uint32_t hscale() const { return word(11) & 0xFF; }
  constexpr uint32_t vscale() const { return word(11) >> 8; }
  constexpr uint32_t remainder() const { return word(10) & 0xFF; }
};

// The number of words an object of this type occupies.
constexpr std::size_t op_object_words(uint32_t type) { return type == op_scale ? 12 : 8; }
