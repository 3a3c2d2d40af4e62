// Shared set-up of the blitter tests: 2 MB of main RAM, clean ROM and GPU
// RAM copies, a zeroed register record and helpers to program it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "blitter/blitter.h"
#include "core/console.h"
#include "core/memory.h"

// Flags words: pixel size field, width code and X-add mode.
constexpr uint32_t pixel_size(uint32_t bits) {
  uint32_t field = 0;
  while ((1u << field) < bits) ++field;
  return field << 3;
}
// Width codes: exponent in bits 14-11.
constexpr uint32_t width_pow2(uint32_t exponent) { return exponent << 11; }
constexpr uint32_t width_320 = 0x4200;  // 256 + 64
constexpr uint32_t x_add(uint32_t mode) { return mode << 16; }
constexpr uint32_t xphrase = x_add(0);
constexpr uint32_t xinc = x_add(1);
constexpr uint32_t xnone = x_add(2);
constexpr uint32_t xaddinc = x_add(3);
constexpr uint32_t lfu(uint32_t f) { return f << 21; }

class BlitterTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> ram = std::vector<uint8_t>(ram_size, 0);

  void SetUp() override {
    std::fill(ram.begin(), ram.end(), 0);
    jaguar_ram = ram.data();
    std::memset(jaguar_rom, 0, rom_image_size);
    std::memset(gpu_local_ram, 0, sizeof gpu_local_ram);
    initialise_blitter();
    profiler_init();
  }
  void TearDown() override { jaguar_ram = nullptr; }

  blitter_record& r() { return blitter_struct; }

  uint16_t ram_word(uint32_t address) const { return load_host_word(ram.data(), address); }
  void set_ram_word(uint32_t address, uint16_t word) { store_host_word(ram.data(), address, word); }

  // Runs fn with standard output captured and returns what it printed.
  template <typename F>
  static std::string printed(F&& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
  }

  // Writes B_CMD as a 32-bit bus write would (high half, then low half).
  std::string command(uint32_t cmd) {
    return printed([&] {
      BlitterRegWrite(0xF02238, cmd >> 16);
      BlitterRegWrite(0xF0223A, cmd & 0xFFFF);
    });
  }

  // A one-window 16-bit destination at base with the given flags.
  void destination_a1(uint32_t base, uint32_t flags, uint16_t x = 0, uint16_t y = 0) {
    r().A1_BASE = base;
    r().A1_FLAGS = flags;
    r().A1_PIXEL = {x, y};
  }
  void pointer_a2(uint32_t base, uint32_t flags, uint16_t x = 0, uint16_t y = 0) {
    r().A2_BASE = base;
    r().A2_FLAGS = flags;
    r().A2_PIXEL = {x, y};
  }
  void count(uint16_t inner, uint16_t outer) { r().B_COUNT = {inner, outer}; }
  void pattern(uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3) { r().B_PATD = {w0, w1, w2, w3}; }

  // Number of main RAM words in [first, end) that are not zero.
  int nonzero_words(uint32_t first, uint32_t end) const {
    int n = 0;
    for (uint32_t a = first; a < end; a += 2) n += ram_word(a) != 0;
    return n;
  }
};
