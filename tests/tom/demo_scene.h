// The picture the demo cartridge (cartridges/demo.s) shows, derived by hand:
// a dark blue background; a 32 x 32 bitmap at output lines 100-131 whose
// pixel (x, y) has red x, green 2y and blue 31, at screen column
// 100 + (2 x handler runs mod 256); over it, lines 108-123 and columns
// 140-155, an 8 x 8 diamond shown twice as wide and twice as high, whose
// outside is transparent.
#pragma once

#include <cstdint>
#include <vector>

namespace demo_scene {

inline constexpr uint32_t width = 320;
inline constexpr uint32_t lines = 239;  // output lines the picture covers
inline constexpr uint16_t background = 0x0010;
inline constexpr uint16_t diamond = 0xFFE0;

// Diamond rows: the first and last column of each source row.
inline constexpr int diamond_first[8] = {3, 2, 1, 0, 0, 1, 2, 3};

inline std::vector<uint16_t> picture(uint32_t handler_runs) {
  std::vector<uint16_t> p(width * lines, background);
  const int bitmap_x = 100 + static_cast<int>((2 * handler_runs) & 0xFF);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int col = bitmap_x + x;
      if (col < static_cast<int>(width)) p[(100 + y) * width + col] = static_cast<uint16_t>(x << 11 | y << 6 | 0x1F);
    }
  for (int line = 0; line < 16; ++line)
    for (int col = 0; col < 16; ++col) {
      const int sx = col / 2, sy = line / 2;
      if (sx >= diamond_first[sy] && sx <= 7 - diamond_first[sy]) p[(108 + line) * width + 140 + col] = diamond;
    }
  return p;
}

}  // namespace demo_scene
