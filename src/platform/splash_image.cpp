// The built-in title picture: the name over a dusk sky, and a prompt to
// press START on lines 200-239.
#include <array>
#include <string_view>

#include "platform/platform.h"

namespace {

struct glyph {
  char letter;
  std::array<uint8_t, 7> rows;  // 5 pixels a row, bit 4 leftmost
};

constexpr std::array<glyph, 11> font = {{
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
}};

// A line of text at a scale: whether it covers pixel (x, y).
struct text_line {
  std::string_view text;
  int left;
  int top;
  int scale;

  constexpr int width() const { return static_cast<int>(text.size()) * 6 * scale - scale; }
  constexpr bool covers(int x, int y) const {
    const int dx = x - left;
    const int dy = y - top;
    if (dx < 0 || dy < 0 || dy >= 7 * scale || dx >= width()) return false;
    const int cell = dx / (6 * scale);
    const int column = (dx % (6 * scale)) / scale;
    if (column >= 5) return false;
    const int row = dy / scale;
    for (const glyph& g : font) {
      if (g.letter == text[static_cast<std::size_t>(cell)]) return ((g.rows[static_cast<std::size_t>(row)] >> (4 - column)) & 1) != 0;
    }
    return false;
  }
};

constexpr text_line centred(std::string_view text, int top, int scale) {
  text_line line{text, 0, top, scale};
  line.left = (320 - line.width()) / 2;
  return line;
}

constexpr text_line title = centred("VELLICOR", 62, 6);
constexpr text_line prompt = centred("PRESS START", 210, 3);

struct rgb {
  uint8_t r, g, b;
};

constexpr rgb sky(int x, int y) {
  // Deep blue at the top to violet at the horizon, with a few stars.
  const int t = y * 255 / 199;
  rgb c{static_cast<uint8_t>(12 + t * 80 / 255), static_cast<uint8_t>(8 + t * 24 / 255),
        static_cast<uint8_t>(48 + t * 70 / 255)};
  const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
  if (y < 150 && h % 173 == 0) c = {220, 220, 255};
  return c;
}

constexpr rgb pixel(int x, int y) {
  if (y >= 200) {
    if (prompt.covers(x, y)) return {255, 255, 255};
    if (y == 200) return {255, 200, 60};
    return {0, 0, 0};
  }
  if (title.covers(x, y)) return {255, 200, 60};
  if (title.covers(x - 3, y - 3)) return {40, 16, 8};  // shadow
  return sky(x, y);
}

std::array<uint8_t, splash_image_size> build_splash() {
  std::array<uint8_t, splash_image_size> image{};
  const uint32_t header[3] = {splash_width, splash_height, 3};
  for (uint32_t i = 0; i < 12; ++i) image[i] = static_cast<uint8_t>(header[i / 4] >> (8 * (i % 4)));
  uint32_t at = splash_header_size;
  for (int y = 0; y < static_cast<int>(splash_height); ++y) {
    for (int x = 0; x < static_cast<int>(splash_width); ++x) {
      const rgb c = pixel(x, y);
      image[at++] = c.r;
      image[at++] = c.g;
      image[at++] = c.b;
    }
  }
  return image;
}

}  // namespace

// Built once at start-up (too large to evaluate at compile time).
const std::array<uint8_t, splash_image_size> splash_image = build_splash();
