// The blitter's register page, its counters and the window width.
#include <cstdlib>
#include <cstring>

#include "blitter/blitter.h"
#include "core/console.h"

blitter_record blitter_struct;
uint32_t blitter_frame_cycles;

namespace {

constexpr std::array<int32_t, blitter_write_map_size> build_write_map() {
  std::array<int32_t, blitter_write_map_size> map{};
  for (int32_t i = 0; i < static_cast<int32_t>(map.size()); ++i) {
    if (i < 32) {
      map[i] = 2 * (i ^ 1);  // 32-bit registers: high half first on the bus
    } else if (i < 56) {
      map[i] = 2 * i;  // 64-bit registers: words in bus order
    } else if (i < 78) {
      map[i] = 2 * (i ^ 1);
    } else if (i < 120) {
      map[i] = -1;
    } else {
      map[i] = 0;  // the page's last eight half-words land in A1_BASE
    }
  }
  return map;
}

constexpr uint32_t status_high = 0xF02238;
constexpr uint32_t status_low = 0xF0223A;

}  // namespace

const std::array<int32_t, blitter_write_map_size> blitter_write_map = build_write_map();

void initialise_blitter() {
  std::memset(&blitter_struct, 0, sizeof blitter_struct);
  blitter_frame_cycles = 0;
}

uint32_t BlitterRegRead(uint32_t address) {
  if (address & 1) {
    print_message("Blitter byte access");
    return 0;
  }
  if (address == status_high) return 0;
  if (address == status_low) return 1;  // always idle
  print_message("Blitter reads other than statue");
  return 0;
}

void BlitterRegWrite(uint32_t address, uint32_t value) {
  const uint32_t i = (address - blitter_page) >> 1;
  // The second half of a long write at the page's last word falls outside
  // the page and is dropped.
  if (i >= blitter_write_map.size()) return;
  const int32_t offset = blitter_write_map[i];
  if (offset < 0) std::exit(-1);
  const uint16_t half = static_cast<uint16_t>(value);
  std::memcpy(reinterpret_cast<uint8_t*>(&blitter_struct) + offset, &half, sizeof half);
  if (address == status_low) blitter_start();
}

void blitter_busy_tick(int32_t cycles) {
  const int64_t busy = static_cast<int64_t>(blitter_struct.blitter_busy) - 2 * static_cast<int64_t>(cycles);
  blitter_struct.blitter_busy = busy < 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(busy));
}

uint32_t blitter_window_width(uint32_t flags) {
  const uint32_t w = 1u << ((flags >> 11) & 15);
  uint32_t width = w;
  if (flags & (1u << 9)) width += w >> 2;
  if (flags & (1u << 10)) width += w >> 1;
  return width;
}
