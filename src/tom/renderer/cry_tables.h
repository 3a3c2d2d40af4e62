// CrY colour tables: the red, green and blue level (0-255) at full
// intensity of colour byte c (high nibble row, low nibble column).
#pragma once

#include <array>
#include <cstdint>

namespace cry_detail {

using table = std::array<uint8_t, 256>;

inline constexpr table blue = {
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 240, 221,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 252, 230, 208, 187,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 248, 224, 200, 177, 153,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 249, 223, 197, 171, 145, 119,  //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 227, 198, 170, 141, 113, 85,   //
    255, 255, 255, 255, 255, 255, 255, 255, 255, 235, 204, 173, 143, 112, 81,  51,   //
    255, 255, 255, 255, 255, 255, 255, 255, 247, 214, 181, 148, 115, 82,  49,  17,   //
    237, 237, 237, 237, 237, 237, 237, 237, 230, 197, 164, 131, 98,  65,  32,  0,    //
    203, 203, 203, 203, 203, 203, 203, 203, 203, 203, 153, 122, 91,  61,  30,  0,    //
    169, 169, 169, 169, 169, 169, 169, 169, 169, 170, 141, 113, 85,  56,  28,  0,    //
    135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 104, 78,  52,  26,  0,    //
    102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 102, 95,  71,  47,  23,  0,    //
    68,  68,  68,  68,  68,  68,  68,  68,  68,  68,  68,  68,  64,  43,  21,  0,    //
    34,  34,  34,  34,  34,  34,  34,  34,  34,  34,  34,  34,  34,  34,  19,  0,    //
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    //
};

// Rows 0-7 of green; row r of 8-15 repeats row 15 - r.
inline constexpr std::array<uint8_t, 128> green_top = {
    0, 17, 34, 51, 68,  85,  102, 119, 136, 153, 170, 187, 204, 221, 238, 255,  //
    0, 19, 38, 57, 77,  96,  115, 134, 154, 173, 192, 211, 231, 250, 255, 255,  //
    0, 21, 43, 64, 86,  107, 129, 150, 172, 193, 215, 236, 255, 255, 255, 255,  //
    0, 23, 47, 71, 95,  119, 142, 166, 190, 214, 238, 255, 255, 255, 255, 255,  //
    0, 26, 52, 78, 104, 130, 156, 182, 208, 234, 255, 255, 255, 255, 255, 255,  //
    0, 28, 56, 85, 113, 141, 170, 198, 226, 255, 255, 255, 255, 255, 255, 255,  //
    0, 30, 61, 91, 133, 153, 183, 214, 244, 255, 255, 255, 255, 255, 255, 255,  //
    0, 32, 65, 98, 131, 164, 197, 230, 255, 255, 255, 255, 255, 255, 255, 255,  //
};

constexpr table make_green() {
  table t{};
  for (std::size_t i = 0; i < 256; ++i) {
    const std::size_t row = i >> 4;
    t[i] = green_top[((row < 8 ? row : 15 - row) << 4) | (i & 15)];
  }
  return t;
}

// Red row r is blue row 15 - r.
constexpr table make_red() {
  table t{};
  for (std::size_t i = 0; i < 256; ++i) t[i] = blue[((15 - (i >> 4)) << 4) | (i & 15)];
  return t;
}

}  // namespace cry_detail

inline constexpr std::array<uint8_t, 256> cry_red = cry_detail::make_red();
inline constexpr std::array<uint8_t, 256> cry_green = cry_detail::make_green();
inline constexpr std::array<uint8_t, 256> cry_blue = cry_detail::blue;

// One CrY line-buffer entry (colour byte high, intensity low) as RGB565,
// in the low half of the result.
constexpr uint32_t cry_to_rgb565_word(uint32_t v) {
  const uint32_t c = (v >> 8) & 0xFF;
  const uint32_t y = v & 0xFF;
  return ((cry_red[c] * y) & 0xF800) | (((cry_green[c] * y) & 0xF800) >> 5) | ((cry_blue[c] * y) >> 11);
}
constexpr uint16_t cry_to_rgb565(uint16_t v) { return static_cast<uint16_t>(cry_to_rgb565_word(v)); }

// One RGB565 pixel for every line-buffer entry, made from the tables above
// when the program is built.
extern const std::array<uint16_t, 0x10000> cry_rgb565;
