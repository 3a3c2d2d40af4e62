// Arithmetic and address translation shared by the blitter's loops and
// diagnostics.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "blitter/blitter.h"
#include "core/memory.h"

namespace blitter_detail {

// X-add modes (bits 17-16 of A1_FLAGS and A2_FLAGS).
enum x_add_mode : uint32_t { add_phrase = 0, add_pixel = 1, add_none = 2, add_increment = 3 };
constexpr uint32_t x_add_mode_of(uint32_t flags) { return (flags >> 16) & 3; }

// Pixel-size field (bits 5-3 of A1_FLAGS and A2_FLAGS): 2^field bits.
constexpr uint32_t pixel_size_field(uint32_t flags) { return (flags >> 3) & 7; }
inline constexpr uint32_t sixteen_bits = 4;

// B_IINC as a signed 24-bit value: bits 23-16 a signed integer part.
inline int32_t iinc_value(uint32_t iinc) {
  const int32_t integer = static_cast<int8_t>(static_cast<uint8_t>(iinc >> 16));
  return integer * 65536 + static_cast<int32_t>(iinc & 0xFFFF);
}

// Adds a signed amount to an intensity register, clamped to 0..0xFFFFFF.
inline uint32_t add_intensity(uint32_t intensity, int32_t amount) {
  const int64_t v = static_cast<int64_t>(static_cast<int32_t>(intensity)) + amount;
  if (v > 0xFFFFFF) return 0xFFFFFF;
  if (v < 0) return 0;
  return static_cast<uint32_t>(v);
}

// Low byte plus the signed integer byte of B_IINC, clamped; high byte kept.
inline uint16_t shade_pixel(uint16_t pixel, uint32_t iinc) {
  int32_t s = (pixel & 0xFF) + static_cast<int8_t>(static_cast<uint8_t>(iinc >> 16));
  if (s < 0) s = 0;
  if (s > 255) s = 255;
  return static_cast<uint16_t>((pixel & 0xFF00) | static_cast<uint32_t>(s));
}

// Host words sit at even offsets of aligned copies. Saying so lets a host
// without unaligned access (the handheld's ARMv4T) use halfword loads and
// stores instead of calls to memcpy.
inline uint16_t load_word(const uint8_t* host) {
  uint16_t word;
  std::memcpy(&word, std::assume_aligned<2>(host), sizeof word);
  return word;
}
inline void store_word(uint8_t* host, uint16_t word) { std::memcpy(std::assume_aligned<2>(host), &word, sizeof word); }

// Two neighbouring words share a host word where the first sits at a
// multiple of 4: one 32-bit store writes both (on the handheld, one bus
// transaction to uncached memory instead of two).
inline bool starts_host_word(const uint8_t* host) { return (reinterpret_cast<uintptr_t>(host) & 3) == 0; }
inline uint32_t word_pair(uint16_t first, uint16_t second) {
  if constexpr (std::endian::native == std::endian::little) return first | static_cast<uint32_t>(second) << 16;
  return second | static_cast<uint32_t>(first) << 16;
}
inline void store_word_pair(uint8_t* host, uint32_t pair) { std::memcpy(std::assume_aligned<4>(host), &pair, sizeof pair); }
inline void store_word_pair(uint8_t* host, uint16_t first, uint16_t second) {
  store_word_pair(host, word_pair(first, second));
}

// A bus address reduced to a host copy. Word k of an access lives at
// (offset + 2k) & mask, so an access at a copy's last words wraps inside it.
struct host_window {
  uint8_t* base;
  uint32_t offset;      // of the access's first word
  uint32_t mask;        // the host copy's size - 1
  uint32_t window_end;  // offset where the bus window of the copy ends

  uint16_t load(uint32_t k) const { return load_word(base + ((offset + 2 * k) & mask)); }
  void store(uint32_t k, uint16_t word) const { store_word(base + ((offset + 2 * k) & mask), word); }

  // Whether accesses of `bytes` from here to `span` bytes further all lie in
  // the bus window and, without wrapping, in the host copy.
  bool holds(uint32_t span, uint32_t bytes) const { return offset + span < window_end && offset + span + bytes <= mask + 1; }
  uint8_t* first_word() const { return base + offset; }
};

// The memory the blitter reaches: main RAM (not its mirror), the first 2 MB
// of the ROM copy and the GPU local RAM in both windows.
inline bool translate(uint32_t address, host_window& window) {
  using namespace bus_map;
  if (ram.contains(address)) {
    window = {jaguar_ram, (address - ram.first) & ~1u, ram_size - 1, ram.size()};
    return true;
  }
  if (rom_blitter.contains(address)) {
    window = {jaguar_rom, (address - rom_blitter.first) & ~1u, rom_buffer_size - 1, rom_blitter.size()};
    return true;
  }
  if (gpu_ram.contains(address)) {
    window = {gpu_local_ram, (address - gpu_ram.first) & ~1u, gpu_local_ram_size - 1, gpu_ram.size()};
    return true;
  }
  if (gpu_ram_alias.contains(address)) {
    window = {gpu_local_ram, (address - gpu_ram_alias.first) & ~1u, gpu_local_ram_size - 1, gpu_ram_alias.size()};
    return true;
  }
  return false;
}

}  // namespace blitter_detail
