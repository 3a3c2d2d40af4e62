// Pictures of the simulated handheld's framebuffer 0, as raw RGB565 and as
// PNG files.
#include <png.h>

#include <array>
#include <cstdio>
#include <vector>

#include "platform/simulated/machine.h"

namespace handheld {

// Stores each pixel low byte first; false if the file cannot be opened, the write is short or
// closing fails.
bool capture_raw(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::array<uint8_t, framebuffer_bytes> bytes;
  const uint16_t* pixels = framebuffer();
  for (uint32_t i = 0; i < framebuffer_pixels; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(pixels[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Writes framebuffer 0 as a fixed 320 by 240 picture.
bool capture_png(const char* path) { return write_png(path, framebuffer(), 320, 240); }

bool write_png(const char* path, const uint16_t* pixels, uint32_t width, uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  // The size_t product keeps width * height * 3 from overflowing 32 bits.
  std::vector<uint8_t> rgb(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    const uint32_t v = pixels[i];
    // Scales each field to 8 bits with truncation: red 31 becomes 255 and 16 becomes 131; green 63
    // becomes 255 and 32 becomes 129.
    rgb[3 * i] = static_cast<uint8_t>(((v >> 11) & 0x1F) * 255 / 31);
    rgb[3 * i + 1] = static_cast<uint8_t>(((v >> 5) & 0x3F) * 255 / 63);
    rgb[3 * i + 2] = static_cast<uint8_t>((v & 0x1F) * 255 / 31);
  }
  // A row stride of 0 tells libpng the rows are packed with no gap; it returns nonzero on success.
  return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace handheld
